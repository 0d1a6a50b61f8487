/*
 * Finds which progress entries of a check were absent at the previous one. Date and progress are
 * compared together, and repeated entries are matched one for one.
 */
#include "app/watch_changes.h"

#include <map>
#include <string_view>
#include <utility>

namespace morvessa {

std::vector<bool> MarkNewEntries(const ProgressEntries& previous, const ProgressEntries& current) {
  std::map<std::pair<std::string_view, std::string_view>, std::size_t> unmatched;
  for (const ProgressEntryView entry : previous) ++unmatched[{entry.date, entry.progress}];
  std::vector<bool> fresh;
  fresh.reserve(current.size());
  for (const ProgressEntryView entry : current) {
    const auto seen = unmatched.find({entry.date, entry.progress});
    // Each match uses up one earlier copy: with A twice before and three times now, the third A is
    // new.
    if (seen != unmatched.end() && seen->second > 0) {
      --seen->second;
      fresh.push_back(false);
    } else {
      fresh.push_back(true);
    }
  }
  return fresh;
}

ProgressEntries NewEntries(const ProgressEntries& previous, const ProgressEntries& current) {
  const std::vector<bool> fresh = MarkNewEntries(previous, current);
  ProgressEntries result;
  for (std::size_t i = 0; i < current.size(); ++i) {
    if (fresh[i]) result.Append(current[i]);
  }
  return result;
}

}  // namespace morvessa
