// The query command in its three parts: the record an answer gives (a pure
// table with the fetch's report injected), the writer against a recording
// window, and whole runs against a local HTTP server: what the user sees
// (rows, caption, messages) and what reaches the server.
#include "page/page_analysis.h"
#include "query/query_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "query/failure_text.h"

#include "platform/http/http_session.h"
#include "platform/regex/regex_engine.h"
#include "support/recording_query_view.h"
#include "textops/gbk.h"
#include "tools/demo_server/repair_page.h"
#include "tools/loopback_server/loopback_server.h"

namespace morvessa {
namespace {

using testing::Message;
using testing::RecordingQueryView;
using tools::AfterReply;
using tools::BuildRepairPage;
using tools::LoopbackServer;
using tools::RecordedRequest;
using tools::Reply;
using PageRecord = tools::RepairRecord;

// A record of three entries, as the server would send it.
PageRecord ThreeEntries() {
  return {Gbk("R2611020137"),
          Gbk("笔记本 MV-14"),
          Gbk("已寄回客户"),
          {{"2026-11-02 09:41", Gbk("已收到机器。")},
           {"2026-11-03 14:05", Gbk("检测完成，需要更换主板。")},
           {"2026-11-11 11:02", Gbk("已寄出。")}}};
}

std::vector<std::vector<Text>> RowsOf(const PageRecord& record) {
  std::vector<std::vector<Text>> rows;
  for (const auto& entry : record.entries) rows.push_back({entry.date, entry.progress});
  return rows;
}

Text Caption(const Text& field1, const Text& field2, const Text& field3, int count) {
  return field1 + "    " + field2 + "    " + field3 + "    " + Gbk("目前共有") + std::to_string(count) +
         Gbk("条记录");
}

FetchReport Answered(int status) {
  FetchReport report;
  report.status = status;
  report.statusLine = "HTTP/1.1 " + std::to_string(status) + " Whatever";
  return report;
}

FetchReport FailedWith(FailureKind kind, long code, const std::string& detail) {
  FetchReport report;
  report.failure = Failure{kind, code, detail};
  return report;
}

// The message a failed run shows.
Message FailureShown(FailureKind kind, const std::string& detail) {
  return {FailureSentence(kind) + "\n" + detail, Gbk("查询失败")};
}

// Serves whatever page the test sets, with a GBK content type.
class QueryTest : public ::testing::Test {
 protected:
  QueryTest()
      : server_([this](const RecordedRequest&) {
          std::lock_guard lock(mutex_);
          return Reply{statusLine_ + "\r\nContent-Type: text/html; charset=gb2312\r\nContent-Length: " +
                       std::to_string(page_.size()) + "\r\nConnection: close\r\n\r\n" + page_,
                       AfterReply::Close, delay_};
        }) {
    window_.lot = "R2611020137";
    window_.phone = "135790";
  }

  void Serve(const Text& page, const std::string& statusLine = "HTTP/1.1 200 OK",
             std::chrono::milliseconds delay = {}) {
    std::lock_guard lock(mutex_);
    page_ = page;
    statusLine_ = statusLine;
    delay_ = delay;
  }

  std::string Server() const { return "127.0.0.1:" + std::to_string(server_.Port()); }
  RepairRecord Run() { return QueryCommand(window_, Server()); }

  // The window as a previous run may have left it.
  void ShowEarlierQuery() {
    window_.rows = {{"old date", "old progress"}};
    window_.caption = "earlier summary";
    window_.captionWritten = false;
  }

