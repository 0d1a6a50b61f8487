/*
 * Connects the shared QuerySession to Qt: clicks on the form, the single-shot progress timer and
 * finished fetches call into the session, which drives the form, runner, timer and progress window
 * back through the QueryHost methods.
 */
#include "gui/query_controller.h"

namespace morvessa::gui {

QueryController::QueryController(const WindowHandlers& handlers, QueryForm& form, QueryView& view)
    : form_(form), runner_(handlers.fetchRecord), session_(handlers, view, *this) {
  progressTimer_.setSingleShot(true);
  connect(&progressTimer_, &QTimer::timeout, this, [this] { session_.ProgressDue(); });
  form_.setQueryHandler([this] { session_.QueryClicked(); });
  form_.setAutoQueryHandler([this] { session_.AutoQueryClicked(); });
}

// Clears the form's handlers so that later clicks no longer reach the destroyed session.
QueryController::~QueryController() {
  form_.setQueryHandler(nullptr);
  form_.setAutoQueryHandler(nullptr);
  // The runner waits for its worker when it goes, after the session.
}

void QueryController::StartFetch(const Text& url) {
  runner_.start(url, [this](const RepairRecord& record) { session_.FetchDone(record); });
}

void QueryController::CancelFetch() { runner_.cancel(); }

void QueryController::SetBusy(bool busy) { form_.setBusy(busy); }

void QueryController::StartProgressTimer(std::chrono::milliseconds delay) {
  progressTimer_.start(static_cast<int>(delay.count()));
}

void QueryController::StopProgressTimer() { progressTimer_.stop(); }

void QueryController::ShowProgress() {
  progress_.setCancelHandler([this] { session_.CancelStartup(); });
  progress_.show();
}

void QueryController::HideProgress() {
  progress_.setCancelHandler(nullptr);
  progress_.hide();
}

void QueryController::ShowWindow() { form_.show(); }

}  // namespace morvessa::gui
