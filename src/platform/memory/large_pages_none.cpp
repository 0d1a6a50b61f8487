// Systems where the program asks for no large pages (Windows grants them
// only with a privilege an ordinary user lacks): the hint does nothing.
#include "platform/memory/large_pages.h"

namespace morvessa::platform {

void PreferLargePages(void*, std::size_t) {}

}  // namespace morvessa::platform
