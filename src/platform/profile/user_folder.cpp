#include "platform/profile/user_folder.h"

#include <vector>

namespace morvessa::platform {

namespace fs = std::filesystem;

bool CreateUserFolder(const fs::path& directory, std::error_code& error) {
  error.clear();
  if (directory.empty()) return true;  // the current directory
  if (fs::is_directory(directory, error)) return true;
  // The missing folders, innermost first; the walk stops at the first
  // entry that exists (create_directory then tells if it is no directory).
  std::vector<fs::path> missing;
  for (fs::path folder = directory; !folder.empty(); folder = folder.parent_path()) {
    if (fs::exists(fs::symlink_status(folder, error))) break;
    missing.push_back(folder);
    if (folder == folder.parent_path()) break;
  }
  for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
    // A folder made meanwhile by another process is no error.
    fs::create_directory(*folder, error);
    if (error) return false;
    fs::permissions(*folder, fs::perms::owner_all, fs::perm_options::replace, error);
    if (error) return false;
  }
  if (!fs::is_directory(directory, error)) {
    if (!error) error = std::make_error_code(std::errc::not_a_directory);
    return false;
  }
  return true;
}

}  // namespace morvessa::platform
