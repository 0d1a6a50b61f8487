// End to end: the built morvessa-query against the built
// morvessa-demo-server, both run as processes. The server is started on a
// port the system picks and reports every request target it receives, so a
// test can tell what reached it and that a refused query sent nothing.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "query/query_command.h"
#include "watch/watch_history.h"
#include "watch/watch_repairs.h"
#include "support/temp_directory.h"
#include "tools/loopback_server/loopback_server.h"

namespace {

// What a child process left behind: its exit status and everything it wrote to standard output and
// standard error.
struct ProcessResult {
  int status = -1;  // exit status; -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// The environment of this process without MORVESSA_SERVER, plus `extra`.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // A prefix test, so a MORVESSA_SERVER that the test runner happens to have set never reaches a
    // child; only callers that pass it in `extra` set it.
    if (std::string(*entry).rfind("MORVESSA_SERVER=", 0) != 0) env.emplace_back(*entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// Builds an argv- or envp-style array that ends with nullptr. The pointers point into the strings'
// own buffers, so the strings must stay alive and unchanged until execve has used them.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts `argv` with its standard output on `outPipe` and its standard error
// on `errPipe` (-1: inherited). Everything exec needs is prepared before the
// fork.
pid_t Spawn(std::vector<std::string> argv, const std::vector<std::string>& extraEnv, int outPipe, int errPipe) {
  std::vector<std::string> env = ChildEnvironment(extraEnv);
  std::vector<char*> argvPointers = Pointers(argv);
  // The child is a copy of a process that may have other threads. Allocating between fork and
  // execve could block on a lock that another thread held, so all copying happens here, before the
  // fork.
  std::vector<char*> envPointers = Pointers(env);
  const pid_t pid = fork();
  if (pid == 0) {
    // Standard input comes from /dev/null, so a child that reads input gets end of file at once
    // instead of waiting.
    const int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    // A descriptor made by dup2 does not carry close-on-exec. The O_CLOEXEC pipe ends therefore
    // survive execve only as descriptors 1 and 2, and every other copy closes.
    if (outPipe >= 0) dup2(outPipe, 1);
    if (errPipe >= 0) dup2(errPipe, 2);
    // execve does not search PATH, so argv[0] must be a full path. Status 127 marks an exec that
    // failed, and _exit skips the parent's exit handlers and buffered output, which the child
    // shares.
    execve(argvPointers[0], argvPointers.data(), envPointers.data());
    _exit(127);
  }
  // -1 when fork failed; ExitStatus takes any value of 0 or below as a process that never started.
  return pid;
}

// Waits for `pid` to end; -1 when it did not start or did not exit normally.
int ExitStatus(pid_t pid) {
  if (pid <= 0) return -1;
  int raw = 0;
  if (waitpid(pid, &raw, 0) != pid) return -1;
  // A child killed by a signal gives -1, so a crash never passes for status 0.
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Runs morvessa-query with `args` to its end.
ProcessResult RunQuery(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) {
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return {};
  std::vector<std::string> argv = {MORVESSA_QUERY_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = Spawn(argv, extraEnv, out[1], err[1]);
  // The parent must drop its copies of the write ends, otherwise the read ends would never see end
  // of file while the child runs.
  close(out[1]);
  close(err[1]);
  ProcessResult result;
  // Both pipes are polled together, so a child that fills one pipe while the test waits on the
  // other cannot stall either side. The loop ends when both are closed or when 30 seconds pass
  // without data.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0 && poll(fds, 2, 30000) > 0) {
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      // A read of 0 (end of file) or an error closes that pipe. Its slot is set to -1, which poll
      // skips from then on.
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  // Reaped only after both pipes have closed, so all of the output is already collected.
  result.status = ExitStatus(pid);
  return result;
}

// Reads the lines a child process writes to a pipe, as they come.
class LineReader {
 public:
  explicit LineReader(int fd = -1) : fd_(fd) {}
  ~LineReader() {
    if (fd_ >= 0) close(fd_);
  }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line, without its LF; "(nothing)" when none comes within
  // `waitMs`.
  std::string NextLine(int waitMs = 10000) {
    // One deadline for the whole line, not one per read; the time left is recomputed before each
    // poll.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (buffered_.find('\n') == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd fd{fd_, POLLIN, 0};
      if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) return "(nothing)";
      char buffer[4096];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      // End of stream or a read error also gives "(nothing)"; any bytes without an LF stay in the
      // buffer.
      if (n <= 0) return "(nothing)";
      buffered_.append(buffer, static_cast<std::size_t>(n));
    }
    const auto lf = buffered_.find('\n');
    // Bytes after the LF stay buffered, so several lines that arrive in one read are handed out
    // one call at a time.
    std::string line = buffered_.substr(0, lf);
    buffered_.erase(0, lf + 1);
    return line;
  }

 private:
  int fd_;
  std::string buffered_;
};

// morvessa-demo-server on a free port, with the records of `recordsPath`.
class DemoServer {
 public:
  explicit DemoServer(const std::string& recordsPath) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    // Port 0 lets the system choose the port, and the server's first output line tells which one.
    // Its standard error is inherited.
    pid_ = Spawn({MORVESSA_DEMO_SERVER_EXE, "--port", "0", "--records", recordsPath}, {}, out[1], -1);
    close(out[1]);
    // LineReader can be neither copied nor moved, so it is built in place and takes over the read
    // end.
    output_.emplace(out[0]);
    const std::string first = NextLine();
    const std::string prefix = "listening on http://";
    if (first.rfind(prefix, 0) == 0) address_ = first.substr(prefix.size(), first.find(' ', prefix.size()) - prefix.size());
  }

  ~DemoServer() { Stop(); }

  // Stops the server with SIGTERM; its exit status (0 when it stopped
  // cleanly), -1 when it was not running.
  int Stop() {
    if (pid_ <= 0) return -1;
    // SIGTERM, then a wait for the exit. pid_ is cleared, so a second Stop, such as the
    // destructor's after TearDown, returns -1 and sends nothing.
    kill(pid_, SIGTERM);
    const int status = ExitStatus(pid_);
    pid_ = -1;
    return status;
  }

  // "127.0.0.1:PORT"; empty when the server did not start.
  const std::string& Address() const { return address_; }

  // The next line the server prints, without its LF; "(nothing)" when none
  // comes within `waitMs`.
  std::string NextLine(int waitMs = 10000) { return output_ ? output_->NextLine(waitMs) : "(nothing)"; }

 private:
  pid_t pid_ = -1;
  std::optional<LineReader> output_;
  std::string address_;
};

const char kRecords[] =
    "# test records\n"
    "repair: R2611020137 | 135790 | R2611020137 | 笔记本 MV-14 | 已寄回客户\n"
    "entry: 2026-11-02 09:41 | 已收到机器。\n"
    "entry: 2026-11-03 14:05 | 检测完成：\"主板\"\\电源 需要更换。\n"
    "\r\n"
    "repair: A B&C | 135790 | A B&C | K | S\n"
    "entry: 2026-12-01 | 已登记。\n"
    "repair: R000 | 111111 | R000 | K | S\n";

// The path in the server's log lines, used to build the expected lines.
const std::string kSearchPath = morvessa::kQueryPagePath;

// A repair with more entries than one piece of the client's output holds:
// its records, and the rows the client prints for them.
constexpr int kManyEntries = 6000;

std::string ManyEntriesRecords() {
  std::string records = "repair: MANY | 135790 | MANY | K | S\n";
  // Entries D1 to D6000, each with a progress text that holds its number, so every row can be
  // rebuilt from its index.
  for (int i = 1; i <= kManyEntries; ++i) records += "entry: D" + std::to_string(i) + " | 第" + std::to_string(i) + "条。\n";
  return records;
}

std::string ManyEntriesRow(int i, bool json) {
  const std::string date = "D" + std::to_string(i);
  const std::string progress = "第" + std::to_string(i) + "条。";
  if (!json) return date + "\t" + progress + "\n";
  // One JSON object without a separator; the caller joins the objects with ", ".
  return "{\"date\": \"" + date + "\", \"progress\": \"" + progress + "\"}";
}

class QueryCliTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // mkstemp replaces the X's with a unique name and creates the file. The file is written again
    // through a binary stream, so the CRLF line is stored as written.
    char path[] = "/tmp/morvessa-records-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    recordsPath_ = path;
    std::ofstream(recordsPath_, std::ios::binary) << kRecords << ManyEntriesRecords();
  }
  static void TearDownTestSuite() { std::remove(recordsPath_.c_str()); }

