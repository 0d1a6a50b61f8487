// Linux: transparent huge pages, asked for by madvise on the huge-page
// aligned part of the block (the system's setting may be "madvise", under
// which nothing else gets them); MADV_POPULATE_WRITE (Linux 5.14) faults a
// block in with one call. The heap is set up through glibc's allocator
// options; another C library leaves the heap as it is.
#include <sys/mman.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <climits>
#include <cstdint>

#include "platform/memory/large_pages.h"

namespace morvessa::platform {
namespace {

#ifndef MADV_POPULATE_WRITE
constexpr int MADV_POPULATE_WRITE = 23;  // older headers lack it; the kernel decides
#endif

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

// Hands madvise the part of [data, data + size) made of whole units of
// `unit` bytes (a power of two), if there is one. A refusal (an older
// kernel, no huge pages) leaves the memory as it is.
void AdviseAlignedPart(void* data, std::size_t size, std::uintptr_t unit, int advice) {
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + unit - 1) & ~(unit - 1);
  const std::uintptr_t last = (begin + size) & ~(unit - 1);
  if (data != nullptr && last > first) (void)madvise(reinterpret_cast<void*>(first), last - first, advice);
}

}  // namespace

void PreferLargePages(void* data, std::size_t size) { AdviseAlignedPart(data, size, kHugePage, MADV_HUGEPAGE); }

void ProvideNow(void* data, std::size_t size) {
  PreferLargePages(data, size);
  AdviseAlignedPart(data, size, static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)), MADV_POPULATE_WRITE);
}

void UseOneLargePageHeap(std::size_t reserve) {
#if defined(__GLIBC__)
  constexpr int kDefaultTopPad = 128 << 10;
  if (reserve > static_cast<std::size_t>(INT_MAX)) reserve = static_cast<std::size_t>(INT_MAX);
  mallopt(M_MMAP_MAX, 0);               // big blocks from the heap too
  mallopt(M_TRIM_THRESHOLD, INT_MAX);   // freed memory is kept
  mallopt(M_ARENA_MAX, 1);              // threads share the main heap
  // The heap grows by the reserve at its next growth, which one block larger
  // than the room left causes at once. The block must really be asked for:
  // a compiler may drop an allocation whose result is only freed.
  mallopt(M_TOP_PAD, static_cast<int>(reserve));
  void* const before = sbrk(0);
  void* volatile grow = malloc(std::size_t{1} << 20);
  free(grow);
  void* const after = sbrk(0);
  mallopt(M_TOP_PAD, kDefaultTopPad);  // later growth (past the reserve) as usual
  const auto begin = reinterpret_cast<std::uintptr_t>(before);
  const auto end = reinterpret_cast<std::uintptr_t>(after);
  if (before != reinterpret_cast<void*>(-1) && end > begin) PreferLargePages(before, end - begin);
#else
  (void)reserve;
#endif
}

}  // namespace morvessa::platform
