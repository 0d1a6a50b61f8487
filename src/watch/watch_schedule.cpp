/*
 * Decides when the next check of a watched repair is due. Repairs are checked in order of their
 * last check, spaced so that one cycle covers them all within the interval but never closer
 * together than the gap; failures double the wait up to a ceiling, and a random share lengthens
 * each wait by up to a tenth. Started records this process's checks, CheckedElsewhere and
 * RequestedElsewhere fold in another process's, and Next combines them into the due time that Due,
 * TimeLeft and ExpectedCheck report.
 */
#include "watch/watch_schedule.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <random>

namespace morvessa {

WatchTiming WatchTimingFor(int minutes, std::optional<std::string_view> environmentOverride) {
  if (environmentOverride && !environmentOverride->empty()) {
    long long seconds = 0;
    const char* begin = environmentOverride->data();
    const char* end = begin + environmentOverride->size();
    const auto [stop, error] = std::from_chars(begin, end, seconds);
    // The override must be a whole positive number of seconds, no larger than the back-off
    // ceiling, and the gap is cut to it when it is shorter; "5x" or "0" falls back to the minutes.
    if (error == std::errc() && stop == end && seconds > 0 && seconds <= kMaximumWatchBackOff.count()) {
      const std::chrono::seconds interval(seconds);
      return {interval, std::min(interval, kMinimumCheckGap)};
    }
  }
  // Without a valid override, the minutes are raised to the minimum interval.
  return {std::max<std::chrono::seconds>(std::chrono::minutes(minutes), kMinimumWatchInterval), kMinimumCheckGap};
}

WatchTiming WatchTimingFromEnvironment(int minutes) {
  const char* value = std::getenv("MORVESSA_WATCH_INTERVAL_S");
  return WatchTimingFor(minutes, value ? std::optional<std::string_view>(value) : std::nullopt);
}

WatchSchedule::WatchSchedule(WatchTiming timing, Clock clock, Spread spread)
    : timing_(timing), clock_(std::move(clock)), spread_(std::move(spread)),
      spreadShare_(std::clamp(spread_(), 0.0, 1.0)) {}

void WatchSchedule::Add(const Text& lot, std::optional<std::chrono::seconds> sinceLastCheck) {
  if (Has(lot)) return;
  // Never checked: due at once, however long the cycle becomes.
  const TimePoint lastCheck = sinceLastCheck ? clock_() - *sinceLastCheck : TimePoint::min();
  repairs_.push_back({lot, lastCheck});
}

void WatchSchedule::Remove(const Text& lot) {
  if (!Has(lot)) return;
  std::erase_if(repairs_, [&lot](const Watched& repair) { return repair.lot == lot; });
  // Fewer repairs make a longer spacing; the wait after the last check
  // grows with it, but never puts a remaining repair off beyond its due
  // time by more than the gap requires.
  const auto next = Next();
  // Adjusts only a schedule in its plain state: nothing when no request was made yet, while
  // failures set the wait, or when the next repair was never checked and so is due at once.
  if (!next || !lastRequest_ || failures_ > 0 || next->second->lastCheck == TimePoint::min()) return;
  const TimePoint due = DueOf(*next->second);
  // Pulls the next check forward to its due time, but no closer than the gap after the last
  // request.
  if (next->first > due) earliest_ = std::max(due, *lastRequest_ + timing_.gap);
}

bool WatchSchedule::Has(const Text& lot) const { return const_cast<WatchSchedule*>(this)->Find(lot) != nullptr; }

std::vector<Text> WatchSchedule::Lots() const {
  std::vector<Text> lots;
  for (const Watched& repair : repairs_) lots.push_back(repair.lot);
  return lots;
}

WatchSchedule::Watched* WatchSchedule::Find(const Text& lot) {
  const auto found =
      std::find_if(repairs_.begin(), repairs_.end(), [&lot](const Watched& repair) { return repair.lot == lot; });
  return found == repairs_.end() ? nullptr : &*found;
}

std::chrono::seconds WatchSchedule::Cycle() const {
  // An empty list counts as one repair, so the cycle is never zero.
  const auto count = static_cast<std::chrono::seconds::rep>(std::max<std::size_t>(repairs_.size(), 1));
  // With 4 repairs, a 60-minute interval and a 20-minute gap the cycle is max(60, 80) = 80
  // minutes.
  return std::max(timing_.interval, timing_.gap * count);
}

std::chrono::seconds WatchSchedule::Spacing() const {
  const auto count = static_cast<std::chrono::seconds::rep>(std::max<std::size_t>(repairs_.size(), 1));
  // A 60-minute interval over 4 repairs gives 15 minutes apart, unless the gap is longer.
  return std::max(timing_.interval / count, timing_.gap);
}

std::chrono::seconds WatchSchedule::CurrentWait() const {
  const std::chrono::seconds spacing = Spacing();
  const std::chrono::seconds ceiling = std::max(kMaximumWatchBackOff, spacing);
  std::chrono::seconds wait = spacing;
  // The loop stops once the ceiling is reached, so the doubling cannot overflow: with a 60-minute
  // ceiling, a 15-minute spacing and three failures give 30, then 60, and stop at 60.
  for (int i = 0; i < failures_ && wait < ceiling; ++i) wait *= 2;
  return std::min(wait, ceiling);
}

std::optional<std::pair<WatchSchedule::TimePoint, const WatchSchedule::Watched*>> WatchSchedule::Next() const {
  if (repairs_.empty()) return std::nullopt;
  // The repair checked longest ago is next; never-checked ones hold TimePoint::min and come first.
  const Watched* oldest = &*std::min_element(
      repairs_.begin(), repairs_.end(), [](const Watched& a, const Watched& b) { return a.lastCheck < b.lastCheck; });
  TimePoint at = oldest->lastCheck == TimePoint::min() ? TimePoint::min() : DueOf(*oldest);
  if (earliest_) {
    // An earliest time set by Remove replaces the usual wait after the last request.
    at = std::max(at, *earliest_);
  } else if (lastRequest_) {
    const auto wait = std::chrono::duration_cast<TimePoint::duration>(
        std::chrono::duration<double>(static_cast<double>(CurrentWait().count()) * (1.0 + spreadShare_ / 10.0)));
    at = std::max(at, *lastRequest_ + wait);
  }
  return std::make_pair(at, oldest);
}

std::optional<Text> WatchSchedule::Due() const {
  const auto next = Next();
  if (!next || clock_() < next->first) return std::nullopt;
  return next->second->lot;
}

std::optional<std::chrono::milliseconds> WatchSchedule::TimeLeft() const {
  const auto next = Next();
  if (!next) return std::nullopt;
  const TimePoint now = clock_();
  // An overdue check reports zero, never a negative time.
  if (next->first <= now) return std::chrono::milliseconds::zero();
  // Rounded up, so a timer set to this value does not fire just before the check is due.
  return std::chrono::ceil<std::chrono::milliseconds>(next->first - now);
}

std::optional<WatchSchedule::TimePoint> WatchSchedule::ExpectedCheck(const Text& lot) const {
  const auto next = Next();
  if (!next || !Has(lot)) return std::nullopt;
  std::vector<const Watched*> order;
  for (const Watched& repair : repairs_) order.push_back(&repair);
  // Simulates the coming checks in order of last check, each a spacing after the one before and no
  // earlier than its own due time; the sort is stable, so equal times keep list order.
  std::stable_sort(order.begin(), order.end(),
                   [](const Watched* a, const Watched* b) { return a->lastCheck < b->lastCheck; });
  // The first simulated check cannot be earlier than now.
  TimePoint at = std::max(next->first, clock_());
  for (const Watched* repair : order) {
    if (repair->lastCheck != TimePoint::min()) at = std::max(at, DueOf(*repair));
    if (repair->lot == lot) return at;
    at += Spacing();
  }
  return std::nullopt;
}

void WatchSchedule::Started(const Text& lot) {
  const TimePoint now = clock_();
  if (Watched* repair = Find(lot)) repair->lastCheck = now;
  // Any started check, even of a LOT no longer watched, counts as the last request.
  lastRequest_ = now;
  // Clearing the earliest time returns Next to the usual wait after this request.
  earliest_.reset();
}

void WatchSchedule::Succeeded() {
  failures_ = 0;
  // A new random share is drawn after each outcome, so successive waits differ.
  spreadShare_ = std::clamp(spread_(), 0.0, 1.0);
}

void WatchSchedule::Failed() {
  // Enough doublings to reach any ceiling; more would only overflow.
  failures_ = std::min(failures_ + 1, 32);
  spreadShare_ = std::clamp(spread_(), 0.0, 1.0);
}

void WatchSchedule::CheckedElsewhere(const Text& lot, std::chrono::seconds ago) {
  // The max keeps a later check of this process's own from being moved back.
  if (Watched* repair = Find(lot)) repair->lastCheck = std::max(repair->lastCheck, clock_() - ago);
}

void WatchSchedule::RequestedElsewhere(std::chrono::seconds ago) {
  const TimePoint at = clock_() - ago;
  // The newest request, this process's or another's, sets the next wait.
  lastRequest_ = lastRequest_ ? std::max(*lastRequest_, at) : at;
  earliest_.reset();
}

WatchSchedule::Spread RandomWatchSpread() {
  // Copies of the returned function share one generator, so they draw from one sequence.
  auto generator = std::make_shared<std::mt19937_64>(std::random_device{}());
  return [generator] { return std::uniform_real_distribution<double>(0.0, 1.0)(*generator); };
}

}  // namespace morvessa
