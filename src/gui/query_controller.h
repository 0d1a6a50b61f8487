// The query in the Qt window: the shared QuerySession on the form, with
// what is the window's own: the runner that fetches on a worker thread, the
// single-shot timer of the start-up progress window, that window, the busy
// look of the form, and showing the form.
#pragma once

#include <QObject>
#include <QTimer>

#include "query/query_session.h"
#include "query/query_view.h"
#include "query/window_handlers.h"
#include "gui/query_form.h"
#include "gui/query_runner.h"
#include "gui/startup_progress.h"

namespace morvessa::gui {

class QueryController : public QObject, private QueryHost {
 public:
  // Takes over the clicks of 按钮1 and 选择框1. `handlers`, `form` and
  // `view` must outlive the controller.
  QueryController(const WindowHandlers& handlers, QueryForm& form, QueryView& view);
  ~QueryController() override;

  QuerySession& session() { return session_; }
  bool running() const { return session_.Running(); }

 private:
  // QueryHost.
  void StartFetch(const Text& url) override;
  void CancelFetch() override;
  void SetBusy(bool busy) override;
  void StartProgressTimer(std::chrono::milliseconds delay) override;
  void StopProgressTimer() override;
  void ShowProgress() override;
  void HideProgress() override;
  void ShowWindow() override;

  QueryForm& form_;
  QueryRunner runner_;
  QTimer progressTimer_;
  StartupProgress progress_;
  QuerySession session_;
};

}  // namespace morvessa::gui
