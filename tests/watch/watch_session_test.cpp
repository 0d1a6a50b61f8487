// Watching as both windows share it, on a recording window, a clock the
// test moves and a recording notifier: what is marked new, when a periodic
// run is due or waits, what it does with each outcome.
#include <gtest/gtest.h>

#include <filesystem>

#include "query/failure_text.h"
#include "query/query_command.h"
#include "watch/watch_history.h"
#include "watch/watch_repairs.h"
#include "watch/watch_session.h"
#include "watch/watch_texts.h"
#include "support/recording_query_view.h"
#include "support/temp_directory.h"
#include "support/watch_records.h"
#include "textops/gbk.h"

namespace morvessa {
namespace {

using std::chrono::minutes;

RepairRecord FailedWith(FailureKind kind) {
  RepairRecord record;
  record.outcome = QueryOutcome::Failed;
  record.failure = Failure{kind, 7, "detail"};
  return record;
}

using testing::FoundRecord;
using testing::kChecked;
using testing::kReceived;
using testing::kRepaired;

class RecordingView : public WatchWindow {
 public:
  void SetRowBold(int row, bool bold) override {
    if (row >= 0 && row < static_cast<int>(bold_.size())) bold_[static_cast<std::size_t>(row)] = bold;
  }
  void SetLastCheckCaption(const Text& caption) override { lastCheck = caption; }
  void SetWatchStatus(const Text& text) override { status = text; }
  void SetAutoRefreshTicked(bool on) override { ticked = on; }
  void BringToFront() override { ++broughtToFront; }
  void RepairListChanged() override { ++listChanges; }

  // The rows' bold flags, reset to plain for `rows` new rows.
  void Rows(std::size_t rows) { bold_.assign(rows, false); }
  const std::vector<bool>& Bold() const { return bold_; }

  Text lastCheck;
  Text status;
  bool ticked = false;
  int broughtToFront = 0;
  int listChanges = 0;

 private:
  std::vector<bool> bold_;
};

class RecordingNotifier : public WatchNotifier {
 public:
  bool Connect(Text& problem) override {
    ++connects;
    if (!answers) problem = Gbk("没有通知服务。");
    return answers;
  }
  void NotifyNewEntries(const Text& lot, const ProgressEntry& newest, std::size_t count) override {
    calls.push_back(NotificationTitle(lot, count) + "|" + NotificationBody(newest));
  }
  void SetClickHandler(std::function<void()> handler) override { click = std::move(handler); }

  bool answers = true;
  int connects = 0;
  std::vector<Text> calls;
  std::function<void()> click;
};

// Rows of the recording window follow the view's bold flags.
class Window : public testing::RecordingQueryView {
 public:
  explicit Window(RecordingView& view) : view_(view) {}
  void DeleteAllRows() override {
    RecordingQueryView::DeleteAllRows();
    view_.Rows(0);
  }
  int AppendRow() override {
    const int row = RecordingQueryView::AppendRow();
    view_.Rows(rows.size());
    return row;
  }

 private:
  RecordingView& view_;
};

struct WatchSessionTest : ::testing::Test {
  testing::TestDirectory directory;
  std::filesystem::path statePath = directory.Path() / "watch-state";
  RecordingView view;
  Window window{view};
  RecordingNotifier notifier;
  WatchSchedule::TimePoint now{};
  std::int64_t wallNow = 1765500000;  // the time of day checks are recorded with
  std::unique_ptr<WatchSession> session;

  void Start() {
    WatchSetup setup;
    setup.statePath = statePath;
    setup.url = [](const Text& lot, const Text& phone) { return lot + "/" + phone; };
    setup.notifier = &notifier;
    setup.clock = [this] { return now; };
    setup.spread = [] { return 0.0; };
    setup.checkTime = [this] { return wallNow; };
    session = std::make_unique<WatchSession>(setup, window, view);
  }
  // The program started again after `gone` minutes, on an empty window.
  void Restart(minutes gone) {
    wallNow += gone.count() * 60;
    window.DeleteAllRows();
    window.lot.clear();
    window.phone.clear();
    window.caption.clear();
    view = RecordingView();
    Start();
    session->Restore();
  }
  void SetUp() override { Start(); }

