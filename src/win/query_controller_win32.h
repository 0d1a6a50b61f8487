// The query in the native Windows window: the shared QuerySession on the
// Win32 controls, with what is the window's own: a worker that posts its
// record to the frame, one timer on the frame for the start-up progress
// window, that window, the busy look of the controls, and showing the
// frame.
#pragma once

#include <windows.h>

#include "query/query_session.h"
#include "query/window_handlers.h"
#include "win/query_form_win32.h"
#include "win/query_worker_win32.h"
#include "win/startup_progress_win32.h"

namespace morvessa::win {

// The frame's message and timer of the query; watching uses WM_APP + 2 and
// timer 2.
inline constexpr UINT kQueryRecordMessage = WM_APP + 1;
inline constexpr UINT_PTR kProgressTimer = 1;

class Win32QueryController : private QueryHost {
 public:
  // `handlers` and `form` (and its frame) must outlive the controller.
  Win32QueryController(const WindowHandlers& handlers, Win32QueryForm& form);

  Win32QueryController(const Win32QueryController&) = delete;
  Win32QueryController& operator=(const Win32QueryController&) = delete;

  QuerySession& Session() { return session_; }
  bool Running() const { return session_.Running(); }
  // The progress window while it shows, for the message loop's dialog keys.
  HWND Progress() const { return progress_.Window(); }

  // The frame's messages that belong to the query (按钮1's and 选择框1's
  // clicks, the progress timer, a record); true when `message` was one.
  bool Handle(UINT message, WPARAM wParam, LPARAM lParam);
  // Before the message loop hands `message` on: Esc in the progress window
  // stops the start-up query. True when the message is done.
  bool PreTranslate(const MSG& message);

  // Waits up to `milliseconds` for the workers of cancelled runs to end.
  bool FinishWithin(DWORD milliseconds) { return worker_.FinishWithin(milliseconds); }

 private:
  // QueryHost.
  void StartFetch(const Text& url) override { worker_.Start(url); }
  void CancelFetch() override { worker_.Cancel(); }
  void SetBusy(bool busy) override { form_.SetBusy(busy); }
  void StartProgressTimer(std::chrono::milliseconds delay) override;
  void StopProgressTimer() override { KillTimer(form_.Frame(), kProgressTimer); }
  void ShowProgress() override;
  void HideProgress() override { progress_.Hide(); }
  void ShowWindow() override;

  Win32QueryForm& form_;
  QueryWorker worker_;
  StartupProgress progress_;
  QuerySession session_;
};

}  // namespace morvessa::win