  // GoogleTest builds a new fixture for each test after SetUpTestSuite has run, so each test gets
  // a fresh server on the file written there.
  void SetUp() override { ASSERT_FALSE(server_.Address().empty()) << "the demo server did not start"; }
  // Stop returns 0 only when the server ended normally on SIGTERM.
  void TearDown() override { EXPECT_EQ(server_.Stop(), 0) << "the demo server did not stop cleanly"; }

  ProcessResult Query(std::vector<std::string> args) {
    // --server and its address go first, ahead of the test's own arguments.
    args.insert(args.begin(), {"--server", server_.Address()});
    return RunQuery(args);
  }

  static inline std::string recordsPath_;
  // Initialised from recordsPath_ each time a fixture is constructed, which is after
  // SetUpTestSuite has set the path.
  DemoServer server_{recordsPath_};
};

// Columns are separated by four blanks, and the count at the end is the repair's two entries.
const std::string kFoundSummary = "R2611020137    笔记本 MV-14    已寄回客户    目前共有2条记录";

TEST_F(QueryCliTest, FoundRecordPrintsSummaryAndRows) {
  const ProcessResult result = Query({"R2611020137", "135790"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kFoundSummary + "\n" +
                            "2026-11-02 09:41\t已收到机器。\n"
                            "2026-11-03 14:05\t检测完成：\"主板\"\\电源 需要更换。\n");
  EXPECT_EQ(result.err, "");
  // The server logs one line per request: the method, the target with LOT, Type=Tel and Param, and
  // the outcome.
  EXPECT_EQ(server_.NextLine(), "GET " + kSearchPath + "?LOT=R2611020137&Type=Tel&Param=135790 -> found");
}

TEST_F(QueryCliTest, JsonOutputHasOneObject) {
  ProcessResult result = Query({"--json", "R2611020137", "135790"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "{\"summary\": \"" + kFoundSummary +
                            "\", \"rows\": [{\"date\": \"2026-11-02 09:41\", \"progress\": \"已收到机器。\"}, "
                            "{\"date\": \"2026-11-03 14:05\", \"progress\": "
                            "\"检测完成：\\\"主板\\\"\\\\电源 需要更换。\"}], \"message\": null, \"error\": null}\n");

  // Options may also follow the LOT and phone.
  result = Query({"R000", "111111", "--json"});  // a repair without entries yet
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "{\"summary\": \"R000    K    S    目前共有0条记录\", \"rows\": [], \"message\": null, \"error\": null}\n");

  result = Query({"--json", "R2611020137", "000000"});
  // Not found is status 3 in JSON as well, with a null summary and the message as a title and a
  // text.
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.out,
            "{\"summary\": null, \"rows\": [], \"message\": {\"title\": \"查询失败\", \"text\": "
            "\"没有找到信息记录，信息填写错误或数据未更新\"}, \"error\": null}\n");
}