  // A query from the button: the list emptied, the record shown, then told.
  void ButtonQuery(const Text& lot, const RepairRecord& record) {
    window.DeleteAllRows();
    ShowRepairRecord(window, record);
    session->QueryShown(lot, "135790", record);
  }
  // The check that is due after `wait` (the time of day moving with the
  // clock), begun when one is.
  std::optional<Text> DueAfter(minutes wait, WatchWaits waits = {}) {
    now += wait;
    wallNow += std::chrono::duration_cast<std::chrono::seconds>(wait).count();
    return session->Look(waits).run;
  }
};

TEST_F(WatchSessionTest, AQueryMarksWhatIsNewSinceTheLotsPreviousCheck) {
  ButtonQuery("R1", FoundRecord({kReceived, kChecked}));
  EXPECT_EQ(view.Bold(), (std::vector<bool>{false, false}));

  ButtonQuery("R1", FoundRecord({kChecked, kRepaired, kReceived, kRepaired}));
  EXPECT_EQ(view.Bold(), (std::vector<bool>{false, true, false, true}));
  EXPECT_TRUE(view.lastCheck.empty()) << "just fetched by the user";
  session->AutoRefreshClicked(true);
  EXPECT_EQ(view.lastCheck, FetchedCaption(wallNow) + "\n" + NextCheckCaption(wallNow + 30 * 60));
  EXPECT_EQ(FetchedCaption(wallNow).size(), Gbk("更新于 ").size() + 11);  // "MM-dd HH:mm"

  // Another LOT has its own history; the user's queries never notify.
  ButtonQuery("R2", FoundRecord({kReceived}));
  EXPECT_EQ(view.Bold(), std::vector<bool>{false});
  EXPECT_TRUE(notifier.calls.empty());
}

TEST_F(WatchSessionTest, APeriodicRunIsDueOnlyWhileWatchingAfterASuccessAndWhenNothingWaits) {
  EXPECT_FALSE(DueAfter(minutes(31)));  // not watching
  session->AutoRefreshClicked(true);
  EXPECT_EQ(notifier.connects, 1);
  EXPECT_FALSE(DueAfter(minutes(31)));  // no successful query yet
  ButtonQuery("R1", FoundRecord({kReceived}));
  EXPECT_FALSE(DueAfter(minutes(29)));
  for (const WatchWaits waits : {WatchWaits{true, false, false}, WatchWaits{false, true, false},
                                 WatchWaits{false, false, true}}) {
    EXPECT_FALSE(DueAfter(minutes(2), waits));
  }
  EXPECT_EQ(DueAfter(minutes(0)), Text("R1/135790"));
  session->PeriodicRunDone(FoundRecord({kReceived}));

  // A failed query from the button leaves the watched repair as it was.
  window.DeleteAllRows();
  session->QueryShown("R9", "000000", FailedWith(FailureKind::Refused));
  EXPECT_EQ(DueAfter(minutes(31)), Text("R1/135790"));
  session->PeriodicRunDone(FoundRecord({kReceived}));

  session->AutoRefreshClicked(false);
  EXPECT_FALSE(DueAfter(minutes(300)));
  EXPECT_FALSE(FindRepair(LoadWatchState(statePath).state, "R1")->watched);
  EXPECT_EQ(notifier.connects, 1);
}

TEST_F(WatchSessionTest, APeriodicRunShowsTheRowsAndNotifiesOncePerChange) {
  session->AutoRefreshClicked(true);
  ButtonQuery("R1", FoundRecord({kReceived}));
  window.lot = "R9";  // half-typed: never read

  ASSERT_TRUE(DueAfter(minutes(31)));
  session->PeriodicRunDone(FoundRecord({kReceived, kChecked, kRepaired}));
  EXPECT_EQ(window.rows.size(), 3u);
  EXPECT_EQ(view.Bold(), (std::vector<bool>{false, true, true}));
  EXPECT_EQ(notifier.calls, std::vector<Text>{Gbk("R1 有 2 条新进展|2026-12-04  维修完成。")});
  EXPECT_TRUE(window.messages.empty());
  EXPECT_EQ(window.lot, "R9");

  // Nothing new: the rows found new stay bold, and nobody is told again.
  ASSERT_TRUE(DueAfter(minutes(31)));
  session->PeriodicRunDone(FoundRecord({kReceived, kChecked, kRepaired}));
  EXPECT_EQ(view.Bold(), (std::vector<bool>{false, true, true}));
  EXPECT_EQ(notifier.calls.size(), 1u);
  // One more: it joins the marked ones and is told alone.
  const ProgressEntry closed{"2026-12-05", Gbk("已寄回。")};
  ASSERT_TRUE(DueAfter(minutes(31)));
  session->PeriodicRunDone(FoundRecord({kReceived, kChecked, kRepaired, closed}));
  EXPECT_EQ(view.Bold(), (std::vector<bool>{false, true, true, true}));
  EXPECT_EQ(notifier.calls.back(), Gbk("R1 有新进展|2026-12-05  已寄回。"));

  // The user's next query starts the marks afresh.
  ButtonQuery("R1", FoundRecord({kReceived, kChecked, kRepaired, closed}));
  EXPECT_EQ(view.Bold(), (std::vector<bool>{false, false, false, false}));

  notifier.click();
  EXPECT_EQ(view.broughtToFront, 1);
}

TEST_F(WatchSessionTest, AFailedPeriodicRunIsToldInTheStatusLabelAndBacksOff) {
  session->AutoRefreshClicked(true);
  ButtonQuery("R1", FoundRecord({kReceived}));
  ASSERT_TRUE(DueAfter(minutes(31)));
  session->PeriodicRunDone(FailedWith(FailureKind::Refused));
  EXPECT_EQ(view.status, FailureSentence(FailureKind::Refused) + Gbk("显示的进展可能不是最新的。"));
  EXPECT_TRUE(window.messages.empty());
  EXPECT_EQ(window.rows.size(), 1u);  // the last good rows stay
  EXPECT_FALSE(DueAfter(minutes(31)));  // the wait has doubled
  ASSERT_TRUE(DueAfter(minutes(30)));

  RepairRecord notFound;
  notFound.outcome = QueryOutcome::NotFound;
  session->PeriodicRunDone(notFound);
  EXPECT_EQ(view.status, CheckProblemStatus("R1", NotFoundMessage(), true));
  EXPECT_EQ(window.rows.size(), 1u);
  EXPECT_TRUE(window.messages.empty());
  ASSERT_TRUE(DueAfter(minutes(31)));  // an answer is no failure of the server
  session->PeriodicRunDone(FoundRecord({kReceived}));
  EXPECT_TRUE(view.status.empty());
}

// A state file that cannot be used: told once, and what this run saw is
// still compared with in memory.
TEST_F(WatchSessionTest, TheStateFileKeepsTheChoiceAndItsProblemsAreToldOnce) {
  session->AutoRefreshClicked(true);
  ButtonQuery("R1", FoundRecord({kReceived}));
  Start();  // the next run of the program
  view.ticked = false;
  session->Restore();
  EXPECT_TRUE(view.ticked);
  EXPECT_TRUE(session->Watching());

  std::filesystem::remove(statePath);
  std::filesystem::create_directories(statePath);  // a directory in its place
  Start();
  ButtonQuery("R1", FoundRecord({kReceived}));
  EXPECT_EQ(view.status, HistoryNotKeptStatus());
  view.status.clear();
  ButtonQuery("R1", FoundRecord({kReceived, kChecked}));
  EXPECT_TRUE(view.status.empty());
  EXPECT_EQ(view.Bold(), (std::vector<bool>{false, true}));
  session->AutoRefreshClicked(true);
  EXPECT_TRUE(view.status.empty());
  EXPECT_TRUE(session->Watching());
}

TEST_F(WatchSessionTest, ANotificationServiceThatDoesNotAnswerIsToldInTheStatusLabel) {
  notifier.answers = false;
  session->AutoRefreshClicked(true);
  EXPECT_EQ(view.status, Gbk("没有通知服务。"));
  ButtonQuery("R1", FoundRecord({kReceived}));
  ASSERT_TRUE(DueAfter(minutes(31)));
  session->PeriodicRunDone(FoundRecord({kReceived, kChecked}));
  EXPECT_EQ(view.Bold(), (std::vector<bool>{false, true}));
  EXPECT_TRUE(notifier.calls.empty());
}

TEST_F(WatchSessionTest, ARestoredWatchShowsItsLastCheckAndChecksWhenDue) {
  session->AutoRefreshClicked(true);
  ButtonQuery("R1", FoundRecord({kReceived, kChecked}));
  Restart(minutes(10));
  EXPECT_TRUE(view.ticked);
  EXPECT_EQ(window.lot, "R1");
  EXPECT_EQ(window.phone, "135790");
  ASSERT_EQ(window.rows.size(), 2u);
  EXPECT_EQ(window.rows[1][1], kChecked.progress);
  testing::RecordingQueryView shown;  // the summary line as the query showed it
  ShowRepairRecord(shown, FoundRecord({kReceived, kChecked}).content);
  EXPECT_EQ(window.caption, shown.caption);
  EXPECT_EQ(view.lastCheck, FetchedCaption(wallNow - 600) + "\n" + NextCheckCaption(wallNow + 20 * 60));
  // The first check is due 30 minutes after the last one: 20 from now.
  EXPECT_EQ(session->Look({}).wake, std::chrono::milliseconds(kLongestWatchTimer));
  EXPECT_FALSE(DueAfter(minutes(19)));
  EXPECT_EQ(DueAfter(minutes(1)), Text("R1/135790"));
  session->PeriodicRunDone(FoundRecord({kReceived, kChecked, kRepaired}));
  EXPECT_EQ(view.Bold(), (std::vector<bool>{false, false, true}));

  // Started again long after: the check is due at once.
  Restart(minutes(300));
  EXPECT_EQ(session->Look({}).run, Text("R1/135790"));

  // Unticked: the next start leaves the box and the window alone.
  session->AutoRefreshClicked(false);
  Restart(minutes(1));
  EXPECT_FALSE(view.ticked);
  EXPECT_FALSE(session->Watching());
  EXPECT_TRUE(window.lot.empty());
  EXPECT_TRUE(window.rows.empty());
}

TEST_F(WatchSessionTest, WithNothingToWatchTheRestoredBoxIsNotTicked) {
  // A file of the previous version: the choice without the repair.
  std::filesystem::create_directories(directory.Path());
  testing::WriteFileBytes(statePath, "morvessa-watch-state\t1\nauto-refresh\t1\ninterval-minutes\t30\n"
                                     "lot\tR1\t1765500000\nentry\td\tp\n");
  Restart(minutes(1));
  EXPECT_FALSE(view.ticked);
  EXPECT_FALSE(session->Watching());
  EXPECT_TRUE(window.rows.empty());
  EXPECT_FALSE(session->Look({}).wake);

  // Ticked in a run that never found its repair.
  std::filesystem::remove(statePath);
  session->AutoRefreshClicked(true);
  Restart(minutes(1));
  EXPECT_FALSE(view.ticked);
}

// Several repairs: a check of one that is not shown marks it in the list;
// choosing it shows its stored data at once, the new row in bold, without a
// request; a forgotten one leaves the list.
TEST_F(WatchSessionTest, ChoosingAMarkedRepairShowsItsNewRowsWithoutARequest) {
  ButtonQuery("R1", FoundRecord({kReceived}));
  session->AutoRefreshClicked(true);
  now += minutes(1);
  wallNow += 60;
  ButtonQuery("R2", FoundRecord({kReceived, kChecked}));
  EXPECT_FALSE(view.ticked) << "the box shows whether the shown repair is watched";
  session->AutoRefreshClicked(true);

  ASSERT_EQ(DueAfter(minutes(29)), Text("R1/135790"));
  session->PeriodicRunDone(FoundRecord({kReceived, kRepaired}));
  EXPECT_EQ(notifier.calls, std::vector<Text>{Gbk("R1 有新进展|2026-12-04  维修完成。")});
  EXPECT_EQ(window.rows.size(), 2u) << "R2 stays shown";
  const std::vector<RepairListItem> list = session->RepairList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].text, "R2");
  EXPECT_EQ(list[1].text, Gbk("R1  ·  1条新进展"));
  EXPECT_EQ(Gbk("·"), "\xA1\xA4");
  EXPECT_GT(view.listChanges, 0);

