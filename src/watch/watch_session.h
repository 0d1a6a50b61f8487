// Watching a repair, as both windows do it: after every query that finds a
// record, the entries not seen at the LOT's previous check are marked and
// "上次查询：…" says when that check was; while 自动刷新 is ticked, the query
// of the last successful LOT and phone runs again by itself when it is due,
// also after the program has been started again.
//
// A window keeps only what is its own: one single-shot timer that it arms as
// Look says, a worker that fetches the URL Look gives, and the controls
// behind WatchWindow. Everything else (when the next check is due, what a
// periodic run does with its outcome, when it waits, the texts of the status
// label) is decided here.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "query/query_view.h"
#include "query/repair_record.h"
#include "watch/watch_history.h"
#include "watch/watch_notifier.h"
#include "watch/watch_schedule.h"
#include "watch/watch_state.h"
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
  // The clock of the schedule; none: the steady clock (each window sets one
  // that goes on counting while the computer sleeps).
  WatchSchedule::Clock clock;
  WatchSchedule::Spread spread = RandomWatchSpread();
  // The time of day that checks are recorded with, in seconds since 1970.
  std::function<std::int64_t()> checkTime = CheckTimeNow;
};

// The controls that watching adds to a window, beside the QueryView ones.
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

// What a window does next about watching: start a periodic run, arm its
// timer, or wait for something that holds the check back to end. At most
// one of the three is set; none: nothing to do until the user acts.
struct WatchLook {
  std::optional<Text> run;                        // fetch this URL now
  std::optional<std::chrono::milliseconds> wake;  // look again after this long
  bool heldBack = false;  // due, but a query or message box holds it back:
                          // look again as soon as that has ended
};

// The longest a window's timer is armed for. The schedule's clock goes on
// while the computer sleeps, a window's timer may not: looking again at
// least this often lets a check that fell due during a suspend run this
// long after the resume at the latest, instead of a whole interval.
inline constexpr std::chrono::milliseconds kLongestWatchTimer = std::chrono::minutes(1);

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
  WatchSession(WatchSetup setup, QueryView& window, WatchWindow& view);
  ~WatchSession();

  WatchSession(const WatchSession&) = delete;
  WatchSession& operator=(const WatchSession&) = delete;

  // At start-up: when the state file says 自动刷新 was ticked and names the
  // repair it watched, ticks it, fills the edit boxes with that LOT and
  // phone, shows the entries and summary of its last check with
  // "上次查询：…", and watches it: the first check is due one interval after
  // that last check (at once when that is past). With nothing to watch the
  // box stays unticked.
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

  // What the window does next: the run DueRun gives; else, while watching a
  // repair with no periodic run in progress, the time until the next check
  // is due (at most kLongestWatchTimer), or that a wait holds a due check
  // back. A window looks after every event that can change the answer: its
  // timer, a click on 自动刷新, the end of a query or periodic run, and the
  // end of a wait that held a check back.
  WatchLook Look(const WatchWaits& waits) const;

  // A periodic run's record has arrived: a found record replaces the rows
  // (rows marked new stay marked until the user queries again) and a
  // notification tells of new entries; a failure goes to the status label,
  // never to a message box, and the next run comes later.
  void PeriodicRunDone(const RepairRecord& record);

 private:
  // Starts the schedule of `minutes` (the first check one interval from
  // now, or `firstAfter` from now when given) and connects the notifier.
  void StartWatching(int minutes, std::optional<std::chrono::milliseconds> firstAfter = std::nullopt);
  // Shows the state's last check of `target` and watches it.
  void RestoreWatch(const WatchState& state, const WatchTarget& target);
  // Records the found `record` as a check of the watched repair (target_)
  // and shows when the LOT's previous check was; one flag per entry, true
  // for the new ones. `added` counts them and `newest` (when given)
  // receives the newest of them.
  std::vector<bool> FreshEntries(const RepairRecord& record, ProgressEntry* newest, std::size_t& added);
  // Draws the rows flagged in `marks` in bold and remembers their entries.
  void MarkRows(const ProgressEntries& entries, const std::vector<bool>& marks);

  WatchSetup setup_;
  QueryView& window_;
  WatchWindow& view_;
  std::optional<WatchSchedule> schedule_;
  std::optional<std::pair<Text, Text>> target_;  // LOT and phone of the last successful query
  ProgressEntries marked_;                       // the entries of the rows drawn in bold
  bool notifierConnected_ = false;
  bool historyProblemTold_ = false;
};

}  // namespace morvessa
