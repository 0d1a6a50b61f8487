// The per-user state directory and the state files kept in it: read without
// a lock (a state file is only ever replaced whole, so a reader never sees
// half of one), and changed by read-modify-write under an exclusive lock on
// a lock file beside it, so that two processes changing the same file at
// the same time both keep what they wrote.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/profile/profile_storage.h"

namespace morvessa::platform {

// The program's per-user state directory: $XDG_STATE_HOME/morvessa when
// XDG_STATE_HOME is an absolute path, else $HOME/.local/state/morvessa
// (Linux); %LOCALAPPDATA%\Morvessa (Windows). Empty when the environment
// names no such place. Not created here.
std::filesystem::path UserStateDirectory();

// A state file's bytes; the states and limits are those of profile files.
using LoadedStateFile = LoadedProfileFile;

// Reads the state file at `path`; one larger than `sizeLimit` is Unusable.
LoadedStateFile LoadStateFile(const std::filesystem::path& path, std::size_t sizeLimit);

// Why UpdateStateFile could not change a file.
enum class StateFileFault {
  None,
  NoDirectory,  // its directory is missing and could not be made
  Lock,         // the lock file could not be opened or locked
  Write,        // the new contents could not replace the file
  TooLarge,     // the new contents are larger than the reader accepts
};

struct StateFileUpdate {
  StateFileFault fault = StateFileFault::None;
  std::string detail;  // the system's text for the fault, when there is one
};

// Makes the directory of `path` when it is missing, takes an exclusive lock
// on `path` + ".lock" (waiting for another holder), reads the file as
// LoadStateFile does, and, when `change` returns new contents of at most
// `sizeLimit` bytes, removes the temporary files that killed writers left
// and replaces the file with them atomically; the lock is released on
// return. `change` is called once with the file as read, unless a fault
// comes first. Larger contents are never written: the file stays as it was.
StateFileUpdate UpdateStateFile(const std::filesystem::path& path, std::size_t sizeLimit,
                                const std::function<std::optional<std::string>(const LoadedStateFile&)>& change);

}  // namespace morvessa::platform
