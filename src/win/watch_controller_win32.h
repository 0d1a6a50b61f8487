// Watching a repair in the native Windows window: the shared WatchSession
// on the Win32 controls, one timer on the frame armed (once) for the moment
// the session says to look again, a worker of its own for periodic runs,
// and the notification area as the notifier.
//
// A periodic run never reads or disables the edit boxes and never shows a
// message box: it waits while the window's own query runs or a message box
// or menu is open, and the controller looks again when the message loop is
// about to wait after that (BeforeWait).
#pragma once

#include <windows.h>

#include <functional>
#include <optional>

#include "query/query_session.h"
#include "watch/watch_session.h"
#include "win/query_form_win32.h"
#include "win/query_worker_win32.h"
#include "win/watch_notifier_win32.h"

namespace morvessa::win {

// The frame's message and timer of watching; the window's own query uses
// WM_APP + 1 and timer 1.
inline constexpr UINT kWatchRecordMessage = WM_APP + 2;
// A repair chosen from 编辑框1's list, shown once the box has put the row's
// text into its edit part (which the shown LOT then replaces).
inline constexpr UINT kChooseRepairMessage = WM_APP + 3;
inline constexpr UINT_PTR kWatchTimer = 2;

// The time since the boot, time spent asleep included (GetTickCount64): the
// schedule's clock in the window, so that a suspend does not put a due check
// off.
WatchSchedule::TimePoint SuspendCountingClock();

class Win32WatchController : public QueryObserver {
 public:
  // `setup` gives the state file, the URL and the fetch; its notifier, when
  // null, is the notification area, and its clock, when none,
  // SuspendCountingClock. `window` and its frame must outlive the
  // controller; `otherRunBusy` tells whether the window's own query runs.
  Win32WatchController(WatchSetup setup, Win32QueryForm& window, std::function<bool()> otherRunBusy);
  ~Win32WatchController() override;

  Win32WatchController(const Win32WatchController&) = delete;
  Win32WatchController& operator=(const Win32WatchController&) = delete;

  // At start-up: restores the watch of the previous run
  // (WatchSession::Restore) and arms the timer for it.
  void Restore();

  // Called by the message loop before it waits for the next message: looks
  // again when a due check was held back (by a query, a message box or a
  // menu, whose own loops have ended by then).
  void BeforeWait() {
    if (heldBack_) Look();
  }

  // The frame's messages that belong to watching (自动刷新's click, the
  // timer, a periodic run's record, 编辑框1's list); true when `message`
  // was one of them.
  bool Handle(UINT message, WPARAM wParam, LPARAM lParam);

  // Delete on a row of 编辑框1's open list: after the user confirms, the
  // repair is forgotten.
  void ForgetHighlightedRepair();

  // QueryObserver: the window's own query stops a periodic run in progress;
  // the record it has shown is recorded and what is new marked.
  void QueryStarting() override { CancelPeriodicRun(); }
  void QueryShown(const Text& lot, const Text& phone, const RepairRecord& record) override;

  // A periodic run in progress stops (also when the window closes).
  void CancelPeriodicRun() { worker_.Cancel(); }

  // When the window is being destroyed: no more runs, the icon leaves the
  // notification area, and a run in progress is cancelled.
  void Stop();

  // Waits up to `milliseconds` for a cancelled run's worker to end.
  bool FinishWithin(DWORD milliseconds) { return worker_.FinishWithin(milliseconds); }

 private:
  // 编辑框1's notifications about its list; true when handled.
  bool HandleLotBox(WORD notification);
  // Starts a due periodic run or arms the timer, as the session says.
  void Look();

  Win32QueryForm& window_;
  std::function<bool()> otherRunBusy_;
  bool heldBack_ = false;
  std::optional<Text> chosen_;  // chosen from the list, to be shown
  TrayWatchNotifier tray_;
  QueryWorker worker_;
  WatchSession session_;
};

}  // namespace morvessa::win
