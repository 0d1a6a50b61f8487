#include "platform/http/call_worker.h"

#include <condition_variable>
#include <mutex>

namespace morvessa::platform {

struct CallWorker::Shared {
  std::mutex mutex;
  std::condition_variable wake;  // a call to run, or the end
  std::condition_variable done;  // the call returned
  std::function<void()> call;    // set while a call waits or runs
  bool running = false;
  bool quit = false;

  void Loop() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return quit || call; });
      if (!call) return;
      running = true;
      std::function<void()> current = std::move(call);
      lock.unlock();
      current();
      current = nullptr;  // what the call owns goes here, on this thread
      lock.lock();
      running = false;
      done.notify_all();
      if (quit) return;
    }
  }
};

CallWorker::~CallWorker() {
  if (!shared_) return;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->quit = true;
  }
  shared_->wake.notify_all();
  if (abandoned_) {
    thread_.detach();  // it ends once its call returns; `shared_` lives as long
  } else {
    thread_.join();
  }
}

bool CallWorker::Run(std::function<void()> call, const std::function<bool()>& giveUp,
                     std::chrono::milliseconds interval) {
  if (abandoned_) return false;
  if (!shared_) {
    shared_ = std::make_shared<Shared>();
    thread_ = std::thread([shared = shared_] { shared->Loop(); });
  }
  std::unique_lock lock(shared_->mutex);
  shared_->call = std::move(call);
  shared_->wake.notify_all();
  for (;;) {
    if (!shared_->call && !shared_->running) return true;
    if (giveUp()) {
      shared_->call = nullptr;  // not started yet: it never will be
      abandoned_ = true;
      return false;
    }
    shared_->done.wait_for(lock, interval);
  }
}

}  // namespace morvessa::platform
