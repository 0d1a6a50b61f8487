/*
 * Blocks SIGINT and SIGTERM for the constructing thread and the threads it starts later, lets Wait
 * take one with sigwait, and restores the earlier mask on destruction.
 */
#include "tools/loopback_server/stop_signals.h"

#include <pthread.h>

namespace morvessa::tools {

StopSignals::StopSignals() {
  sigemptyset(&stopSignals_);
  sigaddset(&stopSignals_, SIGINT);
  sigaddset(&stopSignals_, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals_, &previousMask_);
}

StopSignals::~StopSignals() { pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr); }

void StopSignals::Wait() const {
  int signal = 0;
  sigwait(&stopSignals_, &signal);
}

}  // namespace morvessa::tools
