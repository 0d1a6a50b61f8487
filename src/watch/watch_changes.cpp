/*
 * Compares a repair's progress entries between two checks by counting their (date, text) pairs.
 * MarkNewEntries matches the two lists as multisets, MarkNewSinceCheck applies that only to the
 * part of the page the state file would keep, and NewEntries collects the entries it flags.
 */
#include "watch/watch_changes.h"

#include <map>
#include <string_view>
#include <utility>

#include "watch/watch_state.h"

namespace morvessa {

std::vector<bool> MarkNewEntries(const ProgressEntries& previous, const ProgressEntries& current) {
  // Counts each (date, text) pair of the previous check; the views point into `previous`, which
  // outlives this map.
  std::map<std::pair<std::string_view, std::string_view>, std::size_t> unmatched;
  for (const ProgressEntryView entry : previous) ++unmatched[{entry.date, entry.progress}];
  std::vector<bool> fresh;
  fresh.reserve(current.size());
  for (const ProgressEntryView entry : current) {
    const auto seen = unmatched.find({entry.date, entry.progress});
    // Each previous entry accounts for one current entry only: one earlier ("5-1", "in") against
    // two now gives false, then true.
    if (seen != unmatched.end() && seen->second > 0) {
      --seen->second;
      fresh.push_back(false);
    } else {
      fresh.push_back(true);
    }
  }
  return fresh;
}

std::vector<bool> MarkNewSinceCheck(const ProgressEntries& recorded, const ProgressEntries& current) {
  std::size_t firstKept = 0;
  const std::vector<bool> keptFresh = MarkNewEntries(recorded, KeptEntries(current, &firstKept));
  // The entries before firstKept, which the file would not keep, are never new: firstKept 2 and
  // kept flags {true} give {false, false, true}.
  std::vector<bool> fresh(firstKept, false);
  fresh.insert(fresh.end(), keptFresh.begin(), keptFresh.end());
  return fresh;
}

ProgressEntries NewEntries(const ProgressEntries& recorded, const ProgressEntries& current) {
  const std::vector<bool> fresh = MarkNewSinceCheck(recorded, current);
  ProgressEntries result;
  for (std::size_t i = 0; i < current.size(); ++i) {
    if (fresh[i]) result.Append(current[i]);
  }
  return result;
}

}  // namespace morvessa
