/*
 * Joins one window to the shared RepairBook: each public method runs a RepairBook call, reports
 * any state file problem through TellProblem, then redraws rows, labels and the repair list
 * through QueryView and WatchWindow. The shown repair (shown_, shownByQuery_), the bold entries
 * (marked_) and the last caption (caption_) are kept between calls. Look and PeriodicRunDone must
 * come in pairs: Look stores the claimed LOT in running_ when it hands out a URL, and
 * PeriodicRunDone uses and clears it, ignoring any record when none is stored.
 */
#include "watch/watch_session.h"

#include <algorithm>

#include "query/failure_text.h"
#include "query/query_command.h"
#include "watch/watch_changes.h"
#include "watch/watch_texts.h"

namespace morvessa {
namespace {

// Only the fields the book reads are copied; url, fetch and notifier stay with the session.
RepairBookSetup BookSetup(const WatchSetup& setup) {
  RepairBookSetup book;
  book.statePath = setup.statePath;
  book.clock = setup.clock;
  book.spread = setup.spread;
  book.checkTime = setup.checkTime;
  return book;
}

}  // namespace

// setup_ is declared before book_, so BookSetup reads the moved-in setup_ rather than the
// moved-from parameter; the click handler captures this, which is why the destructor clears it.
WatchSession::WatchSession(WatchSetup setup, QueryView& window, WatchWindow& view)
    : setup_(std::move(setup)), window_(window), view_(view), book_(BookSetup(setup_)) {
  if (setup_.notifier != nullptr) setup_.notifier->SetClickHandler([this] { view_.BringToFront(); });
}

WatchSession::~WatchSession() {
  if (setup_.notifier != nullptr) setup_.notifier->SetClickHandler(nullptr);
}

void WatchSession::Restore() {
  book_.Reload();  // what the file holds at start-up
  std::optional<Text> newestWatched;
  // RepairBook lists repairs newest query first, so the first watched one is the repair queried
  // last.
  for (const RepairHistory* repair : book_.Repairs()) {
    if (book_.Watched(repair->lot)) {
      newestWatched = repair->lot;  // a copy: choosing reads the file again
      break;
    }
  }
  if (newestWatched) Choose(*newestWatched);
  // The notification service is only connected when the file already has watched repairs.
  if (book_.Watching()) ConnectNotifier();
}

std::vector<RepairListItem> WatchSession::RepairList() const {
  std::vector<RepairListItem> items;
  for (const RepairHistory* repair : book_.Repairs()) {
    items.push_back({repair->lot, RepairListText(*repair), repair->watched, UnseenCount(*repair)});
  }
  return items;
}

bool WatchSession::Choose(const Text& lot) {
  const std::optional<RepairHistory> repair = book_.Choose(lot);
  // Called before the result is checked, so a file problem met while choosing is reported even
  // when `lot` is not found.
  TellProblem();
  if (!repair) return false;
  shown_ = lot;
  // Clearing this makes ShowCaption show the stored check time instead of an empty label.
  shownByQuery_ = false;
  window_.SetEditText(EditBox::Lot, repair->lot);
  window_.SetEditText(EditBox::Phone, repair->phone);
  ShowStored(*repair, repair->unseen);
  view_.SetAutoRefreshTicked(book_.Watched(lot));
  view_.SetWatchStatus({});
  ShowCaption();
  view_.RepairListChanged();
  return true;
}

void WatchSession::Forget(const Text& lot) {
  book_.Forget(lot);
  TellProblem();
  // The window keeps its rows; only the caption and tick are cleared, since ShowCaption finds no
  // shown repair.
  if (shown_ == lot) {
    shown_.reset();
    view_.SetAutoRefreshTicked(false);
    ShowCaption();
  }
  view_.RepairListChanged();
}

void WatchSession::ShowStored(const RepairHistory& repair, const std::vector<bool>& marks) {
  window_.DeleteAllRows();
  window_.SetSummaryCaption({});
  ShowRepairRecord(window_, PageContent{repair.summary, repair.entries});
  // MarkRows replaces marked_, so only the stored unseen entries count as bold afterwards.
  MarkRows(repair.entries, marks);
}

void WatchSession::ShowCaption() {
  Text caption;
  // Data the user's own query has just fetched is current: its time is
  // shown once the repair is watched (with the next check beside it).
  const bool fetchedNow = shownByQuery_ && !(shown_ && book_.Watched(*shown_));
  if (shown_ && !fetchedNow) {
    if (const RepairHistory* repair = book_.Find(*shown_)) {
      caption = ShownRepairCaption(repair->checkedAt, book_.ExpectedCheckTime(*shown_));
    }
  }
  // Look calls this on every timer, so an unchanged text is not sent to the label again.
  if (caption == caption_) return;
  caption_ = caption;
  view_.SetLastCheckCaption(caption);
}

void WatchSession::TellProblem() {
  if (book_.TakeProblem()) view_.SetWatchStatus(HistoryNotKeptStatus());
}

void WatchSession::ConnectNotifier() {
  // The notification service is asked for only once watching is wanted.
  if (setup_.notifier == nullptr || notifierConnected_) return;
  Text problem;
  // notifierConnected_ stays false on failure, so the next call with watching wanted tries to
  // connect again.
  notifierConnected_ = setup_.notifier->Connect(problem);
  if (!notifierConnected_) view_.SetWatchStatus(problem);
}

void WatchSession::AutoRefreshClicked(bool ticked) {
  if (!shown_) {
    // With nothing shown, the tick is remembered and QueryShown applies it to the next repair that
    // is kept.
    watchNextFound_ = ticked;
  } else {
    const WatchRefusal refusal = book_.Watch(*shown_, ticked);
    TellProblem();
    if (refusal != WatchRefusal::None) {
      // A refused watch unticks the box, because the click had already ticked it.
      view_.SetAutoRefreshTicked(false);
      view_.SetWatchStatus(WatchRefusalStatus(refusal));
    }
    ShowCaption();
    view_.RepairListChanged();
  }
  if (Watching()) ConnectNotifier();
}

void WatchSession::QueryShown(const Text& lot, const Text& phone, const RepairRecord& record) {
  // The query emptied the list before it ran: no row is marked any more.
  marked_.clear();
  if (record.outcome != QueryOutcome::Found) return;
  const RepairFinding finding = book_.Queried(lot, phone, record.content);
  TellProblem();
  shown_ = lot;
  shownByQuery_ = true;
  const std::vector<const RepairHistory*> remembered = book_.Repairs();
  // All remembered repairs watched at the limit means the new one could not take another's place,
  // so the user is told it was not kept.
  if (!finding.kept && remembered.size() >= kWatchStateLotLimit &&
      std::all_of(remembered.begin(), remembered.end(), [](const RepairHistory* repair) { return repair->watched; })) {
    view_.SetWatchStatus(RepairNotKeptStatus());
  }
  // The pending tick is only used up when the repair was kept; otherwise it waits for the next
  // find.
  if (watchNextFound_ && finding.kept) {
    watchNextFound_ = false;
    const WatchRefusal refusal = book_.Watch(lot, true);
    if (refusal != WatchRefusal::None) view_.SetWatchStatus(WatchRefusalStatus(refusal));
  }
  view_.SetAutoRefreshTicked(book_.Watched(lot));
  MarkRows(record.content.entries, finding.fresh);
  ShowCaption();
  view_.RepairListChanged();
}

WatchLook WatchSession::Look(const WatchWaits& waits) {
  WatchLook look;
  // A check in progress looks again when it ends.
  if (waits.periodicRunning) return look;
  std::optional<std::chrono::milliseconds> left = book_.TimeLeft();
  if (left && *left > std::chrono::milliseconds::zero()) {
    // Example: 3 minutes left gives a wake of 60000 ms, so the timer never sleeps longer than
    // kLongestWatchTimer.
    look.wake = std::min(*left, kLongestWatchTimer);
    ShowCaption();
    return look;
  }
  if (!left) {
    ShowCaption();
    return look;  // nothing watched: the user's next step looks again
  }
  // The check is due but not claimed, so it stays due for the look made when the wait ends.
  if (waits.otherRunning || waits.messageBoxOpen) {
    look.heldBack = true;
    return look;
  }
  std::vector<Text> checkedElsewhere;
  const std::optional<DueCheck> check = book_.TakeDueCheck(&checkedElsewhere);
  TellProblem();
  if (shown_ && std::find(checkedElsewhere.begin(), checkedElsewhere.end(), *shown_) != checkedElsewhere.end()) {
    // Another process checked the shown repair: show what it found.
    if (const std::optional<RepairHistory> repair = book_.Choose(*shown_)) {
      std::vector<bool> marks = repair->unseen;
      const std::vector<bool> stillMarked = MarkNewEntries(marked_, repair->entries);
      // A row is bold when the book counts it unseen or when MarkNewEntries, compared against the
      // entries already bold, returns false for it.
      for (std::size_t i = 0; i < marks.size(); ++i) marks[i] = marks[i] || !stillMarked[i];
      ShowStored(*repair, marks);
    }
  }
  if (!checkedElsewhere.empty()) view_.RepairListChanged();
  if (check) {
    running_ = check->lot;
    look.run = setup_.url(check->lot, check->phone);
  } else if ((left = book_.TimeLeft())) {
    // Another process's check put this one off.
    look.wake = std::clamp<std::chrono::milliseconds>(*left, std::chrono::seconds(1), kLongestWatchTimer);
  }
  ShowCaption();
  return look;
}

void WatchSession::PeriodicRunDone(const RepairRecord& record) {
  if (!running_) return;
  // The LOT is copied before running_ is reset, and the reset comes first so a repeated call finds
  // no check.
  const Text lot = *running_;
  running_.reset();
  const bool shown = shown_ == lot;
  const RepairFinding finding = book_.CheckDone(lot, record, shown);
  TellProblem();
  switch (record.outcome) {
    case QueryOutcome::Found: {
      view_.SetWatchStatus({});
      if (shown) {
        const ProgressEntries& entries = record.content.entries;
        // Rows already marked new stay marked until the user queries again,
        // so that a check finding nothing more does not hide what the last
        // found.
        const std::vector<bool> stillMarked = MarkNewEntries(marked_, entries);
        window_.DeleteAllRows();
        window_.SetSummaryCaption({});
        ShowRepairRecord(window_, record.content);
        std::vector<bool> marks = finding.fresh;
        for (std::size_t i = 0; i < marks.size(); ++i) marks[i] = marks[i] || !stillMarked[i];
        MarkRows(entries, marks);
      }
      if (finding.freshCount > 0) {
        if (notifierConnected_) setup_.notifier->NotifyNewEntries(lot, finding.newest, finding.freshCount);
        // The shown repair's rows are redrawn above; the list is refilled only for a repair that
        // is not shown.
        if (!shown) view_.RepairListChanged();
      }
      break;
    }
    case QueryOutcome::NotFound:
      view_.SetWatchStatus(CheckProblemStatus(lot, NotFoundMessage(), shown));
      break;
    case QueryOutcome::Failed:
      // A failure without details leaves the status label unchanged.
      if (record.failure) view_.SetWatchStatus(CheckProblemStatus(lot, FailureSentence(record.failure->kind), shown));
      break;
    // Refused input changes nothing but the caption.
    case QueryOutcome::RefusedInput: break;
  }
  ShowCaption();
}

void WatchSession::MarkRows(const ProgressEntries& entries, const std::vector<bool>& marks) {
  // marked_ is replaced, not extended; row i is entry i, and the loop stops at the shorter of the
  // two lists.
  marked_.clear();
  for (std::size_t i = 0; i < marks.size() && i < entries.size(); ++i) {
    if (!marks[i]) continue;
    view_.SetRowBold(static_cast<int>(i), true);
    marked_.Append(entries[i]);
  }
}

}  // namespace morvessa
