#include "watch/watch_schedule.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <random>

namespace morvessa {

std::chrono::seconds WatchInterval(int minutes, std::optional<std::string_view> environmentOverride) {
  if (environmentOverride && !environmentOverride->empty()) {
    long long seconds = 0;
    const char* begin = environmentOverride->data();
    const char* end = begin + environmentOverride->size();
    const auto [stop, error] = std::from_chars(begin, end, seconds);
    if (error == std::errc() && stop == end && seconds > 0 && seconds <= kMaximumWatchBackOff.count()) {
      return std::chrono::seconds(seconds);
    }
  }
  return std::max<std::chrono::seconds>(std::chrono::minutes(minutes), kMinimumWatchInterval);
}

std::chrono::seconds WatchIntervalFromEnvironment(int minutes) {
  const char* value = std::getenv("MORVESSA_WATCH_INTERVAL_S");
  return WatchInterval(minutes, value ? std::optional<std::string_view>(value) : std::nullopt);
}

WatchSchedule::WatchSchedule(std::chrono::seconds interval, Clock clock, Spread spread)
    : interval_(interval), clock_(std::move(clock)), spread_(std::move(spread)), wait_(interval) {
  ScheduleAfter(interval_);
}

void WatchSchedule::DueAfter(std::chrono::milliseconds wait) { nextDue_ = clock_() + wait; }

void WatchSchedule::CheckSucceeded() { ScheduleAfter(interval_); }

void WatchSchedule::CheckFailed() {
  const std::chrono::seconds ceiling = std::max(kMaximumWatchBackOff, interval_);
  ScheduleAfter(std::min(wait_ * 2, ceiling));
}

std::chrono::milliseconds WatchSchedule::TimeLeft() const {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(nextDue_ - clock_());
  return std::max(left, std::chrono::milliseconds::zero());
}

void WatchSchedule::ScheduleAfter(std::chrono::seconds wait) {
  wait_ = wait;
  const double share = std::clamp(spread_(), 0.0, 1.0);
  const auto extra = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::duration<double>(static_cast<double>(wait.count()) * share / 10.0));
  nextDue_ = clock_() + wait + extra;
}

WatchSchedule::Spread RandomWatchSpread() {
  auto generator = std::make_shared<std::mt19937_64>(std::random_device{}());
  return [generator] { return std::uniform_real_distribution<double>(0.0, 1.0)(*generator); };
}

}  // namespace morvessa
