// What counts as new between two checks, and the state file's text form
// (this version, and the earlier ones it upgrades).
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

RepairHistory Repair(const char* lot, std::int64_t checkedAt, ProgressEntries entries) {
  RepairHistory repair;
  repair.lot = lot;
  repair.checkedAt = repair.attemptedAt = checkedAt;
  repair.entries = std::move(entries);
  repair.unseen.assign(repair.entries.size(), false);
  return repair;
}

TEST(WatchState, TextFormRoundTripsAnyBytes) {
  WatchState state;
  state.intervalMinutes = 45;
  state.lastRequestAt = 1765500100;
  // GBK "\xDF\x5C" ends in a backslash byte; tabs and line breaks in a text
  // must not split a line.
  RepairHistory odd = Repair("A\tB\\", 1765500000, {E("12-11\r\n", "\xDF\x5C\xB1\xE0\\n。"), E("", "")});
  odd.phone = "13\n5790";
  odd.summary = {"a\nb", "", "\xDF\x5C"};
  odd.watched = true;
  odd.unseen = {false, true};
  odd.attemptedAt = 1765500060;
  state.repairs.push_back(odd);
  state.repairs.push_back(Repair("", -5, {}));
  WatchState read;
  ASSERT_EQ(ParseWatchState(FormatWatchState(state), read), WatchStateParse::Ok);
  EXPECT_EQ(read, state);
}

TEST(WatchState, RefusesWhatItDidNotWrite) {
  const std::string good = FormatWatchState({});
  const std::string repair = "repair\tR\t135790\ta\tb\tc\t1\t1\t0\n";
  struct {
    const char* name;
    std::string bytes;
    WatchStateParse expected;
  } cases[] = {
      {"empty", "", WatchStateParse::Corrupt},
      {"an INI file", "[config]\nLOT=1\n", WatchStateParse::Corrupt},
      {"a later version", "morvessa-watch-state\t4\nwhatever it holds\n", WatchStateParse::OtherVersion},
      {"an earlier version", "morvessa-watch-state\t0\n", WatchStateParse::OtherVersion},
      {"a watch line in version 1", "morvessa-watch-state\t1\nwatch\tR\t1\ta\tb\tc\n", WatchStateParse::Corrupt},
      {"two watch lines", "morvessa-watch-state\t2\nwatch\tR\t1\ta\tb\tc\nwatch\tR\t1\ta\tb\tc\n",
       WatchStateParse::Corrupt},
      {"a lot line in version 3", good + "lot\tA\t12\n", WatchStateParse::Corrupt},
      {"a new line in version 2", "morvessa-watch-state\t2\nlot\tA\t1\nnew\td\tp\n", WatchStateParse::Corrupt},
      {"a repair short of a field", good + "repair\tR\t135790\ta\tb\tc\t1\t1\n", WatchStateParse::Corrupt},
      {"a watched flag of 2", good + "repair\tR\t135790\ta\tb\tc\t1\t1\t2\n", WatchStateParse::Corrupt},
      {"cut in the middle of a line", good + "repair\tR\t1357", WatchStateParse::Corrupt},
      {"an entry before any repair", good + "entry\td\tp\n", WatchStateParse::Corrupt},
      {"a time that is not a number", good + "repair\tR\t135790\ta\tb\tc\tnoon\t1\t0\n", WatchStateParse::Corrupt},
      {"an unknown escape", good + "repair\tR\\x\t135790\ta\tb\tc\t1\t1\t0\n", WatchStateParse::Corrupt},
      {"the same LOT twice", good + repair + repair, WatchStateParse::Corrupt},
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

// Files of the earlier versions read as the repairs they knew: version 2's
// watched repair keeps its phone and summary, and is watched when
// auto-refresh was on; its other LOTs and those of version 1 have no phone.
TEST(WatchState, FilesOfEarlierVersionsReadAsTheirRepairs) {
  const std::string version1 =
      "morvessa-watch-state\t1\nauto-refresh\t1\ninterval-minutes\t45\nlot\tR1\t1765500000\nentry\td\tp\n";
  const std::string version2 =
      "morvessa-watch-state\t2\nauto-refresh\t1\ninterval-minutes\t30\nwatch\tR2\t135790\tR2\tK\tS\n"
      "lot\tR1\t1765500000\nentry\td\tp\nlot\tR2\t1765500600\nentry\td2\tp2\n";
  WatchState read;
  int version = 0;
  ASSERT_EQ(ParseWatchState(version1, read, &version), WatchStateParse::Ok);
  EXPECT_EQ(version, 1);
  WatchState expected;
  expected.intervalMinutes = 45;
  expected.repairs = {Repair("R1", 1765500000, {E("d", "p")})};
  EXPECT_EQ(read, expected);

  ASSERT_EQ(ParseWatchState(version2, read, &version), WatchStateParse::Ok);
  EXPECT_EQ(version, 2);
  RepairHistory watched = Repair("R2", 1765500600, {E("d2", "p2")});
  watched.phone = "135790";
  watched.summary = {"R2", "K", "S"};
  watched.watched = true;
  expected.intervalMinutes = 30;
  expected.repairs = {Repair("R1", 1765500000, {E("d", "p")}), watched};
  EXPECT_EQ(read, expected);
  EXPECT_EQ(FormatWatchState(read).rfind("morvessa-watch-state\t3\n", 0), 0u) << "written anew as version 3";

  // Auto-refresh off: the repair is remembered with its phone, not watched.
  std::string unticked = version2;
  unticked.replace(unticked.find("auto-refresh\t1"), 14, "auto-refresh\t0");
  ASSERT_EQ(ParseWatchState(unticked, read), WatchStateParse::Ok);
  EXPECT_FALSE(read.repairs.back().watched);
  EXPECT_EQ(read.repairs.back().phone, "135790");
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
  state.repairs.push_back(Repair("R1", 1, large));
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
