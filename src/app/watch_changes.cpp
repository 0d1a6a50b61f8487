#include "app/watch_changes.h"

#include <map>
#include <utility>

namespace morvessa {

std::vector<bool> MarkNewEntries(const std::vector<ProgressEntry>& previous,
                                 const std::vector<ProgressEntry>& current) {
  std::map<std::pair<Text, Text>, std::size_t> unmatched;
  for (const ProgressEntry& entry : previous) ++unmatched[{entry.date, entry.progress}];
  std::vector<bool> fresh;
  fresh.reserve(current.size());
  for (const ProgressEntry& entry : current) {
    const auto seen = unmatched.find({entry.date, entry.progress});
    if (seen != unmatched.end() && seen->second > 0) {
      --seen->second;
      fresh.push_back(false);
    } else {
      fresh.push_back(true);
    }
  }
  return fresh;
}

std::vector<ProgressEntry> NewEntries(const std::vector<ProgressEntry>& previous,
                                      const std::vector<ProgressEntry>& current) {
  const std::vector<bool> fresh = MarkNewEntries(previous, current);
  std::vector<ProgressEntry> result;
  for (std::size_t i = 0; i < current.size(); ++i) {
    if (fresh[i]) result.push_back(current[i]);
  }
  return result;
}

}  // namespace morvessa
