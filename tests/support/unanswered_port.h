// A port on 127.0.0.1 that takes no connection: its listening socket's
// queue is kept full and nothing is accepted, so that a connection attempt
// waits without an answer (a server that cannot be reached in time).
#pragma once

#include <vector>

#include "tools/loopback_server/loopback_socket.h"

namespace morvessa::testing {

class UnansweredPort {
 public:
  UnansweredPort();
  ~UnansweredPort();
  UnansweredPort(const UnansweredPort&) = delete;
  UnansweredPort& operator=(const UnansweredPort&) = delete;
  int Port() const { return port_; }

 private:
  tools::net::Socket listener_;
  std::vector<tools::net::Socket> fillers_;
  int port_ = 0;
};

}  // namespace morvessa::testing
