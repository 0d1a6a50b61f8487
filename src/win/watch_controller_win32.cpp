/*
 * Connects the watch session to the frame window. User commands, the watch timer and posted
 * records all feed the session, and after each one Look asks the session what to do next. Look
 * gathers what is busy and may start a periodic fetch on the QueryWorker, which posts its record
 * back to the frame as kWatchRecordMessage. It then arms or kills the timer. The constructor gives
 * the form a repair-list source that reads the session, and the destructor removes it after Stop.
 */
#include "win/watch_controller_win32.h"

#include <optional>

namespace morvessa::win {
namespace {

// Fills in only what the caller left empty: the tray member as the notifier, and a clock built on
// GetTickCount64.
WatchSetup WithDefaults(WatchSetup setup, WatchNotifier& fallback) {
  if (setup.notifier == nullptr) setup.notifier = &fallback;
  if (!setup.clock) setup.clock = SuspendCountingClock;
  return setup;
}

}  // namespace

// The milliseconds since boot become a time point of the schedule's clock. For example, 90000 ms
// becomes 90 s after that clock's epoch.
WatchSchedule::TimePoint SuspendCountingClock() {
  return WatchSchedule::TimePoint(
      std::chrono::duration_cast<WatchSchedule::TimePoint::duration>(std::chrono::milliseconds(GetTickCount64())));
}

Win32WatchController::Win32WatchController(WatchSetup setup, Win32QueryForm& window,
                                           std::function<bool()> otherRunBusy)
    : window_(window), otherRunBusy_(std::move(otherRunBusy)),
      worker_(setup.fetch, window.Frame(), kWatchRecordMessage),
      session_(WithDefaults(setup, tray_), window, window) {
  window_.SetRepairListSource([this] { return session_.RepairList(); });
  window_.RepairListChanged();
}

Win32WatchController::~Win32WatchController() {
  Stop();
  window_.SetRepairListSource(nullptr);
}

void Win32WatchController::Restore() {
  session_.Restore();
  window_.RepairListChanged();
  Look();
}

bool Win32WatchController::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == kLotEditId) return HandleLotBox(HIWORD(wParam));
      if (HIWORD(wParam) != BN_CLICKED || LOWORD(wParam) != kAutoRefreshBoxId) return false;
      session_.AutoRefreshClicked(window_.AutoRefreshTicked());
      // When the click leaves nothing watched, a fetch in progress is cancelled, so its record is
      // not handed back.
      if (!session_.Watching()) worker_.Cancel();
      Look();
      return true;
    case WM_TIMER:
      if (wParam != kWatchTimer) return false;
      // A Win32 timer repeats: this one is armed anew for each wait.
      KillTimer(window_.Frame(), kWatchTimer);
      Look();
      return true;
    case kChooseRepairMessage:
      // The lot is moved out of chosen_ before Choose runs. A second posted message then finds
      // chosen_ empty and does nothing.
      if (chosen_) {
        const Text lot = std::move(*chosen_);
        chosen_.reset();
        session_.Choose(lot);
        Look();
      }
      return true;
    case kWatchRecordMessage:
      if (const std::optional<RepairRecord> record = worker_.TakeRecord(wParam, lParam)) {
        session_.PeriodicRunDone(*record);
      }
      Look();
      return true;
  }
  return false;
}

bool Win32WatchController::HandleLotBox(WORD notification) {
  switch (notification) {
    case CBN_DROPDOWN:
      window_.RepairListOpened();
      return true;
    case CBN_SELENDCANCEL:
      window_.RepairListCancelled();
      return true;
    case CBN_CLOSEUP:
      window_.RepairListClosed();
      return true;
    case CBN_SELENDOK:
      // A click on a row, Enter in the open list, or an arrow key on the
      // closed box.
      chosen_ = window_.SelectedRepairLot();
      // Posted rather than handled here, so the choice runs after the combo box has finished its
      // own notification.
      if (chosen_) PostMessageW(window_.Frame(), kChooseRepairMessage, 0, 0);
      return true;
  }
  return false;
}

void Win32WatchController::ForgetHighlightedRepair() {
  const std::optional<Text> lot = window_.SelectedRepairLot();
  window_.CloseRepairList();
  if (!lot || !window_.ConfirmForget(*lot)) return;
  session_.Forget(*lot);
  if (!session_.Watching()) worker_.Cancel();
  Look();
}

void Win32WatchController::Look() {
  WatchWaits waits;
  // A cancelled run whose transfer has not yet noticed counts as running:
  // starting the next would wait for it on this thread.
  waits.periodicRunning = worker_.Running() || !worker_.FinishWithin(0);
  waits.otherRunning = otherRunBusy_ && otherRunBusy_();
  waits.messageBoxOpen = window_.InModalLoop();
  const WatchLook next = session_.Look(waits);
  if (next.run) worker_.Start(*next.run);
  if (next.wake) {
    // SetTimer reads the count as milliseconds and replaces any earlier timer with the same id. A
    // wake of 30000 arms a 30 s wait.
    SetTimer(window_.Frame(), kWatchTimer, static_cast<UINT>(next.wake->count()), nullptr);
  } else {
    KillTimer(window_.Frame(), kWatchTimer);
  }
  heldBack_ = next.heldBack;
}

void Win32WatchController::QueryShown(const Text& lot, const Text& phone, const RepairRecord& record) {
  session_.QueryShown(lot, phone, record);
  Look();
}

void Win32WatchController::Stop() {
  heldBack_ = false;
  // When Stop runs from the destructor, the frame may already be destroyed, so the timer is killed
  // only while the window exists.
  if (IsWindow(window_.Frame())) KillTimer(window_.Frame(), kWatchTimer);
  worker_.Cancel();
  tray_.Remove();
}

}  // namespace morvessa::win
