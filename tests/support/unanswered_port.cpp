#include "support/unanswered_port.h"

#include <cstdio>
#include <cstdlib>

namespace morvessa::testing {

namespace net = tools::net;

UnansweredPort::UnansweredPort() {
  // Room for one connection not yet accepted (a backlog of 0 still takes
  // one); two more attempts fill it for good, and later ones get no answer.
  listener_ = net::ListenOnLoopback(&port_, 0);
  if (listener_ == net::kNoSocket) {
    std::fprintf(stderr, "UnansweredPort listen: %s\n", net::LastErrorText());
    std::abort();
  }
  for (int i = 0; i < 2; ++i) fillers_.push_back(net::StartConnecting(port_));
}

UnansweredPort::~UnansweredPort() {
  for (const net::Socket filler : fillers_) {
    if (filler != net::kNoSocket) net::Close(filler);
  }
  net::Close(listener_);
}

}  // namespace morvessa::testing
