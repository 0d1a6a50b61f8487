// Memory hints for the few large buffers of a big answer (the page, the list
// of its entries). Filling a buffer of a hundred megabytes page by page costs
// a fault for every small page; where the system offers large pages for
// ordinary memory, asking for them makes that cost small.
#pragma once

#include <cstddef>

namespace morvessa::platform {

// Tells the system that the `size` bytes from `data` (memory the caller owns
// and is about to fill) are best backed by large pages. Only a hint: the
// memory stays the caller's and behaves as before; small blocks and systems
// without such pages are left as they are. Never fails.
void PreferLargePages(void* data, std::size_t size);

}  // namespace morvessa::platform
