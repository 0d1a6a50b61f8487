// Linux: transparent huge pages, asked for by madvise on the huge-page
// aligned part of the block (the system's setting may be "madvise", under
// which nothing else gets them); MADV_POPULATE_WRITE (Linux 5.14) faults a
// block in with one call.
#include <sys/mman.h>
#include <unistd.h>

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

}  // namespace morvessa::platform
