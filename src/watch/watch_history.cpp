/*
 * Reads and updates the watching state file through the platform's state-file helpers. StateOf
 * turns a loaded file into a state or a HistoryProblem. LoadWatchState uses it for a plain read.
 * UpdateWatchState runs it inside the locked update, applies the caller's change, copies aside an
 * earlier version's file before rewriting it, and maps the platform's faults onto HistoryFault.
 * HistoryProblemText turns any problem into one sentence.
 */
#include "watch/watch_history.h"

#include <chrono>
#include <system_error>

#include "platform/profile/profile_storage.h"
#include "platform/state/state_file.h"

namespace morvessa {
namespace {

struct ReadState {
  LoadedWatchState loaded;
  // The version the file was written in; it stays at the current one unless parsing sets it, so a
  // missing file never asks for a copy.
  int version = kWatchStateVersion;
};

// The state a loaded file holds, or the problem that keeps it from being used.
ReadState StateOf(const platform::LoadedStateFile& file) {
  ReadState read;
  LoadedWatchState& loaded = read.loaded;
  switch (file.state) {
    // A missing file is no problem: the default state, with no problem set.
    case platform::ProfileFileState::Missing: return read;
    case platform::ProfileFileState::Unusable: loaded.problem = HistoryProblem{HistoryFault::Unusable, {}}; return read;
    case platform::ProfileFileState::Readable: break;
  }
  switch (ParseWatchState(file.content, loaded.state, &read.version)) {
    case WatchStateParse::Ok: break;
    case WatchStateParse::OtherVersion: loaded.problem = HistoryProblem{HistoryFault::OtherVersion, {}}; break;
    case WatchStateParse::Corrupt: loaded.problem = HistoryProblem{HistoryFault::Corrupt, {}}; break;
  }
  return read;
}

// Keeps `bytes`, the file at `path` as an earlier `version` wrote it, beside
// it, unless a copy is there already. False when it could not be made.
bool KeepEarlierVersion(const std::filesystem::path& path, int version, std::string_view bytes) {
  const std::filesystem::path backup = WatchStateBackupPath(path, version);
  std::error_code error;
  // Any existing entry at the copy's path, even a dangling link that symlink_status does not
  // follow, counts as the copy, so an earlier copy is never replaced; if the status cannot be
  // read, a write is tried.
  if (std::filesystem::exists(std::filesystem::symlink_status(backup, error))) return true;
  return platform::ReplaceFileAtomically(backup, bytes);
}

}  // namespace

std::filesystem::path DefaultWatchStatePath() {
  const std::filesystem::path directory = platform::UserStateDirectory();
  // Without a state directory the empty path comes back, which LoadWatchState and UpdateWatchState
  // report as NoLocation.
  return directory.empty() ? directory : directory / "watch-state";
}

std::filesystem::path WatchStateBackupPath(const std::filesystem::path& path, int version) {
  // The copy sits beside the file, hidden by a leading dot: /d/watch-state at version 2 gives
  // /d/.watch-state.v2.bak.
  std::filesystem::path name(".");
  name += path.filename();
  name += ".v" + std::to_string(version) + ".bak";
  std::filesystem::path backup = path;
  backup.replace_filename(name);
  return backup;
}

LoadedWatchState LoadWatchState(const std::filesystem::path& path) {
  if (path.empty()) return {{}, HistoryProblem{HistoryFault::NoLocation, {}}};
  return StateOf(platform::LoadStateFile(path, kWatchStateByteLimit)).loaded;
}

std::optional<HistoryProblem> UpdateWatchState(const std::filesystem::path& path,
                                               const std::function<bool(WatchState&)>& change) {
  if (path.empty()) return HistoryProblem{HistoryFault::NoLocation, {}};
  std::optional<HistoryProblem> problem;
  const platform::StateFileUpdate update =
      platform::UpdateStateFile(path, kWatchStateByteLimit, [&](const platform::LoadedStateFile& file) -> std::optional<std::string> {
        ReadState read = StateOf(file);
        // A file that cannot be read as this program's is left untouched, so its content is never
        // lost to a rewrite.
        if (read.loaded.problem) {
          problem = read.loaded.problem;
          return std::nullopt;
        }
        // A change that returns false means no write and no problem.
        if (!change(read.loaded.state)) return std::nullopt;
        // A readable file that parsed with a version other than the current one is copied aside
        // before it is rewritten in the current format; if the copy fails, nothing is written and
        // Backup is reported.
        if (file.state == platform::ProfileFileState::Readable && read.version != kWatchStateVersion &&
            !KeepEarlierVersion(path, read.version, file.content)) {
          problem = HistoryProblem{HistoryFault::Backup, {}};
          return std::nullopt;
        }
        return FormatWatchState(read.loaded.state);
      });
  switch (update.fault) {
    // With no platform fault, a problem found inside the callback is still returned.
    case platform::StateFileFault::None: return problem;
    case platform::StateFileFault::NoDirectory: return HistoryProblem{HistoryFault::NoDirectory, update.detail};
    case platform::StateFileFault::Lock: return HistoryProblem{HistoryFault::Lock, update.detail};
    case platform::StateFileFault::Write:
    // A result over the byte limit is reported as a failed write.
    case platform::StateFileFault::TooLarge: return HistoryProblem{HistoryFault::Write, update.detail};
  }
  // Reached only for a fault value outside the listed ones.
  return problem;
}

std::int64_t CheckTimeNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string HistoryProblemText(const HistoryProblem& problem) {
  std::string text;
  switch (problem.fault) {
    case HistoryFault::None: return {};
    case HistoryFault::NoLocation: text = "no state directory is known (set XDG_STATE_HOME or HOME)"; break;
    case HistoryFault::Unusable: text = "the state file is not a readable file of a sensible size"; break;
    case HistoryFault::Corrupt: text = "the state file is damaged or not one of this program (remove it to start afresh)"; break;
    case HistoryFault::OtherVersion: text = "the state file was written by another version of this program"; break;
    case HistoryFault::NoDirectory: text = "the state file's directory could not be made"; break;
    case HistoryFault::Lock: text = "the state file's lock could not be taken"; break;
    case HistoryFault::Write: text = "the state file could not be written"; break;
    case HistoryFault::Backup: text = "a copy of the state file of an earlier version could not be kept beside it"; break;
  }
  // The system's detail, when there is one, follows in parentheses.
  if (!problem.detail.empty()) text += " (" + problem.detail + ")";
  return text;
}

}  // namespace morvessa
