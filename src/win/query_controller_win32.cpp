/*
 * Passes the frame's query messages to the shared session and carries out the session's host
 * requests on Win32. Clicks on the query button and the auto-query box, the progress timer and the
 * worker's posted record all reach the session. In turn, the session starts or cancels the worker,
 * arms the timer and shows or hides the progress window.
 */
#include "win/query_controller_win32.h"

#include <optional>

namespace morvessa::win {

// session_ is declared after worker_ and progress_, so both exist before it is given this
// controller as its host.
Win32QueryController::Win32QueryController(const WindowHandlers& handlers, Win32QueryForm& form)
    : form_(form), worker_(handlers.fetchRecord, form.Frame(), kQueryRecordMessage),
      session_(handlers, form, *this) {}

bool Win32QueryController::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) return false;
      if (LOWORD(wParam) == kQueryButtonId) {
        session_.QueryClicked();
        return true;
      }
      if (LOWORD(wParam) == kAutoQueryBoxId) {
        session_.AutoQueryClicked();
        return true;
      }
      return false;
    case WM_TIMER:
      if (wParam != kProgressTimer) return false;
      // A Win32 timer repeats: this one fires once.
      KillTimer(form_.Frame(), kProgressTimer);
      session_.ProgressDue();
      return true;
    case kQueryRecordMessage:
      // When TakeRecord yields no record, the message still counts as handled.
      if (const std::optional<RepairRecord> record = worker_.TakeRecord(wParam, lParam)) session_.FetchDone(*record);
      return true;
  }
  return false;
}

bool Win32QueryController::PreTranslate(const MSG& message) {
  if (!progress_.IsCancelKey(message)) return false;
  progress_.Cancel();
  return true;
}

void Win32QueryController::StartProgressTimer(std::chrono::milliseconds delay) {
  SetTimer(form_.Frame(), kProgressTimer, static_cast<UINT>(delay.count()), nullptr);
}

void Win32QueryController::ShowProgress() {
  // Cancelling the progress window stops the start-up query through the session.
  progress_.Show([this] { session_.CancelStartup(); });
}

void Win32QueryController::ShowWindow() {
  // Does nothing once the frame has been destroyed.
  if (!IsWindow(form_.Frame())) return;
  ::ShowWindow(form_.Frame(), SW_SHOW);
  SetForegroundWindow(form_.Frame());
}

}  // namespace morvessa::win