// The output goes out in pieces: a long one arrives whole and in order.
TEST_F(QueryCliTest, LongResultArrivesWhole) {
  const std::string summary = "MANY    K    S    目前共有" + std::to_string(kManyEntries) + "条记录";
  std::string plain = summary + "\n";
  std::string json = "{\"summary\": \"" + summary + "\", \"rows\": [";
  for (int i = 1; i <= kManyEntries; ++i) {
    plain += ManyEntriesRow(i, false);
    json += (i > 1 ? ", " : "") + ManyEntriesRow(i, true);
  }
  json += "], \"message\": null, \"error\": null}\n";
  // Guards that the expected output really is long enough to need several pieces.
  ASSERT_GT(plain.size(), std::size_t{100'000});
  EXPECT_EQ(Query({"MANY", "135790"}).out, plain);
  EXPECT_EQ(Query({"--json", "MANY", "135790"}).out, json);
}

TEST_F(QueryCliTest, NoRecordEndsWithTheNotFoundMessage) {
  const ProcessResult result = Query({"R2611020137", "999999"});
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.out, "");
  // Without --json, a not-found result prints nothing on standard output; the title and text go to
  // standard error joined by ": ".
  EXPECT_EQ(result.err, "查询失败: 没有找到信息记录，信息填写错误或数据未更新\n");
}

// Refused inputs end with status 2 and send nothing: the next request the
// server sees is the one made after them.
TEST_F(QueryCliTest, RefusedInputsSendNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string err;  // the start of standard error
  };
  const std::vector<Case> cases = {
      {{"", "135790"}, "错误: 请输入LOT编号\n"},
      {{"R2611020137", "13579"}, "错误: 电话后6位长度错误\n"},
      {{"R2611020137", "电话"}, "错误: 电话后6位长度错误\n"},
      {{" \t　", "135790"}, "错误: 请输入LOT编号\n"},
      {{std::string(10 * 1024, 'R'), "135790"}, "错误: LOT编号或电话后6位过长\n"},
      {{"R\xff\xfe", "135790"}, "morvessa-query: LOT is not valid UTF-8"},
      {{"R2611020137", "13579\xc3"}, "morvessa-query: PHONE is not valid UTF-8"},
      {{"R\xed\xa0\x80", "135790"}, "morvessa-query: LOT is not valid UTF-8"},  // a surrogate
      {{"R😀", "135790"}, "morvessa-query: LOT holds a character that GBK cannot write"},
      {{"R2611020137"}, "morvessa-query: expected LOT and PHONE"},
      {{"--bogus", "R2611020137", "135790"}, "morvessa-query: unknown option --bogus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ProcessResult result = Query(c.args);
    EXPECT_EQ(result.status, 2);
    // Only the start of standard error is compared, since some messages go on past it.
    EXPECT_EQ(result.err.substr(0, c.err.size()), c.err);
    EXPECT_EQ(result.out, "");
  }
  // An address with a slash is refused before anything is sent. This run does not go to the
  // fixture's server.
  EXPECT_EQ(RunQuery({"--server", "evil/path", "R2611020137", "135790"}).status, 2);
  EXPECT_EQ(Query({"R2611020137", "135790"}).status, 0);
  // The first log line the server has is this query, so none of the refused runs above reached it.
  EXPECT_EQ(server_.NextLine(), "GET " + kSearchPath + "?LOT=R2611020137&Type=Tel&Param=135790 -> found");
}

// The LOT goes out as meant: without the blanks around it, and with the
// blank and the ampersand inside it escaped, so that the server reads all
// of "A B&C" as the LOT and answers with its record.
TEST_F(QueryCliTest, LotWithBlankAndAmpersandReachesTheServerAsOneValue) {
  // The blank, tab and full-width space around the LOT and the blank after the phone are all
  // dropped.
  const ProcessResult result = Query({" \tA B&C　", "135790 "});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "A B&C    K    S    目前共有1条记录\n2026-12-01\t已登记。\n");
  // Inside the LOT the blank becomes %20 and the ampersand %26, so the server reads "A B&C" as one
  // value.
  EXPECT_EQ(server_.NextLine(), "GET " + kSearchPath + "?LOT=A%20B%26C&Type=Tel&Param=135790 -> found");
}

TEST_F(QueryCliTest, ServerComesFromTheEnvironmentWithoutOption) {
  // With no --server option, the address comes from MORVESSA_SERVER, which ChildEnvironment
  // otherwise removes.
  const ProcessResult result = RunQuery({"R2611020137", "135790"}, {"MORVESSA_SERVER=" + server_.Address()});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out.substr(0, kFoundSummary.size()), kFoundSummary);
}

