// The changes queries, checks and the user's choices make to the remembered
// repairs: their order, the limit of twenty, what stays unseen, and who may
// be watched.
#include <gtest/gtest.h>

#include <string>

#include "watch/watch_repairs.h"
#include "support/watch_records.h"

namespace morvessa {
namespace {

using testing::kChecked;
using testing::kReceived;
using testing::kRepaired;

PageContent Content(ProgressEntries entries) { return {{"R", "K", "S"}, std::move(entries)}; }

std::vector<Text> Lots(const WatchState& state) {
  std::vector<Text> lots;
  for (const RepairHistory& repair : state.repairs) lots.push_back(repair.lot);
  return lots;
}

TEST(WatchRepairs, AQueryIsTheNewestAndTheTwentyFirstTakesTheOldestUnwatchedPlace) {
  WatchState state;
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(RecordQuery(state, "L" + std::to_string(i), "135790", Content({}), i).kept);
  ASSERT_EQ(SetWatched(state, "L0", true), WatchRefusal::None);
  // A query again moves its repair to the end, a check leaves it in place.
  const RecordedFind again = RecordQuery(state, "L1", "246810", Content({kReceived}), 100);
  EXPECT_TRUE(again.previous && again.previous->empty());
  RecordCheckFound(state, "L2", Content({kReceived}), 101, false);
  EXPECT_EQ(Lots(state).front(), "L0");
  EXPECT_EQ(Lots(state).back(), "L1");
  EXPECT_EQ(FindRepair(state, "L1")->phone, "246810");
  EXPECT_EQ(state.lastRequestAt, 100);

  // The twenty-first: the oldest unwatched one (L2) goes, the watched L0 stays.
  EXPECT_TRUE(RecordQuery(state, "NEW", "135790", Content({}), 102).kept);
  EXPECT_EQ(state.repairs.size(), kWatchStateLotLimit);
  EXPECT_NE(FindRepair(state, "L0"), nullptr);
  EXPECT_EQ(FindRepair(state, "L2"), nullptr);

  // All twenty watched: a new repair is not kept, and no watch ends.
  for (const Text& lot : Lots(state)) ASSERT_EQ(SetWatched(state, lot, true), WatchRefusal::None);
  const WatchState full = state;
  EXPECT_FALSE(RecordQuery(state, "ONE-MORE", "135790", Content({}), 103).kept);
  EXPECT_EQ(state, full);
  EXPECT_EQ(SetWatched(state, "ONE-MORE", true), WatchRefusal::Unknown);

  // Fields too long for the file are no real repair's: not kept.
  const Text huge(kWatchFieldByteLimit + 1, 'x');
  ForgetRepair(state, "L0");
  EXPECT_FALSE(RecordQuery(state, huge, "135790", Content({}), 104).kept);
  EXPECT_FALSE(RecordQuery(state, "X", huge, Content({}), 104).kept);
  EXPECT_FALSE(RecordQuery(state, "X", "135790", {{huge, "", ""}, {}}, 104).kept);
  EXPECT_EQ(state.repairs.size(), kWatchStateLotLimit - 1);
}

TEST(WatchRepairs, ChecksMarkNewEntriesUnseenUntilTheUserLooks) {
  WatchState state;
  RecordQuery(state, "R1", "135790", Content({kReceived}), 1);
  // A check of a repair the window does not show: the new entry is unseen.
  RecordedFind found = RecordCheckFound(state, "R1", Content({kReceived, kChecked}), 2, false);
  ASSERT_TRUE(found.previous);
  EXPECT_EQ(*found.previous, ProgressEntries{kReceived});
  EXPECT_EQ(FindRepair(state, "R1")->unseen, (std::vector<bool>{false, true}));
  // The next check finds one more, and moves the old ones: both new ones
  // stay unseen, wherever they now stand.
  RecordCheckFound(state, "R1", Content({kRepaired, kChecked, kReceived}), 3, false);
  EXPECT_EQ(FindRepair(state, "R1")->unseen, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(UnseenCount(*FindRepair(state, "R1")), 2u);
  EXPECT_EQ(FindRepair(state, "R1")->checkedAt, 3);

  MarkSeen(state, "R1");
  EXPECT_EQ(UnseenCount(*FindRepair(state, "R1")), 0u);
  // Checks of the repair the window shows leave nothing unseen; so does the
  // user's query.
  RecordCheckFound(state, "R1", Content({kRepaired, kChecked, kReceived, {"d", "p"}}), 4, true);
  EXPECT_EQ(UnseenCount(*FindRepair(state, "R1")), 0u);
  RecordCheckFound(state, "R1", Content({kRepaired, kChecked, kReceived, {"d", "p"}, {"e", "q"}}), 5, false);
  RecordQuery(state, "R1", "135790", Content({kReceived}), 6);
  EXPECT_EQ(UnseenCount(*FindRepair(state, "R1")), 0u);

  // A repair forgotten while its check ran is not brought back.
  ForgetRepair(state, "R1");
  EXPECT_FALSE(RecordCheckFound(state, "R1", Content({kReceived}), 7, false).kept);
  EXPECT_TRUE(state.repairs.empty());
}

TEST(WatchRepairs, OnlyARepairWithItsPhoneCanBeWatched) {
  WatchState state;
  RecordQuery(state, "R1", "135790", Content({}), 1);
  RepairHistory older;  // remembered by an earlier version: no phone
  older.lot = "OLD";
  state.repairs.push_back(older);
  const struct {
    Text lot;
    bool watched;
    WatchRefusal expected;
  } cases[] = {
      {"R1", true, WatchRefusal::None},     {"R1", true, WatchRefusal::None},  // again: no change
      {"OLD", true, WatchRefusal::NoPhone}, {"R9", true, WatchRefusal::Unknown},
      {"R9", false, WatchRefusal::None},    {"R1", false, WatchRefusal::None},
  };
  for (const auto& c : cases) EXPECT_EQ(SetWatched(state, c.lot, c.watched), c.expected) << c.lot << c.watched;
  EXPECT_EQ(WatchedCount(state), 0u);
}

}  // namespace
}  // namespace morvessa
