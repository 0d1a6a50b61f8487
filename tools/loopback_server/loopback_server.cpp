#include "tools/loopback_server/loopback_server.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <mutex>
#include <thread>

#include "textops/text.h"
#include "tools/loopback_server/loopback_socket.h"

namespace morvessa::tools {
namespace {

using net::Socket;

// A request head larger than this is not read: the connection is closed, so
// that a client sending a head without end cannot fill the server's memory.
// Requests of the programs tested are at most a few kilobytes.
constexpr std::size_t kMaxRequestHead = 1024 * 1024;

std::string TrimBlanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The header lines of `block` ("\r\n"-joined) as (name, value) pairs.
std::vector<std::pair<std::string, std::string>> HeaderFields(const std::string& block) {
  std::vector<std::pair<std::string, std::string>> fields;
  std::size_t start = 0;
  while (start < block.size()) {
    std::size_t end = block.find("\r\n", start);
    if (end == std::string::npos) end = block.size();
    const std::string line = block.substr(start, end - start);
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
      fields.emplace_back(TrimBlanks(line.substr(0, colon)), TrimBlanks(line.substr(colon + 1)));
    }
    start = end + 2;
  }
  return fields;
}

}  // namespace

std::string RecordedRequest::Header(const std::string& name) const {
  const std::vector<std::string> values = Headers(name);
  return values.empty() ? std::string() : values.front();
}

std::vector<std::string> RecordedRequest::Headers(const std::string& name) const {
  std::vector<std::string> values;
  for (const auto& [fieldName, value] : HeaderFields(headerBlock)) {
    if (EqualsIgnoringAsciiCase(fieldName, name)) values.push_back(value);
  }
  return values;
}

struct LoopbackServer::State {
  // The sockets of a server that listens on `port` (0: a port the system
  // picks), its threads not started yet; null with `error` set when a socket
  // cannot be opened.
  static std::unique_ptr<State> Open(int port, Handler handler, std::string greeting, std::string& error) {
    auto state = std::make_unique<State>();
    state->handler = std::move(handler);
    state->greeting = std::move(greeting);
    if (!net::MakeWakePair(&state->wakeWait, &state->wakeSignal)) {
      error = std::string("cannot make the server's wake-up signal: ") + net::LastErrorText();
      return nullptr;
    }
    state->port = port;
    state->listenSocket = net::ListenOnLoopback(&state->port);
    if (state->listenSocket == net::kNoSocket) {
      error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + net::LastErrorText();
      return nullptr;
    }
    return state;
  }

  ~State() {
    for (const Socket socket : {listenSocket, wakeWait, wakeSignal}) {
      if (socket != net::kNoSocket) net::Close(socket);
    }
  }

  Handler handler;
  std::string greeting;
  Socket listenSocket = net::kNoSocket;
  int port = 0;
  // Raised once at destruction and never read: from then on it is readable
  // for every wait, which wakes all threads at once.
  Socket wakeWait = net::kNoSocket;
  Socket wakeSignal = net::kNoSocket;

  // One thread per connection. Only the accept thread adds and joins them
  // until it ends; the destructor joins the rest after it.
  struct Connection {
    std::thread thread;
    std::atomic<bool> finished{false};
  };
  std::thread acceptThread;
  std::list<Connection> connectionThreads;

  std::mutex handlerMutex;  // calls of `handler` never overlap
  mutable std::mutex requestsMutex;
  std::vector<RecordedRequest> requests;
  std::atomic<int> connections{0};

  // Waits until `socket` is ready or the server stops. True when ready;
  // false when stopping or after `timeoutMs` (-1: no limit).
  bool WaitFor(Socket socket, net::Direction direction, int timeoutMs = -1) const {
    return net::WaitReady(socket, direction, wakeWait, timeoutMs);
  }

