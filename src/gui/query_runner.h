// Runs the slow part of a query (the fetch and the reading of the answer) on
// a worker thread, one run at a time, and hands the record back on the
// thread that owns the runner, so that the window keeps painting and can be
// closed while a server takes its time.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <thread>

#include "query/repair_record.h"
#include "platform/http/cancel_token.h"
#include "textops/text.h"

namespace morvessa::gui {

class QueryRunner : public QObject {
 public:
  // Runs on the worker thread; must end soon after `cancel` is raised.
  using Fetch = std::function<RepairRecord(const Text& url, const CancelToken& cancel)>;
  // Runs on the runner's thread with the record of a run that was not cancelled.
  using Done = std::function<void(const RepairRecord& record)>;

  explicit QueryRunner(Fetch fetch, QObject* parent = nullptr);
  // Cancels a run in progress and waits for its worker to end.
  ~QueryRunner() override;

  QueryRunner(const QueryRunner&) = delete;
  QueryRunner& operator=(const QueryRunner&) = delete;

  // Starts a run for `url`; `done` follows once it has ended, from the event
  // loop. A cancelled run's worker is waited for first. Call only while not
  // running().
  void start(const Text& url, Done done);

  // True from start() until `done` has been called or the run was cancelled.
  bool running() const { return running_; }

  // Raises the run's cancel token: its `done` is never called, and the
  // transfer ends soon after. Nothing happens when no run is in progress.
  void cancel();

  // Waits for the worker of the last run, cancelled or not, to end.
  void wait();

 private:
  Fetch fetch_;
  std::thread worker_;
  std::shared_ptr<CancelToken> cancel_;
  bool running_ = false;
};

}  // namespace morvessa::gui
