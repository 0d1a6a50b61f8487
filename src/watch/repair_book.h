// The remembered repairs and the watching of them, as both windows and the
// command-line client share them: the state file (read again and merged
// under its lock at every change, so that processes sharing it see each
// other's queries, checks and choices), and the schedule of the checks.
// Nothing here shows anything or asks the server: a caller asks the server
// for the check TakeDueCheck hands it, and gives the outcome to CheckDone.
//
// Two processes watching the same file count each other's checks: before a
// check begins it is claimed in the file, and a repair that another process
// checked less than half a cycle ago is not asked for again (its next check
// counts from that one), nor is any check begun less than the gap after
// another process's.
//
// When the file cannot be used (damaged, of a later version, unwritable),
// the book goes on with what this process holds in memory, and
// TakeProblem() tells the reason once.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "page/page_content.h"
#include "query/repair_record.h"
#include "watch/watch_history.h"
#include "watch/watch_repairs.h"
#include "watch/watch_schedule.h"
#include "watch/watch_state.h"

namespace morvessa {

struct RepairBookSetup {
  std::filesystem::path statePath;  // empty: nothing is kept between runs
  // The clock of the schedule; none: the steady clock.
  WatchSchedule::Clock clock;
  WatchSchedule::Spread spread = RandomWatchSpread();
  // The time of day that checks are recorded with, in seconds since 1970.
  std::function<std::int64_t()> checkTime = CheckTimeNow;
  std::optional<int> intervalMinutes;  // none: the state file's
  // Set: this repair alone is checked, watched or not, and the watched
  // flags of the file are left to the others (a one-off watch of one LOT).
  std::optional<Text> onlyLot;
};

// What a query or a check found, compared with the repair's previous check.
struct RepairFinding {
  bool kept = false;         // the state holds the repair now
  bool compared = false;     // there was a previous check to compare with
  std::vector<bool> fresh;   // one per entry of the record: not seen at the previous check
  std::size_t freshCount = 0;
  ProgressEntry newest;      // of the fresh entries, the one with the latest date (of equal dates, the last)
};

// A check to make now: ask the server for this LOT and phone.
struct DueCheck {
  Text lot;
  Text phone;
};

class RepairBook {
 public:
  explicit RepairBook(RepairBookSetup setup);

  RepairBook(const RepairBook&) = delete;
  RepairBook& operator=(const RepairBook&) = delete;

  // The remembered repairs, newest query first, as last read or written.
  std::vector<const RepairHistory*> Repairs() const;
  const RepairHistory* Find(const Text& lot) const;
  int IntervalMinutes() const { return minutes_; }

  // The user chose `lot`: its stored data, with the entries unseen until
  // now flagged; from now on none of them is unseen. None when it is not
  // remembered. No request is made.
  std::optional<RepairHistory> Choose(const Text& lot);

  // A query of the user's found `content` for `lot` and `phone`: recorded
  // as the newest query and as the repair's check.
  RepairFinding Queried(const Text& lot, const Text& phone, const PageContent& content);

  // Watches `lot` or stops watching it (see SetWatched).
  WatchRefusal Watch(const Text& lot, bool watched);
  bool Watched(const Text& lot) const;
  // Whether any repair is being watched.
  bool Watching() const { return !schedule_.Empty(); }

  // Drops `lot` and its history from the file.
  void Forget(const Text& lot);

  // The check to begin now, claimed in the state file; none when none is
  // due. `checkedElsewhere` receives the repairs that another process
  // checked meanwhile (their data in Repairs() is what that check found).
  std::optional<DueCheck> TakeDueCheck(std::vector<Text>* checkedElsewhere = nullptr);
  // How long until a check is due; none when nothing is watched.
  std::optional<std::chrono::milliseconds> TimeLeft() const { return schedule_.TimeLeft(); }
  // When the check of `lot` is expected, in seconds since 1970; none when
  // it is not watched.
  std::optional<std::int64_t> ExpectedCheckTime(const Text& lot) const;

  // The check of `lot` that TakeDueCheck began has ended with `record`.
  // `seen`: the user sees this repair's entries now, so nothing it found
  // stays unseen.
  RepairFinding CheckDone(const Text& lot, const RepairRecord& record, bool seen);

  // Reads the state file again (what other processes changed), without
  // writing it.
  void Reload();

  // The first problem with the state file, once; none after that.
  std::optional<HistoryProblem> TakeProblem();
  // The problem that kept the file from being read at the start, if any.
  const std::optional<HistoryProblem>& LoadProblem() const { return loadProblem_; }

 private:
  // Applies `change` to the file under its lock (written when it returns
  // true) and takes the file's state as the book's; when the file cannot be
  // used, to the state in memory.
  void Change(const std::function<bool(WatchState&)>& change);
  // The repairs the schedule checks follow the state.
  void SyncSchedule();
  bool Checks(const RepairHistory& repair) const;
  RepairFinding Finding(const std::optional<ProgressEntries>& previous, const ProgressEntries& entries) const;

  RepairBookSetup setup_;
  WatchState state_;
  int minutes_;
  WatchSchedule schedule_;
  std::optional<HistoryProblem> loadProblem_;
  std::optional<HistoryProblem> problem_;
  bool problemTold_ = false;
  // What this process last wrote as the time of a request, and of the
  // attempt of each repair: the file's times that differ are another's.
  std::int64_t lastRequestWritten_ = 0;
  std::map<Text, std::int64_t> attemptsWritten_;
};

}  // namespace morvessa
