// The HTTP layer (libcurl, or WinInet in the Windows build) against the scripted server: what goes over the wire
// and how answers, failures and flags come back through the handles.
#include "platform/http/http_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "support/unanswered_port.h"
#include "tools/loopback_server/loopback_server.h"

namespace morvessa::platform {
namespace {

using morvessa::tools::AfterReply;
using morvessa::tools::LoopbackServer;
using morvessa::tools::RecordedRequest;
using morvessa::tools::Reply;
using morvessa::testing::UnansweredPort;
using namespace std::chrono_literals;

// No http_flags bits are set, so a request follows redirects and uses the shared cookie store; the
// redirect and cookie tests below add kNoAutoRedirect and kNoCookies on top of it to see the
// difference.
constexpr std::uint32_t kPlainFlags = 0;
// Two bounds of 2 s and 1 s; the stall cases below rely on the 1 s idle bound to end well inside
// their 10 s hang limit.
const HttpTimeouts kShortTimeouts{2000ms, 1000ms};

// Where WinInet (under Wine 8.0) answers differently and is kept as it is:
// it normalises the blanks around header values, and writes the default port
// into the absolute URL it sends to a proxy.
constexpr bool kWinInet = MORVESSA_HTTP_WININET;

// What Perform saw: sent is Send's result, body is everything Read returned, headers is the raw
// block when QueryRawHeaders succeeded, and failure is LastFailure after all reads, empty when the
// exchange went through whole.
struct Exchange {
  bool sent = false;
  std::string body;
  bool headersDelivered = false;
  std::string headers;
  std::optional<Failure> failure;
};

struct RequestPlan {
  std::string verb = "GET";
  std::string objectName = "/";
  std::uint32_t flags = kPlainFlags;
  std::string headerBlock;
  std::optional<std::vector<std::uint8_t>> body;
  std::string host = "127.0.0.1";
  std::optional<std::string> proxyList;
  HttpTimeouts timeouts = kShortTimeouts;
  RequestControl control;
  std::string agent = "TestAgent/1.0";
};

// One request through all the layer's handles, the body read 1024 bytes at a
// time, as the fetch does.
Exchange Perform(int port, const RequestPlan& plan) {
  Exchange exchange;
  auto session = HttpSession::Open(plan.agent, plan.proxyList, plan.timeouts);
  // A handle that fails to open is reported and ends the exchange early, leaving sent false, body
  // and headers empty and failure unset.
  EXPECT_NE(session, nullptr);
  if (!session) return exchange;
  auto connection = session->Connect(plan.host, port);
  EXPECT_NE(connection, nullptr);
  if (!connection) return exchange;
  auto request = connection->OpenRequest(plan.verb, plan.objectName, "HTTP/1.1", plan.flags, plan.control);
  EXPECT_NE(request, nullptr);
  if (!request) return exchange;
  // An unset body goes out as a null pointer, not as an empty vector; Send's result is kept even
  // when false, because the reads and LastFailure below still run.
  exchange.sent = request->Send(plan.headerBlock, plan.body ? &*plan.body : nullptr);
  std::uint8_t piece[1024];
  // Read returning 0 ends the loop both at the end of the body and on a failure; which of the two
  // it was shows only in LastFailure below. A 3000-byte body, for example, needs at least three
  // pieces.
  while (const std::size_t count = request->Read(piece, sizeof piece)) {
    EXPECT_LE(count, sizeof piece);
    exchange.body.append(reinterpret_cast<const char*>(piece), count);
  }
  // The headers are asked for after the body, so after a followed redirect they are those of the
  // final answer; 5000 bytes is more than the blocks these tests receive need.
  char headers[5000];
  std::size_t length = sizeof headers;
  // length goes in as the buffer size and comes back as the block's size without its terminating
  // NUL, as the header query test checks.
  exchange.headersDelivered = request->QueryRawHeaders(headers, &length);
  if (exchange.headersDelivered) exchange.headers.assign(headers, length);
  exchange.failure = request->LastFailure();
  return exchange;
}

// Copies the characters byte for byte, so a string built with an explicit length keeps its NUL
// bytes.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A complete 200 answer whose Content-Length matches the body: Ok("done") gives Content-Length: 4
// and the four bytes after the blank line. Each line in extraHeaders must end in CR LF.
Reply Ok(const std::string& body, const std::string& extraHeaders = "") {
  return Reply{"HTTP/1.1 200 OK\r\n" + extraHeaders + "Content-Length: " + std::to_string(body.size()) +
               "\r\n\r\n" + body};
}

TEST(HttpSessionTest, RequestGoesOutWithAgentHeaderBlockAndBody) {
  LoopbackServer server([](const RecordedRequest&) { return Ok("done"); });
  RequestPlan plan;
  plan.verb = "POST";
  // The space must go out as %20, while the bytes above 0x7F pass unchanged.
  plan.objectName = "/form a?x=&y=\xC9\xF1";
  // The block has no CR LF after its last line and X-Empty has no value; both must still reach the
  // server as separate headers.
  plan.headerBlock = "Accept: text/html\r\nX-Empty:\r\nContent-Type: text/plain";
  plan.body = Bytes("k=v");
  const Exchange exchange = Perform(server.Port(), plan);
  EXPECT_TRUE(exchange.sent);
  EXPECT_EQ(exchange.body, "done");

  ASSERT_EQ(server.RequestCount(), 1u);
  const RecordedRequest request = server.Requests()[0];
  EXPECT_EQ(request.requestLine, "POST /form%20a?x=&y=\xC9\xF1 HTTP/1.1");
  EXPECT_EQ(request.Header("Host"), "127.0.0.1:" + std::to_string(server.Port()));
  EXPECT_EQ(request.Header("User-Agent"), "TestAgent/1.0");
  EXPECT_EQ(request.Headers("Accept"), std::vector<std::string>{"text/html"});  // replaces the default
  EXPECT_EQ(request.Headers("X-Empty"), std::vector<std::string>{""});
  EXPECT_EQ(request.Headers("Content-Type"), std::vector<std::string>{"text/plain"});
  // With no Expect header either, the body is not held back waiting for a 100 Continue.
  EXPECT_EQ(request.Headers("Accept-Encoding"), std::vector<std::string>{});  // nothing decompressed
  EXPECT_EQ(request.Headers("Expect"), std::vector<std::string>{});
  EXPECT_EQ(request.Header("Content-Length"), "3");
  EXPECT_EQ(request.body, "k=v");
}

TEST(HttpSessionTest, AgentNameEndsAtItsFirstLineBreak) {
  LoopbackServer server([](const RecordedRequest&) { return Ok(""); });
  // Each form of line break, LF, CR and CR LF, must end the agent name there, so the text after it
  // never turns into a header of its own.
  for (const std::string agent : {"A/1\nX-Evil: 1", "A/1\rX-Evil: 1", "A/1\r\nX-Evil: 1"}) {
    RequestPlan plan;
    plan.agent = agent;
    Perform(server.Port(), plan);
    // Each Perform here sends one request, so the last recorded one belongs to this iteration.
    const RecordedRequest request = server.Requests().back();
    EXPECT_EQ(request.Headers("User-Agent"), std::vector<std::string>{"A/1"}) << request.raw;
    EXPECT_EQ(request.Headers("X-Evil"), std::vector<std::string>{}) << request.raw;
  }
}

TEST(HttpSessionTest, GetWithABodySendsTheBodyUnderTheGetVerb) {
  LoopbackServer server([](const RecordedRequest&) { return Ok(""); });
  RequestPlan plan;
  // Three bytes with a NUL in the middle: the body must arrive whole, past the NUL, and the verb
  // must stay GET.
  plan.body = Bytes(std::string("a\0b", 3));
  Perform(server.Port(), plan);
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(server.Requests()[0].requestLine, "GET / HTTP/1.1");
  EXPECT_EQ(server.Requests()[0].body, std::string("a\0b", 3));
}

TEST(HttpSessionTest, ChunkedBodyArrivesInPiecesAndHeaderBlockIsRaw) {
  const std::string body(3000, 'x');
  LoopbackServer server([&body](const RecordedRequest&) {
    // Chunk sizes are hexadecimal: 7D0 is 2000 and 3E8 is 1000, making up the 3000 bytes. The
    // status line ends in a bare LF, X-A has two blanks before its value, and the final 0 chunk
    // carries a trailer.
    return Reply{"HTTP/1.1 200 OK\nTransfer-Encoding: chunked\r\nX-A:  1\r\n\r\n" "7D0\r\n" + body.substr(0, 2000) +
                 "\r\n3E8\r\n" + body.substr(2000) + "\r\n0\r\nX-Trailer: t\r\n\r\n"};
  });
  const Exchange exchange = Perform(server.Port(), {});
  // 3000 bytes take at least three reads of 1024, so the body is put together across reads and
  // chunks.
  EXPECT_EQ(exchange.body, body);
  ASSERT_TRUE(exchange.headersDelivered);
  // Every line ends in CR LF (also one that came with a bare LF), then one
  // more CR LF; trailers are not part of it.
  EXPECT_EQ(exchange.headers, kWinInet ? "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nX-A: 1\r\n\r\n"
                                       : "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nX-A:  1\r\n\r\n");
}

TEST(HttpSessionTest, CompressedBodyIsDeliveredAsItCame) {
  // The bytes include NULs, so the string is built with its length, 13.
  const std::string gzipped("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03\x01\x00\x00", 13);
  // Content-Encoding: gzip must not make the layer unpack anything: the request asked for no
  // encoding, and the bytes come back as sent.
  LoopbackServer server([&gzipped](const RecordedRequest&) { return Ok(gzipped, "Content-Encoding: gzip\r\n"); });
  EXPECT_EQ(Perform(server.Port(), {}).body, gzipped);
}

TEST(HttpSessionTest, HeaderQueryNeedsRoomForTheBlockAndItsNul) {
  LoopbackServer server([](const RecordedRequest&) { return Ok("b"); });
  auto session = HttpSession::Open("a", std::nullopt, kShortTimeouts);
  auto connection = session->Connect("127.0.0.1", server.Port());
  auto request = connection->OpenRequest("GET", "/", "HTTP/1.1", kPlainFlags);
  ASSERT_TRUE(request->Send("", nullptr));
  // 38 bytes: 15 for the status line, 17 for Content-Length: 1, and three CR LF pairs.
  const std::string expected = "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n";

  // A buffer of exactly 38 bytes has no room for the NUL after the block, so the query fails,
  // writes nothing and reports 39 as the length needed.
  std::string buffer(expected.size(), ' ');
  std::size_t length = buffer.size();
  EXPECT_FALSE(request->QueryRawHeaders(buffer.data(), &length));
  EXPECT_EQ(buffer, std::string(expected.size(), ' '));  // untouched
  EXPECT_EQ(length, expected.size() + 1);                 // the size needed

  // With 39 bytes the query succeeds; the returned length, 38, leaves out the NUL that now ends
  // the buffer.
  buffer.assign(expected.size() + 1, ' ');
  length = buffer.size();
  ASSERT_TRUE(request->QueryRawHeaders(buffer.data(), &length));
  EXPECT_EQ(length, expected.size());
  EXPECT_EQ(buffer, expected + '\0');
}

// The 302 says "Connection: close", as the server does: otherwise the
// followed request could go out on the closing connection and fail by timing.
TEST(HttpSessionTest, RedirectsAreFollowedUnlessTheRequestSaysNot) {
  // Only /start gets the 302; the followed request for /end, like any other target, gets the 200
  // with the body second.
  LoopbackServer server([](const RecordedRequest& request) {
    if (request.requestLine == "GET /start HTTP/1.1") {
      return Reply{"HTTP/1.1 302 Found\r\nLocation: /end\r\nContent-Length: 5\r\nConnection: close\r\n\r\nfirst"};
    }
    return Ok("second");
  });
  RequestPlan plan;
  plan.objectName = "/start";
  // When followed, two requests reach the server, the body and headers are those of the 200, and
  // the 302's body first is dropped.
  const Exchange followed = Perform(server.Port(), plan);
  EXPECT_EQ(followed.body, "second");
  EXPECT_EQ(followed.headers, "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\n");
  EXPECT_EQ(server.RequestCount(), 2u);

  // With kNoAutoRedirect the 302 itself comes back with its body and headers, and only one more
  // request goes out, 3 in all.
  plan.flags |= http_flags::kNoAutoRedirect;
  const Exchange stopped = Perform(server.Port(), plan);
  EXPECT_EQ(stopped.body, "first");
  EXPECT_EQ(stopped.headers, "HTTP/1.1 302 Found\r\nLocation: /end\r\nContent-Length: 5\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(server.RequestCount(), 3u);
}

TEST(HttpSessionTest, ProcessCookieStoreIsSharedExceptByNoCookiesRequests) {
  // Only /set and /set-private set a cookie; every other target gets a plain 200.
  LoopbackServer server([](const RecordedRequest& request) {
    if (request.requestLine == "GET /set HTTP/1.1") return Ok("", "Set-Cookie: storeTest=1; Path=/\r\n");
    if (request.requestLine == "GET /set-private HTTP/1.1") return Ok("", "Set-Cookie: privateTest=2; Path=/\r\n");
    return Ok("");
  });
  RequestPlan plan;
  plan.objectName = "/set";
  Perform(server.Port(), plan);  // stored...
  plan.objectName = "/next";
  Perform(server.Port(), plan);  // ...and sent again by a later request

  // The copy keeps the plan otherwise, sets kNoCookies and carries its own Cookie header in the
  // block.
  RequestPlan noCookies = plan;
  noCookies.flags |= http_flags::kNoCookies;
  noCookies.objectName = "/set-private";
  noCookies.headerBlock = "Cookie: own=1";
  Perform(server.Port(), noCookies);  // sends only its own, stores nothing
  Perform(server.Port(), plan);

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 4u);
  // The first request has nothing stored yet; the fourth still carries only storeTest=1, so the
  // privateTest cookie of the third was not stored.
  EXPECT_EQ(requests[0].Headers("Cookie"), std::vector<std::string>{});
  EXPECT_EQ(requests[1].Header("Cookie"), "storeTest=1");
  EXPECT_EQ(requests[2].Headers("Cookie"), std::vector<std::string>{"own=1"});
  EXPECT_EQ(requests[3].Header("Cookie"), "storeTest=1");
}

TEST(HttpSessionTest, ProxyListSendsPlainHttpThroughTheProxy) {
  LoopbackServer proxy([](const RecordedRequest&) { return Ok("from proxy"); });
  RequestPlan plan;
  // The .invalid name is reserved never to resolve, so an answer can only come through the proxy;
  // the 80 passed to Perform is the origin's port, not the proxy's.
  plan.host = "origin.invalid";
  plan.objectName = "/page?a=1";
  plan.proxyList = "http=127.0.0.1:" + std::to_string(proxy.Port());
  const Exchange exchange = Perform(80, plan);
  EXPECT_EQ(exchange.body, "from proxy");
  ASSERT_EQ(proxy.RequestCount(), 1u);
  // The request line carries the absolute URL, the form that tells a proxy which origin is meant.
  EXPECT_EQ(proxy.Requests()[0].requestLine, kWinInet ? "GET http://origin.invalid:80/page?a=1 HTTP/1.1"
                                                      : "GET http://origin.invalid/page?a=1 HTTP/1.1");
}

// The failure codes and texts of the libcurl layer. The WinInet layer has a
// test of its own for these (http_session_failure_wininet_test.cpp): Wine's
// WinInet gives other codes.
#if !MORVESSA_HTTP_WININET
TEST(HttpSessionTest, FailuresKeepTheLibrarysCodeAndText) {
  int closedPort = 0;
  { closedPort = LoopbackServer([](const RecordedRequest&) { return Reply{}; }).Port(); }
  RequestPlan unresolvable;
  unresolvable.host = "no-such-host.invalid";
  const struct {
    const char* name;
    int port;
    RequestPlan plan;
    FailureKind kind;
  } cases[] = {
      {"refused", closedPort, {}, FailureKind::Refused},
      {"unresolvable", 80, unresolvable, FailureKind::Dns},
  };
  // Each case must fail before Send completes: nothing sent, no body or headers, and a failure of
  // the expected kind with a non-zero code and non-empty text.
  for (const auto& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    const Exchange exchange = Perform(c.port, c.plan);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << c.name;  // a bound on a hang, not a speed claim
    EXPECT_FALSE(exchange.sent) << c.name;
    EXPECT_EQ(exchange.body, "") << c.name;
    EXPECT_FALSE(exchange.headersDelivered) << c.name;
    ASSERT_TRUE(exchange.failure) << c.name;
    EXPECT_EQ(exchange.failure->kind, c.kind) << c.name << ": " << exchange.failure->detail;
    EXPECT_NE(exchange.failure->code, 0) << c.name;
    EXPECT_NE(exchange.failure->detail, "") << c.name;
  }
}

#endif  // !MORVESSA_HTTP_WININET

TEST(HttpSessionTest, StalledOrResetAnswersEndWithWhatArrivedAndTheirReason) {
  // sent is true only once the status line and headers are in. A stall ends with Timeout through
  // the 1 s idle bound, a reset or close before the promised nine body bytes with Network, and the
  // whole answer with no failure. Cases given only their bytes close afterwards, which is how the
  // WinInet skip below matches the unanswered case by AfterReply::Close.
  const struct {
    const char* name;
    Reply reply;
    bool sent;
    std::string body;
    std::optional<FailureKind> kind;
  } cases[] = {
      {"silent server", Reply{"", AfterReply::Stall}, false, "", FailureKind::Timeout},
      {"stall in the headers", Reply{"HTTP/1.1 200 OK\r\n", AfterReply::Stall}, false, "", FailureKind::Timeout},
      {"stall in the body", Reply{"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", AfterReply::Stall}, true, "abc",
       FailureKind::Timeout},
      {"reset in the body", Reply{"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", AfterReply::Reset}, true, "abc",
       FailureKind::Network},
      {"closed in the body", Reply{"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc"}, true, "abc",
       FailureKind::Network},
      {"closed without an answer", Reply{""}, false, "", FailureKind::Network},
      {"whole answer", Reply{"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc"}, true, "abc", std::nullopt},
  };
  for (const auto& c : cases) {
    // WinInet reports a server that closes without answering as sent, with
    // status 0; its kinds are checked in its own test.
    if (kWinInet && c.reply.bytes.empty() && c.reply.after == AfterReply::Close) continue;
    // A server per case, so every case starts on its own port; it returns the case's reply to
    // whatever request arrives.
    LoopbackServer server([&c](const RecordedRequest&) { return c.reply; });
    const auto start = std::chrono::steady_clock::now();
    const Exchange exchange = Perform(server.Port(), {});
    // The idle bound is 1 s; anything near the 30 s default would be a hang.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << c.name;
    EXPECT_EQ(exchange.sent, c.sent) << c.name;
    // A reset may discard bytes the client had not read yet.
    if (c.reply.after != AfterReply::Reset) {
      EXPECT_EQ(exchange.body, c.body) << c.name;
    }
    if (kWinInet) continue;
    // The kinds are compared as optionals, so the whole answer passes only when LastFailure is
    // empty, and every other case only with its own kind.
    EXPECT_EQ(exchange.failure ? std::optional(exchange.failure->kind) : std::nullopt, c.kind)
        << c.name << ": " << (exchange.failure ? exchange.failure->detail : "");
  }
}

// Every stage, on every backend: WinInet's blocked calls under Wine are
// left to a worker that the request stops waiting for.
TEST(HttpSessionTest, CancelOrDeadlineEndsAWaitAtAnyStage) {
  // Long idle bounds: only the cancel token or the deadline can end these.
  const HttpTimeouts patient{30'000ms, 30'000ms};
  // The connecting stage uses this port, the silent server stands for the wait for an answer, and
  // the stalling server for the wait after three of nine body bytes.
  UnansweredPort unanswered;
  LoopbackServer silent([](const RecordedRequest&) { return Reply{"", AfterReply::Stall}; });
  LoopbackServer stallInBody([](const RecordedRequest&) {
    return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", AfterReply::Stall};
  });
  const struct {
    const char* stage;
    int port;
    bool sent;
  } stages[] = {
      {"connecting", unanswered.Port(), false},
      {"waiting for the answer", silent.Port(), false},
      {"waiting for the body", stallInBody.Port(), true},
  };
  for (const auto& stage : stages) {
    for (const bool byCancel : {true, false}) {
      CancelToken token;
      RequestPlan plan;
      plan.timeouts = patient;
      plan.control.cancel = &token;
      // The deadline falls 300 ms from now, when the canceller would otherwise cancel, so both
      // variants end each stage at about the same point.
      if (!byCancel) plan.control.deadline = std::chrono::steady_clock::now() + 300ms;
      const auto start = std::chrono::steady_clock::now();
      // The thread sleeps in both variants but cancels only in the first; it holds a reference to
      // token, so it is joined before the token goes out of scope.
      std::thread canceller([&token, byCancel] {
        std::this_thread::sleep_for(300ms);
        if (byCancel) token.Cancel();
      });
      const Exchange exchange = Perform(stage.port, plan);
      canceller.join();
      const std::string name = std::string(stage.stage) + (byCancel ? ", cancelled" : ", deadline");
      // Generous, against a hang only: the 30 s bounds must not be what ended it.
      EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << name;
      // sent is true only in the body stage, where the headers had arrived before the wait began.
      EXPECT_EQ(exchange.sent, stage.sent) << name;
      ASSERT_TRUE(exchange.failure) << name;
      // A deadline ends with the same kind as an idle timeout; only the token gives Cancelled.
      EXPECT_EQ(exchange.failure->kind, byCancel ? FailureKind::Cancelled : FailureKind::Timeout)
          << name << ": " << exchange.failure->detail;
    }
  }
}


TEST(HttpSessionTest, UnusableHostPortOrVerbOpensNothing) {
  // Opened without timeouts, so the layer's defaults apply; no request is sent in this test, only
  // handles are asked for.
  auto session = HttpSession::Open("a", std::nullopt);
  ASSERT_NE(session, nullptr);
  const struct {
    std::string host;
    int port;
    bool opens;
  } cases[] = {
      {"127.0.0.1", 0, true}, {"example.com", 65535, true}, {"", 80, false},          {"a/b", 80, false},
      {"user@host", 80, false}, {"a b", 80, false},          {"host", -1, false},      {"host", 65536, false},
  };
  // Ports 0 and 65535 are accepted while -1 and 65536 are refused; an empty host, or one
  // containing a slash, an at sign or a blank, gets no connection.
  for (const auto& c : cases) EXPECT_EQ(session->Connect(c.host, c.port) != nullptr, c.opens) << c.host << ":" << c.port;
  auto connection = session->Connect("127.0.0.1", 80);
  // An empty verb or an empty object name gets no request handle.
  EXPECT_EQ(connection->OpenRequest("", "/", "HTTP/1.1", kPlainFlags), nullptr);
  EXPECT_EQ(connection->OpenRequest("GET", "", "HTTP/1.1", kPlainFlags), nullptr);
}

}  // namespace
}  // namespace morvessa::platform
