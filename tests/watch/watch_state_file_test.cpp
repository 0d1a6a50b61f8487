// The state file on disk, on every platform: what one answer can make the
// writer write, what the reader takes, what a killed write leaves behind,
// and the upgrade of a file of an earlier version.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <limits>
#include <string>

#include "watch/watch_changes.h"
#include "watch/watch_history.h"
#include "watch/watch_repairs.h"
#include "support/temp_directory.h"

namespace morvessa {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::TestDirectory;
using testing::WriteFileBytes;

struct WatchStateFileTest : ::testing::Test {
  TestDirectory directory;
  fs::path file = directory.Path() / "state" / "watch-state";

  // A query of `lot` that found `entries`, recorded at `when`; the entries
  // the file held before.
  std::optional<ProgressEntries> Query(const Text& lot, const ProgressEntries& entries, std::int64_t when) {
    std::optional<ProgressEntries> previous;
    const auto problem = UpdateWatchState(file, [&](WatchState& state) {
      const RecordedFind found = RecordQuery(state, lot, "135790", {{lot, "K", "S"}, entries}, when);
      previous = found.previous;
      return found.kept;
    });
    EXPECT_FALSE(problem) << HistoryProblemText(*problem);
    return previous;
  }
};

// One repair with an enormous page (25,000 entries made a 1.24 MB file that
// the reader then refused) must not cost the history of the others, nor
// report its entries as new at every check.
TEST_F(WatchStateFileTest, AnEnormousPageKeepsEveryHistoryUsable) {
  Query("SMALL", {{"2026-12-01", "已收到。"}}, 1);
  ProgressEntries page;
  for (int i = 0; i < 25000; ++i) {
    page.Append({"2026-12-01 10:00:00", "维修进度第" + std::to_string(i) + "条：正在处理，请耐心等待。"});
  }
  Query("HUGE", page, 2);
  const std::optional<ProgressEntries> previous = Query("HUGE", page, 3);
  ASSERT_TRUE(previous);
  EXPECT_EQ(MarkNewSinceCheck(*previous, page), std::vector<bool>(page.size(), false));

  const LoadedWatchState loaded = LoadWatchState(file);
  ASSERT_FALSE(loaded.problem);
  ASSERT_NE(FindRepair(loaded.state, "SMALL"), nullptr);
  EXPECT_EQ(FindRepair(loaded.state, "SMALL")->entries.size(), 1u);
}

// The most the writer can put in the file: twenty repairs whose every field
// is as long as kept and escaped byte for byte. The reader takes it, and the
// next write is as large and still works.
TEST_F(WatchStateFileTest, TheReaderTakesTheLargestFileTheWriterMakes) {
  const std::string field(kWatchFieldByteLimit, '\n');
  ProgressEntries page;
  for (std::size_t i = 0; i < kWatchLotEntryLimit; ++i) page.Append({field, field});
  const auto fill = [&](WatchState& state) {
    state.intervalMinutes = std::numeric_limits<int>::max();
    state.lastRequestAt = std::numeric_limits<std::int64_t>::min();
    state.repairs.clear();
    for (std::size_t lot = 0; lot < kWatchStateLotLimit; ++lot) {
      RepairHistory repair;
      repair.lot = std::string(kWatchFieldByteLimit - 4, '\t') + std::to_string(1000 + lot);
      repair.phone = field;
      repair.summary = {field, field, field};
      repair.checkedAt = repair.attemptedAt = std::numeric_limits<std::int64_t>::min();
      repair.watched = true;
      repair.entries = page;
      repair.unseen.assign(page.size(), true);
      state.repairs.push_back(std::move(repair));
    }
    return true;
  };
  ASSERT_FALSE(UpdateWatchState(file, fill));
  const std::size_t size = fs::file_size(file);
  EXPECT_GT(size, kWatchStateByteLimit - kWatchStateHeadByteLimit - kWatchStateLotLimit * 32 * 1024);
  EXPECT_LE(size, kWatchStateByteLimit);
  const LoadedWatchState loaded = LoadWatchState(file);
  ASSERT_FALSE(loaded.problem);
  EXPECT_EQ(loaded.state.repairs.size(), kWatchStateLotLimit);
  ASSERT_FALSE(UpdateWatchState(file, fill));
}

// A write killed between its temporary file and the rename leaves the
// temporary file behind; the next write removes it, and nothing else.
TEST_F(WatchStateFileTest, TheNextWriteRemovesTemporaryFilesOfAKilledOne) {
  fs::create_directories(file.parent_path());
  const fs::path left = file.parent_path() / ".watch-state.tmp-1234567";
  const fs::path other = file.parent_path() / ".other-file.tmp-1234567";
  WriteFileBytes(left, "morvessa-watch-state\t2\nauto-ref");
  WriteFileBytes(other, "not ours");
  Query("A", {}, 1);
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 3)
      << "the file, its lock and the other file";
}

// A file of an earlier version is read, and the first write upgrades it in
// place after keeping it beside it once; a copy already there stays.
TEST_F(WatchStateFileTest, AnEarlierVersionIsUpgradedKeepingACopyOnce) {
  fs::create_directories(file.parent_path());
  const std::string version2 =
      "morvessa-watch-state\t2\nauto-refresh\t1\ninterval-minutes\t30\nwatch\tR1\t135790\tR1\tK\tS\n"
      "lot\tR1\t1765500000\nentry\t2026-12-01\tp\n";
  WriteFileBytes(file, version2);
  const fs::path backup = WatchStateBackupPath(file, 2);
  EXPECT_EQ(backup.filename(), ".watch-state.v2.bak");

  const LoadedWatchState before = LoadWatchState(file);
  ASSERT_FALSE(before.problem);
  EXPECT_FALSE(fs::exists(backup)) << "reading changes nothing";
  ASSERT_TRUE(FindRepair(before.state, "R1") && FindRepair(before.state, "R1")->watched);

  Query("R2", {}, 1765500600);
  EXPECT_EQ(ReadFileBytes(backup), version2);
  const LoadedWatchState after = LoadWatchState(file);
  ASSERT_FALSE(after.problem);
  EXPECT_EQ(ReadFileBytes(file).rfind("morvessa-watch-state\t3\n", 0), 0u);
  const RepairHistory* upgraded = FindRepair(after.state, "R1");
  ASSERT_NE(upgraded, nullptr);
  EXPECT_TRUE(upgraded->watched);
  EXPECT_EQ(upgraded->phone, "135790");
  EXPECT_EQ(upgraded->entries, (ProgressEntries{{"2026-12-01", "p"}}));
  ASSERT_NE(FindRepair(after.state, "R2"), nullptr);

  // Another file of version 2 later (the earlier program used again): the
  // first copy is the one kept.
  WriteFileBytes(file, "morvessa-watch-state\t2\ninterval-minutes\t30\n");
  Query("R3", {}, 1765500700);
  EXPECT_EQ(ReadFileBytes(backup), version2);
  EXPECT_NE(FindRepair(LoadWatchState(file).state, "R3"), nullptr);
}

}  // namespace
}  // namespace morvessa
