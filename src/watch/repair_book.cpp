/*
 * Keeps RepairBook's repair records and its watch schedule consistent with each other and with the
 * state file, which another process may also write. Every change goes through Change. When a state
 * path is set, Change edits the file through UpdateWatchState and adopts the state it read. When
 * that fails, it keeps the first problem and edits only the copy in memory. After each change,
 * SyncSchedule drops lots that are no longer checked and adds lots that newly are. TakeDueCheck
 * claims a due repair in the shared state before returning it, so a lot already claimed there is
 * not checked again.
 */
#include "watch/repair_book.h"

#include <algorithm>

#include "watch/watch_changes.h"

namespace morvessa {
namespace {

RepairBookSetup WithDefaults(RepairBookSetup setup) {
  // Each hook left empty in the setup gets its default; a hook that was set is kept.
  if (!setup.clock) setup.clock = [] { return std::chrono::steady_clock::now(); };
  if (!setup.spread) setup.spread = RandomWatchSpread();
  if (!setup.checkTime) setup.checkTime = CheckTimeNow;
  return setup;
}

LoadedWatchState LoadOrDefaults(const std::filesystem::path& path) {
  // With no path, the book starts from the default state and never touches a file.
  if (path.empty()) return {};
  return LoadWatchState(path);
}

// Seconds from `then` to `now`; none when `then` is unknown (0) or later
// than `now`: after the clock was set back, a time in the future tells
// nothing about how long ago it was.
std::optional<std::int64_t> Age(std::int64_t then, std::int64_t now) {
  if (then == 0 || now < then) return std::nullopt;
  return now - then;
}

}  // namespace

RepairBook::RepairBook(RepairBookSetup setup)
    : setup_(WithDefaults(std::move(setup))), schedule_(WatchTiming{}, setup_.clock, setup_.spread) {
  LoadedWatchState loaded = LoadOrDefaults(setup_.statePath);
  state_ = std::move(loaded.state);
  loadProblem_ = std::move(loaded.problem);
  minutes_ = setup_.intervalMinutes.value_or(state_.intervalMinutes);
  // Member initialisers run before the file is read, so the schedule is rebuilt here with the
  // interval from the setup's override or else from the stored state.
  schedule_ = WatchSchedule(WatchTimingFromEnvironment(minutes_), setup_.clock, setup_.spread);
  SyncSchedule();
}

std::vector<const RepairHistory*> RepairBook::Repairs() const {
  std::vector<const RepairHistory*> repairs;
  // Pointers into state_.repairs, in reverse order; they last only until the next change replaces
  // state_.
  for (auto repair = state_.repairs.rbegin(); repair != state_.repairs.rend(); ++repair) repairs.push_back(&*repair);
  return repairs;
}

const RepairHistory* RepairBook::Find(const Text& lot) const { return FindRepair(state_, lot); }

bool RepairBook::Watched(const Text& lot) const { return schedule_.Has(lot); }

void RepairBook::Change(const std::function<bool(WatchState&)>& change) {
  if (!setup_.statePath.empty()) {
    std::optional<WatchState> read;
    // The lambda runs on the state read from the file; `read` keeps that state as `change` left
    // it, whether or not it is written back.
    const std::optional<HistoryProblem> problem = UpdateWatchState(setup_.statePath, [&](WatchState& state) {
      const bool write = change(state);
      read = state;
      return write;
    });
    if (!problem) {
      // Adopting the state read also brings in changes made to the file since it was last read.
      if (read) state_ = std::move(*read);
      return;
    }
    // Only the first problem is kept for TakeProblem. `change` then runs a second time, on state_,
    // so it must reset whatever it sets, as Choose does with chosen.reset().
    if (!problem_) problem_ = problem;
  }
  change(state_);
}

bool RepairBook::Checks(const RepairHistory& repair) const {
  // A repair without a phone is never checked; onlyLot limits checking to that lot, whatever its
  // watched flag says.
  if (repair.phone.empty()) return false;
  return setup_.onlyLot ? repair.lot == *setup_.onlyLot : repair.watched;
}

void RepairBook::SyncSchedule() {
  for (const Text& lot : schedule_.Lots()) {
    const RepairHistory* repair = FindRepair(state_, lot);
    if (repair == nullptr || !Checks(*repair)) schedule_.Remove(lot);
  }
  const std::int64_t now = setup_.checkTime();
  for (const RepairHistory& repair : state_.repairs) {
    if (!Checks(repair) || schedule_.Has(repair.lot)) continue;
    // A repair never attempted is added with no age; any other is added with its age, 0 when that
    // is unknown. Example: attempted at 1000, now 1300, gives 300 seconds.
    if (repair.attemptedAt == 0) {
      schedule_.Add(repair.lot, std::nullopt);
    } else {
      schedule_.Add(repair.lot, std::chrono::seconds(Age(repair.attemptedAt, now).value_or(0)));
    }
  }
}

RepairFinding RepairBook::Finding(const std::optional<ProgressEntries>& previous,
                                  const ProgressEntries& entries) const {
  RepairFinding finding;
  finding.fresh.assign(entries.size(), false);
  // Without a previous result nothing counts as new: fresh stays all false and compared stays
  // false.
  if (!previous) return finding;
  finding.compared = true;
  finding.fresh = MarkNewSinceCheck(*previous, entries);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!finding.fresh[i]) continue;
    // newest ends as the fresh entry with the latest date; with equal dates the later entry wins,
    // since only a strictly older date is skipped.
    if (finding.freshCount == 0 || !(entries[i].date < finding.newest.date)) finding.newest = entries[i];
    ++finding.freshCount;
  }
  return finding;
}