  const std::size_t requests = notifier.calls.size();
  ASSERT_TRUE(session->Choose("R1"));
  EXPECT_EQ(window.lot, "R1");
  EXPECT_EQ(window.phone, "135790");
  ASSERT_EQ(window.rows.size(), 2u);
  EXPECT_EQ(window.rows[1][1], kRepaired.progress);
  EXPECT_EQ(view.Bold(), (std::vector<bool>{false, true}));
  EXPECT_TRUE(view.ticked);
  EXPECT_EQ(view.lastCheck.rfind(FetchedCaption(wallNow) + "\n" + Gbk("下次检查 "), 0), 0u);
  EXPECT_EQ(session->RepairList()[1].text, "R1") << "looked at";
  EXPECT_EQ(notifier.calls.size(), requests);

  session->Forget("R1");
  EXPECT_FALSE(view.ticked);
  EXPECT_EQ(session->RepairList().size(), 1u);
  EXPECT_EQ(FindRepair(LoadWatchState(statePath).state, "R1"), nullptr);
  EXPECT_FALSE(session->Choose("R1"));
}

// What the window is told to do next, as time passes and waits come and go;
// a clock that jumps neither loses the check nor runs it twice.
TEST_F(WatchSessionTest, LookArmsTheTimerForTheNextCheckAndSurvivesAJumpingClock) {
  using std::chrono::milliseconds;
  EXPECT_EQ(session->Look({}).wake, std::nullopt) << "not watching: no timer";
  session->AutoRefreshClicked(true);
  EXPECT_EQ(session->Look({}).wake, std::nullopt) << "nothing to watch yet: no timer";
  ButtonQuery("R1", FoundRecord({kReceived}));
  EXPECT_EQ(session->Look({}).wake, kLongestWatchTimer);
  now += minutes(29) + std::chrono::seconds(59) + milliseconds(500);
  EXPECT_EQ(session->Look({}).wake, milliseconds(500));

  // The timer fired early, or the clock went back: armed again, not lost.
  now -= minutes(10);
  EXPECT_EQ(session->Look({}).wake, kLongestWatchTimer);
  EXPECT_FALSE(session->Look({}).run);

  // Due while a query or message box holds it back: no timer, and the
  // window looks again when that ends.
  now += minutes(10) + milliseconds(500);
  for (const WatchWaits waits : {WatchWaits{false, true, false}, WatchWaits{false, false, true}}) {
    const WatchLook held = session->Look(waits);
    EXPECT_TRUE(held.heldBack);
    EXPECT_FALSE(held.run);
    EXPECT_FALSE(held.wake);
  }
  // A periodic run in progress: its end looks again.
  const WatchLook running = session->Look({true, false, false});
  EXPECT_FALSE(running.run || running.wake || running.heldBack);

  // A suspend of five hours: one run when the window looks, then the next
  // check an interval after it, not one per interval missed.
  now += std::chrono::hours(5);
  EXPECT_EQ(session->Look({}).run, Text("R1/135790"));
  session->PeriodicRunDone(FoundRecord({kReceived}));
  EXPECT_FALSE(session->Look({}).run);
  EXPECT_EQ(session->Look({}).wake, kLongestWatchTimer);
  now += minutes(29);
  EXPECT_EQ(session->Look({}).wake, kLongestWatchTimer);
  now += minutes(1);
  EXPECT_TRUE(session->Look({}).run);
}

}  // namespace
}  // namespace morvessa
