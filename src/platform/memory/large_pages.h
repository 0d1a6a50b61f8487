// Memory hints for the few large buffers of a big answer (the page, the list
// of its entries). Writing to fresh memory costs a fault for every small
// page the first time it is touched; where the system allows, these hints
// make that cost small. They never change what the memory holds or who owns
// it, and they never fail.
#pragma once

#include <cstddef>

namespace morvessa::platform {

// Tells the system that the `size` bytes from `data` (memory the caller owns
// and is about to fill) are best backed by large pages. Small blocks and
// systems without such pages are left as they are.
void PreferLargePages(void* data, std::size_t size);

// PreferLargePages, and asks the system to provide all the memory of the
// block now, in one step, rather than page by page as it is first written:
// only for a block the caller fills whole right away (memory provided counts
// as used). Where the system cannot, the memory comes as it is written.
void ProvideNow(void* data, std::size_t size);

}  // namespace morvessa::platform
