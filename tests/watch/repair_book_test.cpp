// The repair book both windows and the client share, on a state file in a
// temporary directory, a clock the test moves and the time of day moving
// with it: choosing, watching several, forgetting, failed checks, a state
// file that cannot be used, and two processes sharing one file.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "watch/repair_book.h"
#include "support/temp_directory.h"
#include "support/watch_records.h"

namespace morvessa {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;
using testing::FoundRecord;
using testing::kChecked;
using testing::kReceived;
using testing::kRepaired;

RepairRecord Failed() {
  RepairRecord record;
  record.outcome = QueryOutcome::Failed;
  record.failure = Failure{FailureKind::Refused, 0, {}};
  return record;
}

struct RepairBookTest : ::testing::Test {
  testing::TestDirectory directory;
  std::filesystem::path statePath = directory.Path() / "watch-state";
  WatchSchedule::TimePoint now{};
  std::int64_t wall = 1765500000;

  std::unique_ptr<RepairBook> Open(std::optional<int> minutes = std::nullopt) {
    RepairBookSetup setup;
    setup.statePath = statePath;
    setup.clock = [this] { return now; };
    setup.spread = [] { return 0.0; };
    setup.checkTime = [this] { return wall; };
    setup.intervalMinutes = minutes;
    return std::make_unique<RepairBook>(setup);
  }
  void Pass(seconds time) {
    now += time;
    wall += time.count();
  }
  static std::vector<Text> Lots(const RepairBook& book) {
    std::vector<Text> lots;
    for (const RepairHistory* repair : book.Repairs()) lots.push_back(repair->lot);
    return lots;
  }
};

TEST_F(RepairBookTest, ChooseWatchAndForgetSeveralRepairs) {
  auto book = Open();
  book->Queried("R1", "135790", FoundRecord({kReceived}).content);
  Pass(seconds(20));
  book->Queried("R2", "246810", FoundRecord({kReceived, kChecked}).content);
  EXPECT_EQ(Lots(*book), (std::vector<Text>{"R2", "R1"})) << "newest query first";
  EXPECT_EQ(book->Watch("R1", true), WatchRefusal::None);
  EXPECT_EQ(book->Watch("R2", true), WatchRefusal::None);
  EXPECT_EQ(book->Watch("R9", true), WatchRefusal::Unknown);
  EXPECT_TRUE(book->Watching());

  // Each is checked once per interval, fifteen minutes apart; R1's check
  // finds an entry the user has not seen.
  Pass(minutes(30) - seconds(20));
  std::optional<DueCheck> check = book->TakeDueCheck();
  ASSERT_TRUE(check);
  EXPECT_EQ(check->lot, "R1");
  EXPECT_EQ(check->phone, "135790");
  const RepairFinding found = book->CheckDone("R1", FoundRecord({kReceived, kRepaired}), false);
  EXPECT_EQ(found.fresh, (std::vector<bool>{false, true}));
  EXPECT_EQ(found.newest, kRepaired);
  EXPECT_FALSE(book->TakeDueCheck());
  EXPECT_EQ(book->TimeLeft(), std::chrono::milliseconds(minutes(15)));
  EXPECT_EQ(book->ExpectedCheckTime("R2"), wall + 15 * 60);
  EXPECT_EQ(UnseenCount(*book->Find("R1")), 1u);

  // Choosing gives the stored data without a request, its unseen entry
  // flagged once; the file keeps that it was seen.
  const std::optional<RepairHistory> chosen = book->Choose("R1");
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->entries, (ProgressEntries{kReceived, kRepaired}));
  EXPECT_EQ(chosen->unseen, (std::vector<bool>{false, true}));
  EXPECT_EQ(chosen->checkedAt, wall);
  EXPECT_EQ(UnseenCount(*Open()->Find("R1")), 0u);
  EXPECT_FALSE(book->Choose("R9"));

  // Forgotten: it leaves the file and the schedule; R2 is checked when due,
  // a cycle after its last check.
  book->Forget("R1");
  EXPECT_EQ(Lots(*Open()), std::vector<Text>{"R2"});
  EXPECT_FALSE(book->Watched("R1"));
  Pass(seconds(20));
  check = book->TakeDueCheck();
  ASSERT_TRUE(check);
  EXPECT_EQ(check->lot, "R2");
  EXPECT_FALSE(book->TakeProblem());
}

