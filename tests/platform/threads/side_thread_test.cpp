#include "platform/threads/side_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

namespace morvessa::platform {
namespace {

TEST(SideThreadTest, RunsTheWorkOnAnotherThreadOnceAndJoins) {
  SideThread side;
  EXPECT_FALSE(side.Joinable());
  side.Join();  // nothing started: returns at once

  std::atomic<int> runs{0};
  std::thread::id workThread;
  ASSERT_TRUE(side.Start([&] {
    workThread = std::this_thread::get_id();
    ++runs;
  }));
  EXPECT_TRUE(side.Joinable());
  EXPECT_FALSE(side.Start([&] { ++runs; })) << "a second start while the first is not joined";
  side.Join();
  EXPECT_FALSE(side.Joinable());
  EXPECT_EQ(runs, 1);
  EXPECT_NE(workThread, std::this_thread::get_id());

  // Joined, it may start again; the destructor joins a thread still running.
  {
    SideThread again;
    ASSERT_TRUE(again.Start([&] { ++runs; }));
  }
  EXPECT_EQ(runs, 2);
}

#if defined(__linux__)
// The thread is started away from the caller's processor, but must not stay
// bound there: the work runs with the process's whole affinity.
TEST(SideThreadTest, WorkRunsWithTheProcesssWholeAffinity) {
  cpu_set_t process;
  ASSERT_EQ(sched_getaffinity(0, sizeof process, &process), 0);
  if (CPU_COUNT(&process) < 2) GTEST_SKIP() << "one processor: the thread starts where it can";
  cpu_set_t seen;
  CPU_ZERO(&seen);
  SideThread side;
  ASSERT_TRUE(side.Start([&] { (void)pthread_getaffinity_np(pthread_self(), sizeof seen, &seen); }));
  side.Join();
  EXPECT_TRUE(CPU_EQUAL(&seen, &process));
}
#endif

}  // namespace
}  // namespace morvessa::platform
