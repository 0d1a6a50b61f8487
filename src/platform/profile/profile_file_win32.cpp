// The file operations beside the profile functions, on Windows.
#include <windows.h>

#include "platform/profile/profile_file.h"

namespace morvessa::platform {

bool DeleteFileAt(const std::filesystem::path& path) {
  // DeleteFileW refuses directories, unlike std::filesystem::remove.
  return ::DeleteFileW(path.c_str()) != 0;
}

bool PathExists(const std::filesystem::path& path) {
  // The attributes of the entry itself: a dangling link counts too.
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace morvessa::platform
