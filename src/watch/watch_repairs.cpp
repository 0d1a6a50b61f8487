/*
 * Applies queries, checks and the user's choices to the repairs list of a WatchState. RecordQuery
 * moves a queried repair to the end, so the list runs from oldest to newest query, and evicts the
 * oldest unwatched repair at the limit. RecordCheckFound updates a repair in place, using
 * MarkNewSinceCheck and TakeEntries to carry unseen flags forward. SetWatched, MarkSeen and
 * ForgetRepair change one repair, found by its LOT.
 */
#include "watch/watch_repairs.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

#include "watch/watch_changes.h"

namespace morvessa {
namespace {

using EntryKey = std::pair<std::string_view, std::string_view>;

// Replaces the entries of `repair` with the kept ones of `entries`, flagged
// unseen where `fresh` (one flag per entry of `entries`) says so, or where an
// equal entry was unseen before.
void TakeEntries(RepairHistory& repair, const ProgressEntries& entries, const std::vector<bool>& fresh) {
  // Counts the entries that were unseen, by (date, text), so an unseen entry still on the page
  // stays unseen even when this check does not find it new; the views point into repair.entries,
  // which is replaced only after the loop.
  std::map<EntryKey, std::size_t> stillUnseen;
  for (std::size_t i = 0; i < repair.entries.size(); ++i) {
    // The bounds test covers an unseen list shorter than the entries.
    if (i < repair.unseen.size() && repair.unseen[i]) ++stillUnseen[{repair.entries[i].date, repair.entries[i].progress}];
  }
  std::size_t firstKept = 0;
  ProgressEntries kept = KeptEntries(entries, &firstKept);
  std::vector<bool> unseen(kept.size(), false);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const auto before = stillUnseen.find({kept[i].date, kept[i].progress});
    // `fresh` is indexed by page position, so kept entry i is page entry firstKept + i.
    if (fresh[firstKept + i]) {
      unseen[i] = true;
    } else if (before != stillUnseen.end() && before->second > 0) {
      --before->second;
      unseen[i] = true;
    }
  }
  repair.entries = std::move(kept);
  repair.unseen = std::move(unseen);
}

bool SummaryFits(const PageContent& content) {
  return std::all_of(content.summary.begin(), content.summary.end(), FitsWatchField);
}

}  // namespace

RepairHistory* FindRepair(WatchState& state, const Text& lot) {
  const auto found = std::find_if(state.repairs.begin(), state.repairs.end(),
                                  [&lot](const RepairHistory& repair) { return repair.lot == lot; });
  return found == state.repairs.end() ? nullptr : &*found;
}

const RepairHistory* FindRepair(const WatchState& state, const Text& lot) {
  // The const overload reuses the mutable search and returns its result as const again.
  return FindRepair(const_cast<WatchState&>(state), lot);
}

std::size_t UnseenCount(const RepairHistory& repair) {
  return static_cast<std::size_t>(std::count(repair.unseen.begin(), repair.unseen.end(), true));
}

std::size_t WatchedCount(const WatchState& state) {
  return static_cast<std::size_t>(
      std::count_if(state.repairs.begin(), state.repairs.end(), [](const RepairHistory& repair) { return repair.watched; }));
}

RecordedFind RecordQuery(WatchState& state, const Text& lot, const Text& phone, const PageContent& content,
                         std::int64_t now) {
  RecordedFind found;
  // A LOT, phone or summary cell too long for the file leaves the state unchanged, with kept
  // false.
  if (!FitsWatchField(lot) || !FitsWatchField(phone) || !SummaryFits(content)) return found;
  RepairHistory repair;
  const auto existing = std::find_if(state.repairs.begin(), state.repairs.end(),
                                     [&lot](const RepairHistory& old) { return old.lot == lot; });
  if (existing != state.repairs.end()) {
    // The old entries are copied before the repair is moved out of the list.
    found.previous = existing->entries;
    // The existing repair keeps its watched flag and is re-added at the end, which makes it the
    // newest query.
    repair = std::move(*existing);
    state.repairs.erase(existing);
  } else if (state.repairs.size() >= kWatchStateLotLimit) {
    const auto oldestUnwatched = std::find_if(state.repairs.begin(), state.repairs.end(),
                                              [](const RepairHistory& old) { return !old.watched; });
    if (oldestUnwatched == state.repairs.end()) return found;
    state.repairs.erase(oldestUnwatched);
  }
  repair.lot = lot;
  repair.phone = phone;
  repair.summary = content.summary;
  // A query counts as both a check and an attempt at `now`.
  repair.checkedAt = repair.attemptedAt = now;
  repair.entries = KeptEntries(content.entries);
  // Everything the user queried is in view, so no entry is unseen.
  repair.unseen.assign(repair.entries.size(), false);
  state.repairs.push_back(std::move(repair));
  state.lastRequestAt = now;
  found.kept = true;
  return found;
}

RecordedFind RecordCheckFound(WatchState& state, const Text& lot, const PageContent& content, std::int64_t now,
                              bool seen) {
  RecordedFind found;
  RepairHistory* repair = FindRepair(state, lot);
  if (repair == nullptr) return found;
  found.kept = true;
  // The entries are copied before TakeEntries replaces them.
  found.previous = repair->entries;
  std::vector<bool> fresh = MarkNewSinceCheck(repair->entries, content.entries);
  // When the user sees this repair, both this check's new entries and the earlier unseen ones are
  // cleared, so TakeEntries leaves none unseen.
  if (seen) {
    fresh.assign(fresh.size(), false);
    repair->unseen.assign(repair->entries.size(), false);
  }
  TakeEntries(*repair, content.entries, fresh);
  // A summary too long to store keeps the old one, while the entries are still taken.
  if (SummaryFits(content)) repair->summary = content.summary;
  // Only checkedAt moves here; attemptedAt is left as it was.
  repair->checkedAt = now;
  return found;
}

void MarkSeen(WatchState& state, const Text& lot) {
  if (RepairHistory* repair = FindRepair(state, lot)) repair->unseen.assign(repair->entries.size(), false);
}

WatchRefusal SetWatched(WatchState& state, const Text& lot, bool watched) {
  RepairHistory* repair = FindRepair(state, lot);
  // Stopping the watch of a repair that is not remembered is no refusal; starting one is.
  if (repair == nullptr) return watched ? WatchRefusal::Unknown : WatchRefusal::None;
  // The checks apply only to switching on: watching an already watched repair or stopping a watch
  // always succeeds.
  if (watched && !repair->watched) {
    if (repair->phone.empty()) return WatchRefusal::NoPhone;
    if (WatchedCount(state) >= kWatchStateLotLimit) return WatchRefusal::Limit;
  }
  repair->watched = watched;
  return WatchRefusal::None;
}

void ForgetRepair(WatchState& state, const Text& lot) {
  std::erase_if(state.repairs, [&lot](const RepairHistory& repair) { return repair.lot == lot; });
}

}  // namespace morvessa
