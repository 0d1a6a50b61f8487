#include "gui/watch_controller.h"

#include <QApplication>

#include "gui/qt_text.h"

namespace morvessa::gui {

WatchController::WatchController(WatchSetup setup, MainForm& form, MainWindow& window,
                                 std::function<bool()> otherRunBusy)
    : form_(form), otherRunBusy_(std::move(otherRunBusy)), runner_(setup.fetch),
      session_(setup, window, *this) {
  timer_.setInterval(static_cast<int>(setup.pollInterval.count()));
  connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
  form_.setAutoRefreshHandler([this] { autoRefreshClicked(); });
}

WatchController::~WatchController() {
  form_.setAutoRefreshHandler(nullptr);
  runner_.cancel();
}

void WatchController::restore() {
  session_.Restore();
  if (session_.Watching()) timer_.start();
}

void WatchController::autoRefreshClicked() {
  session_.AutoRefreshClicked(form_.autoRefreshBox()->isChecked());
  if (session_.Watching()) {
    timer_.start();
  } else {
    timer_.stop();
    runner_.cancel();
  }
}

void WatchController::cancelPeriodicRun() { runner_.cancel(); }

void WatchController::poll() {
  WatchWaits waits;
  waits.periodicRunning = runner_.running();
  waits.otherRunning = otherRunBusy_ && otherRunBusy_();
  waits.messageBoxOpen = QApplication::activeModalWidget() != nullptr;
  if (const std::optional<Text> url = session_.DueRun(waits)) {
    runner_.start(*url, [this](const RepairRecord& record) { session_.PeriodicRunDone(record); });
  }
}

void WatchController::queryShown(const Text& lot, const Text& phone, const RepairRecord& record) {
  session_.QueryShown(lot, phone, record);
}

void WatchController::SetRowBold(int row, bool bold) {
  if (row >= 0 && row < form_.reportList()->rowCount()) form_.reportList()->setRowBold(row, bold);
}

void WatchController::SetLastCheckCaption(const Text& caption) { form_.lastCheckLabel()->setText(ToQString(caption)); }

void WatchController::SetWatchStatus(const Text& text) { form_.statusLabel()->setText(ToQString(text)); }

void WatchController::SetAutoRefreshTicked(bool ticked) { form_.autoRefreshBox()->setChecked(ticked); }

void WatchController::BringToFront() {
  form_.showNormal();
  form_.raise();
  form_.activateWindow();
}

}  // namespace morvessa::gui
