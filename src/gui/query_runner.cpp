#include "gui/query_runner.h"

#include <QMetaObject>
#include <utility>

namespace morvessa::gui {

QueryRunner::QueryRunner(Fetch fetch, QObject* parent) : QObject(parent), fetch_(std::move(fetch)) {}

QueryRunner::~QueryRunner() {
  cancel();
  wait();
  // A record posted by the worker and not yet delivered is dropped with
  // this object.
}

void QueryRunner::start(const Text& url, Done done) {
  wait();
  cancel_ = std::make_shared<CancelToken>();
  running_ = true;
  worker_ = std::thread([this, url, cancel = cancel_, done = std::move(done)]() mutable {
    RepairRecord record = fetch_(url, *cancel);
    // Delivered on the runner's thread, where the window lives.
    QMetaObject::invokeMethod(
        this,
        [this, cancel, done = std::move(done), record = std::move(record)] {
          if (cancel->Cancelled()) return;
          running_ = false;
          wait();
          done(record);
        },
        Qt::QueuedConnection);
  });
}

void QueryRunner::cancel() {
  if (cancel_ != nullptr) cancel_->Cancel();
  running_ = false;
}

void QueryRunner::wait() {
  if (worker_.joinable()) worker_.join();
}

}  // namespace morvessa::gui
