#include "platform/state/state_file.h"

#include <system_error>

#include "platform/profile/user_folder.h"
#include "platform/state/state_lock.h"

namespace morvessa {

namespace fs = std::filesystem;

fs::path UserStateDirectory() { return UserFolder(UserFolderKind::State); }

LoadedStateFile LoadStateFile(const fs::path& path) { return LoadProfileFile(path); }

StateFileUpdate UpdateStateFile(const fs::path& path,
                                const std::function<std::optional<std::string>(const LoadedStateFile&)>& change) {
  const fs::path directory = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::error_code error;
  if (!CreateUserFolder(directory, error)) return {StateFileFault::NoDirectory, error.message()};
  fs::path lockPath = path;
  lockPath += ".lock";
  bool written = true;
  std::string lockError;
  const bool locked = RunWithFileLock(
      lockPath,
      [&] {
        const std::optional<std::string> contents = change(LoadProfileFile(path));
        if (contents) written = ReplaceFileAtomically(path, *contents);
      },
      lockError);
  if (!locked) return {StateFileFault::Lock, lockError};
  if (!written) return {StateFileFault::Write, "the new file could not replace the old one"};
  return {};
}

}  // namespace morvessa
