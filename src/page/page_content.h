// What a repair-tracking result page holds: its three summary cells and its
// dated progress entries.
#pragma once

#include <array>

#include "page/progress_entries.h"
#include "textops/text.h"

namespace morvessa {

// What the analysis of a result page finds: the three summary cells (empty
// where a marker is missing) and the entries in page order.
struct PageContent {
  std::array<Text, 3> summary;
  ProgressEntries entries;

  friend bool operator==(const PageContent&, const PageContent&) = default;
};

}  // namespace morvessa
