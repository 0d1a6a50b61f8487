// The worker the WinInet layer runs its blocking calls on: a call that
// returns is waited for; one that blocks is given up on when the caller
// says so, and finishes by itself later, after the worker is gone.
#include "platform/http/call_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace morvessa::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(CallWorkerTest, CallsThatReturnAreWaitedFor) {
  CallWorker worker;
  int calls = 0;
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(worker.Run([&calls] { ++calls; }, [] { return false; }, 10ms));
  }
  EXPECT_EQ(calls, 3);
  // A slow call is still waited for while nobody gives up.
  EXPECT_TRUE(worker.Run([] { std::this_thread::sleep_for(100ms); }, [] { return false; }, 10ms));
  EXPECT_FALSE(worker.Abandoned());
}

TEST(CallWorkerTest, BlockedCallIsGivenUpOnAndEndsByItselfLater) {
  auto release = std::make_shared<std::promise<void>>();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::shared_future<void> released = release->get_future().share();
  {
    CallWorker worker;
    const auto start = Clock::now();
    const auto giveUpAt = start + 200ms;
    EXPECT_FALSE(worker.Run(
        [released, finished] {
          released.wait();  // blocked until the test releases it
          finished->store(true);
        },
        [giveUpAt] { return Clock::now() >= giveUpAt; }, 10ms));
    EXPECT_LT(Clock::now() - start, 5s);  // against a hang only
    EXPECT_TRUE(worker.Abandoned());
    EXPECT_FALSE(worker.Run([] {}, [] { return false; }, 10ms));  // no further call
  }
  // The worker is gone; its call still owns what it uses and ends normally.
  EXPECT_FALSE(finished->load());
  release->set_value();
  const auto deadline = Clock::now() + 5s;
  while (!finished->load() && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(finished->load());
}

}  // namespace
}  // namespace morvessa::platform
