// The bounds of the state file on disk, on every platform: what one answer
// can make the writer write, what the reader takes, and what a killed write
// leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <limits>
#include <string>

#include "watch/watch_changes.h"
#include "watch/watch_history.h"
#include "support/temp_directory.h"

namespace morvessa {
namespace {

namespace fs = std::filesystem;
using testing::TestDirectory;
using testing::WriteFileBytes;

struct WatchStateFileTest : ::testing::Test {
  TestDirectory directory;
  fs::path file = directory.Path() / "state" / "watch-state";
};

// One repair with an enormous page (25,000 entries made a 1.24 MB file that
// the reader then refused) must not cost the history of the others, nor
// report its entries as new at every check.
TEST_F(WatchStateFileTest, AnEnormousPageKeepsEveryHistoryUsable) {
  ASSERT_FALSE(RecordCheck(file, "SMALL", {{"2026-12-01", "已收到。"}}, 1).problem);
  ProgressEntries page;
  for (int i = 0; i < 25000; ++i) {
    page.Append({"2026-12-01 10:00:00", "维修进度第" + std::to_string(i) + "条：正在处理，请耐心等待。"});
  }
  ASSERT_FALSE(RecordCheck(file, "HUGE", page, 2).problem);
  const RecordedCheck again = RecordCheck(file, "HUGE", page, 3);
  ASSERT_FALSE(again.problem) << HistoryProblemText(*again.problem);
  ASSERT_TRUE(again.previous);
  EXPECT_EQ(MarkNewSinceCheck(again.previous->entries, page), std::vector<bool>(page.size(), false));

  const LoadedWatchState loaded = LoadWatchState(file);
  ASSERT_FALSE(loaded.problem);
  ASSERT_NE(FindLotHistory(loaded.state, "SMALL"), nullptr);
  EXPECT_EQ(FindLotHistory(loaded.state, "SMALL")->entries.size(), 1u);
}

// The most the writer can put in the file: twenty LOTs whose every field is
// as long as kept and escaped byte for byte, and a target of the same kind.
// The reader takes it, and the next write is as large and still works.
TEST_F(WatchStateFileTest, TheReaderTakesTheLargestFileTheWriterMakes) {
  const std::string field(kWatchFieldByteLimit, '\n');
  ProgressEntries page;
  for (std::size_t i = 0; i < kWatchLotEntryLimit; ++i) page.Append({field, field});
  const auto fill = [&](WatchState& state) {
    state.target = WatchTarget{field, field, {field, field, field}};
    state.intervalMinutes = std::numeric_limits<int>::max();
    for (std::size_t lot = 0; lot < kWatchStateLotLimit; ++lot) {
      RecordLotHistory(state, {std::string(kWatchFieldByteLimit - 4, '\t') + std::to_string(1000 + lot),
                               std::numeric_limits<std::int64_t>::min(), page});
    }
  };
  ASSERT_FALSE(UpdateWatchState(file, fill));
  const std::size_t size = fs::file_size(file);
  EXPECT_GT(size, kWatchStateByteLimit - kWatchStateHeadByteLimit - kWatchStateLotLimit * 16 * 1024);
  EXPECT_LE(size, kWatchStateByteLimit);
  const LoadedWatchState loaded = LoadWatchState(file);
  ASSERT_FALSE(loaded.problem);
  EXPECT_EQ(loaded.state.lots.size(), kWatchStateLotLimit);
  EXPECT_TRUE(loaded.state.target);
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
  ASSERT_FALSE(UpdateWatchState(file, [](WatchState& state) { RecordLotHistory(state, {"A", 1, {}}); }));
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 3)
      << "the file, its lock and the other file";
}

}  // namespace
}  // namespace morvessa