TEST_F(QueryCliTest, RepairWithoutEntriesPrintsItsSummary) {
  const ProcessResult result = Query({"R000", "111111"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "R000    K    S    目前共有0条记录\n");
  EXPECT_EQ(result.err, "");
}

// The "kind" of the JSON error, or "(none)".
std::string ErrorKind(const std::string& json) {
  const std::string marker = "\"error\": {\"kind\": \"";
  const auto at = json.find(marker);
  if (at == std::string::npos) return "(none)";
  const auto start = at + marker.size();
  // Returns the text up to the next quote after the marker; "(none)" when the error holds no kind,
  // as it does when it is null.
  return json.substr(start, json.find('"', start) - start);
}

// Answers that are no usable answer end with status 4, the sentence and the
// detail on standard error, and the kind and detail in the JSON error.
TEST(QueryCliFailureTest, NoUsableAnswerEndsWithStatusFour) {
  struct Case {
    std::string name;
    morvessa::tools::Reply reply;
    std::string kind;
    std::string sentence;
    std::string detail;
  };
  // This layout is 52 bytes, the size named in the expected detail.
  const std::string layout = "<html><body><p>Service unavailable</p></body></html>";
  // A non-2xx status gives http-status with the status line as its detail. A 200 page without the
  // expected fields gives unreadable-page.
  const std::vector<Case> cases = {
      {"server error",
       {"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 5\r\nConnection: close\r\n\r\noops!"},
       "http-status", "维修查询服务器返回了错误状态，没有给出查询结果。", "HTTP/1.1 500 Internal Server Error"},
      {"another layout",
       {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(layout.size()) + "\r\nConnection: close\r\n\r\n" + layout},
       "unreadable-page", "无法读取维修查询服务器返回的页面：页面格式可能已经改变。",
       "neither summary fields nor progress entries in a page of 52 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The lambda keeps a reference to `c`; the server is destroyed at the end of each pass, before
    // `c` moves to the next case.
    morvessa::tools::LoopbackServer server([&c](const morvessa::tools::RecordedRequest&) { return c.reply; });
    const std::string address = "127.0.0.1:" + std::to_string(server.Port());
    ProcessResult result = RunQuery({"--server", address, "R2611020137", "135790"});
    EXPECT_EQ(result.status, 4);
    EXPECT_EQ(result.out, "");
    // On standard error the sentence follows "查询失败: ", and the detail comes on a line of its own.
    EXPECT_EQ(result.err, "查询失败: " + c.sentence + "\n" + c.detail + "\n");

    result = RunQuery({"--json", "--server", address, "R2611020137", "135790"});
    EXPECT_EQ(result.status, 4);
    EXPECT_NE(result.out.find("\"rows\": [], "), std::string::npos) << result.out;
    // In JSON the rows stay empty, and the error object with kind and detail closes the output.
    EXPECT_NE(result.out.find("\"error\": {\"kind\": \"" + c.kind + "\", \"detail\": \"" + c.detail + "\"}}\n"),
              std::string::npos)
        << result.out;
  }
}

// Failures on the wire: the kind comes from the HTTP layer.
TEST(QueryCliFailureTest, RefusedAndSilentServersEndWithStatusFour) {
  int closedPort = 0;
  {
    morvessa::tools::LoopbackServer gone([](const morvessa::tools::RecordedRequest&) { return morvessa::tools::Reply{}; });
    // The server is gone once the block ends, so nothing listens on this port and connecting to it
    // is refused.
    closedPort = gone.Port();
  }
  ProcessResult result = RunQuery({"--json", "--server", "127.0.0.1:" + std::to_string(closedPort), "R1", "135790"});
  EXPECT_EQ(result.status, 4);
  EXPECT_THAT(ErrorKind(result.out), ::testing::Eq("refused")) << result.out;
  EXPECT_EQ(result.err.rfind("查询失败: ", 0), 0u) << result.err;

  // Takes the request and never answers: the client's own time-out ends it.
  morvessa::tools::LoopbackServer silent(
      [](const morvessa::tools::RecordedRequest&) { return morvessa::tools::Reply{"", morvessa::tools::AfterReply::Stall}; });
  const auto started = std::chrono::steady_clock::now();
  // --timeout 1 bounds the wait. The server takes the request and stalls, so only the client's own
  // timeout can end the run, well within the 20 seconds allowed.
  result = RunQuery({"--json", "--timeout", "1", "--server", "127.0.0.1:" + std::to_string(silent.Port()), "R1",
                     "135790"});
  EXPECT_EQ(result.status, 4);
  EXPECT_THAT(ErrorKind(result.out), ::testing::Eq("timeout")) << result.out;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST(QueryCliHelpTest, HelpExplainsOptionsOutputAndExitStatus) {
  const ProcessResult result = RunQuery({"--help"});
  EXPECT_EQ(result.status, 0);
  // The help must name each option, the environment variable, the exit status section, the JSON
  // fields and every error kind.
  for (const char* topic : {"--json", "--server", "--timeout", "MORVESSA_SERVER", "Exit status", "UTF-8", "\"rows\"",
                            "\"error\"", "  4  no usable answer", "http-status", "unreadable-page", "refused",
                            "timeout", "dns", "tls", "network", "cancelled", "too-large"}) {
    EXPECT_NE(result.out.find(topic), std::string::npos) << topic;
  }
}

// The one version of the project, also where other arguments follow.
TEST(QueryCliHelpTest, VersionIsTheProjects) {
  // --version is answered even when other options and arguments follow it.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--version"}, std::vector<std::string>{"--version", "--json", "R1", "135790"}}) {
    const ProcessResult result = RunQuery(args);
    EXPECT_EQ(result.status, 0);
    // MORVESSA_PROJECT_VERSION is pasted into the expected literal, so the output must match the
    // build's version exactly.
    EXPECT_EQ(result.out, "morvessa-query " MORVESSA_PROJECT_VERSION "\n");
  }
}

TEST(DemoServerTest, ShippedSampleRecordsAreServed) {
  DemoServer server(MORVESSA_SAMPLE_RECORDS);
  ASSERT_FALSE(server.Address().empty());
  const ProcessResult result = RunQuery({"--server", server.Address(), "R2611020137", "135790"});
  EXPECT_EQ(result.status, 0);
  // In the shipped sample records, R2611020137 with 135790 has five entries.
  EXPECT_NE(result.out.find("目前共有5条记录"), std::string::npos) << result.out;
  EXPECT_EQ(server.Stop(), 0);
}

// Sends `request` to 127.0.0.1:`port` and reads the answer to the end of
// the stream.
std::string RawExchange(int port, const std::string& request) {
  // SOCK_CLOEXEC keeps the socket out of any child spawned meanwhile.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  std::string answer;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) answer.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return answer;
}

// Requests that are not a query get a whole error answer that closes the
// connection; a refused method is logged like a query.
TEST(DemoServerTest, OtherRequestsGetAnErrorAnswer) {
  DemoServer server(MORVESSA_SAMPLE_RECORDS);
  ASSERT_FALSE(server.Address().empty());
  // The port is the part of the address after the ':'.
  const int port = std::stoi(server.Address().substr(server.Address().find(':') + 1));
  EXPECT_EQ(RawExchange(port, "POST /x HTTP/1.1\r\nContent-Length: 2\r\n\r\nab"),
            "HTTP/1.1 405 Method Not Allowed\r\nContent-Type: text/plain\r\nContent-Length: 19\r\n"
            "Connection: close\r\n\r\nonly GET is served\n");
  // The refused POST still gets its own log line.
  EXPECT_EQ(server.NextLine(), "POST /x -> refused");
  EXPECT_EQ(RawExchange(port, "NONSENSE\r\n\r\n"),
            "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain\r\nContent-Length: 17\r\n"
            "Connection: close\r\n\r\nbad request line\n");
  EXPECT_EQ(server.Stop(), 0);
}

TEST(DemoServerTest, MalformedRecordsFilesAreRefused) {
  struct Case {
    std::string content;
    std::string error;
  };
  // Each malformed file must make the server exit with status 2 and name the failing line's number
  // in its error.
  const std::vector<Case> cases = {
      {"entry: 2026-01-01 | before any repair。\n", "line 1: an entry line before"},
      {"# fine\nrepair: R1 | 111111 | R1 | K\n", "line 2: a repair line needs"},
      {"repair: R1 | 111111 | R1 | K | S\nentry: 2026-01-01 | 😀。\n", "line 2: a character that GBK cannot write"},
      {"repair: R1 | 111111 | R1 | K | S\nrepair: R1 | 111111 | R1 | K | S\n", "line 2: this LOT and PHONE"},
      {"repair: R1 | 111111 | R1 | K | S\nstatus: done\n", "line 2: expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    char path[] = "/tmp/morvessa-bad-records-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The content is written through the descriptor mkstemp returned, so no second open is needed.
    ASSERT_EQ(write(fd, c.content.data(), c.content.size()), static_cast<ssize_t>(c.content.size()));
    close(fd);
    int err[2];
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    // The server's standard output is inherited; only standard error goes to the pipe.
    const pid_t pid = Spawn({MORVESSA_DEMO_SERVER_EXE, "--port", "0", "--records", path}, {}, -1, err[1]);
    close(err[1]);
    EXPECT_EQ(ExitStatus(pid), 2);
    // One byte is kept free and the buffer starts zeroed, so `buffer` is always terminated when it
    // is printed in a failure message.
    char buffer[512] = {};
    // A single read is enough, since the server has already exited and its message is short.
    const ssize_t n = read(err[0], buffer, sizeof buffer - 1);
    close(err[0]);
    std::remove(path);
    EXPECT_NE(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0).find(c.error), std::string::npos) << buffer;
  }
}

// Watching: a state file records what each run saw, and the stand-in
// server's records file gets new entries while the client runs.
class QueryWatchCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The records file is written before the server starts; server_ is optional for that reason,
    // so it can be built afterwards.
    EditRecords(
        "repair: W1 | 135790 | W1 | K | 维修中\n"
        "entry: 2026-12-01 | 已收到机器。\n"
        "entry: 2026-12-02 | 正在检测。\n");
    server_.emplace(records_.string());
    ASSERT_FALSE(server_->Address().empty()) << "the demo server did not start";
  }
  void TearDown() override { EXPECT_EQ(server_->Stop(), 0); }

  // Replaces the records file in one step, so the server never reads half.
  void EditRecords(const std::string& content) {
    const std::filesystem::path next = directory_.Path() / "records.next";
    std::ofstream(next, std::ios::binary) << content;
    // Writing to a side file and renaming it over the records in the same directory swaps the
    // whole file at once.
    std::filesystem::rename(next, records_);
  }

  ProcessResult Query(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
    args.insert(args.begin(), {"--server", server_->Address()});
    return RunQuery(args, env);
  }

  morvessa::testing::TestDirectory directory_;
  // Members are initialised in the order they are declared, so directory_ exists before these
  // paths use it.
  std::filesystem::path records_ = directory_.Path() / "records.txt";
  std::filesystem::path state_ = directory_.Path() / "state" / "watch-state";
  std::optional<DemoServer> server_;
};

