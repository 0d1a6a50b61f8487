// The state file on disk: what a run finds there, what it leaves, and two
// processes writing it at once.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "watch/watch_history.h"
#include "watch/watch_repairs.h"
#include "support/temp_directory.h"

namespace morvessa {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::TestDirectory;
using testing::WriteFileBytes;

bool RecordLot(WatchState& state, const std::string& lot, std::int64_t when) {
  return RecordQuery(state, lot, "135790", {{lot, "K", "S"}, {{"2026-12-11", lot + " 已收到。"}}}, when).kept;
}

struct WatchHistoryTest : ::testing::Test {
  TestDirectory directory;
  fs::path file = directory.Path() / "state" / "watch-state";
};

TEST_F(WatchHistoryTest, AMissingFileReadsAsTheDefaultsAndAnUpdateCreatesIt) {
  const LoadedWatchState missing = LoadWatchState(file);
  EXPECT_FALSE(missing.problem);
  EXPECT_EQ(missing.state, WatchState{});

  EXPECT_FALSE(UpdateWatchState(file, [](WatchState& state) { return RecordLot(state, "A", 1); }));
  const LoadedWatchState read = LoadWatchState(file);
  ASSERT_FALSE(read.problem);
  ASSERT_NE(FindRepair(read.state, "A"), nullptr);
  EXPECT_EQ(FindRepair(read.state, "A")->checkedAt, 1);
}

TEST_F(WatchHistoryTest, AFileItCannotUseIsReportedAndLeftAsItWas) {
  struct {
    const char* name;
    std::string bytes;
    HistoryFault fault;
  } cases[] = {
      {"damaged", "morvessa-watch-state\t1\nlot\tA\t1\nentr", HistoryFault::Corrupt},
      {"another program's", "[config]\n", HistoryFault::Corrupt},
      {"another version's", "morvessa-watch-state\t7\nnew things\n", HistoryFault::OtherVersion},
      {"binary", std::string("morvessa-watch-state\t1\n\0\n", 26), HistoryFault::Unusable},
      {"huge", "morvessa-watch-state\t1\n" + std::string(kWatchStateByteLimit, '#'), HistoryFault::Unusable},
  };
  fs::create_directories(file.parent_path());
  for (const auto& c : cases) {
    WriteFileBytes(file, c.bytes);
    const LoadedWatchState loaded = LoadWatchState(file);
    ASSERT_TRUE(loaded.problem) << c.name;
    EXPECT_EQ(loaded.problem->fault, c.fault) << c.name;
    EXPECT_EQ(loaded.state, WatchState{}) << c.name << ": reads as no history";

    const auto problem = UpdateWatchState(file, [](WatchState& state) { return RecordLot(state, "A", 1); });
    ASSERT_TRUE(problem) << c.name;
    EXPECT_EQ(problem->fault, c.fault) << c.name;
    EXPECT_EQ(ReadFileBytes(file), c.bytes) << c.name << ": never overwritten";
  }
}

TEST_F(WatchHistoryTest, APlaceThatCannotHoldTheFileIsReported) {
  // A directory where the file should be.
  fs::create_directories(file);
  EXPECT_EQ(LoadWatchState(file).problem->fault, HistoryFault::Unusable);
  EXPECT_EQ(UpdateWatchState(file, [](WatchState&) { return true; })->fault, HistoryFault::Unusable);
  EXPECT_TRUE(fs::is_directory(file));

  // A regular file where its directory should be: nothing can be made there,
  // not even by root.
  WriteFileBytes(directory.Path() / "plain", "x");
  const fs::path underFile = directory.Path() / "plain" / "state" / "watch-state";
  const auto problem = UpdateWatchState(underFile, [](WatchState&) { return true; });
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->fault, HistoryFault::NoDirectory);
  EXPECT_FALSE(problem->detail.empty());
  EXPECT_FALSE(HistoryProblemText(*problem).empty());

  EXPECT_EQ(UpdateWatchState({}, [](WatchState&) { return true; })->fault, HistoryFault::NoLocation);
}

// Root writes into read-only directories; then the update is tried by a
// child process that has given up root for the unprivileged user "nobody".
TEST_F(WatchHistoryTest, AReadOnlyDirectoryKeepsItsFile) {
  const bool asRoot = testing::ReadOnlyDirectoriesAreWritable(directory.Path());
  ASSERT_FALSE(UpdateWatchState(file, [](WatchState& state) { return RecordLot(state, "A", 1); }));
  const std::string before = ReadFileBytes(file);
  fs::remove(fs::path(file) += ".lock");
  fs::permissions(file.parent_path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const auto update = [&] { return UpdateWatchState(file, [](WatchState& state) { return RecordLot(state, "B", 2); }); };
  if (!asRoot) {
    EXPECT_TRUE(update());
  } else {
    // The child needs to reach the directory through the test's own one.
    fs::permissions(directory.Path(), fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
    constexpr uid_t kNobody = 65534;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
      ::_exit(update() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the update reported success; 2: could not give up root";
  }
  fs::permissions(file.parent_path(), fs::perms::owner_all);
  EXPECT_EQ(ReadFileBytes(file), before);
}

// Several processes record their own LOTs into one file as fast as they can
// while this one reads it: every read is a whole state file, and in the end
// every LOT of every writer is there.
TEST_F(WatchHistoryTest, ConcurrentWritersLoseNothingAndNeverTearTheFile) {
  constexpr int kWriters = 4;
  constexpr int kLotsEach = 5;  // 4 x 5 = the 20 LOTs the file keeps
  constexpr int kRounds = 15;
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = true;
      for (int round = 0; round < kRounds; ++round) {
        for (int l = 0; l < kLotsEach; ++l) {
          const std::string lot = "W" + std::to_string(w) + "-" + std::to_string(l);
          ok = !UpdateWatchState(file, [&](WatchState& state) { return RecordLot(state, lot, round); }) && ok;
        }
      }
      _exit(ok ? 0 : 1);
    }
    writers.push_back(pid);
  }
  int reads = 0;
  bool tornSeen = false;
  std::vector<int> statuses;
  while (statuses.size() < writers.size()) {
    tornSeen = LoadWatchState(file).problem.has_value() || tornSeen;
    ++reads;
    int status = 0;
    if (waitpid(-1, &status, WNOHANG) > 0) statuses.push_back(status);
  }
  for (const int status : statuses) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(tornSeen) << "after " << reads << " reads";
  const LoadedWatchState last = LoadWatchState(file);
  ASSERT_FALSE(last.problem);
  ASSERT_EQ(last.state.repairs.size(), static_cast<std::size_t>(kWriters * kLotsEach));
  for (int w = 0; w < kWriters; ++w) {
    for (int l = 0; l < kLotsEach; ++l) {
      const RepairHistory* lot = FindRepair(last.state, "W" + std::to_string(w) + "-" + std::to_string(l));
      ASSERT_NE(lot, nullptr);
      EXPECT_EQ(lot->checkedAt, kRounds - 1);
    }
  }
}

}  // namespace
}  // namespace morvessa