std::optional<RepairHistory> RepairBook::Choose(const Text& lot) {
  std::optional<RepairHistory> chosen;
  Change([&](WatchState& state) {
    RepairHistory* repair = FindRepair(state, lot);
    chosen.reset();
    if (repair == nullptr) return false;
    chosen = *repair;
    // A repair with nothing unseen is returned without a write.
    if (UnseenCount(*repair) == 0) return false;
    MarkSeen(state, lot);
    return true;
  });
  SyncSchedule();
  return chosen;
}

RepairFinding RepairBook::Queried(const Text& lot, const Text& phone, const PageContent& content) {
  const std::int64_t now = setup_.checkTime();
  RecordedFind recorded;
  Change([&](WatchState& state) {
    recorded = RecordQuery(state, lot, phone, content, now);
    return recorded.kept;
  });
  RepairFinding finding = Finding(recorded.previous, content.entries);
  finding.kept = recorded.kept;
  if (recorded.kept) {
    // These times let TakeDueCheck tell its own writes from writes it did not make.
    lastRequestWritten_ = attemptsWritten_[lot] = now;
  }
  // The query is a request, and the repair's check when it is watched.
  SyncSchedule();
  schedule_.Started(lot);
  schedule_.Succeeded();
  return finding;
}

WatchRefusal RepairBook::Watch(const Text& lot, bool watched) {
  WatchRefusal refusal = WatchRefusal::None;
  Change([&](WatchState& state) {
    const RepairHistory* repair = FindRepair(state, lot);
    const bool was = repair != nullptr && repair->watched;
    refusal = SetWatched(state, lot, watched);
    // The file is written only when SetWatched accepts the change and the flag actually changes.
    return refusal == WatchRefusal::None && was != watched;
  });
  SyncSchedule();
  return refusal;
}

void RepairBook::Forget(const Text& lot) {
  Change([&](WatchState& state) {
    if (FindRepair(state, lot) == nullptr) return false;
    ForgetRepair(state, lot);
    return true;
  });
  attemptsWritten_.erase(lot);
  SyncSchedule();
}

