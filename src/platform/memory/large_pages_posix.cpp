#include "platform/memory/large_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace morvessa::platform {
namespace {

struct PageSpan {
  void* begin;
  std::size_t bytes;
};

// The whole pages that `bytes` bytes at `data` touch: madvise works on whole
// pages. The neighbours that share the first and last page belong to the
// same allocation or the same heap; the advice changes only how memory is
// backed, never what it holds.
PageSpan PagesOf(const void* data, std::size_t bytes) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(data) & ~(page - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes + page - 1) & ~(page - 1);
  return {reinterpret_cast<void*>(begin), end - begin};
}

}  // namespace

void AdviseLargePages(const void* data, std::size_t bytes) {
  if (data == nullptr || bytes < kLargePageBytes) return;
  const PageSpan span = PagesOf(data, bytes);
  (void)madvise(span.begin, span.bytes, MADV_HUGEPAGE);  // only a hint
}

void MakeResident(const void* data, std::size_t bytes) {
  if (data == nullptr || bytes == 0) return;
  const PageSpan span = PagesOf(data, bytes);
  // Linux 5.14 and later; older kernels refuse, and the pages fault in as
  // they are written.
  (void)madvise(span.begin, span.bytes, MADV_POPULATE_WRITE);
}

}  // namespace morvessa::platform
