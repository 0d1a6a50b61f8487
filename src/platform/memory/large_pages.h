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

// For a process that does one big piece of work and ends (a single query):
// from here on every block comes from the one heap all threads share, and
// memory given back stays in it for the next block; the heap is grown now
// by `reserve` bytes of address space (memory is only taken as it is
// written), all of it preferring large pages. The small blocks of a big
// answer (the places of its entries, the pieces of its output) then come in
// large pages too, instead of costing a fault for every small page. Not for
// a process that runs for long and should give memory back. Where the
// system or its allocator cannot, nothing changes.
void UseOneLargePageHeap(std::size_t reserve);

}  // namespace morvessa::platform
