// Following repairs in the Qt window: the controls of watching (自动刷新,
// "更新于 …", the status label, bold rows, the drop-down list of remembered
// repairs in 编辑框1) for the shared WatchSession, one
// single-shot timer armed for the moment the session says to look again, and
// the runner that fetches a periodic run on a worker thread.
//
// A periodic run never reads or disables the edit boxes and never shows a
// message box: it waits while another run or a message box is open, and the
// controller looks again when the event loop is about to wait after that.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <functional>

#include "query/query_session.h"
#include "query/query_view.h"
#include "query/repair_record.h"
#include "watch/watch_session.h"
#include "gui/query_form.h"
#include "gui/query_runner.h"

namespace morvessa::gui {

using WatchSetup = morvessa::WatchSetup;

// The time since the boot, time spent suspended included (CLOCK_BOOTTIME):
// the schedule's clock in the window, so that a suspend does not put a due
// check off.
WatchSchedule::TimePoint SuspendCountingClock();

class WatchController : public QObject, public QueryObserver, private WatchWindow {
 public:
  // Takes over the clicks of 自动刷新. `otherRunBusy` tells whether a query from the button or at start-up is in
  // progress. `window` shows the records of periodic runs. A setup without a clock gets SuspendCountingClock.
  WatchController(WatchSetup setup, QueryForm& form, QueryView& window, std::function<bool()> otherRunBusy);
  ~WatchController() override;

  // At start-up: restores the watch of the previous run (WatchSession::Restore) and arms the timer for it.
  void restore();

  // QueryObserver: a query from the button or at start-up stops a periodic
  // run in progress; the record it has shown is recorded and what is new
  // marked.
  void QueryStarting() override { cancelPeriodicRun(); }
  void QueryShown(const Text& lot, const Text& phone, const RepairRecord& record) override;

  // A periodic run in progress stops (also when the window closes).
  void cancelPeriodicRun();

  bool periodicRunning() const { return runner_.running(); }
  // The single-shot timer, for tests: they look at how it is armed, and make
  // it fire at once after moving their clock.
  QTimer& timer() { return timer_; }

 private:
  void autoRefreshClicked();
  // The user picked `lot` from the list of remembered repairs.
  void repairChosen(const QString& lot);
  // Delete on `lot`'s row of the open list: asks, then forgets it.
  void forgetAsked(const QString& lot);
  // Starts a due periodic run or arms the timer, as the session says.
  void look();
  // While a due check is held back, looks again each time the event loop is
  // about to wait.
  void lookWhenIdle(bool held);

  // WatchWindow.
  void SetRowBold(int row, bool bold) override;
  void SetLastCheckCaption(const Text& caption) override;
  void SetWatchStatus(const Text& text) override;
  void SetAutoRefreshTicked(bool ticked) override;
  void BringToFront() override;
  void RepairListChanged() override;

  static WatchSetup WithClock(WatchSetup setup);

  QueryForm& form_;
  std::function<bool()> otherRunBusy_;
  QueryRunner runner_;
  QTimer timer_;
  QMetaObject::Connection idleLook_;
  WatchSession session_;
};

}  // namespace morvessa::gui
