// Two pieces of work at the same time: one on a thread of its own, one on
// the calling thread.
#pragma once

#include <exception>

#include "platform/threads/side_thread.h"

namespace morvessa {

// Runs `second` on a new thread (platform::SideThread) and `first` on the
// calling thread, and returns when both are done. When no thread can be
// started, runs both on the calling thread, one after the other. An
// exception from either is thrown here once both are done (the first's when
// both throw).
template <typename First, typename Second>
void RunSideBySide(First&& first, Second&& second) {
  std::exception_ptr secondFailure;
  platform::SideThread worker;
  const bool started = worker.Start([&] {
    try {
      second();
    } catch (...) {
      secondFailure = std::current_exception();
    }
  });
  if (!started) {
    first();
    second();
    return;
  }
  std::exception_ptr firstFailure;
  try {
    first();
  } catch (...) {
    firstFailure = std::current_exception();
  }
  worker.Join();
  if (firstFailure) std::rethrow_exception(firstFailure);
  if (secondFailure) std::rethrow_exception(secondFailure);
}

}  // namespace morvessa
