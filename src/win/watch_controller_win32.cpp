#include "win/watch_controller_win32.h"

#include <optional>

namespace morvessa::win {
namespace {

WatchSetup WithNotifier(WatchSetup setup, WatchNotifier& fallback) {
  if (setup.notifier == nullptr) setup.notifier = &fallback;
  return setup;
}

}  // namespace

Win32WatchController::Win32WatchController(WatchSetup setup, Win32MainWindow& window,
                                           std::function<bool()> otherRunBusy)
    : window_(window), otherRunBusy_(std::move(otherRunBusy)),
      pollMs_(static_cast<UINT>(setup.pollInterval.count())),
      worker_(setup.fetch, window.Frame(), kWatchRecordMessage),
      session_(WithNotifier(setup, tray_), window, window) {}

Win32WatchController::~Win32WatchController() { Stop(); }

void Win32WatchController::Restore() {
  session_.Restore();
  UpdateTimer();
}

void Win32WatchController::UpdateTimer() {
  if (session_.Watching()) {
    SetTimer(window_.Frame(), kWatchTimer, pollMs_, nullptr);
  } else {
    KillTimer(window_.Frame(), kWatchTimer);
    worker_.Cancel();
  }
}

bool Win32WatchController::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED || LOWORD(wParam) != kAutoRefreshBoxId) return false;
      session_.AutoRefreshClicked(window_.AutoRefreshTicked());
      UpdateTimer();
      return true;
    case WM_TIMER:
      if (wParam != kWatchTimer) return false;
      Poll();
      return true;
    case kWatchRecordMessage:
      if (const std::optional<RepairRecord> record = worker_.TakeRecord(wParam, lParam)) {
        session_.PeriodicRunDone(*record);
      }
      return true;
  }
  return false;
}

void Win32WatchController::Poll() {
  WatchWaits waits;
  // A cancelled run whose transfer has not yet noticed counts as running:
  // starting the next would wait for it on this thread.
  waits.periodicRunning = worker_.Running() || !worker_.FinishWithin(0);
  waits.otherRunning = otherRunBusy_ && otherRunBusy_();
  waits.messageBoxOpen = window_.InModalLoop();
  if (const std::optional<Text> url = session_.DueRun(waits)) worker_.Start(*url);
}

void Win32WatchController::QueryShown(const Text& lot, const Text& phone, const RepairRecord& record) {
  session_.QueryShown(lot, phone, record);
}

void Win32WatchController::Stop() {
  if (IsWindow(window_.Frame())) KillTimer(window_.Frame(), kWatchTimer);
  worker_.Cancel();
  tray_.Remove();
}

}  // namespace morvessa::win
