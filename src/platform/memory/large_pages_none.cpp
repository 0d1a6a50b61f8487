// Systems where the program gives no memory hints (Windows grants large
// pages only with a privilege an ordinary user lacks): memory comes as it is
// written.
#include "platform/memory/large_pages.h"

namespace morvessa::platform {

void PreferLargePages(void*, std::size_t) {}

void ProvideNow(void*, std::size_t) {}

void UseOneLargePageHeap(std::size_t) {}

}  // namespace morvessa::platform
