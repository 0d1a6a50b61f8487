// Watching a repair, as both windows do it: after every query that finds a
// record, the entries not seen at the LOT's previous check are marked and
// "上次查询：…" says when that check was; while 自动刷新 is ticked, the query
// of the last successful LOT and phone runs again by itself when it is due.
//
// A window keeps only what is its own: a timer that asks DueRun now and
// then, a worker that fetches the URL it gives, and the controls behind
// WatchWindow. Everything else (what a periodic run does with its outcome,
// when it waits, the texts of the status label) is decided here.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/main_window.h"
#include "app/repair_record.h"
#include "app/watch_notifier.h"
#include "app/watch_schedule.h"
#include "platform/http/cancel_token.h"
#include "textops/text.h"

namespace morvessa {

struct WatchSetup {
  std::filesystem::path statePath;  // the watch state file; empty: none is kept
  // The request URL of a periodic run for `lot` and `phone`.
  std::function<Text(const Text& lot, const Text& phone)> url;
  // The fetch of a periodic run, as for a query from the button; runs on a
  // worker thread and ends soon after `cancel` is raised.
  std::function<RepairRecord(const Text& url, const CancelToken& cancel)> fetch;
  WatchNotifier* notifier = nullptr;  // not owned; may be null
  WatchSchedule::Clock clock = [] { return std::chrono::steady_clock::now(); };
  WatchSchedule::Spread spread = RandomWatchSpread();
  // How often the window looks whether a periodic run is due.
  std::chrono::milliseconds pollInterval{200};
};

// The controls that watching adds to a window, beside the MainWindow ones.
class WatchWindow {
 public:
  virtual ~WatchWindow() = default;
  // Draws row `row` of the report list (as AppendRow numbered it) in bold or
  // not; a row that does not exist is ignored.
  virtual void SetRowBold(int row, bool bold) = 0;
  // The label "上次查询：…"; an empty text clears it.
  virtual void SetLastCheckCaption(const Text& caption) = 0;
  // The status label; an empty text clears it.
  virtual void SetWatchStatus(const Text& text) = 0;
  // Ticks or unticks 自动刷新 without raising its click.
  virtual void SetAutoRefreshTicked(bool ticked) = 0;
  // Brings the window to the front (a click on a notification).
  virtual void BringToFront() = 0;
};

// What keeps a periodic run from starting although it is due.
struct WatchWaits {
  bool periodicRunning = false;  // the previous periodic run has not ended
  bool otherRunning = false;     // a query from the button or at start-up runs
  bool messageBoxOpen = false;   // a message box (or another modal loop) is open
};

// "上次查询：MM-dd HH:mm" for a check at `checkedAt` (seconds since 1970),
// in local time.
Text LastCheckCaption(std::int64_t checkedAt);

// The status label's sentence when the state file cannot be kept.
const Text& HistoryNotKeptStatus();
// The status label's sentence when the 自动刷新 choice cannot be saved.
const Text& AutoRefreshNotSavedStatus();

class WatchSession {
 public:
  // `window` and `view` must outlive the session; so must the notifier of
  // `setup`, whose click handler the session sets (and clears at its end).
  WatchSession(WatchSetup setup, MainWindow& window, WatchWindow& view);
  ~WatchSession();

  WatchSession(const WatchSession&) = delete;
  WatchSession& operator=(const WatchSession&) = delete;

  // At start-up: when the state file says 自动刷新 was ticked, ticks it and
  // starts watching (the first periodic run follows one interval later).
  void Restore();

  // 自动刷新 was clicked and is now `ticked`: starts or stops watching and
  // keeps the choice in the state file. The window stops its timer and
  // cancels a periodic run in progress when watching has stopped.
  void AutoRefreshClicked(bool ticked);
  bool Watching() const { return schedule_.has_value(); }

  // After a query from the button or at start-up has shown `record` for
  // `lot` and `phone` (read from the edit boxes when it started): records a
  // found record, marks what is new, and makes that LOT and phone the ones
  // periodic runs ask for.
  void QueryShown(const Text& lot, const Text& phone, const RepairRecord& record);

  // The URL a periodic run is to fetch now: set when watching, a query has
  // succeeded, the run is due and nothing in `waits` holds it back.
  std::optional<Text> DueRun(const WatchWaits& waits) const;

  // A periodic run's record has arrived: a found record replaces the rows
  // (rows marked new stay marked until the user queries again) and a
  // notification tells of new entries; a failure goes to the status label,
  // never to a message box, and the next run comes later.
  void PeriodicRunDone(const RepairRecord& record);

 private:
  void StartWatching();
  // Records a check of `lot` that found `entries` and shows when the LOT's
  // previous check was; one flag per entry, true for the new ones. `added`
  // counts them and `newest` (when given) receives the newest of them.
  std::vector<bool> FreshEntries(const Text& lot, const ProgressEntries& entries, ProgressEntry* newest,
                                 std::size_t& added);
  // Draws the rows flagged in `marks` in bold and remembers their entries.
  void MarkRows(const ProgressEntries& entries, const std::vector<bool>& marks);

  WatchSetup setup_;
  MainWindow& window_;
  WatchWindow& view_;
  std::optional<WatchSchedule> schedule_;
  std::optional<std::pair<Text, Text>> target_;  // LOT and phone of the last successful query
  ProgressEntries marked_;                       // the entries of the rows drawn in bold
  bool notifierConnected_ = false;
  bool historyProblemTold_ = false;
};

}  // namespace morvessa
