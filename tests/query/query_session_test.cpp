// The query and the start-up sequence as both windows run them, against a
// recording view and a host that records what the window is asked to do
// (worker, timer, progress window, busy look, showing itself) in the same
// call log, so that the order of what the user sees can be checked.
#include "query/query_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "query/query_command.h"
#include "query/query_form_layout.h"
#include "support/recording_query_view.h"
#include "textops/gbk.h"

namespace morvessa {
namespace {

using testing::Message;
using testing::RecordingQueryView;

class RecordingHost : public QueryHost {
 public:
  explicit RecordingHost(RecordingQueryView& view) : calls_(view.calls) {}

  std::optional<Text> fetching;  // the URL of the fetch in progress
  std::optional<std::chrono::milliseconds> timer;
  bool busy = false;
  bool progressShown = false;
  int windowShown = 0;

  void StartFetch(const Text& url) override {
    calls_.push_back("StartFetch");
    fetching = url;
  }
  void CancelFetch() override {
    calls_.push_back("CancelFetch");
    fetching.reset();
  }
  void SetBusy(bool on) override {
    calls_.push_back(on ? "SetBusy 1" : "SetBusy 0");
    busy = on;
  }
  void StartProgressTimer(std::chrono::milliseconds delay) override {
    calls_.push_back("StartProgressTimer");
    timer = delay;
  }
  void StopProgressTimer() override { timer.reset(); }
  void ShowProgress() override {
    calls_.push_back("ShowProgress");
    progressShown = true;
  }
  void HideProgress() override {
    if (progressShown) calls_.push_back("HideProgress");
    progressShown = false;
  }
  void ShowWindow() override {
    calls_.push_back("ShowWindow");
    ++windowShown;
  }

 private:
  std::vector<std::string>& calls_;
};

struct Shown {
  Text lot, phone;
  QueryOutcome outcome;
  bool operator==(const Shown&) const = default;
};

class RecordingObserver : public QueryObserver {
 public:
  int starting = 0;
  std::vector<Shown> shown;
  void QueryStarting() override { ++starting; }
  void QueryShown(const Text& lot, const Text& phone, const RepairRecord& record) override {
    shown.push_back({lot, phone, record.outcome});
  }
};

RepairRecord FoundTwoRows() {
  RepairRecord record;
  record.outcome = QueryOutcome::Found;
  record.content.summary = {"R1", "K", "S"};
  record.content.entries = {{"2026-11-02", Gbk("已收到机器。")}, {"2026-11-03", Gbk("已寄出。")}};
  return record;
}

RepairRecord NotFound() {
  RepairRecord record;
  record.outcome = QueryOutcome::NotFound;
  return record;
}

// The call log from `from` on, without the view's reads.
std::vector<std::string> CallsFrom(const RecordingQueryView& view, const std::string& from) {
  auto at = std::find(view.calls.begin(), view.calls.end(), from);
  std::vector<std::string> calls;
  std::copy_if(at, view.calls.end(), std::back_inserter(calls),
               [](const std::string& call) { return call.rfind("EditText", 0) != 0; });
  return calls;
}

class QuerySessionTest : public ::testing::Test {
 protected:
  QuerySessionTest() {
    handlers.startQuery = [](QueryView& window) { return StartQuery(window, "127.0.0.1:9"); };
    session.AddObserver(observer);
  }

  // The window as the start-up shows it: no start-up query.
  void Started() {
    session.Start();
    view.calls.clear();
  }

  WindowHandlers handlers;
  RecordingQueryView view;
  RecordingHost host{view};
  RecordingObserver observer;
  QuerySession session{handlers, view, host};
};

TEST_F(QuerySessionTest, QueryFetchesWhileBusyAndShowsItsRecordForTheInputsItChecked) {
  Started();
  view.lot = " R2611020137\t";
  view.phone = Gbk("135790　");  // a full-width blank after the digits
  session.QueryClicked();
  ASSERT_TRUE(host.fetching);
  EXPECT_EQ(*host.fetching, QueryUrl("127.0.0.1:9", "R2611020137", "135790"));
  EXPECT_TRUE(host.busy);
  EXPECT_TRUE(session.Running());
  EXPECT_EQ(view.caption, QueryInProgressCaption());
  EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "EditText Lot"), 1);
  EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "EditText Phone"), 1);

  // What is typed while the query runs changes nothing of it.
  view.lot = "R9999999999";
  session.QueryClicked();  // a second click while it runs starts nothing
  EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "StartFetch"), 1);

  session.FetchDone(FoundTwoRows());
  EXPECT_FALSE(host.busy);
  EXPECT_FALSE(session.Running());
  EXPECT_EQ(view.rows.size(), 2u);
  EXPECT_EQ(observer.starting, 1);
  EXPECT_EQ(observer.shown, (std::vector<Shown>{{"R2611020137", "135790", QueryOutcome::Found}}));
  EXPECT_EQ(host.windowShown, 1);  // at start-up only
}

TEST_F(QuerySessionTest, RefusedInputShowsItsMessageAtOnceAndTellsTheInputsItRead) {
  struct Case {
    Text lot, phone;
    Message message;
    Text toldLot, toldPhone;
  };
  const Case cases[] = {
      {"  ", "135790", {Gbk("请输入LOT编号"), Gbk("错误")}, "", ""},
      {"R2611020137 ", " 13579", {Gbk("电话后6位长度错误"), Gbk("错误")}, "R2611020137", "13579"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lot + "/" + c.phone);
    RecordingQueryView view;
    RecordingHost host(view);
    RecordingObserver observer;
    QuerySession session(handlers, view, host);
    session.AddObserver(observer);
    view.rows = {{"old", "row"}};
    view.lot = c.lot;
    view.phone = c.phone;
    session.QueryClicked();
    EXPECT_FALSE(host.fetching);
    EXPECT_FALSE(session.Running());
    EXPECT_TRUE(view.rows.empty());
    EXPECT_EQ(view.messages, (std::vector<Message>{c.message}));
    EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "SetBusy 1"), 0);
    EXPECT_EQ(observer.shown, (std::vector<Shown>{{c.toldLot, c.toldPhone, QueryOutcome::RefusedInput}}));
  }
}

