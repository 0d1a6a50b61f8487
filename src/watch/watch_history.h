// The watching state in its file: read it, and merge one change into it
// under the file's lock. A file that this program cannot read as its own
// (damaged, too large, a directory, unreadable, or written by another
// version) is never overwritten: the caller goes on as if there were no
// history and tells the user once, with the problem's reason.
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
};

struct HistoryProblem {
  HistoryFault fault = HistoryFault::None;
  std::string detail;  // the system's text, when there is one
};

// The state file in the per-user state directory; empty when there is none.
std::filesystem::path DefaultWatchStatePath();

struct LoadedWatchState {
  WatchState state;                       // the defaults unless the file was read
  std::optional<HistoryProblem> problem;  // set when a file is there but unusable
};

// Reads the state at `path`; a missing file is no problem and reads as the
// defaults.
LoadedWatchState LoadWatchState(const std::filesystem::path& path);

// Applies `change` to the state the file holds at this moment (the defaults
// when it is missing) and writes the result back, all under the file's lock,
// so that what another process wrote in between is kept. Nothing when it
// worked; otherwise the problem, and the file as it was.
std::optional<HistoryProblem> UpdateWatchState(const std::filesystem::path& path,
                                               const std::function<void(WatchState&)>& change);

// What the state file knew about a LOT before a check was recorded.
struct RecordedCheck {
  std::optional<LotHistory> previous;     // none on the LOT's first check, or on a problem
  std::optional<HistoryProblem> problem;  // set when the check could not be kept
};

// Records a successful check of `lot` that found `entries` at `now`
// (seconds since 1970), with `target` (when given) as the repair that
// 自动刷新 watches, and returns what the file held for the LOT before.
RecordedCheck RecordCheck(const std::filesystem::path& path, const Text& lot,
                          const ProgressEntries& entries, std::int64_t now, const WatchTarget* target = nullptr);

// The current time in seconds since 1970, as checks are recorded.
std::int64_t CheckTimeNow();

// One English sentence for `problem`, for the command-line client.
std::string HistoryProblemText(const HistoryProblem& problem);

}  // namespace morvessa
