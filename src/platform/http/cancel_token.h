// A flag one thread raises to stop work that another thread is doing. The
// HTTP layer checks it while a transfer runs and ends the transfer soon after
// it is raised.
#pragma once

#include <atomic>

namespace morvessa {

class CancelToken {
 public:
  void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> cancelled_{false};
};

}  // namespace morvessa