  std::mutex mutex_;
  Text page_;
  std::string statusLine_ = "HTTP/1.1 200 OK";
  std::chrono::milliseconds delay_{0};
  LoopbackServer server_;
  RecordingQueryView window_;
};

TEST_F(QueryTest, FixedTextsHaveTheServersExactBytes) {
  EXPECT_EQ(NotFoundAnswer().size(), 108u);
  EXPECT_EQ(ProgressPattern().size(), 87u);
  EXPECT_EQ(QueryUrlPrefix("h:1"), std::string("http://h:1") + kQueryPagePath + "?LOT=");
}

// --- the record an answer gives -------------------------------------------------

TEST(RecordFromAnswerTest, EachAnswerGivesItsOutcome) {
  PageRecord noEntries = ThreeEntries();
  noEntries.entries.clear();
  const Text good = BuildRepairPage(ThreeEntries());
  const Failure unreadable{FailureKind::UnreadablePage, 0, ""};
  struct Case {
    std::string name;
    Text page;
    FetchReport report;
    QueryOutcome outcome;
    std::size_t entries = 0;
    std::optional<Failure> failure;  // kind and code; the detail is checked where it matters
  };
  const std::vector<Case> cases = {
      {"found", good, Answered(200), QueryOutcome::Found, 3, {}},
      {"found with 203", good, Answered(203), QueryOutcome::Found, 3, {}},
      {"summary but no entry yet", BuildRepairPage(noEntries), Answered(200), QueryOutcome::Found, 0, {}},
      {"not found with 200", NotFoundAnswer(), Answered(200), QueryOutcome::NotFound, 0, {}},
      {"not found with 404", NotFoundAnswer(), Answered(404), QueryOutcome::NotFound, 0, {}},
      {"not found with 500", NotFoundAnswer(), Answered(500), QueryOutcome::NotFound, 0, {}},
      {"not found plus CR LF", NotFoundAnswer() + "\r\n", Answered(200), QueryOutcome::Failed, 0, unreadable},
      {"empty page", "", Answered(200), QueryOutcome::Failed, 0, unreadable},
      {"another layout", "<html><body><p>Service unavailable</p></body></html>", Answered(200),
       QueryOutcome::Failed, 0, unreadable},
      {"bare LF lines", ReplaceAll(good, "\r\n", "\n"), Answered(200), QueryOutcome::Failed, 0, unreadable},
      {"good page with 500", good, Answered(500), QueryOutcome::Failed, 0,
       Failure{FailureKind::HttpStatus, 500, ""}},
      {"error page with 404", "<html>gone</html>", Answered(404), QueryOutcome::Failed, 0,
       Failure{FailureKind::HttpStatus, 404, ""}},
      {"no status without a failure", good, FetchReport{}, QueryOutcome::Failed, 0,
       Failure{FailureKind::Network, 0, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RepairRecord record = RecordFromAnswer(c.page, c.report);
    EXPECT_EQ(record.outcome, c.outcome);
    EXPECT_EQ(record.content.entries.size(), c.entries);
    ASSERT_EQ(record.failure.has_value(), c.failure.has_value());
    if (c.failure) {
      EXPECT_EQ(record.failure->kind, c.failure->kind);
      EXPECT_EQ(record.failure->code, c.failure->code);
      EXPECT_FALSE(record.failure->detail.empty());
    }
  }
  EXPECT_EQ(RecordFromAnswer(good, Answered(500)).failure->detail, "HTTP/1.1 500 Whatever");
  const RepairRecord found = RecordFromAnswer(BuildRepairPage(noEntries), Answered(200));
  EXPECT_EQ(found.content.summary, (std::array<Text, 3>{noEntries.summary1, noEntries.summary2, noEntries.summary3}));
}

// A fetch that failed keeps its failure as it is, whatever page came with it.
TEST(RecordFromAnswerTest, FailuresOfTheFetchPassThrough) {
  for (const FailureKind kind : {FailureKind::Dns, FailureKind::Refused, FailureKind::Timeout, FailureKind::Tls,
                                 FailureKind::Network, FailureKind::Cancelled, FailureKind::TooLarge}) {
    SCOPED_TRACE(std::string(FailureKindName(kind)));
    const FetchReport report = FailedWith(kind, 7, "library text");
    for (const Text& page : {Text(), NotFoundAnswer(), BuildRepairPage(ThreeEntries())}) {
      const RepairRecord record = RecordFromAnswer(page, report);
      EXPECT_EQ(record.outcome, QueryOutcome::Failed);
      EXPECT_EQ(record.failure, report.failure);
    }
  }
}

// Every kind has a sentence of its own, and the message puts the detail on
// the line after it.
TEST(FailureTextTest, OneSentencePerKindAndTheDetailBelow) {
  const std::vector<FailureKind> kinds = {
      FailureKind::Dns,        FailureKind::Refused,        FailureKind::Timeout,   FailureKind::Tls,
      FailureKind::Network,    FailureKind::HttpStatus,     FailureKind::UnreadablePage,
      FailureKind::Cancelled,  FailureKind::TooLarge,       FailureKind::EngineMissing};
  std::vector<Text> sentences;
  for (const FailureKind kind : kinds) {
    const Text& sentence = FailureSentence(kind);
    EXPECT_FALSE(sentence.empty());
    EXPECT_EQ(std::count(sentences.begin(), sentences.end(), sentence), 0) << FailureKindName(kind);
    sentences.push_back(sentence);
  }
  EXPECT_EQ(FailureSentence(FailureKind::Refused), Gbk("无法连接维修查询服务器：连接被拒绝。"));
  EXPECT_EQ(FailureMessage({FailureKind::Refused, 7, "Couldn't connect to server"}),
            Gbk("无法连接维修查询服务器：连接被拒绝。") + "\nCouldn't connect to server");
  EXPECT_EQ(FailureMessage({FailureKind::Timeout, 28, ""}), FailureSentence(FailureKind::Timeout));
}

// --- the writer -----------------------------------------------------------------

RepairRecord FoundRecord(const PageRecord& page) { return RecordFromAnswer(BuildRepairPage(page), Answered(200)); }

TEST(ShowRepairRecordTest, FoundPageFillsRowsAndWritesTheCaptionAfterEach) {
  const PageRecord page = ThreeEntries();
  RecordingQueryView window;
  ShowRepairRecord(window, FoundRecord(page));
  EXPECT_EQ(window.rows, RowsOf(page));
  EXPECT_EQ(window.caption, Caption(page.summary1, page.summary2, page.summary3, 3));
  std::vector<std::string> expected;
  for (int row = 0; row < 3; ++row) {
    const std::string r = std::to_string(row);
    expected.insert(expected.end(), {"AppendRow", "SetCellText " + r + " 0", "SetCellText " + r + " 1",
                                     "SetSummaryCaption"});
  }
  EXPECT_EQ(window.calls, expected);
  EXPECT_TRUE(window.messages.empty());
}

// The number in the caption counts up in place: every caption along the way
// is whole, through the carries from 9 to 10, 99 to 100 and 999 to 1000.
TEST(ShowRepairRecordTest, EveryCaptionCountsTheEntriesShownSoFar) {
  class CaptionsWindow : public RecordingQueryView {
   public:
    void SetSummaryCaption(const Text& text) override { captions.push_back(text); }
    std::vector<Text> captions;
  };
  PageRecord page = ThreeEntries();
  page.entries.resize(1001, page.entries[0]);
  CaptionsWindow window;
  ShowRepairRecord(window, FoundRecord(page));
  ASSERT_EQ(window.captions.size(), 1001u);
  for (int count = 1; count <= 1001; ++count) {
    ASSERT_EQ(window.captions[static_cast<std::size_t>(count - 1)],
              Caption(page.summary1, page.summary2, page.summary3, count));
  }
}

TEST(ShowRepairRecordTest, FoundPageWithoutEntriesShowsItsSummaryWithZero) {
  PageRecord page = ThreeEntries();
  page.entries.clear();
  RecordingQueryView window;
  ShowRepairRecord(window, FoundRecord(page));
  EXPECT_TRUE(window.rows.empty());
  EXPECT_EQ(window.caption, Caption(page.summary1, page.summary2, page.summary3, 0));
  EXPECT_EQ(window.calls, std::vector<std::string>{"SetSummaryCaption"});
}

// Every outcome but a found page ends "正在查询…" with an empty summary line
// (a refused input never showed it) and shows one message, or nothing when
// the user stopped the run.
TEST(ShowRepairRecordTest, EveryOtherOutcomeEmptiesTheLineAndShowsOneMessageOrNothing) {
  RepairRecord notFound;
  notFound.outcome = QueryOutcome::NotFound;
  RepairRecord refused;
  refused.outcome = QueryOutcome::RefusedInput;
  refused.inputFault = InputFault::PhoneTooShort;
  struct Case {
    std::string name;
    RepairRecord record;
    std::vector<Message> messages;
  };
  const std::vector<Case> cases = {
      {"not found", notFound, {{Gbk("没有找到信息记录，信息填写错误或数据未更新"), Gbk("查询失败")}}},
      {"refused input", refused, {{Gbk("电话后6位长度错误"), Gbk("错误")}}},
      {"refused connection", RecordFromAnswer("", FailedWith(FailureKind::Refused, 7, "Connection refused")),
       {FailureShown(FailureKind::Refused, "Connection refused")}},
      {"server error", RecordFromAnswer("<html/>", Answered(500)),
       {FailureShown(FailureKind::HttpStatus, "HTTP/1.1 500 Whatever")}},
      {"cancelled", CancelledRecord(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool wasRunning = c.record.outcome != QueryOutcome::RefusedInput;
    RecordingQueryView window;
    window.caption = wasRunning ? QueryInProgressCaption() : Text();
    ShowRepairRecord(window, c.record);
    EXPECT_EQ(window.messages, c.messages);
    EXPECT_EQ(window.caption, "");
    std::vector<std::string> calls(c.messages.size(), "ShowMessage");
    if (wasRunning) calls.insert(calls.begin(), "SetSummaryCaption");
    EXPECT_EQ(window.calls, calls);
  }
  EXPECT_EQ(CancelledRecord().failure->kind, FailureKind::Cancelled);
}

// --- whole runs -----------------------------------------------------------------

// Each input check stops the run with its message, after the list and the
// summary line have been emptied and before anything is sent. The inputs are
// checked without the blanks around them.
TEST_F(QueryTest, InputsThatAreRefused) {
  struct Case {
    Text lot, phone;
    Message message;
    std::vector<std::string> calls;
  };
  const Message lotMissing{Gbk("请输入LOT编号"), Gbk("错误")};
  const Message phoneShort{Gbk("电话后6位长度错误"), Gbk("错误")};
  const Message tooLong{Gbk("LOT编号或电话后6位过长"), Gbk("错误")};
  const std::vector<std::string> cleared = {"DeleteAllRows", "SetSummaryCaption", "EditText Lot"};
  auto then = [&](std::vector<std::string> more) {
    std::vector<std::string> calls = cleared;
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
  };
  const Text fullWidthBlank = Gbk("　");
  // The longest LOT that keeps the URL at 2,083 characters, plus one.
  const std::size_t longestLot = platform::kMaxUrlLength - QueryUrl(Server(), "", "135790").size();
  const std::vector<Case> cases = {
      {"", "135790", lotMissing, then({"ShowMessage"})},
      {" \t" + fullWidthBlank + " ", "135790", lotMissing, then({"ShowMessage"})},
      {"R1", "13579", phoneShort, then({"EditText Phone", "ShowMessage"})},
      {"R1", " 13579\t" + fullWidthBlank, phoneShort, then({"EditText Phone", "ShowMessage"})},
      {"R1", "", phoneShort, then({"EditText Phone", "ShowMessage"})},
      {"R1", Gbk("电话"), phoneShort, then({"EditText Phone", "ShowMessage"})},
      {std::string(10 * 1024, 'R'), "135790", tooLong, then({"EditText Phone", "ShowMessage"})},
      {std::string(longestLot + 1, 'R'), "135790", tooLong, then({"EditText Phone", "ShowMessage"})},
      // Each byte outside letters and digits counts three once escaped.
      {std::string(longestLot / 3 + 1, '#'), "135790", tooLong, then({"EditText Phone", "ShowMessage"})},
      // With the LOT "R1", a phone this long makes the URL 2,084 characters.
      {"R1", std::string(longestLot + 5, '1'), tooLong, then({"EditText Phone", "ShowMessage"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("lot '" + c.lot.substr(0, 40) + "', phone '" + c.phone.substr(0, 40) + "'");
    ShowEarlierQuery();
    window_.messages.clear();
    window_.calls.clear();
    window_.lot = c.lot;
    window_.phone = c.phone;
    EXPECT_EQ(Run().outcome, QueryOutcome::RefusedInput);
    EXPECT_EQ(window_.messages, std::vector<Message>{c.message});
    EXPECT_EQ(window_.calls, c.calls);
    EXPECT_TRUE(window_.rows.empty());
    EXPECT_EQ(window_.caption, "");
  }
  EXPECT_EQ(server_.RequestCount(), 0u);
}

// The summary line says "正在查询…" from the moment the inputs pass until the
// answer is shown: the result replaces it, a failure or the not-found answer
// empties it; a refused input never shows it.
TEST_F(QueryTest, TheSummaryLineSaysTheQueryIsRunningUntilTheAnswerIsShown) {
  class CaptionLog : public RecordingQueryView {
   public:
    void SetSummaryCaption(const Text& text) override {
      RecordingQueryView::SetSummaryCaption(text);
      captions.push_back(text);
    }
    std::vector<Text> captions;
  };
  PageRecord oneEntry = ThreeEntries();
  oneEntry.entries.resize(1);
  const Text running = QueryInProgressCaption();
  EXPECT_EQ(running, Gbk("正在查询…"));
  struct Case {
    std::string name;
    Text phone, page, statusLine;
    std::vector<Text> captions;
  };
  const std::vector<Case> cases = {
      {"found", "135790", BuildRepairPage(oneEntry), "HTTP/1.1 200 OK",
       {"", running, Caption(oneEntry.summary1, oneEntry.summary2, oneEntry.summary3, 1)}},
      {"not found", "135790", NotFoundAnswer(), "HTTP/1.1 200 OK", {"", running, ""}},
      {"server error", "135790", "<html/>", "HTTP/1.1 503 Busy", {"", running, ""}},
      {"phone too short", "13579", "", "HTTP/1.1 200 OK", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Serve(c.page, c.statusLine);
    CaptionLog window;
    window.lot = "R2611020137";
    window.phone = c.phone;
    QueryCommand(window, Server());
    EXPECT_EQ(window.captions, c.captions);
  }
}

// What the user typed reaches the server as meant, over either HTTP library:
// the blanks around an input are dropped, every byte other than a letter, a
// digit or "-_.~" is escaped (GBK bytes too), so that no input can cut the
// address ("#"), add a key ("&"), rewrite the path ("/../") or a header
// (CR LF through the Referer line), while a real LOT goes byte for byte.
// The answer is shown for each.
TEST_F(QueryTest, InputsGoOnTheWireAsMeant) {
  Serve(BuildRepairPage(ThreeEntries()));
  const Text fullWidthBlank = Gbk("　");
  // The longest LOT whose URL is still sent.
  const std::size_t longestLot = platform::kMaxUrlLength - QueryUrl(Server(), "", "135790").size();
  struct Case {
    const char* name;
    Text lot, phone;
    std::string query;  // what follows "?" on the request line
  };
  const std::vector<Case> cases = {
      {"plain", "R2611020137", "135790", "LOT=R2611020137&Type=Tel&Param=135790"},
      {"blanks around", "  R2611020137 \t" + fullWidthBlank, fullWidthBlank + "\t135790 ",
       "LOT=R2611020137&Type=Tel&Param=135790"},
      {"blank inside", "R26 110", "135790", "LOT=R26%20110&Type=Tel&Param=135790"},
      {"#", "R1#x", "1357#9", "LOT=R1%23x&Type=Tel&Param=1357%239"},
      {"&", "A&Param=1", "135790", "LOT=A%26Param%3D1&Type=Tel&Param=135790"},
      {"%", "R%41", "135790", "LOT=R%2541&Type=Tel&Param=135790"},
      {"+", "R+1", "+13579", "LOT=R%2B1&Type=Tel&Param=%2B13579"},
      {"/../", "a/../b", "135790/../../x", "LOT=a%2F..%2Fb&Type=Tel&Param=135790%2F..%2F..%2Fx"},
      {"CR LF", "R1\r\nHost: evil.example", "1357\r\n90",
       "LOT=R1%0D%0AHost%3A%20evil.example&Type=Tel&Param=1357%0D%0A90"},
      {"GBK", Gbk("返修-01_.~"), Gbk("电话1357"), "LOT=%B7%B5%D0%DE-01_.~&Type=Tel&Param=%B5%E7%BB%B01357"},
      {"longest", std::string(longestLot, 'R'), "135790",
       "LOT=" + std::string(longestLot, 'R') + "&Type=Tel&Param=135790"},
  };
  const std::string agent =
      "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1; QX7LB; .NET CLR 2.0.50727; .NET CLR 3.0.04506.648; "
      ".NET CLR 3.5.21022)";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window_.lot = c.lot;
    window_.phone = c.phone;
    window_.messages.clear();
    const std::size_t before = server_.RequestCount();
    Run();
    EXPECT_TRUE(window_.messages.empty());
    EXPECT_EQ(window_.rows.size(), 3u);
    ASSERT_EQ(server_.RequestCount(), before + 1);
    const RecordedRequest request = server_.Requests().back();
    const std::string target = std::string(kQueryPagePath) + "?" + c.query;
    EXPECT_EQ(request.requestLine, "GET " + target + " HTTP/1.1");
    EXPECT_EQ(request.headerBlock, "Host: " + Server() + "\r\nUser-Agent: " + agent + "\r\nReferer: http://" +
                                       Server() + target +
                                       "\r\nAccept: */*\r\nAccept-Language: zh-cn\r\nContent-Type: "
                                       "application/x-www-form-urlencoded");
  }
}

// The list and the summary line are emptied first, then the rows come in
// page order with the caption written after each.
TEST_F(QueryTest, ShowsTheEntriesInPageOrderWithTheSummaryLine) {
  const PageRecord page = ThreeEntries();
  Serve(BuildRepairPage(page));
  ShowEarlierQuery();
  EXPECT_EQ(Run().outcome, QueryOutcome::Found);
  EXPECT_TRUE(window_.messages.empty());
  EXPECT_EQ(window_.rows, RowsOf(page));
  EXPECT_EQ(window_.caption, Caption(page.summary1, page.summary2, page.summary3, 3));
  ASSERT_GE(window_.calls.size(), 16u);
  EXPECT_EQ(std::vector<std::string>(window_.calls.begin(), window_.calls.begin() + 4),
            (std::vector<std::string>{"DeleteAllRows", "SetSummaryCaption", "EditText Lot", "EditText Phone"}));
  EXPECT_EQ(std::vector<std::string>(window_.calls.end() - 12, window_.calls.end() - 8),
            (std::vector<std::string>{"AppendRow", "SetCellText 0 0", "SetCellText 0 1", "SetSummaryCaption"}));
}

// Answers with nothing to show: each ends with one message, and never with
// the summary of an earlier query above an empty list.
TEST_F(QueryTest, AnswersWithoutRowsShowWhyAndClearTheEarlierSummary) {
  PageRecord noEntries = ThreeEntries();
  noEntries.entries.clear();
  struct Case {
    std::string name;
    Text page;
    std::string statusLine;
    std::vector<Message> messages;
    Text caption;
  };
  const Message notFound{Gbk("没有找到信息记录，信息填写错误或数据未更新"), Gbk("查询失败")};
  const std::vector<Case> cases = {
      {"not found", NotFoundAnswer(), "HTTP/1.1 200 OK", {notFound}, ""},
      {"not found with 404", NotFoundAnswer(), "HTTP/1.1 404 Not Found", {notFound}, ""},
      {"summary but no entry yet", BuildRepairPage(noEntries), "HTTP/1.1 200 OK", {},
       Caption(noEntries.summary1, noEntries.summary2, noEntries.summary3, 0)},
      {"server error", "<html>oops</html>", "HTTP/1.1 500 Internal Server Error",
       {FailureShown(FailureKind::HttpStatus, "HTTP/1.1 500 Internal Server Error")}, ""},
      {"another layout", "<html><body><p>Service unavailable</p></body></html>", "HTTP/1.1 200 OK",
       {FailureShown(FailureKind::UnreadablePage, "neither summary fields nor progress entries in a page of 52 bytes")},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShowEarlierQuery();
    window_.messages.clear();
    Serve(c.page, c.statusLine);
    Run();
    EXPECT_EQ(window_.messages, c.messages);
    EXPECT_TRUE(window_.rows.empty());
    EXPECT_EQ(window_.caption, c.caption);
  }
}

// The refused connection gives a failure message; the HTTP layer names its
// kind ("refused" where it tells the kinds apart).
TEST_F(QueryTest, ServerThatCannotBeReachedIsTold) {
  int closedPort = 0;
  {
    LoopbackServer gone([](const RecordedRequest&) { return Reply{}; });
    closedPort = gone.Port();
  }
  ShowEarlierQuery();
  const RepairRecord record = QueryCommand(window_, "127.0.0.1:" + std::to_string(closedPort));
  EXPECT_EQ(record.outcome, QueryOutcome::Failed);
  ASSERT_TRUE(record.failure.has_value());
  ASSERT_EQ(window_.messages.size(), 1u);
  EXPECT_EQ(window_.messages[0].title, Gbk("查询失败"));
  EXPECT_EQ(window_.messages[0].text, FailureMessage(*record.failure));
  EXPECT_TRUE(window_.rows.empty());
  EXPECT_EQ(window_.caption, "");
}

// A server that answers every request "301" with its own URL as the target:
// the run ends after ten requests with one message, whether the HTTP layer
// follows the answers or the page fetch's own "301" rule does. The answers
// say that the connection closes, as it does: a client that sent its next
// request on it before seeing the close would have that request drained
// unrecorded and sent again, and the count would vary from run to run.
TEST_F(QueryTest, RedirectLoopEndsAfterTenRequests) {
  LoopbackServer looping([](const RecordedRequest& request) {
    const std::string target = request.requestLine.substr(4, request.requestLine.rfind(' ') - 4);
    return Reply{"HTTP/1.1 301 Moved Permanently\r\nLocation: http://" + request.Header("Host") + target +
                 "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"};
  });
  const RepairRecord record = QueryCommand(window_, "127.0.0.1:" + std::to_string(looping.Port()));
  EXPECT_EQ(looping.RequestCount(), 10u);
  EXPECT_EQ(record.outcome, QueryOutcome::Failed);
  ASSERT_TRUE(record.failure.has_value());
  EXPECT_EQ(record.failure->kind, FailureKind::Network) << record.failure->detail;
  EXPECT_EQ(window_.messages.size(), 1u);
}

// The outcome comes from the status the HTTP layer read, however long the
// header block: a page whose block is longer than the 4,999 bytes handed
// back to callers is shown like any other.
TEST_F(QueryTest, LongHeaderBlockStillGivesTheRecord) {
  std::string cookieLines;
  for (int i = 0; i < 4; ++i) {
    cookieLines += "\r\nSet-Cookie: c" + std::to_string(i) + "=" + std::string(1500, 'v') + "; Max-Age=0; Path=/";
  }
  Serve(BuildRepairPage(ThreeEntries()), "HTTP/1.1 200 OK" + cookieLines);
  const RepairRecord record = Run();
  EXPECT_EQ(record.outcome, QueryOutcome::Found);
  EXPECT_TRUE(window_.messages.empty());
  EXPECT_EQ(window_.rows, RowsOf(ThreeEntries()));
}

// A run cancelled while the server takes its time shows nothing at all once
// the fetch returns: no rows, no caption, no message.
TEST_F(QueryTest, CancelledRunShowsNothing) {
  Serve(BuildRepairPage(ThreeEntries()), "HTTP/1.1 200 OK", std::chrono::milliseconds(400));
  CancelToken cancel;
  FetchBounds bounds;
  bounds.cancel = &cancel;
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cancel.Cancel();
  });
  window_.calls.clear();
  const RepairRecord record = QueryCommand(window_, Server(), bounds);
  canceller.join();
  EXPECT_EQ(record.outcome, QueryOutcome::Failed);
  ASSERT_TRUE(record.failure.has_value());
  EXPECT_EQ(record.failure->kind, FailureKind::Cancelled);
  EXPECT_TRUE(window_.messages.empty());
  EXPECT_TRUE(window_.rows.empty());
  // The line said "正在查询…" while the run waited, and is empty again.
  EXPECT_EQ(window_.caption, "");
  EXPECT_EQ(window_.calls, (std::vector<std::string>{"DeleteAllRows", "SetSummaryCaption", "EditText Lot",
                                                     "EditText Phone", "SetSummaryCaption", "SetSummaryCaption"}));
}

TEST_F(QueryTest, EntriesWithoutSummaryMarkersGiveTwelveBlanks) {
  const Text page = ReplaceAll(BuildRepairPage(ThreeEntries()), "<tr CLASS=\"text\">", "<tr>");
  const Text withoutMarkers = ReplaceAll(ReplaceAll(page, "align=\"left\"", "align=\"right\""), "cneter", "center");
  Serve(withoutMarkers);
  Run();
  EXPECT_EQ(window_.rows.size(), 3u);
  EXPECT_EQ(window_.caption, std::string(12, ' ') + Gbk("目前共有3条记录"));
}

// Both the marker search and the pattern ignore ASCII letter case.
TEST_F(QueryTest, MarkupInOtherLetterCaseIsRead) {
  const PageRecord record = ThreeEntries();
  Text page = BuildRepairPage(record);
  for (const auto& [from, to] : std::vector<std::pair<Text, Text>>{
           {"<tr CLASS=\"text\">", "<TR class=\"TEXT\">"},
           {"<td align=\"center\">", "<TD ALIGN=\"Center\">"},
           {"<td align=\"left\">", "<Td Align=\"LEFT\">"},
           {"<td align=\"cneter\">", "<TD ALIGN=\"CNETER\">"},
           {"</td>", "</TD>"},
           {"<td width=\"20%\" align=\"center\">", "<TD WIDTH=\"20%\" ALIGN=\"CENTER\">"},
           {"<td>", "<TD>"}}) {
    page = ReplaceAll(page, from, to);
  }
  Serve(page);
  Run();
  EXPECT_EQ(window_.rows, RowsOf(record));
  EXPECT_EQ(window_.caption, Caption(record.summary1, record.summary2, record.summary3, 3));
}

// An entry whose text line has no "。" or whose date cell is not closed on
// its own line gives no row; the others still do, and the count follows.
TEST_F(QueryTest, EntriesThePatternRejectsAreSkipped) {
  PageRecord record = ThreeEntries();
  record.entries.insert(record.entries.begin() + 1, {"2026-11-02 10:00", Gbk("等待检测")});
  record.entries.insert(record.entries.begin() + 2, {"2026-11-02\r\n11:00", Gbk("已检测。")});
  record.entries.push_back({"2026-11-12 08:00", Gbk("已签收。谢谢。")});
  Serve(BuildRepairPage(record));
  Run();
  const std::vector<std::vector<Text>> expected = {{"2026-11-02 09:41", Gbk("已收到机器。")},
                                                   {"2026-11-03 14:05", Gbk("检测完成，需要更换主板。")},
                                                   {"2026-11-11 11:02", Gbk("已寄出。")},
                                                   {"2026-11-12 08:00", Gbk("已签收。")}};
  EXPECT_EQ(window_.rows, expected);
  EXPECT_EQ(window_.caption, Caption(record.summary1, record.summary2, record.summary3, 4));
}

// The regular-expression engine's per-thread initialisation is balanced on
// every path of a run, the message paths included.
TEST_F(QueryTest, EngineInitialisationIsBalancedOnEveryPath) {
  struct Case {
    std::string name;
    Text lot, phone, page;
  };
  const std::vector<Case> cases = {
      {"LOT empty", "", "135790", ""},
      {"phone short", "R1", "1357", ""},
      {"not found", "R1", "135790", NotFoundAnswer()},
      {"entries", "R1", "135790", BuildRepairPage(ThreeEntries())},
      {"other page", "R1", "135790", "<html></html>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Serve(c.page);
    RecordingQueryView window;
    window.lot = c.lot;
    window.phone = c.phone;
    const int before = platform::RegexThreadInitCount();
    QueryCommand(window, Server());
    EXPECT_EQ(platform::RegexThreadInitCount(), before);
  }
}

TEST_F(QueryTest, SecondRunReplacesTheFirst) {
  Serve(BuildRepairPage(ThreeEntries()));
  Run();
  ASSERT_EQ(window_.rows.size(), 3u);

  PageRecord other{"R2", "K", "S", {{"2026-12-01", Gbk("已登记。")}}};
  Serve(BuildRepairPage(other));
  Run();
  EXPECT_EQ(window_.rows, RowsOf(other));
  EXPECT_EQ(window_.caption, Caption("R2", "K", "S", 1));

  // A third run that is refused empties the list and the summary line.
  window_.lot.clear();
  Run();
  EXPECT_TRUE(window_.rows.empty());
  EXPECT_EQ(window_.caption, "");
}

}  // namespace
}  // namespace morvessa
