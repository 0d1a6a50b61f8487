#include "gui/watch_controller.h"

#include <QApplication>
#include <QDateTime>
#include <algorithm>

#include "app/failure_text.h"
#include "app/query_command.h"
#include "app/watch_changes.h"
#include "app/watch_history.h"
#include "gui/qt_text.h"

namespace morvessa::gui {

WatchController::WatchController(WatchSetup setup, MainForm& form, MainWindow& window,
                                 std::function<bool()> otherRunBusy)
    : setup_(std::move(setup)), form_(form), window_(window), otherRunBusy_(std::move(otherRunBusy)),
      runner_(setup_.fetch) {
  timer_.setInterval(static_cast<int>(setup_.pollInterval.count()));
  connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
  form_.setAutoRefreshHandler([this] { autoRefreshClicked(); });
  if (setup_.notifier != nullptr) {
    // A click on a notification brings the window to the front.
    setup_.notifier->SetClickHandler([this] {
      form_.showNormal();
      form_.raise();
      form_.activateWindow();
    });
  }
}

WatchController::~WatchController() {
  form_.setAutoRefreshHandler(nullptr);
  if (setup_.notifier != nullptr) setup_.notifier->SetClickHandler(nullptr);
  runner_.cancel();
}

void WatchController::restore() {
  if (setup_.statePath.empty()) return;
  const LoadedWatchState loaded = LoadWatchState(setup_.statePath);
  if (!loaded.problem && loaded.state.autoRefresh) {
    form_.autoRefreshBox()->setChecked(true);
    startWatching();
  }
}

void WatchController::autoRefreshClicked() {
  const bool on = form_.autoRefreshBox()->isChecked();
  if (on) {
    startWatching();
  } else {
    timer_.stop();
    schedule_.reset();
    runner_.cancel();
  }
  if (!setup_.statePath.empty()) {
    const auto problem = UpdateWatchState(setup_.statePath, [on](WatchState& state) { state.autoRefresh = on; });
    if (problem) showStatus(QStringLiteral("无法保存自动刷新的设置。"));
  }
}

void WatchController::startWatching() {
  int minutes = kDefaultWatchIntervalMinutes;
  if (!setup_.statePath.empty()) {
    const LoadedWatchState loaded = LoadWatchState(setup_.statePath);
    if (!loaded.problem) minutes = loaded.state.intervalMinutes;
  }
  schedule_.emplace(WatchIntervalFromEnvironment(minutes), setup_.clock, setup_.spread);
  timer_.start();
  if (setup_.notifier != nullptr && !notifierConnected_) {
    Text problem;
    notifierConnected_ = setup_.notifier->Connect(problem);
    if (!notifierConnected_) showStatus(ToQString(problem));
  }
}

void WatchController::cancelPeriodicRun() { runner_.cancel(); }

void WatchController::poll() {
  if (!schedule_ || !target_ || runner_.running() || !schedule_->Due()) return;
  // Waits while another run or any message box is open.
  if ((otherRunBusy_ && otherRunBusy_()) || QApplication::activeModalWidget() != nullptr) return;
  runner_.start(setup_.url(target_->first, target_->second),
                [this](const RepairRecord& record) { periodicDone(record); });
}

void WatchController::periodicDone(const RepairRecord& record) {
  if (!schedule_ || !target_) return;
  switch (record.outcome) {
    case QueryOutcome::Found: {
      schedule_->CheckSucceeded();
      showStatus(QString());
      // Rows already marked new stay marked until the user queries again, so
      // that a check finding nothing more does not hide what the last found.
      const std::vector<ProgressEntry> marked = boldEntries();
      window_.DeleteAllRows();
      window_.SetSummaryCaption({});
      ShowRepairRecord(window_, record.content);
      ProgressEntry newest;
      const std::size_t added = recordFound(target_->first, record.content.entries, &newest);
      const std::vector<bool> unmarked = MarkNewEntries(marked, record.content.entries);
      for (std::size_t i = 0; i < unmarked.size() && static_cast<int>(i) < form_.reportList()->rowCount(); ++i) {
        if (!unmarked[i]) form_.reportList()->setRowBold(static_cast<int>(i), true);
      }
      if (added > 0 && notifierConnected_) setup_.notifier->NotifyNewEntries(target_->first, newest, added);
      return;
    }
    case QueryOutcome::NotFound:
      schedule_->CheckSucceeded();
      showStatus(ToQString(NotFoundMessage()));
      return;
    case QueryOutcome::Failed:
      schedule_->CheckFailed();
      if (record.failure) showStatus(ToQString(FailureSentence(record.failure->kind)));
      return;
    case QueryOutcome::RefusedInput:
      schedule_->CheckFailed();
      return;
  }
}

void WatchController::queryShown(const Text& lot, const Text& phone, const RepairRecord& record) {
  if (record.outcome != QueryOutcome::Found) return;
  target_.emplace(lot, phone);
  recordFound(lot, record.content.entries, nullptr);
  if (schedule_) schedule_->CheckSucceeded();  // the next periodic run counts from this query
}

std::size_t WatchController::recordFound(const Text& lot, const std::vector<ProgressEntry>& entries,
                                         ProgressEntry* newest) {
  if (setup_.statePath.empty()) return 0;
  const RecordedCheck recorded = RecordCheck(setup_.statePath, lot, entries, CheckTimeNow());
  if (recorded.problem && !historyProblemTold_) {
    historyProblemTold_ = true;
    showStatus(QStringLiteral("无法保存查询记录，新的进展不会标出。"));
  }
  if (!recorded.previous) {
    // The LOT's first check (or no history): nothing is marked.
    form_.lastCheckLabel()->setText(QString());
    return 0;
  }
  form_.lastCheckLabel()->setText(
      QStringLiteral("上次查询：") +
      QDateTime::fromSecsSinceEpoch(recorded.previous->checkedAt).toString(QStringLiteral("MM-dd HH:mm")));
  const std::vector<bool> fresh = MarkNewEntries(recorded.previous->entries, entries);
  std::size_t added = 0;
  ReportList& list = *form_.reportList();
  for (std::size_t i = 0; i < fresh.size() && static_cast<int>(i) < list.rowCount(); ++i) {
    if (!fresh[i]) continue;
    list.setRowBold(static_cast<int>(i), true);
    // The newest is the one with the latest date; of equal dates, the last.
    if (newest != nullptr && (added == 0 || !(entries[i].date < newest->date))) *newest = entries[i];
    ++added;
  }
  return added;
}

std::vector<ProgressEntry> WatchController::boldEntries() const {
  std::vector<ProgressEntry> entries;
  const ReportList& list = *form_.reportList();
  for (int row = 0; row < list.rowCount(); ++row) {
    if (list.rowBold(row)) entries.push_back({ToText(list.cellText(row, 0)), ToText(list.cellText(row, 1))});
  }
  return entries;
}

void WatchController::showStatus(const QString& text) { form_.statusLabel()->setText(text); }

}  // namespace morvessa::gui
