// SIGINT and SIGTERM for a program that serves until it is told to stop:
// instead of a handler that interrupts whichever thread runs, one thread
// waits for them. While a StopSignals lives, both signals are blocked on the
// thread that made it and on every thread started from it afterwards (the
// server's threads), so make it before the server.
//
//   StopSignals stop;
//   auto server = LoopbackServer::Listen(port, handler, error);
//   ...
//   stop.Wait();  // returns when SIGINT or SIGTERM arrives
#pragma once

#include <signal.h>

namespace morvessa::tools {

class StopSignals {
 public:
  StopSignals();
  // Gives the thread back the signal mask it had.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Waits until SIGINT or SIGTERM arrives (at once when one is pending).
  void Wait() const;

 private:
  sigset_t stopSignals_;
  sigset_t previousMask_;
};

}  // namespace morvessa::tools
