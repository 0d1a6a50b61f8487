#include "win/query_worker_win32.h"

#include <chrono>
#include <utility>

namespace morvessa::win {

QueryWorker::QueryWorker(Fetch fetch, HWND target, UINT message)
    : fetch_(std::move(fetch)), target_(target), message_(message) {}

QueryWorker::~QueryWorker() {
  Cancel();
  if (thread_.joinable()) {
    if (FinishWithin(0)) return;
    thread_.detach();
  }
}

void QueryWorker::Start(const Text& url) {
  Join();
  run_ = std::make_shared<RunState>();
  running_ = true;
  const WPARAM serial = ++serial_;
  thread_ = std::thread([fetch = fetch_, target = target_, message = message_, run = run_, url, serial] {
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
  if (run_ != nullptr) run_->cancel.Cancel();
  running_ = false;
}

std::optional<RepairRecord> QueryWorker::TakeRecord(WPARAM wParam, LPARAM lParam) {
  std::unique_ptr<RepairRecord> record(reinterpret_cast<RepairRecord*>(lParam));
  if (record == nullptr || !running_ || wParam != serial_ || run_->cancel.Cancelled()) return std::nullopt;
  running_ = false;
  Join();
  return std::move(*record);
}

bool QueryWorker::FinishWithin(DWORD milliseconds) {
  if (!thread_.joinable()) return true;
  {
    std::unique_lock lock(run_->mutex);
    if (!run_->ended.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return run_->done; })) {
      return false;
    }
  }
  thread_.join();
  return true;
}

void QueryWorker::Join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace morvessa::win
