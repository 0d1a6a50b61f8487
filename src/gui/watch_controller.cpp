/*
 * Connects the shared WatchSession to the Qt window. User actions and query events are passed to
 * the session, and each is followed by look(), which asks the session what to do now. look()
 * starts a due periodic run on the runner, arms or stops the single-shot timer for the next wake,
 * and keeps a hook on the event loop while a check is held back. The session updates the form
 * through the WatchWindow methods.
 */
#include "gui/watch_controller.h"

#include <time.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QMessageBox>

#include "gui/qt_text.h"
#include "query/query_form_layout.h"
#include "watch/watch_texts.h"

namespace morvessa::gui {

WatchSchedule::TimePoint SuspendCountingClock() {
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  // The seconds and nanoseconds are summed, then cast to the schedule's duration type.
  return WatchSchedule::TimePoint(std::chrono::duration_cast<WatchSchedule::TimePoint::duration>(
      std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec)));
}

WatchSetup WatchController::WithClock(WatchSetup setup) {
  // A setup that brings its own clock, such as a test, keeps it.
  if (!setup.clock) setup.clock = SuspendCountingClock;
  return setup;
}

// session_ is declared after runner_ and timer_, so both already exist when the session is
// constructed with this controller as its window.
WatchController::WatchController(WatchSetup setup, QueryForm& form, QueryView& window,
                                 std::function<bool()> otherRunBusy)
    : form_(form), otherRunBusy_(std::move(otherRunBusy)), runner_(setup.fetch),
      session_(WithClock(setup), window, *this) {
  // Precise: a coarse timer may fire early, and would then be armed again
  // for the few milliseconds left.
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] { look(); });
  form_.setAutoRefreshHandler([this] { autoRefreshClicked(); });
  form_.lotBox()->setChosenHandler([this](const QString& lot) { repairChosen(lot); });
  form_.lotBox()->setForgetHandler([this](const QString& lot) { forgetAsked(lot); });
  // Fills the drop-down list from the session's current repairs when the controller is built.
  RepairListChanged();
}

WatchController::~WatchController() {
  // The idle hook and the form's handlers are removed first, so nothing calls back into the
  // controller while it is being destroyed.
  lookWhenIdle(false);
  form_.setAutoRefreshHandler(nullptr);
  form_.lotBox()->setChosenHandler(nullptr);
  form_.lotBox()->setForgetHandler(nullptr);
  runner_.cancel();
}

void WatchController::restore() {
  session_.Restore();
  look();
}

void WatchController::autoRefreshClicked() {
  session_.AutoRefreshClicked(form_.autoRefreshBox()->isChecked());
  // Once the session is no longer watching, a run in progress is cancelled instead of being left
  // to report.
  if (!session_.Watching()) runner_.cancel();
  look();
}

void WatchController::repairChosen(const QString& lot) {
  session_.Choose(ToText(lot));
  look();
}

void WatchController::forgetAsked(const QString& lot) {
  QMessageBox box(QMessageBox::Question, QString::fromUtf8(layout::kProgramName), ToQString(ForgetQuestion(ToText(lot))),
                  QMessageBox::Yes | QMessageBox::No, &form_);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::No);
  // No is the default button, so any answer but Yes keeps the repair.
  if (box.exec() != QMessageBox::Yes) return;
  session_.Forget(ToText(lot));
  if (!session_.Watching()) runner_.cancel();
  look();
}

void WatchController::cancelPeriodicRun() { runner_.cancel(); }

void WatchController::look() {
  WatchWaits waits;
  waits.periodicRunning = runner_.running();
  waits.otherRunning = otherRunBusy_ && otherRunBusy_();
  // Any open modal widget counts as an open message box, including the one forgetAsked shows.
  waits.messageBoxOpen = QApplication::activeModalWidget() != nullptr;
  const WatchLook next = session_.Look(waits);
  if (next.run) {
    runner_.start(*next.run, [this](const RepairRecord& record) {
      session_.PeriodicRunDone(record);
      look();
    });
  }
  if (next.wake) {
    // The wake's count is passed to the timer as milliseconds.
    timer_.start(static_cast<int>(next.wake->count()));
  } else {
    timer_.stop();
  }
  lookWhenIdle(next.heldBack);
}

void WatchController::lookWhenIdle(bool held) {
  // idleLook_ converts to true while it is connected, so repeating the same state does nothing and
  // at most one idle connection exists.
  if (held == static_cast<bool>(idleLook_)) return;
  if (!held) {
    disconnect(idleLook_);
    idleLook_ = {};
    return;
  }
  // A message box's own loop waits too, but the box is still open then;
  // after the box or query that held the check back, the next wait finds
  // nothing holding it any more.
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
    idleLook_ = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { look(); });
  }
}

void WatchController::QueryShown(const Text& lot, const Text& phone, const RepairRecord& record) {
  session_.QueryShown(lot, phone, record);
  look();
}

void WatchController::SetRowBold(int row, bool bold) {
  // Rows outside the report list are ignored.
  if (row >= 0 && row < form_.reportList()->rowCount()) form_.reportList()->setRowBold(row, bold);
}

void WatchController::SetLastCheckCaption(const Text& caption) { form_.lastCheckLabel()->setText(ToQString(caption)); }

void WatchController::SetWatchStatus(const Text& text) { form_.statusLabel()->setText(ToQString(text)); }

void WatchController::SetAutoRefreshTicked(bool ticked) { form_.autoRefreshBox()->setChecked(ticked); }

void WatchController::BringToFront() {
  // showNormal restores a minimised window before raise and activateWindow bring it forward.
  form_.showNormal();
  form_.raise();
  form_.activateWindow();
}

void WatchController::RepairListChanged() {
  std::vector<RepairComboBox::Row> rows;
  for (const RepairListItem& item : session_.RepairList()) rows.push_back({ToQString(item.lot), ToQString(item.text)});
  form_.lotBox()->setRows(rows);
}

}  // namespace morvessa::gui
