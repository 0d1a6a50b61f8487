// How long a second thread takes to start running while the thread that
// started it stays busy, as the page analysis and the client's printing do
// right after starting their helper: a plain standard thread against
// platform::SideThread, which starts on another processor than the
// caller's. The time of each iteration is that wait alone (manual time).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/threads/side_thread.h"

namespace morvessa {
namespace {

using Clock = std::chrono::steady_clock;

// Keeps the calling thread busy for `span`, or until `done` is set.
void Busy(Clock::duration span, const std::atomic<bool>* done = nullptr) {
  const Clock::time_point end = Clock::now() + span;
  while (Clock::now() < end && (done == nullptr || !done->load(std::memory_order_relaxed))) {
  }
}

// Each iteration: a pause (the other processor goes idle), a busy caller,
// the start, and the caller busy until the new thread runs.
template <typename Start>
void TimeStarts(benchmark::State& state, Start start) {
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Busy(std::chrono::milliseconds(2));
    std::atomic<bool> running{false};
    Clock::time_point started;
    const Clock::time_point asked = Clock::now();
    auto join = start([&] {
      started = Clock::now();
      running.store(true, std::memory_order_release);
    });
    Busy(std::chrono::milliseconds(50), &running);
    join();
    state.SetIterationTime(std::chrono::duration<double>(started - asked).count());
  }
}

void BM_StartStdThread(benchmark::State& state) {
  TimeStarts(state, [](auto work) {
    auto thread = std::make_shared<std::thread>(work);
    return [thread] { thread->join(); };
  });
}
BENCHMARK(BM_StartStdThread)->UseManualTime()->Iterations(40)->Repetitions(3)->Unit(benchmark::kMicrosecond);

void BM_StartSideThread(benchmark::State& state) {
  TimeStarts(state, [](auto work) {
    auto thread = std::make_shared<platform::SideThread>();
    if (!thread->Start(work)) work();
    return [thread] { thread->Join(); };
  });
}
BENCHMARK(BM_StartSideThread)->UseManualTime()->Iterations(40)->Repetitions(3)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morvessa

BENCHMARK_MAIN();
