// The query worker's hand-over: records come back to the window thread only
// for the current run, and a cancelled run that stays blocked (as a WinInet
// call does under Wine) neither delays the next run nor is forgotten at exit.
#include "win/query_worker_win32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace morvessa::win {
namespace {

constexpr UINT kRecordMessage = WM_APP + 1;

// A fetch that blocks, whatever the cancel token says, until released.
class Gate {
 public:
  void Release() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }
  void Wait() {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

class QueryWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    target_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(target_, nullptr);
  }
  void TearDown() override { DestroyWindow(target_); }

  // Fetches answer with the URL as the first summary field; "blocked" waits for
  // the gate first.
  QueryWorker::Fetch GatedFetch() {
    return [this](const Text& url, const CancelToken&) {
      if (url == "blocked") gate_.Wait();
      RepairRecord record;
      record.outcome = QueryOutcome::Found;
      record.content.summary[0] = url;
      return record;
    };
  }

  // Handles posted records for up to `seconds`; the first record TakeRecord
  // hands back, or nothing.
  std::optional<RepairRecord> NextRecord(QueryWorker& worker, double seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      MSG message;
      while (PeekMessageW(&message, target_, kRecordMessage, kRecordMessage, PM_REMOVE)) {
        if (auto record = worker.TakeRecord(message.wParam, message.lParam)) return record;
      }
      Sleep(10);
    }
    return std::nullopt;
  }

  HWND target_ = nullptr;
  Gate gate_;
};

TEST_F(QueryWorkerTest, RecordOfTheRunComesBackOnce) {
  QueryWorker worker(GatedFetch(), target_, kRecordMessage);
  worker.Start("R1");
  EXPECT_TRUE(worker.Running());
  const auto record = NextRecord(worker);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->content.summary[0], "R1");
  EXPECT_FALSE(worker.Running());
  EXPECT_TRUE(worker.FinishWithin(0));
}

TEST_F(QueryWorkerTest, CancelledBlockedRunNeitherDelaysTheNextNorIsForgottenAtExit) {
  QueryWorker worker(GatedFetch(), target_, kRecordMessage);
  worker.Start("blocked");
  worker.Cancel();
  EXPECT_FALSE(worker.Running());

  // The next run starts and answers while the cancelled one still blocks.
  worker.Start("R2");
  const auto record = NextRecord(worker);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->content.summary[0], "R2");

  // The exit's grace waits for the blocked worker too.
  EXPECT_FALSE(worker.FinishWithin(50));
  gate_.Release();
  EXPECT_TRUE(worker.FinishWithin(10000));
  // Its record was cancelled: nothing is handed back.
  EXPECT_FALSE(NextRecord(worker, 0.2).has_value());
}

}  // namespace
}  // namespace morvessa::win