  // Waits `delay` unless the server stops first.
  void Sleep(std::chrono::milliseconds delay) const {
    if (delay.count() <= 0) return;
    net::WaitForWake(wakeWait, static_cast<int>(delay.count()));
  }

  // Appends what arrives next to `buffer`. False at end of stream, on error
  // or when the server stops.
  bool ReceiveMore(Socket socket, std::string& buffer) const {
    for (;;) {
      if (!WaitFor(socket, net::Direction::Read)) return false;
      char chunk[4096];
      const long got = net::Receive(socket, chunk, sizeof chunk);
      if (got > 0) {
        buffer.append(chunk, static_cast<std::size_t>(got));
        return true;
      }
      if (got != net::kTryAgain) return false;
    }
  }

  bool SendAll(Socket socket, const std::string& bytes) const {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      if (!WaitFor(socket, net::Direction::Write)) return false;
      const long done = net::Send(socket, bytes.data() + sent, bytes.size() - sent);
      if (done > 0) {
        sent += static_cast<std::size_t>(done);
      } else if (done == net::kBroken) {
        return false;
      }
    }
    return true;
  }

  // Reads one request from the front of `buffer` (receiving more as needed)
  // and removes it from there. False when the connection ends first.
  bool ReadRequest(Socket socket, std::string& buffer, RecordedRequest& request) const {
    std::size_t headerEnd;
    while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
      if (buffer.size() > kMaxRequestHead || !ReceiveMore(socket, buffer)) return false;
    }
    const std::size_t lineEnd = buffer.find("\r\n");
    request.requestLine = buffer.substr(0, lineEnd);
    request.headerBlock = lineEnd < headerEnd ? buffer.substr(lineEnd + 2, headerEnd - lineEnd - 2) : "";
    const std::size_t bodyStart = headerEnd + 4;

    std::size_t bodyEnd = bodyStart;
    if (EqualsIgnoringAsciiCase(request.Header("Transfer-Encoding"), "chunked")) {
      if (!SkipChunks(socket, buffer, bodyEnd)) return false;
    } else {
      const std::string length = request.Header("Content-Length");
      bodyEnd += length.empty() ? 0 : std::strtoull(length.c_str(), nullptr, 10);
      while (buffer.size() < bodyEnd) {
        if (!ReceiveMore(socket, buffer)) return false;
      }
    }
    request.body = buffer.substr(bodyStart, bodyEnd - bodyStart);
    request.raw = buffer.substr(0, bodyEnd);
    buffer.erase(0, bodyEnd);
    return true;
  }

  // Moves `position` past a chunked body (chunks, last chunk, trailers).
  bool SkipChunks(Socket socket, std::string& buffer, std::size_t& position) const {
    for (;;) {
      std::size_t lineEnd;
      while ((lineEnd = buffer.find("\r\n", position)) == std::string::npos) {
        if (!ReceiveMore(socket, buffer)) return false;
      }
      const std::size_t size = std::strtoull(buffer.c_str() + position, nullptr, 16);
      position = lineEnd + 2;
      if (size == 0) break;
      while (buffer.size() < position + size + 2) {
        if (!ReceiveMore(socket, buffer)) return false;
      }
      position += size + 2;
    }
    for (;;) {  // trailer lines up to the empty line
      std::size_t lineEnd;
      while ((lineEnd = buffer.find("\r\n", position)) == std::string::npos) {
        if (!ReceiveMore(socket, buffer)) return false;
      }
      const bool empty = lineEnd == position;
      position = lineEnd + 2;
      if (empty) return true;
    }
  }

  // Discards what the client still sends until it closes, the server stops
  // or `timeoutMs` passes without data (-1: no limit).
  void DrainUntilClosed(Socket socket, int timeoutMs) const {
    char chunk[4096];
    while (WaitFor(socket, net::Direction::Read, timeoutMs)) {
      const long got = net::Receive(socket, chunk, sizeof chunk);
      if (got == 0 || got == net::kBroken) return;
    }
  }

  void Serve(Socket socket, int connection) {
    std::string buffer;
    if (!greeting.empty()) {
      if (SendAll(socket, greeting)) {
        net::ShutdownSending(socket);
        DrainUntilClosed(socket, 2000);
      }
      net::Close(socket);
      return;
    }
    for (;;) {
      RecordedRequest request;
      request.connection = connection;
      if (!ReadRequest(socket, buffer, request)) break;
      {
        std::lock_guard lock(requestsMutex);
        requests.push_back(request);
      }
      Reply reply;
      {
        std::lock_guard lock(handlerMutex);
        reply = handler(request);
      }
      Sleep(reply.delay);
      if (!SendAll(socket, reply.bytes)) break;
      if (reply.sharedBody && !SendAll(socket, *reply.sharedBody)) break;
      if (!reply.repeat.empty()) {
        do Sleep(reply.repeatEvery);
        while (SendAll(socket, reply.repeat));
        break;
      }
      if (reply.after == AfterReply::KeepAlive) continue;
      if (reply.after == AfterReply::Reset) {
        net::ResetOnClose(socket);
        break;
      }
      if (reply.after == AfterReply::Stall) {
        DrainUntilClosed(socket, -1);
        break;
      }
      // Close: send FIN first, then read what the client may still send, so
      // that unread input does not turn the close into a reset.
      net::ShutdownSending(socket);
      DrainUntilClosed(socket, 2000);
      break;
    }
    net::Close(socket);
  }

  void AcceptLoop() {
    while (WaitFor(listenSocket, net::Direction::Read)) {
      const Socket socket = net::Accept(listenSocket);
      if (socket == net::kNoSocket) continue;
      // A server that runs for days serves thousands of connections: the
      // threads of those that ended are joined here, not kept to the end.
      JoinFinishedConnections();
      const int number = ++connections;
      Connection& connection = connectionThreads.emplace_back();
      connection.thread = std::thread([this, socket, number, &connection] {
        Serve(socket, number);
        connection.finished = true;
      });
    }
  }

  void JoinFinishedConnections() {
    for (auto it = connectionThreads.begin(); it != connectionThreads.end();) {
      if (it->finished) {
        it->thread.join();
        it = connectionThreads.erase(it);
      } else {
        ++it;
      }
    }
  }
};

