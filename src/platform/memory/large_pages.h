// Hints to the system about large buffers that are about to be filled.
#pragma once

#include <cstddef>

namespace morvessa::platform {

// Asks the system to back the `bytes` bytes at `data` with large pages where
// it can, so that filling them costs a few page faults instead of one per
// 4 KiB. Buffers under 2 MiB (every real result page) are left alone. A hint
// only: it never fails and changes nothing of what the memory holds.
void AdviseLargePages(const void* data, std::size_t bytes);

// AdviseLargePages, and the buffer's memory is made resident at once: for a
// buffer that will be filled whole, such as a body of declared length.
void PrepareToFill(const void* data, std::size_t bytes);

}  // namespace morvessa::platform
