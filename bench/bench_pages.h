// Result pages of the repair-tracking server for benchmarks: the layout the
// stand-in server sends (tools/repair_page.h), filled with progress entries
// of realistic length until the page reaches a given size.
#pragma once

#include <cstddef>

#include "textops/text.h"

namespace morvessa::bench {

// A page of about `bytes` bytes: the summary row,
// then entries of about 170 bytes each. Every entry is one the query shows.
Text RepairPageOfSize(std::size_t bytes);

// The number of entries RepairPageOfSize(bytes) holds.
int EntriesOfPageOfSize(std::size_t bytes);

}  // namespace morvessa::bench
