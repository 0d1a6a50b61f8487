// Watching a repair in the Qt window: after every query that finds a
// record, the entries not seen at the LOT's previous check are drawn in bold
// and "上次查询：…" says when that check was; while 自动刷新 is ticked, the
// query of the last successful LOT and phone runs again by itself.
//
// A periodic run never reads or disables the edit boxes and never shows a
// message box: it waits while another run or a message box is open, shows a
// failure in the status label, and backs off while the server keeps failing.
#pragma once

#include <QObject>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/main_window.h"
#include "app/repair_record.h"
#include "app/watch_notifier.h"
#include "app/watch_schedule.h"
#include "gui/main_form.h"
#include "gui/query_runner.h"

namespace morvessa::gui {

struct WatchSetup {
  std::filesystem::path statePath;  // the watch state file; empty: none is kept
  // The request URL of a periodic run for `lot` and `phone`.
  std::function<Text(const Text& lot, const Text& phone)> url;
  QueryRunner::Fetch fetch;           // as for a query from the button
  WatchNotifier* notifier = nullptr;  // not owned; may be null
  WatchSchedule::Clock clock = [] { return std::chrono::steady_clock::now(); };
  WatchSchedule::Spread spread = RandomWatchSpread();
  // How often the controller looks whether a periodic run is due.
  std::chrono::milliseconds pollInterval{200};
};

class WatchController : public QObject {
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
  void startWatching();
  void poll();
  void periodicDone(const RepairRecord& record);
  // Records a found record and draws its new rows in bold; the number of
  // new rows and the newest of them.
  std::size_t recordFound(const Text& lot, const std::vector<ProgressEntry>& entries, ProgressEntry* newest);
  // The entries of the rows drawn in bold.
  std::vector<ProgressEntry> boldEntries() const;
  void showStatus(const QString& text);

  WatchSetup setup_;
  MainForm& form_;
  MainWindow& window_;
  std::function<bool()> otherRunBusy_;
  QueryRunner runner_;
  QTimer timer_;
  std::optional<WatchSchedule> schedule_;
  std::optional<std::pair<Text, Text>> target_;  // LOT and phone of the last successful query
  bool notifierConnected_ = false;
  bool historyProblemTold_ = false;
};

}  // namespace morvessa::gui
