// A thread of its own for calls that may block for long and cannot be
// interrupted (WinInet's under Wine: closing the handle does not end them),
// so that the caller waits only as long as it wants to.
//
// Run hands one call to the worker and waits until it returns or the
// caller's `giveUp` says to stop waiting. A worker given up on is
// abandoned: it finishes that call by itself and then ends, and runs no
// further call. Whatever a call touches must therefore be owned by the call
// (captured by value or through a shared_ptr), never borrowed from the
// caller.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace morvessa::platform {

class CallWorker {
 public:
  CallWorker() = default;
  // An idle worker's thread is joined; an abandoned one is left to end by
  // itself once its call returns.
  ~CallWorker();
  CallWorker(const CallWorker&) = delete;
  CallWorker& operator=(const CallWorker&) = delete;

  // Runs `call` on the worker's thread (started on the first call). True
  // when it returned; false when `giveUp`, asked at once and then every
  // `interval`, said true first, or when the worker was abandoned before.
  bool Run(std::function<void()> call, const std::function<bool()>& giveUp,
           std::chrono::milliseconds interval);

  bool Abandoned() const { return abandoned_; }

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
  bool abandoned_ = false;
};

}  // namespace morvessa::platform
