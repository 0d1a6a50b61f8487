/*
 * Each Start makes a fresh shared RunState and a thread that runs the fetch, posts the record on
 * the heap to the target window tagged with a serial, then marks the state done under its mutex
 * and notifies. The window thread joins a worker by waiting on that condition until a deadline, so
 * it never blocks on a stuck transfer. A worker not done in time is kept in setAside_, and later
 * Starts and FinishWithin try to join it again. TakeRecord accepts only a message that carries the
 * latest serial while the run is still running and not cancelled.
 */
#include "win/query_worker_win32.h"

#include <algorithm>
#include <utility>

namespace morvessa::win {

bool QueryWorker::Run::JoinBy(std::chrono::steady_clock::time_point deadline) {
  if (!thread.joinable()) return true;
  {
    std::unique_lock lock(state->mutex);
    if (!state->ended.wait_until(lock, deadline, [&] { return state->done; })) return false;
  }
  // The thread has only its captures left to destroy.
  thread.join();
  return true;
}

QueryWorker::QueryWorker(Fetch fetch, HWND target, UINT message)
    : fetch_(std::move(fetch)), target_(target), message_(message) {}

QueryWorker::~QueryWorker() {
  Cancel();
  if (FinishWithin(0)) return;
  // Left to the end of the process.
  if (current_.thread.joinable()) current_.thread.detach();
  for (Run& run : setAside_) {
    if (run.thread.joinable()) run.thread.detach();
  }
}

void QueryWorker::Start(const Text& url) {
  const auto now = std::chrono::steady_clock::now();
  // A deadline of now makes this a check that does not wait: a previous worker still in its fetch
  // is moved to setAside_ so that current_ can hold the new thread.
  if (!current_.JoinBy(now)) setAside_.push_back(std::move(current_));
  std::erase_if(setAside_, [&](Run& run) { return run.JoinBy(now); });

  current_.state = std::make_shared<RunState>();
  running_ = true;
  // The serial goes out as wParam. After the third Start, serial_ is 3, so a late message from run
  // 2 carrying 2 is refused by TakeRecord.
  const WPARAM serial = ++serial_;
  current_.thread = std::thread([fetch = fetch_, target = target_, message = message_, run = current_.state, url,
                                 serial] {
    auto record = std::make_unique<RepairRecord>(fetch(url, run->cancel));
    // A cancelled run's record is not handed back; a window that is gone
    // takes none either.
    if (!run->cancel.Cancelled() &&
        PostMessageW(target, message, serial, reinterpret_cast<LPARAM>(record.get())) != FALSE) {
      record.release();  // TakeRecord owns it now
    }
    const std::lock_guard lock(run->mutex);
    run->done = true;
    run->ended.notify_all();
  });
}

void QueryWorker::Cancel() {
  if (current_.state != nullptr) current_.state->cancel.Cancel();
  running_ = false;
}

std::optional<RepairRecord> QueryWorker::TakeRecord(WPARAM wParam, LPARAM lParam) {
  // Wrapped first so that the posted record is freed on every early return too.
  std::unique_ptr<RepairRecord> record(reinterpret_cast<RepairRecord*>(lParam));
  if (record == nullptr || !running_ || wParam != serial_ || current_.state->cancel.Cancelled()) return std::nullopt;
  running_ = false;
  Join();
  return std::move(*record);
}

bool QueryWorker::FinishWithin(DWORD milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  bool allEnded = current_.JoinBy(deadline);
  std::erase_if(setAside_, [&](Run& run) { return run.JoinBy(deadline); });
  return allEnded && setAside_.empty();
}

void QueryWorker::Join() {
  if (current_.thread.joinable()) current_.thread.join();
}

}  // namespace morvessa::win
