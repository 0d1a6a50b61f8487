#include "query/query_session.h"

#include "query/query_command.h"
#include "query/query_form_layout.h"

namespace morvessa {

QuerySession::QuerySession(const WindowHandlers& handlers, QueryView& view, QueryHost& host)
    : handlers_(handlers), view_(view), host_(host) {}

void QuerySession::Start() {
  if (!handlers_.windowCreated || !handlers_.windowCreated(view_)) {
    host_.ShowWindow();
    return;
  }
  startingUp_ = true;
  host_.StartProgressTimer(layout::kProgressDelay);
  RunQuery();
  // A refused run has ended (and shown the window) by now; one that could
  // not start ends the start-up here.
  if (startingUp_ && !running_) EndStartup();
}

void QuerySession::QueryClicked() { RunQuery(); }

void QuerySession::AutoQueryClicked() {
  if (handlers_.autoQueryClicked && !running_) handlers_.autoQueryClicked(view_);
}

void QuerySession::RunQuery() {
  if (running_ || !handlers_.startQuery) return;
  for (QueryObserver* observer : observers_) observer->QueryStarting();
  // The inputs are read here, once, and what the checks read is what the
  // run sends and what observers are told, whatever its outcome.
  const QueryStart start = handlers_.startQuery(view_);
  lot_ = start.lot;
  phone_ = start.phone;
  if (!start.url) {
    Show(start.refused);
    return;
  }
  running_ = true;
  host_.SetBusy(true);
  host_.StartFetch(*start.url);
}

void QuerySession::FetchDone(const RepairRecord& record) {
  if (!running_) return;
  running_ = false;
  host_.SetBusy(false);
  Show(record);
}

void QuerySession::Show(const RepairRecord& record) {
  // The progress window goes before the record's message box comes.
  if (startingUp_) {
    host_.StopProgressTimer();
    host_.HideProgress();
  }
  ShowRepairRecord(view_, record);
  for (QueryObserver* observer : observers_) observer->QueryShown(lot_, phone_, record);
  if (startingUp_) EndStartup();
}

void QuerySession::ProgressDue() {
  if (startingUp_ && running_) host_.ShowProgress();
}

void QuerySession::CancelStartup() {
  if (!startingUp_) return;
  if (running_) {
    running_ = false;
    host_.CancelFetch();
    host_.SetBusy(false);
    ShowRepairRecord(view_, CancelledRecord());
  }
  EndStartup();
}

void QuerySession::Close() {
  running_ = false;
  host_.CancelFetch();
  host_.StopProgressTimer();
  host_.HideProgress();
  startingUp_ = false;
}

void QuerySession::EndStartup() {
  startingUp_ = false;
  host_.StopProgressTimer();
  host_.HideProgress();
  host_.ShowWindow();
}

}  // namespace morvessa
