#include "win/watch_controller_win32.h"

#include <optional>

namespace morvessa::win {
namespace {

WatchSetup WithDefaults(WatchSetup setup, WatchNotifier& fallback) {
  if (setup.notifier == nullptr) setup.notifier = &fallback;
  if (!setup.clock) setup.clock = SuspendCountingClock;
  return setup;
}

}  // namespace

WatchSchedule::TimePoint SuspendCountingClock() {
  return WatchSchedule::TimePoint(
      std::chrono::duration_cast<WatchSchedule::TimePoint::duration>(std::chrono::milliseconds(GetTickCount64())));
}

Win32WatchController::Win32WatchController(WatchSetup setup, Win32QueryForm& window,
                                           std::function<bool()> otherRunBusy)
    : window_(window), otherRunBusy_(std::move(otherRunBusy)),
      worker_(setup.fetch, window.Frame(), kWatchRecordMessage),
      session_(WithDefaults(setup, tray_), window, window) {}

Win32WatchController::~Win32WatchController() { Stop(); }

void Win32WatchController::Restore() {
  session_.Restore();
  Look();
}

bool Win32WatchController::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED || LOWORD(wParam) != kAutoRefreshBoxId) return false;
      session_.AutoRefreshClicked(window_.AutoRefreshTicked());
      if (!session_.Watching()) worker_.Cancel();
      Look();
      return true;
    case WM_TIMER:
      if (wParam != kWatchTimer) return false;
      // A Win32 timer repeats: this one is armed anew for each wait.
      KillTimer(window_.Frame(), kWatchTimer);
      Look();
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
  if (IsWindow(window_.Frame())) KillTimer(window_.Frame(), kWatchTimer);
  worker_.Cancel();
  tray_.Remove();
}

}  // namespace morvessa::win
