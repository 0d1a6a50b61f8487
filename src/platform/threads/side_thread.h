// A second thread for work that runs beside the calling thread's own.
//
// Left to itself, the scheduler of some systems (seen on a two-processor
// virtual machine) queues a new thread on its creator's processor, behind
// the busy creator, for up to a few milliseconds, in most starts: work meant
// to halve a wait of a few milliseconds then barely starts before the
// creator's half is done. Where the system lets the program say so, this
// thread is therefore started on another processor than the caller's, and
// free to move anywhere from its first instruction on.
#pragma once

#include <functional>
#include <memory>

namespace morvessa::platform {

class SideThread {
 public:
  SideThread();
  SideThread(const SideThread&) = delete;
  SideThread& operator=(const SideThread&) = delete;
  ~SideThread();  // joins a thread still running

  // Starts `work`, which must not throw, on a new thread. False when no
  // thread could be started (nothing runs then) or this one was started
  // already.
  bool Start(std::function<void()> work);

  // Waits for the work to end; returns at once when none was started.
  void Join();

  // Started and not yet joined.
  bool Joinable() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace morvessa::platform
