// When the next check of the watched repairs is due. Each watched repair is
// checked once per cycle, one check at a time, the checks spread evenly over
// the cycle: one every spacing, the cycle divided by the number of repairs,
// but never less than the gap between two checks, so that a long list
// stretches the cycle rather than asking the server faster. Each wait gets a
// random spread of up to a tenth, so that many users do not ask the server
// at the same second; while checks keep failing the wait doubles after each
// failure, up to 4 hours, and a success brings it back. The clock and the
// spread are injected, so that the timing is tested without waiting.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "textops/text.h"

namespace morvessa {

inline constexpr std::chrono::seconds kMinimumWatchInterval = std::chrono::minutes(5);
inline constexpr std::chrono::seconds kMaximumWatchBackOff = std::chrono::hours(4);
// Two checks, of any repairs and by any process sharing the state file, are
// never closer than this.
inline constexpr std::chrono::seconds kMinimumCheckGap = std::chrono::seconds(15);

struct WatchTiming {
  std::chrono::seconds interval;  // each watched repair is checked once per interval...
  std::chrono::seconds gap;       // ...and two checks are at least this far apart
};

// The timing of watching every `minutes` (raised to kMinimumWatchInterval),
// or, when `environmentOverride` (the value of MORVESSA_WATCH_INTERVAL_S,
// meant for tests: a whole number of seconds from 1 up, with no lower bound)
// is set and valid, of that interval, with the gap shortened to it when it
// is shorter than kMinimumCheckGap.
WatchTiming WatchTimingFor(int minutes, std::optional<std::string_view> environmentOverride);

// WatchTimingFor with the process's MORVESSA_WATCH_INTERVAL_S.
WatchTiming WatchTimingFromEnvironment(int minutes);

class WatchSchedule {
 public:
  // Only differences of time points matter: a clock may count from any
  // moment (a window's counts from the boot, suspended time included).
  using TimePoint = std::chrono::steady_clock::time_point;
  using Clock = std::function<TimePoint()>;
  // A number in [0, 1): the share of the largest spread to add.
  using Spread = std::function<double()>;

  WatchSchedule(WatchTiming timing, Clock clock, Spread spread);

  // Watches `lot`, last checked `sinceLastCheck` ago (none: never, so its
  // check is due at once); nothing when it is watched already.
  void Add(const Text& lot, std::optional<std::chrono::seconds> sinceLastCheck);
  void Remove(const Text& lot);
  bool Has(const Text& lot) const;
  std::vector<Text> Lots() const;
  bool Empty() const { return repairs_.empty(); }

  // The repair whose check is due now: of the repairs whose cycle since
  // their last check is over, the one checked longest ago, once the wait
  // since the last check of any repair is over too (the spacing, doubled
  // for each failure, with its spread): so the checks of repairs that fall
  // due together spread out over the cycle.
  std::optional<Text> Due() const;
  // How long until a check is due, rounded up to whole milliseconds; zero
  // when one is due, none when nothing is watched.
  std::optional<std::chrono::milliseconds> TimeLeft() const;
  // When the check of `lot` is expected, the repairs before it taking their
  // turns one spacing apart; none when `lot` is not watched.
  std::optional<TimePoint> ExpectedCheck(const Text& lot) const;

  // A check of `lot` begins now: a request to the server.
  void Started(const Text& lot);
  // The end of the check begun last: an answer of the server (a record or
  // none), or a failure to get one, which doubles the next wait.
  void Succeeded();
  void Failed();
  // Another process checked `lot` `ago`, or asked the server `ago`: counted
  // as if this schedule had done it.
  void CheckedElsewhere(const Text& lot, std::chrono::seconds ago);
  void RequestedElsewhere(std::chrono::seconds ago);

  // The time between two checks of one repair, and between two checks.
  std::chrono::seconds Cycle() const;
  std::chrono::seconds Spacing() const;
  std::chrono::seconds Gap() const { return timing_.gap; }
  // The wait after the last check, before its spread: the spacing, doubled
  // for each failure since the last success.
  std::chrono::seconds CurrentWait() const;

 private:
  struct Watched {
    Text lot;
    TimePoint lastCheck;
  };
  // The earliest moment the next check may begin, and the repair it is for.
  std::optional<std::pair<TimePoint, const Watched*>> Next() const;
  TimePoint DueOf(const Watched& repair) const { return repair.lastCheck + Cycle(); }
  Watched* Find(const Text& lot);

  WatchTiming timing_;
  Clock clock_;
  Spread spread_;
  std::vector<Watched> repairs_;
  std::optional<TimePoint> lastRequest_;
  // Set when a repair stopped being watched: the next check may begin then,
  // instead of the wait after the last check.
  std::optional<TimePoint> earliest_;
  int failures_ = 0;    // since the last success
  double spreadShare_;  // drawn for the wait after the last check
};

// A spread drawn from a random generator seeded by the system.
WatchSchedule::Spread RandomWatchSpread();

}  // namespace morvessa
