// The file operations beside the profile functions, on POSIX.
#include <unistd.h>

#include "platform/profile/profile_file.h"

namespace morvessa::platform {

bool DeleteFileAt(const std::filesystem::path& path) {
  // unlink(2) refuses directories, unlike std::filesystem::remove.
  return ::unlink(path.c_str()) == 0;
}

bool PathExists(const std::filesystem::path& path) {
  // symlink_status: a dangling link is an entry of that name too.
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

}  // namespace morvessa::platform
