// Runs the slow part of a query (the fetch and the reading of the answer) on
// a worker thread, one run at a time, and hands the record back to the
// window thread by posting it to a window.
#pragma once

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "query/repair_record.h"
#include "platform/http/cancel_token.h"
#include "textops/text.h"

namespace morvessa::win {

class QueryWorker {
 public:
  // Runs on the worker thread; must end soon after `cancel` is raised.
  using Fetch = std::function<RepairRecord(const Text& url, const CancelToken& cancel)>;

  // Records are posted to `target` as `message`, to be read by TakeRecord.
  QueryWorker(Fetch fetch, HWND target, UINT message);
  // Cancels a run in progress. A worker that has not ended by then is left
  // to the end of the process (which loses nothing: the worker writes
  // nothing but the record it posts).
  ~QueryWorker();

  QueryWorker(const QueryWorker&) = delete;
  QueryWorker& operator=(const QueryWorker&) = delete;

  // Starts a run for `url`. Call only while not Running(). The worker of a
  // cancelled run that is still blocked is not waited for (the cancel does
  // not end a blocked WinInet call under Wine): it is set aside, and
  // FinishWithin waits for it too.
  void Start(const Text& url);

  // True from Start() until the record has been taken or the run cancelled.
  bool Running() const { return running_; }

  // Raises the run's cancel token: its record will not be handed back, and
  // the transfer ends soon after. Nothing happens when no run is in progress.
  void Cancel();

  // With the `wParam` and `lParam` of a posted message: the record of the
  // current run (which then is no longer running), or nothing for a
  // cancelled or earlier run. Takes ownership of the posted record in any
  // case.
  std::optional<RepairRecord> TakeRecord(WPARAM wParam, LPARAM lParam);

  // Waits up to `milliseconds` in all for every worker (the last one and
  // those set aside) to end; true when all have ended and have been joined.
  bool FinishWithin(DWORD milliseconds);

 private:
  struct RunState {
    CancelToken cancel;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
  };
  // One worker thread and the state it shares with this object.
  struct Run {
    std::thread thread;
    std::shared_ptr<RunState> state;
    // Joins the thread when it ends before `deadline`; true when it has been
    // joined (or there was none).
    bool JoinBy(std::chrono::steady_clock::time_point deadline);
  };

  void Join();

  Fetch fetch_;
  HWND target_;
  UINT message_;
  Run current_;
  std::vector<Run> setAside_;
  WPARAM serial_ = 0;
  bool running_ = false;
};

}  // namespace morvessa::win
