// The watching state in its file: read it, and merge one change into it
// under the file's lock. A file that this program cannot read as its own
// (damaged, too large, a directory, unreadable, or written by a later
// version) is never overwritten: the caller goes on with what it holds in
// memory and tells the user once, with the problem's reason. A file of an
// earlier version is upgraded by the first write, which first keeps a copy
// of it beside it (".watch-state.v2.bak"; an existing copy is never
// replaced), so that the earlier version of the program can be used again.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "watch/watch_state.h"

namespace morvessa {

enum class HistoryFault {
  None,
  NoLocation,    // no per-user state directory is known
  Unusable,      // a directory, unreadable, too large or binary
  Corrupt,       // not a state file of this program, or damaged
  OtherVersion,  // written by another version of the program
  NoDirectory,   // its directory could not be made
  Lock,          // its lock could not be taken
  Write,         // the new file could not replace the old one
  Backup,        // the copy of an earlier version's file could not be made
};

struct HistoryProblem {
  HistoryFault fault = HistoryFault::None;
  std::string detail;  // the system's text, when there is one
};

// The state file in the per-user state directory; empty when there is none.
std::filesystem::path DefaultWatchStatePath();

// Where the copy of `path` as version `version` wrote it is kept.
std::filesystem::path WatchStateBackupPath(const std::filesystem::path& path, int version);

struct LoadedWatchState {
  WatchState state;                       // the defaults unless the file was read
  std::optional<HistoryProblem> problem;  // set when a file is there but unusable
};

// Reads the state at `path`; a missing file is no problem and reads as the
// defaults.
LoadedWatchState LoadWatchState(const std::filesystem::path& path);

// Applies `change` to the state the file holds at this moment (the defaults
// when it is missing) and, when `change` returns true, writes the result
// back, all under the file's lock, so that what another process wrote in
// between is kept. Nothing when it worked; otherwise the problem, and the
// file as it was.
std::optional<HistoryProblem> UpdateWatchState(const std::filesystem::path& path,
                                               const std::function<bool(WatchState&)>& change);

// The current time in seconds since 1970, as checks are recorded.
std::int64_t CheckTimeNow();

// One English sentence for `problem`, for the command-line client.
std::string HistoryProblemText(const HistoryProblem& problem);

}  // namespace morvessa
