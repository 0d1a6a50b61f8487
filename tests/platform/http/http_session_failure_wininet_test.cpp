// Why a request failed, as the WinInet layer keeps it: the kind, WinInet's
// code and text, and the bounds of the caller's cancel token and deadline.
// Wine's codes differ from Windows' (see http_session_wininet.cpp), so only
// kinds are checked, never exact codes.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/http/http_session.h"
#include "tools/loopback_server/loopback_server.h"

namespace morvessa::platform {
namespace {

using morvessa::tools::AfterReply;
using morvessa::tools::LoopbackServer;
using morvessa::tools::RecordedRequest;
using morvessa::tools::Reply;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Outcome {
  bool sent = false;
  std::string body;
  std::optional<Failure> failure;
  Clock::duration took{};
};

// One GET through every handle, the body read in 1024-byte pieces.
Outcome Fetch(int port, const HttpTimeouts& timeouts, const RequestControl& control = {}) {
  Outcome outcome;
  const auto start = Clock::now();
  auto session = HttpSession::Open("TestAgent/1.0", std::nullopt, timeouts);
  auto connection = session ? session->Connect("127.0.0.1", port) : nullptr;
  auto request = connection ? connection->OpenRequest("GET", "/", "HTTP/1.1", 0, control) : nullptr;
  if (!request) {
    ADD_FAILURE() << "no request";
    return outcome;
  }
  outcome.sent = request->Send("", nullptr);
  std::uint8_t piece[1024];
  while (const std::size_t count = request->Read(piece, sizeof piece)) {
    outcome.body.append(reinterpret_cast<const char*>(piece), count);
  }
  outcome.failure = request->LastFailure();
  outcome.took = Clock::now() - start;
  return outcome;
}

const HttpTimeouts kShort{2000ms, 1000ms};

TEST(HttpSessionFailureTest, EachFailureKeepsItsKindAndAGoodAnswerNone) {
  const struct {
    const char* name;
    Reply reply;
    bool sent;
    std::optional<FailureKind> kind;
  } cases[] = {
      {"complete answer", Reply{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}, true, std::nullopt},
      {"silent server", Reply{"", AfterReply::Stall}, false, FailureKind::Timeout},
      {"stall in the headers", Reply{"HTTP/1.1 200 OK\r\n", AfterReply::Stall}, false, FailureKind::Timeout},
      {"stall in the body", Reply{"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", AfterReply::Stall}, true,
       FailureKind::Timeout},
      {"closed in the body", Reply{"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc"}, true, FailureKind::Network},
      {"closed without answering", Reply{""}, false, FailureKind::Network},
  };
  for (const auto& c : cases) {
    LoopbackServer server([&c](const RecordedRequest&) { return c.reply; });
    const Outcome outcome = Fetch(server.Port(), kShort);
    EXPECT_EQ(outcome.sent, c.sent) << c.name;
    ASSERT_EQ(outcome.failure.has_value(), c.kind.has_value()) << c.name;
    if (c.kind) {
      EXPECT_EQ(FailureKindName(outcome.failure->kind), FailureKindName(*c.kind)) << c.name;
    }
  }
}

TEST(HttpSessionFailureTest, RefusedConnectionSaysSoWithWinInetsCodeAndText) {
  int closedPort = 0;
  {
    LoopbackServer server([](const RecordedRequest&) { return Reply{}; });
    closedPort = server.Port();
  }
  const Outcome outcome = Fetch(closedPort, kShort);
  EXPECT_FALSE(outcome.sent);
  ASSERT_TRUE(outcome.failure.has_value());
  EXPECT_EQ(FailureKindName(outcome.failure->kind), "refused");
  EXPECT_NE(outcome.failure->code, 0);
  EXPECT_FALSE(outcome.failure->detail.empty());  // wininet.dll's message for the code
}

TEST(HttpSessionFailureTest, DeadlineEndsAStalledBodyLongBeforeTheIdleLimit) {
  LoopbackServer server(
      [](const RecordedRequest&) { return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", AfterReply::Stall}; });
  RequestControl control;
  control.deadline = Clock::now() + 700ms;
  const Outcome outcome = Fetch(server.Port(), {2000ms, 20000ms}, control);
  EXPECT_EQ(outcome.body, "abc");
  ASSERT_TRUE(outcome.failure.has_value());
  EXPECT_EQ(FailureKindName(outcome.failure->kind), "timeout");
  EXPECT_LT(outcome.took, 10s);  // a bound on a hang: the idle limit is 20 s
}

TEST(HttpSessionFailureTest, CancelTokenEndsTheTransferAsCancelled) {
  LoopbackServer server(
      [](const RecordedRequest&) { return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", AfterReply::Stall}; });
  CancelToken cancel;
  std::thread canceller([&cancel] {
    std::this_thread::sleep_for(300ms);
    cancel.Cancel();
  });
  RequestControl control;
  control.cancel = &cancel;
  // The receive limit is far away: the request stops waiting for the read
  // blocked in WinInet (which under Wine goes on until that limit) at once.
  const Outcome outcome = Fetch(server.Port(), {2000ms, 20000ms}, control);
  canceller.join();
  ASSERT_TRUE(outcome.failure.has_value());
  EXPECT_EQ(FailureKindName(outcome.failure->kind), "cancelled");
  EXPECT_LT(outcome.took, 10s);  // against a hang: the receive limit is 20 s
}

}  // namespace
}  // namespace morvessa::platform
