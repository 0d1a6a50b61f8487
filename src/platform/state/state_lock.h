// The exclusive lock the state file layer holds while it changes a file,
// one implementation per platform (flock / LockFileEx).
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace morvessa::platform {

// Opens (creating it when missing) the lock file at `lockPath`, waits for an
// exclusive lock on it, runs `work` and releases the lock. False with the
// system's text in `error`, and `work` not run, when the file cannot be
// opened or locked. The lock file itself is left in place: removing it would
// let a waiting process lock a file that is no longer there.
bool RunWithFileLock(const std::filesystem::path& lockPath, const std::function<void()>& work, std::string& error);

}  // namespace morvessa::platform
