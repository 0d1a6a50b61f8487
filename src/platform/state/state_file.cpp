/*
 * Finds the per-user state directory and reads or rewrites the state files in it. An update first
 * makes the file's directory, then runs the whole read, change and write cycle inside
 * RunWithFileLock, so updaters of the same file take turns. Faults found inside the locked work
 * are kept in `fault` and turned into messages once the lock is released.
 */
#include "platform/state/state_file.h"

#include <system_error>

#include "platform/profile/user_folder.h"
#include "platform/state/state_lock.h"

namespace morvessa::platform {

namespace fs = std::filesystem;

fs::path UserStateDirectory() { return UserFolder(UserFolderKind::State); }

LoadedStateFile LoadStateFile(const fs::path& path, std::size_t sizeLimit) {
  return LoadProfileFile(path, sizeLimit);
}

StateFileUpdate UpdateStateFile(const fs::path& path, std::size_t sizeLimit,
                                const std::function<std::optional<std::string>(const LoadedStateFile&)>& change) {
  // A bare file name has no parent path, so its directory is the current one, e.g. "state.json"
  // gives ".".
  const fs::path directory = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::error_code error;
  if (!CreateUserFolder(directory, error)) return {StateFileFault::NoDirectory, error.message()};
  fs::path lockPath = path;
  // Appended, not swapped for the extension: "a/state.json" locks "a/state.json.lock".
  lockPath += ".lock";
  StateFileFault fault = StateFileFault::None;
  std::string lockError;
  const bool locked = RunWithFileLock(
      lockPath,
      [&] {
        const std::optional<std::string> contents = change(LoadStateFile(path, sizeLimit));
        // No new contents means nothing is written, and `fault` stays None, so the update reports
        // success.
        if (!contents) return;
        // Checked before anything on disk is touched, so oversized contents leave the old file and
        // any leftovers as they were.
        if (contents->size() > sizeLimit) {
          fault = StateFileFault::TooLarge;
          return;
        }
        // Under the lock no other writer is between its temporary file and
        // its rename: every temporary file there is one a killed writer left.
        RemoveLeftoverTemporaryFiles(path);
        if (!ReplaceFileAtomically(path, *contents)) fault = StateFileFault::Write;
      },
      lockError);
  if (!locked) return {StateFileFault::Lock, lockError};
  switch (fault) {
    case StateFileFault::None: return {};
    case StateFileFault::TooLarge: return {fault, "the new file would be larger than the reader accepts"};
    // Only Write can reach here, since the work sets no other fault.
    default: return {fault, "the new file could not replace the old one"};
  }
}

}  // namespace morvessa::platform