TEST_F(RepairBookTest, AFailedCheckKeepsTheDataAndWaitsLonger) {
  auto book = Open();
  book->Queried("R1", "135790", FoundRecord({kReceived, kChecked}).content);
  book->Watch("R1", true);
  const RepairHistory before = *book->Find("R1");
  Pass(minutes(30));
  ASSERT_TRUE(book->TakeDueCheck());
  EXPECT_EQ(book->CheckDone("R1", Failed(), false).freshCount, 0u);
  const std::unique_ptr<RepairBook> reread = Open();
  const RepairHistory* after = reread->Find("R1");
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->entries, before.entries);
  EXPECT_EQ(after->summary, before.summary);
  EXPECT_EQ(after->checkedAt, before.checkedAt) << "the last successful check";
  EXPECT_EQ(book->TimeLeft(), std::chrono::milliseconds(minutes(60)));
}

// The state file is a directory: the book goes on in memory (a second query
// still marks what is new), and tells the problem once.
TEST_F(RepairBookTest, AStateFileThatCannotBeUsedLeavesTheBookInMemory) {
  std::filesystem::create_directories(statePath);
  auto book = Open();
  book->Queried("R1", "135790", FoundRecord({kReceived}).content);
  const std::optional<HistoryProblem> problem = book->TakeProblem();
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->fault, HistoryFault::Unusable);
  const RepairFinding again = book->Queried("R1", "135790", FoundRecord({kReceived, kChecked}).content);
  EXPECT_EQ(again.fresh, (std::vector<bool>{false, true}));
  EXPECT_EQ(book->Watch("R1", true), WatchRefusal::None);
  EXPECT_TRUE(book->Watching());
  EXPECT_FALSE(book->TakeProblem()) << "told once";
  EXPECT_TRUE(std::filesystem::is_directory(statePath));
}

// A window and the client watching the same file: over three hours each
// repair is checked about once per interval in all, never two requests less
// than fifteen seconds apart, and a check one of them made is not made
// again by the other.
TEST_F(RepairBookTest, TwoProcessesSharingTheFileCountEachOthersChecks) {
  {
    auto first = Open();
    for (const char* lot : {"R1", "R2", "R3"}) {
      first->Queried(lot, "135790", FoundRecord({kReceived}).content);
      first->Watch(lot, true);
    }
  }
  auto window = Open();
  Pass(seconds(7));
  auto client = Open(30);
  std::vector<std::pair<std::int64_t, Text>> requests;
  std::map<Text, int> checksOf;
  for (int second = 0; second < 3 * 3600; ++second) {
    for (RepairBook* book : {window.get(), client.get()}) {
      if (const std::optional<DueCheck> check = book->TakeDueCheck()) {
        requests.emplace_back(wall, check->lot);
        ++checksOf[check->lot];
        book->CheckDone(check->lot, FoundRecord({kReceived}), false);
      }
    }
    Pass(seconds(1));
  }
  for (std::size_t i = 1; i < requests.size(); ++i) {
    EXPECT_GE(requests[i].first - requests[i - 1].first, 15) << "requests " << i - 1 << " and " << i;
  }
  for (const char* lot : {"R1", "R2", "R3"}) {
    EXPECT_GE(checksOf[lot], 5) << lot;
    EXPECT_LE(checksOf[lot], 7) << lot << ": not once per process";
  }
  EXPECT_FALSE(window->TakeProblem());
  EXPECT_FALSE(client->TakeProblem());
}

// The client's watch of one LOT checks it alone, whatever the file says is
// watched, and leaves the watched flags alone.
TEST_F(RepairBookTest, AOneOffWatchChecksItsRepairAloneAndChangesNoFlag) {
  {
    auto window = Open();
    window->Queried("R1", "135790", FoundRecord({kReceived}).content);
    window->Watch("R1", true);
    window->Queried("R2", "246810", FoundRecord({kReceived}).content);
  }
  RepairBookSetup setup;
  setup.statePath = statePath;
  setup.clock = [this] { return now; };
  setup.spread = [] { return 0.0; };
  setup.checkTime = [this] { return wall; };
  setup.onlyLot = Text("R2");
  RepairBook oneOff(setup);
  EXPECT_FALSE(oneOff.Watched("R1"));
  EXPECT_TRUE(oneOff.Watched("R2"));
  Pass(minutes(30));
  const std::optional<DueCheck> check = oneOff.TakeDueCheck();
  ASSERT_TRUE(check);
  EXPECT_EQ(check->lot, "R2");
  EXPECT_FALSE(Open()->Find("R2")->watched);
  EXPECT_TRUE(Open()->Find("R1")->watched);
}

}  // namespace
}  // namespace morvessa
