// Linux: transparent huge pages, asked for by madvise on the huge-page
// aligned part of the block (the system's setting may be "madvise", under
// which nothing else gets them).
#include <sys/mman.h>

#include <cstdint>

#include "platform/memory/large_pages.h"

namespace morvessa::platform {
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

}  // namespace

void PreferLargePages(void* data, std::size_t size) {
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
  if (data == nullptr || last <= first) return;
  // A refusal (no huge pages in this kernel) leaves the memory as it is.
  (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace morvessa::platform
