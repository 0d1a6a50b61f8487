#include "platform/memory/large_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace morvessa::platform {

// madvise works on whole pages: the advice covers every page the buffer
// touches. The neighbours that share its first and last page belong to the
// same allocation or the same heap, and the advice changes only how their
// memory is backed.
void AdviseLargePages(const void* data, std::size_t bytes) {
  constexpr std::size_t kLargePage = std::size_t{2} << 20;
  if (data == nullptr || bytes < kLargePage) return;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(data) & ~(page - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes + page - 1) & ~(page - 1);
  (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // only a hint
}

}  // namespace morvessa::platform