LoopbackServer::LoopbackServer(Handler handler, std::string greeting)
    : LoopbackServer([&] {
        std::string error;
        auto state = State::Open(0, std::move(handler), std::move(greeting), error);
        if (!state) {
          std::fprintf(stderr, "LoopbackServer: %s\n", error.c_str());
          std::abort();
        }
        return state;
      }()) {}

std::unique_ptr<LoopbackServer> LoopbackServer::Listen(int port, Handler handler, std::string& error) {
  auto state = State::Open(port, std::move(handler), {}, error);
  if (!state) return nullptr;
  return std::unique_ptr<LoopbackServer>(new LoopbackServer(std::move(state)));
}

LoopbackServer::LoopbackServer(std::unique_ptr<State> listening) : state_(std::move(listening)) {
  state_->acceptThread = std::thread([state = state_.get()] { state->AcceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
  net::RaiseWake(state_->wakeSignal);
  state_->acceptThread.join();
  // The accept thread has ended, so no connection thread is added any more.
  for (State::Connection& connection : state_->connectionThreads) connection.thread.join();
}  // the state closes the sockets

int LoopbackServer::Port() const { return state_->port; }

std::string LoopbackServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(state_->port) + path;
}

std::vector<RecordedRequest> LoopbackServer::Requests() const {
  std::lock_guard lock(state_->requestsMutex);
  return state_->requests;
}

std::size_t LoopbackServer::RequestCount() const {
  std::lock_guard lock(state_->requestsMutex);
  return state_->requests.size();
}

int LoopbackServer::ConnectionCount() const { return state_->connections.load(); }

}  // namespace morvessa::tools
