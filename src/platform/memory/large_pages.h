// A hint to the system about a large buffer that is about to be filled.
#pragma once

#include <cstddef>

namespace morvessa::platform {

// Asks the system to back the `bytes` bytes at `data` with large pages where
// it can, so that filling them costs a few page faults instead of one per
// 4 KiB. Buffers under 2 MiB (every real result page) are left alone; the
// hint never fails and changes nothing of what the buffer holds.
void AdviseLargePages(const void* data, std::size_t bytes);

}  // namespace morvessa::platform