TEST_F(QueryWatchCliTest, StatePrintsOnlyWhatIsNewAndSaysWhenNothingIs) {
  ProcessResult result = Query({"--state", state_.string(), "W1", "135790"});
  EXPECT_EQ(result.status, 0);
  // With --state, the first run prints every entry as new and no summary line.
  EXPECT_EQ(result.out, "2026-12-01\t已收到机器。\n2026-12-02\t正在检测。\n");
  EXPECT_EQ(result.err, "");

  result = Query({"--state", state_.string(), "W1", "135790"});
  // Status 5 with no output means nothing is new since the last run.
  EXPECT_EQ(result.status, 5);
  EXPECT_EQ(result.out, "");

  // A new entry at the top, an old one repeated, one removed: only the two
  // that the last run did not have count.
  EditRecords(
      "repair: W1 | 135790 | W1 | K | 维修完成\n"
      "entry: 2026-12-03 | 维修完成。\n"
      "entry: 2026-12-01 | 已收到机器。\n"
      "entry: 2026-12-01 | 已收到机器。\n");
  // The last run had 12-01 once and 12-02. Now 12-03 is new, and one of the two 12-01 entries is
  // new because the earlier run had only one. The removed 12-02 is ignored.
  result = Query({"--json", "--state", state_.string(), "W1", "135790"});
  EXPECT_EQ(result.status, 0);
  // With --state, JSON gives one object per new entry, each naming its LOT.
  EXPECT_EQ(result.out,
            "{\"lot\": \"W1\", \"date\": \"2026-12-03\", \"progress\": \"维修完成。\"}\n"
            "{\"lot\": \"W1\", \"date\": \"2026-12-01\", \"progress\": \"已收到机器。\"}\n");

  // The other statuses are as without --state, and leave the history alone.
  result = Query({"--state", state_.string(), "W1", "000000"});
  EXPECT_EQ(result.status, 3);
  result = Query({"--state", state_.string(), "W1", "135790"});
  // The not-found run left the history alone, so the same query still finds nothing new.
  EXPECT_EQ(result.status, 5);
}