std::optional<DueCheck> RepairBook::TakeDueCheck(std::vector<Text>* checkedElsewhere) {
  enum class Claim { Run, Gone, Elsewhere, Wait };
  // Each pass either begins a check or takes one repair out of this round.
  for (std::size_t pass = 0; pass <= kWatchStateLotLimit; ++pass) {
    const std::optional<Text> due = schedule_.Due();
    if (!due) return std::nullopt;
    const std::int64_t now = setup_.checkTime();
    const std::int64_t halfCycle = schedule_.Cycle().count() / 2;
    const std::int64_t gap = schedule_.Gap().count();
    Claim claim = Claim::Gone;
    std::int64_t ago = 0;
    DueCheck check;
    Change([&](WatchState& state) {
      claim = Claim::Gone;
      RepairHistory* repair = FindRepair(state, *due);
      if (repair == nullptr || !Checks(*repair)) return false;
      const std::optional<std::int64_t> sinceRequest = Age(state.lastRequestAt, now);
      // A request time this book did not write and that is younger than the gap makes the whole
      // round wait. Example: gap 30, foreign lastRequestAt 100, now 110: Wait with ago 10.
      if (state.lastRequestAt != lastRequestWritten_ && sinceRequest && *sinceRequest < gap) {
        claim = Claim::Wait;
        ago = *sinceRequest;
        return false;
      }
      const auto written = attemptsWritten_.find(*due);
      const bool ours = written != attemptsWritten_.end() && written->second == repair->attemptedAt;
      const std::optional<std::int64_t> sinceAttempt = Age(repair->attemptedAt, now);
      // Example: a cycle of 600 gives halfCycle 300; an attempt this book did not write, made 200
      // seconds ago, means the lot was checked elsewhere.
      if (!ours && sinceAttempt && *sinceAttempt < halfCycle) {
        claim = Claim::Elsewhere;
        ago = *sinceAttempt;
        return false;
      }
      // Both times are written before the check runs, so any reader of the file sees the lot as
      // taken.
      repair->attemptedAt = state.lastRequestAt = now;
      check = {repair->lot, repair->phone};
      claim = Claim::Run;
      return true;
    });
    switch (claim) {
      case Claim::Run:
        lastRequestWritten_ = attemptsWritten_[*due] = now;
        schedule_.Started(*due);
        return check;
      case Claim::Wait:
        // Wait ends the call at once: the whole round is put off, not just this lot.
        schedule_.RequestedElsewhere(std::chrono::seconds(ago));
        SyncSchedule();
        return std::nullopt;
      case Claim::Elsewhere:
        schedule_.CheckedElsewhere(*due, std::chrono::seconds(ago));
        // The lot leaves this round and the loop goes on to the next due lot.
        if (checkedElsewhere != nullptr) checkedElsewhere->push_back(*due);
        break;
      case Claim::Gone: break;
    }
    SyncSchedule();
  }
  return std::nullopt;
}

std::optional<std::int64_t> RepairBook::ExpectedCheckTime(const Text& lot) const {
  const std::optional<WatchSchedule::TimePoint> at = schedule_.ExpectedCheck(lot);
  if (!at) return std::nullopt;
  // ceil rounds a partial second up; a time already past counts as now.
  const auto from = std::chrono::ceil<std::chrono::seconds>(*at - setup_.clock());
  return setup_.checkTime() + std::max<std::int64_t>(from.count(), 0);
}

RepairFinding RepairBook::CheckDone(const Text& lot, const RepairRecord& record, bool seen) {
  if (record.outcome != QueryOutcome::Found) {
    // The server's answer that it has no record is an answer: the data
    // stays as it was, and the schedule goes on as after a success.
    if (record.outcome == QueryOutcome::NotFound) {
      schedule_.Succeeded();
    } else {
      // Any outcome other than Found or NotFound counts as a failed check for the schedule.
      schedule_.Failed();
    }
    return {};
  }
  schedule_.Succeeded();
  const std::int64_t now = setup_.checkTime();
  RecordedFind recorded;
  Change([&](WatchState& state) {
    recorded = RecordCheckFound(state, lot, record.content, now, seen);
    return recorded.kept;
  });
  SyncSchedule();
  RepairFinding finding = Finding(recorded.previous, record.content.entries);
  finding.kept = recorded.kept;
  return finding;
}

void RepairBook::Reload() {
  LoadedWatchState loaded = LoadOrDefaults(setup_.statePath);
  // A reload that fails keeps the state in memory and reports nothing.
  if (loaded.problem) return;
  state_ = std::move(loaded.state);
  SyncSchedule();
}

std::optional<HistoryProblem> RepairBook::TakeProblem() {
  // The kept problem is handed out once; later calls return nothing.
  if (problemTold_ || !problem_) return std::nullopt;
  problemTold_ = true;
  return problem_;
}

}  // namespace morvessa
