// Linux: the thread is created with an affinity that leaves out the
// caller's processor, which places it on another one at once, and takes
// back the process's full affinity as its first step.
#include <pthread.h>
#include <sched.h>

#include <utility>

#include "platform/threads/side_thread.h"

namespace morvessa::platform {

struct SideThread::Impl {
  pthread_t thread{};
  bool joinable = false;
  std::function<void()> work;
  cpu_set_t allowed{};      // the affinity the thread ends up with
  bool placed = false;      // started away from the caller's processor

  static void* Run(void* self) {
    auto* impl = static_cast<Impl*>(self);
    if (impl->placed) (void)pthread_setaffinity_np(pthread_self(), sizeof impl->allowed, &impl->allowed);
    impl->work();
    return nullptr;
  }
};

SideThread::SideThread() : impl_(std::make_unique<Impl>()) {}

SideThread::~SideThread() { Join(); }

bool SideThread::Start(std::function<void()> work) {
  if (impl_->joinable) return false;
  impl_->work = std::move(work);
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  impl_->placed = false;
  const int callerProcessor = sched_getcpu();
  if (callerProcessor >= 0 && callerProcessor < CPU_SETSIZE &&
      sched_getaffinity(0, sizeof impl_->allowed, &impl_->allowed) == 0 && CPU_ISSET(callerProcessor, &impl_->allowed) &&
      CPU_COUNT(&impl_->allowed) > 1) {
    cpu_set_t elsewhere = impl_->allowed;
    CPU_CLR(callerProcessor, &elsewhere);
    impl_->placed = pthread_attr_setaffinity_np(&attributes, sizeof elsewhere, &elsewhere) == 0;
  }
  impl_->joinable = pthread_create(&impl_->thread, &attributes, &Impl::Run, impl_.get()) == 0;
  pthread_attr_destroy(&attributes);
  return impl_->joinable;
}

void SideThread::Join() {
  if (!impl_->joinable) return;
  pthread_join(impl_->thread, nullptr);
  impl_->joinable = false;
}

bool SideThread::Joinable() const { return impl_->joinable; }

}  // namespace morvessa::platform
