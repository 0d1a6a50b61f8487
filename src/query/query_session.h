// A query and the start-up sequence, as both windows run them: when a run
// reads its inputs and what it checks (StartQuery), the busy state while it
// fetches, what is shown when it ends, cancel, and at start-up the window
// kept hidden until the start-up query has ended, with the progress window
// after layout::kProgressDelay.
//
// A window keeps only what is its own, behind QueryHost: a worker that
// fetches a URL and hands the record back on the window thread, one
// single-shot timer, the progress window, the busy look of its controls, and
// showing itself. Its controls are the QueryView. Everything else is decided
// here, once for both windows.
#pragma once

#include <chrono>
#include <vector>

#include "query/query_view.h"
#include "query/repair_record.h"
#include "query/window_handlers.h"
#include "textops/text.h"

namespace morvessa {

// What a window does for its QuerySession. Every call comes on the window
// thread, and the window answers on that thread too.
class QueryHost {
 public:
  virtual ~QueryHost() = default;
  // Fetches `url` on a worker (WindowHandlers::fetchRecord) and hands the
  // record to QuerySession::FetchDone on the window thread.
  virtual void StartFetch(const Text& url) = 0;
  // Raises the cancel of the fetch in progress; its record is dropped.
  virtual void CancelFetch() = 0;
  // While a query runs the edit boxes, the button and the auto-query box
  // take no input (so nothing the run has read changes) and the pointer
  // shows busy; the list can still be read and Esc still closes.
  virtual void SetBusy(bool busy) = 0;
  // Arms the single-shot timer after which QuerySession::ProgressDue runs,
  // or disarms it.
  virtual void StartProgressTimer(std::chrono::milliseconds delay) = 0;
  virtual void StopProgressTimer() = 0;
  // The start-up progress window (query_form_layout.h): its button, Esc and Close call
  // QuerySession::CancelStartup. Hiding it runs nothing.
  virtual void ShowProgress() = 0;
  virtual void HideProgress() = 0;
  // Shows the main window, created hidden, and activates it.
  virtual void ShowWindow() = 0;
};

// Told of every query from the button or at start-up (watching hooks in
// here; so can anything else that follows what the window shows).
class QueryObserver {
 public:
  virtual ~QueryObserver() = default;
  // A query is about to read and check its inputs.
  virtual void QueryStarting() = 0;
  // A query has shown `record` for `lot` and `phone`, the inputs as its
  // checks read them (without their surrounding blanks). Not after a
  // cancelled run.
  virtual void QueryShown(const Text& lot, const Text& phone, const RepairRecord& record) = 0;
};

class QuerySession {
 public:
  // `handlers`, `view` and `host` must outlive the session.
  QuerySession(const WindowHandlers& handlers, QueryView& view, QueryHost& host);

  QuerySession(const QuerySession&) = delete;
  QuerySession& operator=(const QuerySession&) = delete;

  // `observer` must outlive the session; told in the order added.
  void AddObserver(QueryObserver& observer) { observers_.push_back(&observer); }

  // Once the window exists, hidden: runs windowCreated. When it asks for the
  // start-up query, runs it with the window still hidden (its message boxes
  // included) and shows the progress window if it is still running after
  // layout::kProgressDelay; the window shows once that query has shown its
  // record or been cancelled. Else the window shows at once.
  void Start();

  // 按钮1 was clicked: a query starts unless one runs. It reads the inputs
  // once and checks them (startQuery); refused, its message shows at once;
  // else the window is busy until the record arrives.
  void QueryClicked();

  // 选择框1 was clicked (and has toggled): its handler, unless a query runs.
  void AutoQueryClicked();

  // The record of the fetch in progress, from the worker: the window is no
  // longer busy and shows it. A record that arrives after its run was
  // cancelled is dropped.
  void FetchDone(const RepairRecord& record);

  // The progress timer has fired: the progress window shows when the
  // start-up query still runs.
  void ProgressDue();

  // The user stopped the start-up query from the progress window: nothing of
  // it is shown (the summary line no longer says that it runs), and the
  // window shows.
  void CancelStartup();

  // The window is closing: a run in progress is cancelled and shows
  // nothing; the progress window goes.
  void Close();

  // True from the start of a fetch until its record is shown or the run is
  // cancelled.
  bool Running() const { return running_; }

 private:
  void RunQuery();
  void Show(const RepairRecord& record);
  void EndStartup();

  const WindowHandlers& handlers_;
  QueryView& view_;
  QueryHost& host_;
  std::vector<QueryObserver*> observers_;
  bool running_ = false;
  bool startingUp_ = false;
  Text lot_, phone_;  // the inputs of the last run, as checked
};

}  // namespace morvessa
