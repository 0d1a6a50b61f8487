// The timing of the checks of several watched repairs, on a clock the test
// moves by hand: spread evenly over the interval, one at a time, never two
// closer than the gap, backing off while the server fails, and counting the
// checks of another process.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "watch/watch_schedule.h"

namespace morvessa {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

struct ScheduleFixture : ::testing::Test {
  WatchSchedule::TimePoint now{};
  double share = 0.0;
  WatchSchedule Make(WatchTiming timing) {
    return WatchSchedule(timing, [this] { return now; }, [this] { return share; });
  }
  // The checks the schedule asks for until `end`, each answered at once:
  // when (from the start) and of which LOT.
  std::vector<std::pair<seconds, Text>> Checks(WatchSchedule& schedule, seconds end, bool answered = true) {
    const WatchSchedule::TimePoint start = now;
    std::vector<std::pair<seconds, Text>> checks;
    while (now - start <= end) {
      if (const std::optional<Text> due = schedule.Due()) {
        checks.emplace_back(std::chrono::duration_cast<seconds>(now - start), *due);
        schedule.Started(*due);
        answered ? schedule.Succeeded() : schedule.Failed();
      }
      now += seconds(1);
    }
    return checks;
  }
};

TEST(WatchTiming, NeverBelowFiveMinutesOrFifteenSecondsApartUnlessATestAsks) {
  const struct {
    int minutes;
    std::optional<std::string_view> override;
    WatchTiming expected;
  } cases[] = {
      {30, std::nullopt, {minutes(30), seconds(15)}},
      {1, std::nullopt, {minutes(5), seconds(15)}},
      {0, std::nullopt, {minutes(5), seconds(15)}},
      {30, "2", {seconds(2), seconds(2)}},  // no lower bound for tests: the gap shrinks with it
      {30, "60", {seconds(60), seconds(15)}},
      {30, "", {minutes(30), seconds(15)}},
      {30, "-3", {minutes(30), seconds(15)}},
      {30, "2s", {minutes(30), seconds(15)}},
      {30, "99999999999999999999", {minutes(30), seconds(15)}},
  };
  for (const auto& c : cases) {
    const WatchTiming timing = WatchTimingFor(c.minutes, c.override);
    EXPECT_EQ(timing.interval, c.expected.interval) << c.minutes << " " << c.override.value_or("none");
    EXPECT_EQ(timing.gap, c.expected.gap) << c.minutes << " " << c.override.value_or("none");
  }
}

TEST_F(ScheduleFixture, ChecksAreSpreadEvenlyOverTheIntervalOneAtATime) {
  WatchSchedule schedule = Make({minutes(30), seconds(15)});
  // Two checked just now, one never: the new one first, then one every ten
  // minutes, each repair once per interval.
  schedule.Add("A", seconds(0));
  schedule.Add("B", seconds(0));
  schedule.Add("C", std::nullopt);
  EXPECT_EQ(schedule.Spacing(), minutes(10));
  const auto checks = Checks(schedule, minutes(59));
  const std::vector<std::pair<seconds, Text>> expected = {
      {seconds(0), "C"}, {minutes(30), "A"}, {minutes(40), "B"}, {minutes(50), "C"}};
  EXPECT_EQ(checks, expected);
  // From then on evenly: A at 60, B at 70, ...
  EXPECT_EQ(schedule.TimeLeft(), milliseconds(seconds(59)));
}

TEST_F(ScheduleFixture, ManyRepairsStretchTheIntervalRatherThanComeCloserThanTheGap) {
  WatchSchedule schedule = Make({seconds(60), seconds(15)});
  for (int i = 0; i < 8; ++i) schedule.Add("R" + std::to_string(i), std::nullopt);
  EXPECT_EQ(schedule.Cycle(), seconds(120));
  const auto checks = Checks(schedule, seconds(239));
  ASSERT_EQ(checks.size(), 16u);
  for (std::size_t i = 1; i < checks.size(); ++i) {
    EXPECT_EQ(checks[i].first - checks[i - 1].first, seconds(15)) << i;
    EXPECT_EQ(checks[i].second, checks[i % 8].second) << "each repair in turn";
  }
}

TEST_F(ScheduleFixture, EachWaitHasASpreadOfAtMostATenth) {
  WatchSchedule schedule = Make({minutes(30), seconds(15)});
  schedule.Add("A", std::nullopt);
  share = 0.5;
  schedule.Started("A");
  schedule.Succeeded();
  EXPECT_EQ(schedule.TimeLeft(), milliseconds(minutes(30) + seconds(90)));
  share = 0.999;
  schedule.Succeeded();
  EXPECT_LT(*schedule.TimeLeft(), milliseconds(minutes(33)));
}

TEST_F(ScheduleFixture, FailuresDoubleTheWaitUpToFourHoursAndASuccessResetsIt) {
  const struct {
    WatchTiming timing;
    std::vector<seconds> waits;  // after each of five failures
  } cases[] = {
      {{minutes(30), seconds(15)}, {hours(1), hours(2), hours(4), hours(4), hours(4)}},
      {{hours(6), seconds(15)}, {hours(6), hours(6), hours(6), hours(6), hours(6)}},  // the interval is kept
      {{seconds(2), seconds(2)}, {seconds(4), seconds(8), seconds(16), seconds(32), seconds(64)}},
  };
  for (const auto& c : cases) {
    WatchSchedule schedule = Make(c.timing);
    schedule.Add("A", seconds(0));
    std::vector<seconds> waits;
    for (int i = 0; i < 5; ++i) {
      schedule.Started("A");
      schedule.Failed();
      waits.push_back(schedule.CurrentWait());
      EXPECT_EQ(schedule.TimeLeft(), milliseconds(schedule.CurrentWait()));
    }
    EXPECT_EQ(waits, c.waits);
    schedule.Succeeded();
    EXPECT_EQ(schedule.CurrentWait(), schedule.Spacing());
  }
}

TEST_F(ScheduleFixture, AnotherProcesssChecksAndRequestsCount) {
  WatchSchedule schedule = Make({minutes(30), seconds(15)});
  schedule.Add("A", minutes(30));
  schedule.Add("B", minutes(20));
  EXPECT_EQ(schedule.Due(), Text("A"));
  // The other process checked A a minute ago: B is next, ten minutes on.
  schedule.CheckedElsewhere("A", minutes(1));
  EXPECT_EQ(schedule.Due(), std::nullopt);
  EXPECT_EQ(schedule.TimeLeft(), milliseconds(minutes(10)));
  EXPECT_EQ(schedule.ExpectedCheck("B"), now + minutes(10));
  EXPECT_EQ(schedule.ExpectedCheck("A"), now + minutes(29));  // a cycle after the other's check
  // It asked the server five seconds ago: ours waits a spacing after that.
  now += minutes(10);
  schedule.RequestedElsewhere(seconds(5));
  EXPECT_EQ(schedule.Due(), std::nullopt);
  EXPECT_EQ(schedule.TimeLeft(), milliseconds(minutes(15) - seconds(5)));

  // A repair no longer watched makes the spacing longer, but the other is
  // still checked when due.
  schedule.Remove("B");
  EXPECT_EQ(schedule.TimeLeft(), milliseconds(minutes(19)));

  EXPECT_FALSE(schedule.Has("B"));
  schedule.Remove("A");
  EXPECT_EQ(schedule.TimeLeft(), std::nullopt);
}

}  // namespace
}  // namespace morvessa
