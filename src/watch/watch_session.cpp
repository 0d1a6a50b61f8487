#include "watch/watch_session.h"

#include <algorithm>
#include <ctime>

#include "query/failure_text.h"
#include "query/query_command.h"
#include "watch/watch_changes.h"
#include "watch/watch_history.h"
#include "textops/gbk.h"

namespace morvessa {

Text LastCheckCaption(std::int64_t checkedAt) {
  static const Text kPrefix = Gbk("上次查询：");
  // Only the window thread formats these, so std::localtime's shared result
  // is copied before anyone else could call it.
  const std::time_t when = static_cast<std::time_t>(checkedAt);
  const std::tm* local = std::localtime(&when);
  if (local == nullptr) return kPrefix;
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%m-%d %H:%M", local);
  return kPrefix + Text(text, length);
}

const Text& HistoryNotKeptStatus() {
  static const Text text = Gbk("无法保存查询记录，新的进展不会标出。");
  return text;
}

const Text& AutoRefreshNotSavedStatus() {
  static const Text text = Gbk("无法保存自动刷新的设置。");
  return text;
}

WatchSession::WatchSession(WatchSetup setup, QueryView& window, WatchWindow& view)
    : setup_(std::move(setup)), window_(window), view_(view) {
  if (!setup_.clock) setup_.clock = [] { return std::chrono::steady_clock::now(); };
  if (!setup_.checkTime) setup_.checkTime = CheckTimeNow;
  if (setup_.notifier != nullptr) setup_.notifier->SetClickHandler([this] { view_.BringToFront(); });
}

WatchSession::~WatchSession() {
  if (setup_.notifier != nullptr) setup_.notifier->SetClickHandler(nullptr);
}

void WatchSession::Restore() {
  if (setup_.statePath.empty()) return;
  const LoadedWatchState loaded = LoadWatchState(setup_.statePath);
  // A choice without a repair to watch (a file of the previous version, or
  // one whose watched LOT was never found) leaves the box unticked.
  if (loaded.problem || !loaded.state.autoRefresh || !loaded.state.target) return;
  RestoreWatch(loaded.state, *loaded.state.target);
}

void WatchSession::RestoreWatch(const WatchState& state, const WatchTarget& target) {
  target_.emplace(target.lot, target.phone);
  window_.SetEditText(EditBox::Lot, target.lot);
  window_.SetEditText(EditBox::Phone, target.phone);
  view_.SetAutoRefreshTicked(true);
  std::chrono::milliseconds firstAfter{0};  // never checked: at once
  if (const LotHistory* history = FindLotHistory(state, target.lot)) {
    window_.DeleteAllRows();
    ShowRepairRecord(window_, PageContent{target.summary, history->entries});
    view_.SetLastCheckCaption(LastCheckCaption(history->checkedAt));
    // A clock set back since then counts as no time gone by.
    const std::chrono::seconds since(std::max<std::int64_t>(setup_.checkTime() - history->checkedAt, 0));
    const std::chrono::seconds interval = WatchIntervalFromEnvironment(state.intervalMinutes);
    if (since < interval) firstAfter = interval - since;
  }
  StartWatching(state.intervalMinutes, firstAfter);
}

void WatchSession::AutoRefreshClicked(bool ticked) {
  if (ticked) {
    int minutes = kDefaultWatchIntervalMinutes;
    if (!setup_.statePath.empty()) {
      const LoadedWatchState loaded = LoadWatchState(setup_.statePath);
      if (!loaded.problem) minutes = loaded.state.intervalMinutes;
    }
    StartWatching(minutes);
  } else {
    schedule_.reset();
  }
  if (setup_.statePath.empty()) return;
  const auto problem = UpdateWatchState(setup_.statePath, [ticked](WatchState& state) { state.autoRefresh = ticked; });
  if (problem) view_.SetWatchStatus(AutoRefreshNotSavedStatus());
}

void WatchSession::StartWatching(int minutes, std::optional<std::chrono::milliseconds> firstAfter) {
  schedule_.emplace(WatchIntervalFromEnvironment(minutes), setup_.clock, setup_.spread);
  if (firstAfter) schedule_->DueAfter(*firstAfter);
  // The notification service is asked for only once watching is wanted.
  if (setup_.notifier != nullptr && !notifierConnected_) {
    Text problem;
    notifierConnected_ = setup_.notifier->Connect(problem);
    if (!notifierConnected_) view_.SetWatchStatus(problem);
  }
}

void WatchSession::QueryShown(const Text& lot, const Text& phone, const RepairRecord& record) {
  // The query emptied the list before it ran: no row is marked any more.
  marked_.clear();
  if (record.outcome != QueryOutcome::Found) return;
  target_.emplace(lot, phone);
  std::size_t added = 0;
  MarkRows(record.content.entries, FreshEntries(record, nullptr, added));
  if (schedule_) schedule_->CheckSucceeded();  // the next periodic run counts from this query
}

std::optional<Text> WatchSession::DueRun(const WatchWaits& waits) const {
  if (!schedule_ || !target_ || waits.periodicRunning || !schedule_->Due()) return std::nullopt;
  if (waits.otherRunning || waits.messageBoxOpen) return std::nullopt;
  return setup_.url(target_->first, target_->second);
}

WatchLook WatchSession::Look(const WatchWaits& waits) const {
  WatchLook look;
  // Not watching, or nothing to watch yet: the user's next step looks again;
  // a periodic run in progress looks again when it ends.
  if (!schedule_ || !target_ || waits.periodicRunning) return look;
  if (!schedule_->Due()) {
    look.wake = std::min(schedule_->TimeLeft(), kLongestWatchTimer);
    return look;
  }
  look.run = DueRun(waits);
  look.heldBack = !look.run;
  return look;
}

void WatchSession::PeriodicRunDone(const RepairRecord& record) {
  if (!schedule_ || !target_) return;
  switch (record.outcome) {
    case QueryOutcome::Found: {
      schedule_->CheckSucceeded();
      view_.SetWatchStatus({});
      const ProgressEntries& entries = record.content.entries;
      // Rows already marked new stay marked until the user queries again, so
      // that a check finding nothing more does not hide what the last found.
      const std::vector<bool> stillMarked = MarkNewEntries(marked_, entries);
      window_.DeleteAllRows();
      window_.SetSummaryCaption({});
      ShowRepairRecord(window_, record.content);
      ProgressEntry newest;
      std::size_t added = 0;
      std::vector<bool> marks = FreshEntries(record, &newest, added);
      for (std::size_t i = 0; i < marks.size(); ++i) marks[i] = marks[i] || !stillMarked[i];
      MarkRows(entries, marks);
      if (added > 0 && notifierConnected_) setup_.notifier->NotifyNewEntries(target_->first, newest, added);
      return;
    }
    case QueryOutcome::NotFound:
      schedule_->CheckSucceeded();
      view_.SetWatchStatus(NotFoundMessage());
      return;
    case QueryOutcome::Failed:
      schedule_->CheckFailed();
      if (record.failure) view_.SetWatchStatus(FailureSentence(record.failure->kind));
      return;
    case QueryOutcome::RefusedInput:
      schedule_->CheckFailed();
      return;
  }
}

std::vector<bool> WatchSession::FreshEntries(const RepairRecord& record, ProgressEntry* newest, std::size_t& added) {
  const ProgressEntries& entries = record.content.entries;
  added = 0;
  std::vector<bool> fresh(entries.size(), false);
  if (setup_.statePath.empty()) return fresh;
  const WatchTarget target{target_->first, target_->second, record.content.summary};
  const RecordedCheck recorded = RecordCheck(setup_.statePath, target.lot, entries, setup_.checkTime(), &target);
  if (recorded.problem && !historyProblemTold_) {
    historyProblemTold_ = true;
    view_.SetWatchStatus(HistoryNotKeptStatus());
  }
  if (!recorded.previous) {
    // The LOT's first check (or no history): nothing is marked.
    view_.SetLastCheckCaption({});
    return fresh;
  }
  view_.SetLastCheckCaption(LastCheckCaption(recorded.previous->checkedAt));
  fresh = MarkNewSinceCheck(recorded.previous->entries, entries);
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    if (!fresh[i]) continue;
    // The newest is the one with the latest date; of equal dates, the last.
    if (newest != nullptr && (added == 0 || !(entries[i].date < newest->date))) *newest = entries[i];
    ++added;
  }
  return fresh;
}

void WatchSession::MarkRows(const ProgressEntries& entries, const std::vector<bool>& marks) {
  marked_.clear();
  for (std::size_t i = 0; i < marks.size() && i < entries.size(); ++i) {
    if (!marks[i]) continue;
    view_.SetRowBold(static_cast<int>(i), true);
    marked_.Append(entries[i]);
  }
}

}  // namespace morvessa
