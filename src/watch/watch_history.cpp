#include "watch/watch_history.h"

#include <chrono>

#include "platform/state/state_file.h"

namespace morvessa {
namespace {

// The state a loaded file holds, or the problem that keeps it from being used.
LoadedWatchState StateOf(const platform::LoadedStateFile& file) {
  LoadedWatchState loaded;
  switch (file.state) {
    case platform::ProfileFileState::Missing: return loaded;
    case platform::ProfileFileState::Unusable:
      loaded.problem = HistoryProblem{HistoryFault::Unusable, {}};
      return loaded;
    case platform::ProfileFileState::Readable: break;
  }
  switch (ParseWatchState(file.content, loaded.state)) {
    case WatchStateParse::Ok: break;
    case WatchStateParse::OtherVersion: loaded.problem = HistoryProblem{HistoryFault::OtherVersion, {}}; break;
    case WatchStateParse::Corrupt: loaded.problem = HistoryProblem{HistoryFault::Corrupt, {}}; break;
  }
  return loaded;
}

}  // namespace

std::filesystem::path DefaultWatchStatePath() {
  const std::filesystem::path directory = platform::UserStateDirectory();
  return directory.empty() ? directory : directory / "watch-state";
}

LoadedWatchState LoadWatchState(const std::filesystem::path& path) {
  if (path.empty()) return {{}, HistoryProblem{HistoryFault::NoLocation, {}}};
  return StateOf(platform::LoadStateFile(path, kWatchStateByteLimit));
}

std::optional<HistoryProblem> UpdateWatchState(const std::filesystem::path& path,
                                               const std::function<void(WatchState&)>& change) {
  if (path.empty()) return HistoryProblem{HistoryFault::NoLocation, {}};
  std::optional<HistoryProblem> problem;
  const platform::StateFileUpdate update = platform::UpdateStateFile(
      path, kWatchStateByteLimit, [&](const platform::LoadedStateFile& file) -> std::optional<std::string> {
        LoadedWatchState loaded = StateOf(file);
        if (loaded.problem) {
          problem = loaded.problem;
          return std::nullopt;
        }
        change(loaded.state);
        return FormatWatchState(loaded.state);
      });
  switch (update.fault) {
    case platform::StateFileFault::None: return problem;
    case platform::StateFileFault::NoDirectory: return HistoryProblem{HistoryFault::NoDirectory, update.detail};
    case platform::StateFileFault::Lock: return HistoryProblem{HistoryFault::Lock, update.detail};
    case platform::StateFileFault::Write:
    case platform::StateFileFault::TooLarge: return HistoryProblem{HistoryFault::Write, update.detail};
  }
  return problem;
}

RecordedCheck RecordCheck(const std::filesystem::path& path, const Text& lot,
                          const ProgressEntries& entries, std::int64_t now, const WatchTarget* target) {
  RecordedCheck recorded;
  recorded.problem = UpdateWatchState(path, [&](WatchState& state) {
    if (const LotHistory* history = FindLotHistory(state, lot)) recorded.previous = *history;
    RecordLotHistory(state, {lot, now, entries});
    if (target != nullptr) state.target = *target;
  });
  return recorded;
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
  }
  if (!problem.detail.empty()) text += " (" + problem.detail + ")";
  return text;
}

}  // namespace morvessa
