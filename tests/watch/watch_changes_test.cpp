// What counts as new between two checks, and the state file's text form.
#include <gtest/gtest.h>

#include "watch/watch_changes.h"
#include "watch/watch_state.h"

namespace morvessa {
namespace {

ProgressEntry E(const char* date, const char* progress) { return {date, progress}; }

struct ChangeCase {
  const char* name;
  ProgressEntries previous;
  ProgressEntries current;
  std::vector<bool> expected;
};

TEST(WatchChanges, MarksOnlyWhatThePreviousCheckDoesNotAccountFor) {
  const ProgressEntry a = E("2026-12-01", "已收到机器。");
  const ProgressEntry b = E("2026-12-03", "正在检测。");
  const ProgressEntry c = E("2026-12-05", "维修完成。");
  const ChangeCase cases[] = {
      {"first check: everything is new", {}, {a, b}, {true, true}},
      {"one new entry at the end", {a, b}, {a, b, c}, {false, false, true}},
      {"one new entry at the top", {a, b}, {c, a, b}, {true, false, false}},
      {"removed entries mark nothing", {a, b, c}, {a, c}, {false, false}},
      {"reordered entries are not new", {a, b, c}, {c, a, b}, {false, false, false}},
      {"the same entry twice: the second is new", {a}, {a, a}, {false, true}},
      {"the same entry twice, seen twice before", {a, a}, {a, a}, {false, false}},
      {"same text on another date is new", {a}, {a, E("2026-12-02", "已收到机器。")}, {false, true}},
      {"same date with another text is new", {a}, {E("2026-12-01", "已收到机器")}, {true}},
      {"nothing before, nothing now", {}, {}, {}},
  };
  for (const ChangeCase& c : cases) {
    EXPECT_EQ(MarkNewEntries(c.previous, c.current), c.expected) << c.name;
  }
  EXPECT_EQ(NewEntries({a, b}, {b, c, a, c}), (ProgressEntries{c, c}));
}

TEST(WatchChanges, EachLotKeepsItsOwnHistory) {
  WatchState state;
  RecordLotHistory(state, {"LOT-A", 100, {E("d1", "一。")}});
  RecordLotHistory(state, {"LOT-B", 200, {E("d2", "二。")}});
  ASSERT_NE(FindLotHistory(state, "LOT-A"), nullptr);
  EXPECT_EQ(FindLotHistory(state, "LOT-C"), nullptr);
  // Another LOT's entries are not this LOT's history: all of B's are new
  // against A's, and A's stay as they were.
  EXPECT_EQ(MarkNewEntries(FindLotHistory(state, "LOT-A")->entries, {E("d2", "二。")}), std::vector<bool>{true});
  RecordLotHistory(state, {"LOT-A", 300, {E("d1", "一。"), E("d3", "三。")}});
  ASSERT_EQ(state.lots.size(), 2u);
  EXPECT_EQ(state.lots.back().lot, "LOT-A");  // the latest check last
  EXPECT_EQ(state.lots.back().entries.size(), 2u);
}

TEST(WatchState, KeepsTheLatestTwentyLots) {
  WatchState state;
  for (int i = 0; i < 25; ++i) RecordLotHistory(state, {"LOT" + std::to_string(i), i, {}});
  ASSERT_EQ(state.lots.size(), kWatchStateLotLimit);
  EXPECT_EQ(state.lots.front().lot, "LOT5");
  EXPECT_EQ(state.lots.back().lot, "LOT24");
}

TEST(WatchState, TextFormRoundTripsAnyBytes) {
  WatchState state;
  state.autoRefresh = true;
  state.intervalMinutes = 45;
  state.target = WatchTarget{"R\t1", "135790", {"a\nb", "", "\xDF\x5C"}};
  // GBK "\xDF\x5C" ends in a backslash byte; tabs and line breaks in a text
  // must not split a line.
  RecordLotHistory(state, {"A\tB\\", 1765500000, {E("12-11\r\n", "\xDF\x5C\xB1\xE0\\n。"), E("", "")}});
  RecordLotHistory(state, {"", -5, {}});
  WatchState read;
  ASSERT_EQ(ParseWatchState(FormatWatchState(state), read), WatchStateParse::Ok);
  EXPECT_EQ(read, state);
}

TEST(WatchState, RefusesWhatItDidNotWrite) {
  const std::string good = FormatWatchState({});
  struct {
    const char* name;
    std::string bytes;
    WatchStateParse expected;
  } cases[] = {
      {"empty", "", WatchStateParse::Corrupt},
      {"an INI file", "[config]\nLOT=1\n", WatchStateParse::Corrupt},
      {"a later version", "morvessa-watch-state\t3\nwhatever it holds\n", WatchStateParse::OtherVersion},
      {"an earlier version", "morvessa-watch-state\t0\n", WatchStateParse::OtherVersion},
      {"a watch line in version 1", "morvessa-watch-state\t1\nwatch\tR\t1\ta\tb\tc\n", WatchStateParse::Corrupt},
      {"two watch lines", good + "watch\tR\t1\ta\tb\tc\nwatch\tR\t1\ta\tb\tc\n", WatchStateParse::Corrupt},
      {"a watch line short of a cell", good + "watch\tR\t1\ta\tb\n", WatchStateParse::Corrupt},
      {"cut in the middle of a line", good + "lot\tA\t12", WatchStateParse::Corrupt},
      {"an entry before any lot", good + "entry\td\tp\n", WatchStateParse::Corrupt},
      {"a time that is not a number", good + "lot\tA\tnoon\n", WatchStateParse::Corrupt},
      {"an unknown escape", good + "lot\tA\\x\t1\n", WatchStateParse::Corrupt},
      {"the same LOT twice", good + "lot\tA\t1\nlot\tA\t2\n", WatchStateParse::Corrupt},
      {"an unknown line", good + "colour\tblue\n", WatchStateParse::Corrupt},
      {"a zero interval", "morvessa-watch-state\t1\ninterval-minutes\t0\n", WatchStateParse::Corrupt},
  };
  for (const auto& c : cases) {
    WatchState state;
    state.intervalMinutes = 99;
    EXPECT_EQ(ParseWatchState(c.bytes, state), c.expected) << c.name;
    EXPECT_EQ(state.intervalMinutes, 99) << c.name << ": a refused file changes nothing";
  }
}

// A file of the previous version (as the program wrote it before the watched
// repair was kept) reads as it did: its choice and its LOTs, no target.
TEST(WatchState, AFileOfThePreviousVersionReadsAsBefore) {
  const std::string version1 =
      "morvessa-watch-state\t1\nauto-refresh\t1\ninterval-minutes\t45\nlot\tR1\t1765500000\nentry\td\tp\n";
  WatchState read;
  ASSERT_EQ(ParseWatchState(version1, read), WatchStateParse::Ok);
  WatchState expected;
  expected.autoRefresh = true;
  expected.intervalMinutes = 45;
  expected.lots = {{"R1", 1765500000, {E("d", "p")}}};
  EXPECT_EQ(read, expected);
  EXPECT_FALSE(read.target);
  EXPECT_EQ(FormatWatchState(read).rfind("morvessa-watch-state\t2\n", 0), 0u) << "written anew as version 2";
}

// The file keeps the last entries of a page within its limits, each cut to
// its first 2 KiB (whole characters): what is compared is what is kept.
TEST(WatchState, KeepsTheLastEntriesOfAPageWithinItsLimits) {
  ProgressEntries many;
  for (int i = 0; i < 1500; ++i) many.Append(E("2026-12-01", ("entry " + std::to_string(i)).c_str()));
  std::size_t first = 0;
  const ProgressEntries kept = KeptEntries(many, &first);
  ASSERT_EQ(kept.size(), kWatchLotEntryLimit);
  EXPECT_EQ(first, 500u);
  EXPECT_EQ(kept[0], many[500]);
  EXPECT_EQ(kept[kWatchLotEntryLimit - 1], many[1499]);

  // Long entries: the byte limit holds before the count does.
  const std::string longText(3000, '\\');  // each byte escaped: the most a byte can take
  ProgressEntries large;
  for (int i = 0; i < 200; ++i) large.Append(E("d", longText.c_str()));
  const ProgressEntries keptLarge = KeptEntries(large, &first);
  ASSERT_GT(keptLarge.size(), 0u);
  EXPECT_LT(keptLarge.size(), 200u);
  EXPECT_EQ(first + keptLarge.size(), 200u);
  EXPECT_EQ(keptLarge[0].date.size() + keptLarge[0].progress.size(), kWatchFieldByteLimit);
  WatchState state;
  RecordLotHistory(state, {"R1", 1, large});
  EXPECT_LE(FormatWatchState(state).size(), kWatchStateHeadByteLimit + kWatchLotByteLimit);

  // A cut never splits a double-byte character.
  const std::string gbk = "d" + std::string(kWatchFieldByteLimit, '\xB0');  // "\xB0\xB0" pairs
  EXPECT_EQ(KeptEntries({E("", gbk.c_str())})[0].progress.size(), kWatchFieldByteLimit - 1);
}

// Of a page beyond the file's limits, entries the file does not keep are
// never new, and an entry is new only by its first 2 KiB.
TEST(WatchChanges, ComparesAPageAsTheFileKeepsIt) {
  ProgressEntries page;
  for (int i = 0; i < 1200; ++i) page.Append(E("2026-12-01", ("entry " + std::to_string(i)).c_str()));
  const ProgressEntries recorded = KeptEntries(page);
  EXPECT_EQ(MarkNewSinceCheck(recorded, page), std::vector<bool>(1200, false));
  ProgressEntries grown = page;
  grown.Append(E("2026-12-02", "new。"));
  std::vector<bool> expected(1201, false);
  expected.back() = true;
  EXPECT_EQ(MarkNewSinceCheck(recorded, grown), expected);
  EXPECT_EQ(NewEntries(recorded, grown), ProgressEntries{E("2026-12-02", "new。")});

  const std::string head(kWatchFieldByteLimit - 1, 'x');
  const ProgressEntries longOne{E("d", (head + "tail one").c_str())};
  EXPECT_EQ(MarkNewSinceCheck(KeptEntries(longOne), {E("d", (head + "tail two").c_str())}), std::vector<bool>{false});
  EXPECT_EQ(MarkNewSinceCheck(KeptEntries(longOne), {E("d", ("y" + head).c_str())}), std::vector<bool>{true});
}

}  // namespace
}  // namespace morvessa