TEST_F(QueryWatchCliTest, AStateFileThatCannotBeKeptNeverStopsTheQuery) {
  // A directory in place of the file makes the history impossible to save, so each run sees every
  // entry as new.
  std::filesystem::create_directories(state_);  // a directory where the file should be
  for (int run = 0; run < 2; ++run) {
    const ProcessResult result = Query({"--state", state_.string(), "W1", "135790"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "2026-12-01\t已收到机器。\n2026-12-02\t正在检测。\n");
    EXPECT_EQ(result.err.rfind("morvessa-query: the history could not be kept in ", 0), 0u) << result.err;
    // The warning takes exactly one line, and the query still succeeds.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
}

TEST_F(QueryWatchCliTest, WatchPrintsEachNewEntryAsItAppearsAndEndsCleanlyOnInterrupt) {
  int out[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  const pid_t pid = Spawn({MORVESSA_QUERY_EXE, "--server", server_->Address(), "--state", state_.string(), "--watch",
                           "5", "--json", "W1", "135790"},
                          {"MORVESSA_WATCH_INTERVAL_S=1"}, out[1], -1);
  close(out[1]);
  LineReader lines(out[0]);
  EXPECT_EQ(lines.NextLine(), "{\"lot\": \"W1\", \"date\": \"2026-12-01\", \"progress\": \"已收到机器。\"}");
  EXPECT_EQ(lines.NextLine(), "{\"lot\": \"W1\", \"date\": \"2026-12-02\", \"progress\": \"正在检测。\"}");
  // Nothing new: the next checks print nothing.
  EXPECT_EQ(lines.NextLine(2500), "(nothing)");
  EditRecords(
      "repair: W1 | 135790 | W1 | K | 维修中\n"
      "entry: 2026-12-01 | 已收到机器。\n"
      "entry: 2026-12-02 | 正在检测。\n"
      "entry: 2026-12-04 | 开始维修。\n");
  EXPECT_EQ(lines.NextLine(), "{\"lot\": \"W1\", \"date\": \"2026-12-04\", \"progress\": \"开始维修。\"}");

  kill(pid, SIGINT);
  // An interrupt ends the watch with status 0.
  EXPECT_EQ(ExitStatus(pid), 0);
  // The state file holds the last check whole: a further run finds nothing new.
  EXPECT_EQ(Query({"--state", state_.string(), "W1", "135790"}).status, 5);
}

// Every repair watched in the state file, spread as a window does, each new
// entry named by its LOT; repairs not watched are not asked for.
TEST_F(QueryWatchCliTest, WatchWithoutALotChecksEveryWatchedRepair) {
  EditRecords(
      "repair: W1 | 135790 | W1 | K | 维修中\n"
      "entry: 2026-12-01 | 已收到机器。\n"
      "repair: W2 | 246810 | W2 | K | 维修中\n"
      "entry: 2026-12-01 | 已登记。\n"
      "repair: W3 | 111111 | W3 | K | 维修中\n"
      "entry: 2026-12-01 | 已登记。\n");
  for (const auto& [lot, phone] : {std::pair{"W1", "135790"}, {"W2", "246810"}, {"W3", "111111"}}) {
    // Plain runs with --state put all three repairs into the state file.
    ASSERT_EQ(Query({"--state", state_.string(), lot, phone}).status, 0);
  }
  // Marks W1 and W2 as watched through the state file's own functions and leaves W3 unwatched.
  ASSERT_FALSE(morvessa::UpdateWatchState(state_, [](morvessa::WatchState& state) {
    return morvessa::SetWatched(state, "W1", true) == morvessa::WatchRefusal::None &&
           morvessa::SetWatched(state, "W2", true) == morvessa::WatchRefusal::None;
  }));
  // Drains the log lines of the three runs above, so only the watch run's requests are read later.
  while (server_->NextLine(200) != "(nothing)") {
  }
  int out[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  // Without a LOT, --watch checks every watched repair in the state file.
  const pid_t pid = Spawn({MORVESSA_QUERY_EXE, "--server", server_->Address(), "--state", state_.string(), "--watch",
                           "5", "--json"},
                          {"MORVESSA_WATCH_INTERVAL_S=2"}, out[1], -1);
  close(out[1]);
  LineReader lines(out[0]);
  EditRecords(
      "repair: W1 | 135790 | W1 | K | 维修中\n"
      "entry: 2026-12-01 | 已收到机器。\n"
      "repair: W2 | 246810 | W2 | K | 维修中\n"
      "entry: 2026-12-01 | 已登记。\n"
      "entry: 2026-12-05 | 检测完成。\n"
      "repair: W3 | 111111 | W3 | K | 维修中\n"
      "entry: 2026-12-01 | 已登记。\n"
      "entry: 2026-12-05 | 不会被问到。\n");
  EXPECT_EQ(lines.NextLine(), "{\"lot\": \"W2\", \"date\": \"2026-12-05\", \"progress\": \"检测完成。\"}");
  // W3's new entry is never printed, because W3 is not watched.
  EXPECT_EQ(lines.NextLine(3000), "(nothing)");
  kill(pid, SIGINT);
  EXPECT_EQ(ExitStatus(pid), 0);
  std::set<std::string> asked;
  for (std::string line; (line = server_->NextLine(200)) != "(nothing)";) {
    // Keeps each request's target up to its first '&', which is the path and the LOT. The set
    // counts repeated checks once.
    if (line.rfind("GET ", 0) == 0) asked.insert(line.substr(0, line.find('&')));
  }
  EXPECT_EQ(asked, (std::set<std::string>{"GET " + kSearchPath + "?LOT=W1", "GET " + kSearchPath + "?LOT=W2"}));

  // The list: newest query first, the new entry counted until looked at.
  ProcessResult list = Query({"--list", "--json", "--state", state_.string()});
  EXPECT_EQ(list.status, 0);
  // The expected order of the list's lines, each given by how it starts.
  const std::vector<std::string> expected = {"{\"lot\": \"W3\", \"watched\": false", "{\"lot\": \"W2\", \"watched\": true",
                                             "{\"lot\": \"W1\", \"watched\": true"};
  std::size_t at = 0;
  for (const std::string& start : expected) {
    EXPECT_EQ(list.out.compare(at, start.size(), start), 0) << list.out;
    // Moves to the start of the next line.
    at = list.out.find('\n', at) + 1;
  }
  // W2 has two entries, and the one the watch found still counts as new.
  EXPECT_NE(list.out.find("\"entries\": 2, \"new\": 1}"), std::string::npos) << list.out;
  list = Query({"--list", "--state", state_.string()});
  // In plain form an unwatched repair shows "-" where a watched one shows "watched".
  EXPECT_EQ(list.out.substr(0, list.out.find('\n')).rfind("W3\t-\t", 0), 0u) << list.out;
  EXPECT_NE(list.out.find("W2\twatched\t"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("\t2 entries\t1 new\n"), std::string::npos) << list.out;
  // A file that is no state file is said so.
  std::filesystem::remove(state_);
  std::filesystem::create_directories(state_);
  list = Query({"--list", "--state", state_.string()});
  EXPECT_EQ(list.status, 4);
  // A directory where the state file should be makes --list end with status 4.
  EXPECT_NE(list.err.find("cannot be read"), std::string::npos) << list.err;
}

// Reuses the query fixture's server and adds a directory for batch files.
class QueryBatchCliTest : public QueryCliTest {
 protected:
  std::string WriteBatch(const std::string& content) {
    const std::filesystem::path path = directory_.Path() / "batch.txt";
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }
  morvessa::testing::TestDirectory directory_;
};

// Lines of both forms in input order, each result naming its LOT; a header
// and a line without a phone are told by number and change nothing; the
// state file is left alone unless one is given.
TEST_F(QueryBatchCliTest, AnswersEveryWellFormedLineInOrder) {
  // Holds a byte order mark and a header line, a TAB line, a quoted comma line, a blank line, a
  // not-found line and a line without a phone, with CRLF endings except the last.
  const std::string batch = WriteBatch(
      "\xEF\xBB\xBFLOT,PHONE\r\n"
      "R2611020137\t135790\r\n"
      "\"R000\", \"111111\"\r\n"
      "\r\n"
      "R2611020137,999999\r\n"
      "R000\n");
  // XDG_STATE_HOME points at a path that must still not exist afterwards, which shows no history
  // is kept without --state.
  const std::string stateHome = "XDG_STATE_HOME=" + (directory_.Path() / "home").string();
  ProcessResult result = RunQuery({"--server", server_.Address(), "--batch", batch}, {stateHome});
  EXPECT_EQ(result.status, 0);
  // Each output line starts with its LOT and a tab. The not-found message goes to standard output
  // here, on one line, and the run still ends with 0.
  EXPECT_EQ(result.out,
            "R2611020137\t" + kFoundSummary + "\n"
            "R2611020137\t2026-11-02 09:41\t已收到机器。\n"
            "R2611020137\t2026-11-03 14:05\t检测完成：\"主板\"\\电源 需要更换。\n"
            "R000\tR000    K    S    目前共有0条记录\n"
            "R2611020137\t查询失败: 没有找到信息记录，信息填写错误或数据未更新\n");
  EXPECT_EQ(result.err,
            "morvessa-query: line 1: \"PHONE\" is not the last six digits of a phone\n"
            "morvessa-query: line 6: no phone after the LOT (expected LOT<TAB>PHONE or LOT,PHONE)\n");
  for (const char* asked : {"R2611020137&Type=Tel&Param=135790 -> found", "R000&Type=Tel&Param=111111 -> found",
                            "R2611020137&Type=Tel&Param=999999 -> not found"}) {
    // The server saw the three well-formed lines in input order.
    EXPECT_EQ(server_.NextLine(), "GET " + kSearchPath + "?LOT=" + asked);
  }
  EXPECT_FALSE(std::filesystem::exists(directory_.Path() / "home")) << "no state file without --state";

  const std::filesystem::path state = directory_.Path() / "batch-state";
  result = RunQuery({"--json", "--state", state.string(), "--server", server_.Address(), "--batch", batch});
  EXPECT_EQ(result.status, 0);
  std::vector<std::string> objects;
  // Splits the output into lines, one JSON object each.
  for (std::size_t at = 0; at < result.out.size(); at = result.out.find('\n', at) + 1) {
    objects.push_back(result.out.substr(at, result.out.find('\n', at) - at));
  }
  ASSERT_EQ(objects.size(), 3u) << result.out;
  EXPECT_EQ(objects[0].rfind("{\"lot\": \"R2611020137\", \"summary\": \"" + kFoundSummary + "\", \"rows\": [{", 0), 0u);
  EXPECT_EQ(objects[1], "{\"lot\": \"R000\", \"summary\": \"R000    K    S    目前共有0条记录\", \"rows\": [], "
                        "\"message\": null, \"error\": null}");
  EXPECT_EQ(objects[2].rfind("{\"lot\": \"R2611020137\", \"summary\": null, \"rows\": [], \"message\": {", 0), 0u);
  const morvessa::LoadedWatchState kept = morvessa::LoadWatchState(state);
  ASSERT_FALSE(kept.problem);
  // Only the two found repairs are kept in the history; the not-found line adds nothing.
  EXPECT_EQ(kept.state.repairs.size(), 2u) << "the two found";
}

TEST_F(QueryBatchCliTest, AFailedLineEndsWithFourAndALongFileSendsNothing) {
  int closedPort = 0;
  {
    morvessa::tools::LoopbackServer gone([](const morvessa::tools::RecordedRequest&) { return morvessa::tools::Reply{}; });
    closedPort = gone.Port();
  }
  const std::string address = "127.0.0.1:" + std::to_string(closedPort);
  ProcessResult result = RunQuery({"--server", address, "--batch", WriteBatch("R1\t135790\n")});
  EXPECT_EQ(result.status, 4);
  EXPECT_EQ(result.out.rfind("R1\t查询失败: 无法连接维修查询服务器", 0), 0u) << result.out;
  // The refused connection's detail stays on the LOT's line, so one batch line gives one output
  // line.
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1) << "the detail on the same line";

  std::string tooLong;
  // i runs from 0 to 10000, which makes 10001 lines, one more than allowed.
  for (int i = 0; i <= 10'000; ++i) tooLong += "R2611020137\t135790\n";
  result = Query({"--batch", WriteBatch(tooLong)});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "morvessa-query: the batch file has more than 10000 lines; nothing was sent\n");
  // Refused before sending: the server logs nothing within half a second.
  EXPECT_EQ(server_.NextLine(500), "(nothing)");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--batch", "b", "R1", "135790"},
                                               {"--batch", "b", "--watch", "5"}, {"--list", "R1", "135790"}}) {
    EXPECT_EQ(RunQuery(args).status, 2) << testing::PrintToString(args);
  }
}

TEST(QueryWatchCliOptionsTest, WatchIntervalsBelowFiveMinutesAreRefused) {
  // Below five, zero, negative and non-numeric values are refused, and so is 10081, so there is an
  // upper bound as well.
  for (const char* minutes : {"4", "0", "-5", "ten", "10081"}) {
    const ProcessResult result = RunQuery({"--watch", minutes, "W1", "135790"});
    EXPECT_EQ(result.status, 2) << minutes;
    EXPECT_NE(result.err.find("--watch"), std::string::npos) << result.err;
  }
}

}  // namespace
