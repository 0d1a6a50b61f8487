// The timing of periodic checks on a clock the test moves by hand.
#include <gtest/gtest.h>

#include "watch/watch_schedule.h"

namespace morvessa {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

class ManualClock {
 public:
  WatchSchedule::TimePoint Now() const { return now_; }
  void Advance(std::chrono::milliseconds by) { now_ += by; }

 private:
  WatchSchedule::TimePoint now_{};
};

struct ScheduleFixture : ::testing::Test {
  ManualClock clock;
  double share = 0.0;
  WatchSchedule Make(seconds interval) {
    return WatchSchedule(interval, [this] { return clock.Now(); }, [this] { return share; });
  }
};

TEST(WatchInterval, NeverBelowFiveMinutesUnlessATestAsks) {
  EXPECT_EQ(WatchInterval(30, std::nullopt), minutes(30));
  EXPECT_EQ(WatchInterval(1, std::nullopt), minutes(5));
  EXPECT_EQ(WatchInterval(0, std::nullopt), minutes(5));
  EXPECT_EQ(WatchInterval(30, "2"), seconds(2));  // no lower bound for tests
  for (const char* ignored : {"", "0", "-3", "2s", "1.5", "99999999999999999999"}) {
    EXPECT_EQ(WatchInterval(30, ignored), minutes(30)) << ignored;
  }
}

TEST_F(ScheduleFixture, DueAfterTheIntervalPlusAtMostATenth) {
  share = 0.5;
  WatchSchedule schedule = Make(minutes(30));
  EXPECT_EQ(schedule.NextDue() - clock.Now(), minutes(30) + seconds(90));
  clock.Advance(minutes(31));
  EXPECT_FALSE(schedule.Due());
  EXPECT_EQ(schedule.TimeLeft(), seconds(30));
  clock.Advance(seconds(30));
  EXPECT_TRUE(schedule.Due());
  EXPECT_EQ(schedule.TimeLeft(), seconds(0));

  share = 0.999;  // the largest spread stays below a tenth
  schedule.CheckSucceeded();
  EXPECT_LT(schedule.NextDue() - clock.Now(), minutes(33));
  EXPECT_GE(schedule.NextDue() - clock.Now(), minutes(32) + seconds(59));
}

TEST_F(ScheduleFixture, FailuresDoubleTheWaitUpToFourHoursAndASuccessResetsIt) {
  WatchSchedule schedule = Make(minutes(30));
  std::vector<seconds> waits;
  for (int i = 0; i < 5; ++i) {
    schedule.CheckFailed();
    waits.push_back(schedule.CurrentWait());
    EXPECT_EQ(schedule.NextDue() - clock.Now(), schedule.CurrentWait());
  }
  EXPECT_EQ(waits, (std::vector<seconds>{hours(1), hours(2), hours(4), hours(4), hours(4)}));
  schedule.CheckSucceeded();
  EXPECT_EQ(schedule.CurrentWait(), minutes(30));
  schedule.CheckFailed();
  EXPECT_EQ(schedule.CurrentWait(), hours(1));
}

TEST_F(ScheduleFixture, AnIntervalLongerThanTheBackOffCeilingIsKept) {
  WatchSchedule schedule = Make(hours(6));
  schedule.CheckFailed();
  EXPECT_EQ(schedule.CurrentWait(), hours(6));
}

TEST_F(ScheduleFixture, ATestIntervalBacksOffFromSeconds) {
  WatchSchedule schedule = Make(seconds(2));
  schedule.CheckFailed();
  schedule.CheckFailed();
  EXPECT_EQ(schedule.CurrentWait(), seconds(8));
}

}  // namespace
}  // namespace morvessa
