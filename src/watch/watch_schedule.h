// When the next periodic check is due. Checks run at the interval plus a
// random spread of up to a tenth of it, so that many users do not ask the
// server at the same second; while checks keep failing the interval doubles
// after each failure, up to 4 hours, and a success brings it back. The clock
// and the spread are injected, so that the timing is tested without waiting.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

namespace morvessa {

inline constexpr std::chrono::seconds kMinimumWatchInterval = std::chrono::minutes(5);
inline constexpr std::chrono::seconds kMaximumWatchBackOff = std::chrono::hours(4);

// The interval between checks: the seconds of `environmentOverride` (the
// value of MORVESSA_WATCH_INTERVAL_S, meant for tests: a whole number from 1
// up, with no lower bound) when it is set and valid; else `minutes`, raised
// to kMinimumWatchInterval.
std::chrono::seconds WatchInterval(int minutes, std::optional<std::string_view> environmentOverride);

// WatchInterval with the process's MORVESSA_WATCH_INTERVAL_S.
std::chrono::seconds WatchIntervalFromEnvironment(int minutes);

class WatchSchedule {
 public:
  // Only differences of time points matter: a clock may count from any
  // moment (a window's counts from the boot, suspended time included).
  using TimePoint = std::chrono::steady_clock::time_point;
  using Clock = std::function<TimePoint()>;
  // A number in [0, 1): the share of the largest spread to add.
  using Spread = std::function<double()>;

  // The next check is due one spread interval from now.
  WatchSchedule(std::chrono::seconds interval, Clock clock, Spread spread);

  // Makes the next check due `wait` from now, without a spread (a watch
  // restored at start-up continues the schedule of the previous run).
  void DueAfter(std::chrono::milliseconds wait);

  // Call after each check: a success schedules the next after the interval,
  // a failure after twice the wait before it (at most kMaximumWatchBackOff,
  // or the interval itself when that is longer).
  void CheckSucceeded();
  void CheckFailed();

  // The wait before the spread that the next check was scheduled with.
  std::chrono::seconds CurrentWait() const { return wait_; }
  TimePoint NextDue() const { return nextDue_; }
  bool Due() const { return clock_() >= nextDue_; }
  // How long until the next check is due, rounded up to whole milliseconds;
  // zero when it is due.
  std::chrono::milliseconds TimeLeft() const;

 private:
  void ScheduleAfter(std::chrono::seconds wait);

  std::chrono::seconds interval_;
  Clock clock_;
  Spread spread_;
  std::chrono::seconds wait_;
  TimePoint nextDue_;
};

// A spread drawn from a random generator seeded by the system.
WatchSchedule::Spread RandomWatchSpread();

}  // namespace morvessa
