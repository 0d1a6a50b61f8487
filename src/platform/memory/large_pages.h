// Hints to the system about large buffers that are about to be filled.
#pragma once

#include <cstddef>

namespace morvessa::platform {

// The size of a large page on x86-64; buffers smaller than this gain nothing.
inline constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

// Asks the system to back the `bytes` bytes at `data` with large pages where
// it can, so that filling them costs a few page faults instead of one per
// 4 KiB. Buffers under kLargePageBytes (every real result page) are left
// alone. A hint only: it never fails and changes nothing of what the memory
// holds.
void AdviseLargePages(const void* data, std::size_t bytes);

// Makes the pages of the `bytes` bytes at `data` resident in one call, for a
// stretch that is about to be written whole, instead of one page fault per
// page as the writing reaches it. A hint as well.
void MakeResident(const void* data, std::size_t bytes);

}  // namespace morvessa::platform
