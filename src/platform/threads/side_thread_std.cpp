// Systems where the program leaves the placing of threads to the system: a
// plain standard thread.
#include <system_error>
#include <thread>
#include <utility>

#include "platform/threads/side_thread.h"

namespace morvessa::platform {

struct SideThread::Impl {
  std::thread thread;
};

SideThread::SideThread() : impl_(std::make_unique<Impl>()) {}

SideThread::~SideThread() { Join(); }

bool SideThread::Start(std::function<void()> work) {
  if (impl_->thread.joinable()) return false;
  try {
    impl_->thread = std::thread(std::move(work));
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void SideThread::Join() {
  if (impl_->thread.joinable()) impl_->thread.join();
}

bool SideThread::Joinable() const { return impl_->thread.joinable(); }

}  // namespace morvessa::platform
