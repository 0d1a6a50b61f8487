// The loopback HTTP server that the fetch tests, the stand-in server and the
// benchmarks rely on, driven by a plain socket client so that what it records
// and sends is checked byte for byte.
#include "tools/loopback_server/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "tools/loopback_server/http_answer.h"

namespace morvessa::tools {
namespace {

// A blocking client socket connected to the server.
class RawClient {
 public:
  explicit RawClient(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawClient() { close(fd_); }
  bool Connected() const { return connected_; }
  // True when bytes (or the end of the stream) arrive within `ms`.
  bool ReadableWithin(int ms) const {
    pollfd ready{fd_, POLLIN, 0};
    return poll(&ready, 1, ms) == 1;
  }
  void Send(const std::string& bytes) { ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  // False when the write failed (the server closed the connection).
  bool SendSome(const std::string& bytes) { return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) > 0; }
  // Reads until `count` bytes arrived or the stream ends; errno of a failed
  // read is left in `error`.
  std::string Receive(std::size_t count, int* error = nullptr) {
    std::string got;
    char chunk[1024];
    while (got.size() < count) {
      const ssize_t n = read(fd_, chunk, std::min(sizeof chunk, count - got.size()));
      if (n <= 0) {
        if (error != nullptr) *error = n < 0 ? errno : 0;
        break;
      }
      got.append(chunk, static_cast<std::size_t>(n));
    }
    return got;
  }

 private:
  int fd_;
  bool connected_ = false;
};

TEST(LoopbackServerTest, RecordsRequestAndSendsReplyBytesUnchanged) {
  LoopbackServer server([](const RecordedRequest& request) {
    return Reply{"HTTP/1.1 200 OK\r\n\r\nbody for " + request.body};
  });
  RawClient client(server.Port());
  ASSERT_TRUE(client.Connected());
  client.Send("POST /a%20b?x=1 HTTP/1.1\r\nHost: h\r\ncontent-length: 3\r\nX-Two: 2\r\n\r\nabc");
  EXPECT_EQ(client.Receive(1000), "HTTP/1.1 200 OK\r\n\r\nbody for abc");

  ASSERT_EQ(server.RequestCount(), 1u);
  const RecordedRequest request = server.Requests()[0];
  EXPECT_EQ(request.requestLine, "POST /a%20b?x=1 HTTP/1.1");
  EXPECT_EQ(request.headerBlock, "Host: h\r\ncontent-length: 3\r\nX-Two: 2");
  EXPECT_EQ(request.body, "abc");
  EXPECT_EQ(request.Header("Content-Length"), "3");
  EXPECT_EQ(request.Header("Missing"), "");
  EXPECT_EQ(request.connection, 1);
}

TEST(LoopbackServerTest, ChunkedRequestBodyIsKeptRaw) {
  LoopbackServer server([](const RecordedRequest&) { return Reply{"HTTP/1.1 204 No Content\r\n\r\n"}; });
  RawClient client(server.Port());
  client.Send("PUT / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n");
  client.Receive(1000);
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(server.Requests()[0].body, "3\r\nabc\r\n0\r\n\r\n");
}

TEST(LoopbackServerTest, KeepAliveServesTheNextRequestOnTheSameConnection) {
  int served = 0;
  LoopbackServer server([&served](const RecordedRequest&) {
    ++served;
    return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n" + std::to_string(served), AfterReply::KeepAlive};
  });
  RawClient client(server.Port());
  client.Send("GET /1 HTTP/1.1\r\n\r\n");
  EXPECT_EQ(client.Receive(39), "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n1");
  client.Send("GET /2 HTTP/1.1\r\n\r\n");
  EXPECT_EQ(client.Receive(39), "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n2");
  EXPECT_EQ(server.ConnectionCount(), 1);
  EXPECT_EQ(server.Requests()[1].requestLine, "GET /2 HTTP/1.1");
}

TEST(LoopbackServerTest, ResetAbortsTheConnectionAfterThePartialReply) {
  LoopbackServer server([](const RecordedRequest&) {
    return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart", AfterReply::Reset};
  });
  RawClient client(server.Port());
  client.Send("GET / HTTP/1.1\r\n\r\n");
  int error = -1;
  const std::string got = client.Receive(1000, &error);
  EXPECT_EQ(error, ECONNRESET);
  EXPECT_LE(got.size(), 44u);  // data before a reset may be dropped
}

TEST(LoopbackServerTest, DestructionEndsAStall) {
  const auto start = std::chrono::steady_clock::now();
  {
    LoopbackServer server([](const RecordedRequest&) { return Reply{"HTTP/1.1 200 OK\r\n", AfterReply::Stall}; });
    RawClient client(server.Port());
    client.Send("GET / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(client.Receive(17), "HTTP/1.1 200 OK\r\n");
  }  // the server goes first while the client still holds the connection
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(LoopbackServerTest, DelayHoldsTheReplyBackUntilDestruction) {
  const auto start = std::chrono::steady_clock::now();
  {
    LoopbackServer server([](const RecordedRequest&) {
      return Reply{"HTTP/1.1 200 OK\r\n\r\n", AfterReply::Close, std::chrono::minutes(1)};
    });
    RawClient client(server.Port());
    client.Send("GET / HTTP/1.1\r\n\r\n");
    while (server.RequestCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(client.ReadableWithin(200));  // received, but not answered yet
  }  // destruction cuts the minute short
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(LoopbackServerTest, SharedBodyFollowsTheReplyBytes) {
  const auto page = std::make_shared<const std::string>(300000, 'p');  // more than one socket buffer
  LoopbackServer server([&page](const RecordedRequest&) {
    return Reply{.bytes = AnswerHead(200, "text/html", page->size()), .sharedBody = page};
  });
  RawClient client(server.Port());
  client.Send("GET / HTTP/1.1\r\n\r\n");
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 300000\r\n"
                           "Connection: close\r\n\r\n";
  EXPECT_EQ(client.Receive(head.size() + page->size() + 1), head + *page);  // and then the end of the stream
}

TEST(LoopbackServerTest, ListenOnAPortTakenReportsTheAddressAndTheReason) {
  std::string error;
  const auto first = LoopbackServer::Listen(0, [](const RecordedRequest&) { return Reply{}; }, error);
  ASSERT_NE(first, nullptr) << error;
  const auto second = LoopbackServer::Listen(first->Port(), [](const RecordedRequest&) { return Reply{}; }, error);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(error.rfind("cannot listen on 127.0.0.1:" + std::to_string(first->Port()) + ": ", 0), 0u) << error;
  EXPECT_GT(error.size(), std::string("cannot listen on 127.0.0.1:" + std::to_string(first->Port()) + ": ").size());
}

TEST(LoopbackServerTest, AHeadWithoutEndIsCutOffUnanswered) {
  LoopbackServer server([](const RecordedRequest&) { return Reply{"HTTP/1.1 200 OK\r\n\r\n"}; });
  RawClient client(server.Port());
  client.Send("GET / HTTP/1.1\r\n");
  const std::string header = "X-Fill: " + std::string(1000, 'f') + "\r\n";
  // The server closes while the client still writes; a write into the closed
  // connection fails, which ends the filling.
  for (int i = 0; i < 2000 && client.SendSome(header); ++i) {
  }
  int error = 0;
  EXPECT_EQ(client.Receive(100, &error), "");
  EXPECT_EQ(server.RequestCount(), 0u);
}

// The thread stacks mapped in this process, counted by their guard pages:
// glibc maps each stack with one page below it that nothing may touch, and
// keeps it mapped until the thread is joined.
int ThreadStackGuards() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  int guards = 0;
  while (std::getline(maps, line)) {
    unsigned long start = 0, end = 0;
    char permissions[5] = {};
    if (std::sscanf(line.c_str(), "%lx-%lx %4s", &start, &end, permissions) == 3 &&
        std::string(permissions) == "---p" && end - start == static_cast<unsigned long>(sysconf(_SC_PAGESIZE))) {
      ++guards;
    }
  }
  return guards;
}

// A server that runs for days serves thousands of connections: the threads
// of those that ended must not stay behind, each holding its stack.
TEST(LoopbackServerTest, ThreadsOfEndedConnectionsDoNotAccumulate) {
  LoopbackServer server([](const RecordedRequest&) { return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}; });
  const auto exchange = [&server] {
    RawClient client(server.Port());
    client.Send("GET / HTTP/1.1\r\n\r\n");
    client.Receive(1000);  // to the end of the stream: the server closed
  };
  exchange();
  const int before = ThreadStackGuards();
  constexpr int kConnections = 100;
  for (int i = 0; i < kConnections; ++i) exchange();
  EXPECT_LT(ThreadStackGuards() - before, 10) << "thread stacks still mapped after " << kConnections << " connections";
}

}  // namespace
}  // namespace morvessa::tools
