/*
 * Names the temporary files used for atomic replacement and clears away any that are left behind.
 * Both rely on one prefix, so the cleanup matches exactly the names that TemporaryFileName builds.
 */
#include "platform/profile/profile_storage.h"

#include <string>
#include <system_error>

namespace morvessa::platform {

namespace fs = std::filesystem;

namespace {

fs::path::string_type TemporaryFilePrefix(const fs::path& target) {
  const fs::path::string_type dot(1, fs::path::value_type('.'));
  // For a target "app.ini" this gives ".app.ini.tmp-", and with tag 42 TemporaryFileName gives
  // ".app.ini.tmp-42".
  return dot + target.filename().native() + fs::path(".tmp-").native();
}

}  // namespace

fs::path TemporaryFileName(const fs::path& target, std::uint64_t tag) {
  fs::path name = target;
  name.replace_filename(TemporaryFilePrefix(target) + fs::path(std::to_string(tag)).native());
  return name;
}

void RemoveLeftoverTemporaryFiles(const fs::path& target) {
  // A bare file name has no parent, so its leftovers are sought in the current directory.
  const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const fs::path::string_type prefix = TemporaryFilePrefix(target);
  std::error_code error;
  fs::directory_iterator entries(directory, error);
  // A directory that cannot be opened, or an error while iterating, ends the loop quietly with the
  // rest left in place.
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    const fs::path::string_type name = entries->path().filename().native();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    std::error_code ignored;  // one that cannot go stays; the next write tries again
    // Only regular files go, so a directory whose name matches the prefix is never removed.
    if (entries->is_regular_file(ignored)) fs::remove(entries->path(), ignored);
  }
}

}  // namespace morvessa::platform
