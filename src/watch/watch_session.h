// Following repairs in a window, as both windows do it, on the shared
// RepairBook: after every query that finds a record the repair is
// remembered and the entries not seen at its previous check are drawn in
// bold; a remembered repair can be chosen (its stored data is shown at once,
// without a request), watched, or forgotten; the watched repairs are checked
// by themselves, one at a time, and a notification tells of new entries.
// The label beside the buttons says when the shown data was fetched and,
// while the shown repair is watched, when it is checked next; for the
// record a query from the button has just shown, only once it is watched.
//
// A window keeps only what is its own: one single-shot timer that it arms
// as Look says, a worker that fetches the URL Look gives, and the controls
// behind WatchWindow. Everything else (when the next check is due, what a
// check does with its outcome, when it waits, the texts) is decided here.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "query/query_view.h"
#include "query/repair_record.h"
#include "watch/repair_book.h"
#include "watch/watch_history.h"
#include "watch/watch_notifier.h"
#include "watch/watch_schedule.h"
#include "platform/http/cancel_token.h"
#include "textops/text.h"

namespace morvessa {

struct WatchSetup {
  std::filesystem::path statePath;  // the watch state file; empty: none is kept
  // The request URL of a check of `lot` and `phone`.
  std::function<Text(const Text& lot, const Text& phone)> url;
  // The fetch of a check, as for a query from the button; runs on a worker
  // thread and ends soon after `cancel` is raised.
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
  // The label at (340, 16): "更新于 MM-dd HH:mm" and, while the shown repair
  // is watched, "下次检查 HH:mm" after a line feed; an empty text clears it
  // (a repair the user's query has just shown, not watched).
  virtual void SetLastCheckCaption(const Text& caption) = 0;
  // The status label; an empty text clears it.
  virtual void SetWatchStatus(const Text& text) = 0;
  // Ticks or unticks 自动刷新 without raising its click.
  virtual void SetAutoRefreshTicked(bool ticked) = 0;
  // Brings the window to the front (a click on a notification).
  virtual void BringToFront() = 0;
  // The remembered repairs or their marks changed: a window with a list of
  // them fills it again from WatchSession::RepairList(). A window without
  // one has nothing to do.
  virtual void RepairListChanged() {}
};

// What keeps a check from starting although it is due.
struct WatchWaits {
  bool periodicRunning = false;  // the previous check has not ended
  bool otherRunning = false;     // a query from the button or at start-up runs
  bool messageBoxOpen = false;   // a message box (or another modal loop) is open
};

// What a window does next about watching: start a check, arm its timer, or
// wait for something that holds the check back to end. At most one of the
// three is set; none: nothing to do until the user acts.
struct WatchLook {
  std::optional<Text> run;                        // fetch this URL now
  std::optional<std::chrono::milliseconds> wake;  // look again after this long
  bool heldBack = false;  // due, but a query or message box holds it back:
                          // look again as soon as that has ended
};

// The longest a window's timer is armed for. The schedule's clock goes on
// while the computer sleeps, a window's timer may not: looking again at
// least this often lets a check that fell due during a suspend run this
// long after the resume at the latest, instead of a whole interval. It also
// keeps "下次检查" current.
inline constexpr std::chrono::milliseconds kLongestWatchTimer = std::chrono::minutes(1);

// One row of the list of remembered repairs.
struct RepairListItem {
  Text lot;
  Text text;  // RepairListText: the LOT, and the mark of unseen entries
  bool watched = false;
  std::size_t unseen = 0;
};

class WatchSession {
 public:
  // `window` and `view` must outlive the session; so must the notifier of
  // `setup`, whose click handler the session sets (and clears at its end).
  WatchSession(WatchSetup setup, QueryView& window, WatchWindow& view);
  ~WatchSession();

  WatchSession(const WatchSession&) = delete;
  WatchSession& operator=(const WatchSession&) = delete;

  // At start-up: when repairs are watched, shows the one queried last as
  // Choose does and ticks 自动刷新; each watched repair's first check is due
  // one interval after its last one (at once when that is past). With
  // nothing watched the window is left alone.
  void Restore();

  // The remembered repairs, newest query first.
  std::vector<RepairListItem> RepairList() const;

  // The user chose `lot` from the list: fills the edit boxes with its LOT
  // and phone, shows its summary and entries as last fetched (the ones not
  // looked at yet in bold) with "更新于", and ticks 自动刷新 as it is watched.
  // No request is made. False when `lot` is not remembered.
  bool Choose(const Text& lot);

  // Forgets `lot`: its history leaves the state file, and it is no longer
  // watched. What the window shows stays.
  void Forget(const Text& lot);

  // The LOT whose data the window shows (the last one found or chosen).
  const std::optional<Text>& ShownLot() const { return shown_; }

  // 自动刷新 was clicked and is now `ticked`: watches the shown repair or
  // stops watching it. Ticked before any repair is shown, the next one a
  // query finds is watched. The window cancels a check in progress when
  // nothing is watched any more (Watching()).
  void AutoRefreshClicked(bool ticked);
  bool Watching() const { return book_.Watching() || watchNextFound_; }

  // After a query from the button or at start-up has shown `record` for
  // `lot` and `phone` (read from the edit boxes when it started): a found
  // record is remembered and what is new since its previous check is drawn
  // in bold.
  void QueryShown(const Text& lot, const Text& phone, const RepairRecord& record);

  // What the window does next: begin the check that is due (claimed in the
  // state file); else, while repairs are watched and no check is in
  // progress, the time until the next one (at most kLongestWatchTimer), or
  // that a wait holds a due check back. A window looks after every event
  // that can change the answer: its timer, a click on 自动刷新, the end of a
  // query or check, and the end of a wait that held a check back.
  WatchLook Look(const WatchWaits& waits);

  // The record of the check that Look began has arrived: the shown repair's
  // rows are replaced (rows marked new stay marked until the user queries or
  // chooses again), a notification tells of new entries, and the list's
  // marks count them for the repairs not shown; a failure goes to the status
  // label, never to a message box, the data stays, and the next check comes
  // later.
  void PeriodicRunDone(const RepairRecord& record);

 private:
  // Shows the stored data of `repair`, bold where `marks` says.
  void ShowStored(const RepairHistory& repair, const std::vector<bool>& marks);
  // "更新于" and "下次检查" of the shown repair.
  void ShowCaption();
  // Tells a problem of the state file, once.
  void TellProblem();
  void ConnectNotifier();
  // Draws the rows flagged in `marks` in bold and remembers their entries.
  void MarkRows(const ProgressEntries& entries, const std::vector<bool>& marks);

  WatchSetup setup_;
  QueryView& window_;
  WatchWindow& view_;
  RepairBook book_;
  std::optional<Text> shown_;
  bool shownByQuery_ = false;  // shown_ is what the user's query showed, not a stored record
  std::optional<Text> running_;  // the LOT of the check in progress
  bool watchNextFound_ = false;
  ProgressEntries marked_;  // the entries of the rows drawn in bold
  Text caption_;            // the label as last set
  bool notifierConnected_ = false;
};

}  // namespace morvessa