TEST_F(QuerySessionTest, AutoQueryClickWaitsForNoQueryAndARecordAfterCloseIsDropped) {
  int clicks = 0;
  handlers.autoQueryClicked = [&](QueryView&) { ++clicks; };
  Started();
  view.lot = "R2611020137";
  view.phone = "135790";
  session.QueryClicked();
  session.AutoQueryClicked();  // a click queued before the box was disabled
  EXPECT_EQ(clicks, 0);

  session.Close();
  EXPECT_FALSE(host.fetching);
  EXPECT_FALSE(session.Running());
  session.FetchDone(FoundTwoRows());  // the cancelled worker's late record
  EXPECT_TRUE(view.rows.empty());
  EXPECT_TRUE(observer.shown.empty());
  session.AutoQueryClicked();
  EXPECT_EQ(clicks, 1);
}

TEST_F(QuerySessionTest, WithoutAStartupQueryTheWindowShowsAtOnce) {
  bool created = false;
  handlers.windowCreated = [&](QueryView&) { return created = true, false; };
  session.Start();
  EXPECT_TRUE(created);
  EXPECT_EQ(view.calls, (std::vector<std::string>{"ShowWindow"}));
  EXPECT_FALSE(host.timer);
}

// The start-up query runs with the window hidden; the progress window shows
// only when its timer fires while the query still runs, and goes before the
// record's message box comes; the window shows last.
TEST_F(QuerySessionTest, StartupQueryKeepsTheWindowHiddenUntilItsRecordIsShown) {
  for (const bool slow : {false, true}) {
    SCOPED_TRACE(slow ? "slow" : "quick");
    RecordingQueryView view;
    RecordingHost host(view);
    RecordingObserver observer;
    handlers.windowCreated = [](QueryView& window) {
      window.SetEditText(EditBox::Lot, "R2611020137");
      window.SetEditText(EditBox::Phone, "135790");
      return true;
    };
    QuerySession session(handlers, view, host);
    session.AddObserver(observer);
    session.Start();
    EXPECT_EQ(host.timer, layout::kProgressDelay);
    EXPECT_EQ(observer.starting, 1);
    ASSERT_TRUE(host.fetching);
    EXPECT_EQ(host.windowShown, 0);
    if (slow) session.ProgressDue();
    session.FetchDone(NotFound());
    std::vector<std::string> expected{"StartProgressTimer", "DeleteAllRows", "SetSummaryCaption",
                                      "SetSummaryCaption", "SetBusy 1", "StartFetch"};
    if (slow) expected.push_back("ShowProgress");
    expected.push_back("SetBusy 0");
    if (slow) expected.push_back("HideProgress");
    expected.insert(expected.end(), {"SetSummaryCaption", "ShowMessage", "ShowWindow"});
    EXPECT_EQ(CallsFrom(view, "StartProgressTimer"), expected);
    EXPECT_FALSE(host.timer);
    EXPECT_EQ(observer.shown.size(), 1u);

    session.ProgressDue();  // a timer message that was already queued
    EXPECT_FALSE(host.progressShown);
    EXPECT_EQ(host.windowShown, 1);
  }
}

TEST_F(QuerySessionTest, RefusedStartupQueryShowsItsMessageBeforeTheWindow) {
  handlers.windowCreated = [](QueryView& window) {
    window.SetEditText(EditBox::Lot, "R2611020137");
    window.SetEditText(EditBox::Phone, "13579");
    return true;
  };
  session.Start();
  EXPECT_FALSE(host.fetching);
  EXPECT_FALSE(host.timer);
  EXPECT_EQ(CallsFrom(view, "ShowMessage"), (std::vector<std::string>{"ShowMessage", "ShowWindow"}));
  EXPECT_EQ(view.messages, (std::vector<Message>{{Gbk("电话后6位长度错误"), Gbk("错误")}}));
}

// Stopping the start-up query from the progress window shows nothing of it,
// not even "正在查询…", and shows the window; a new query can start at once.
TEST_F(QuerySessionTest, CancelledStartupQueryShowsNothingAndThenTheWindow) {
  handlers.windowCreated = [](QueryView& window) {
    window.SetEditText(EditBox::Lot, "R2611020137");
    window.SetEditText(EditBox::Phone, "135790");
    return true;
  };
  session.Start();
  session.ProgressDue();
  session.CancelStartup();
  EXPECT_EQ(CallsFrom(view, "ShowProgress"), (std::vector<std::string>{"ShowProgress", "CancelFetch", "SetBusy 0",
                                                                         "SetSummaryCaption", "HideProgress",
                                                                         "ShowWindow"}));
  EXPECT_TRUE(view.caption.empty());
  EXPECT_TRUE(view.messages.empty());
  EXPECT_TRUE(observer.shown.empty());
  session.FetchDone(FoundTwoRows());
  EXPECT_TRUE(view.rows.empty());

  session.QueryClicked();
  EXPECT_TRUE(host.fetching);
  EXPECT_EQ(host.windowShown, 1);
}

}  // namespace
}  // namespace morvessa
