// Watching a repair in the Qt window: the controls of watching (自动刷新,
// "上次查询：…", the status label, bold rows) for the shared WatchSession, a
// timer that asks it whether a periodic run is due, and the runner that
// fetches that run on a worker thread.
//
// A periodic run never reads or disables the edit boxes and never shows a
// message box: it waits while another run or a message box is open.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

#include "app/main_window.h"
#include "app/repair_record.h"
#include "app/watch_session.h"
#include "gui/main_form.h"
#include "gui/query_runner.h"

namespace morvessa::gui {

using WatchSetup = morvessa::WatchSetup;

class WatchController : public QObject, private WatchWindow {
 public:
  // Takes over the clicks of 自动刷新. `otherRunBusy` tells whether a query from the button or at start-up is in
  // progress. `window` shows the records of periodic runs.
  WatchController(WatchSetup setup, MainForm& form, MainWindow& window, std::function<bool()> otherRunBusy);
  ~WatchController() override;

  // Ticks 自动刷新 when the state file says it was ticked, and starts
  // watching (the first periodic run follows one interval later).
  void restore();

  // After a query from the button or at start-up has shown `record` for
  // `lot` and `phone`: records it and marks what is new.
  void queryShown(const Text& lot, const Text& phone, const RepairRecord& record);

  // Before a query from the button starts: a periodic run in progress stops.
  void cancelPeriodicRun();

  bool periodicRunning() const { return runner_.running(); }

 private:
  void autoRefreshClicked();
  void poll();

  // WatchWindow.
  void SetRowBold(int row, bool bold) override;
  void SetLastCheckCaption(const Text& caption) override;
  void SetWatchStatus(const Text& text) override;
  void SetAutoRefreshTicked(bool ticked) override;
  void BringToFront() override;

  MainForm& form_;
  std::function<bool()> otherRunBusy_;
  QueryRunner runner_;
  QTimer timer_;
  WatchSession session_;
};

}  // namespace morvessa::gui
