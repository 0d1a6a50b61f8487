#include "platform/memory/large_pages.h"

namespace morvessa::platform {

// Windows gives large pages only to a program that holds the lock-pages
// privilege, which a user's program does not: the hints do nothing there.
void AdviseLargePages(const void*, std::size_t) {}
void MakeResident(const void*, std::size_t) {}

}  // namespace morvessa::platform
