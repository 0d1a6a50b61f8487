#include "gui/run_qt_window.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <exception>

#include "gui/qt_query_view.h"
#include "gui/query_runner.h"
#include "gui/startup_progress.h"
#include "query/query_form_layout.h"

namespace morvessa::gui {
namespace {

// The form with its native window created but not shown; null when either
// cannot be made.
std::unique_ptr<QueryForm> CreateHiddenForm(const FormFactory& createForm) {
  try {
    std::unique_ptr<QueryForm> form = createForm();
    if (form) {
      form->centreOnPrimaryScreen();
      form->winId();
      if (form->windowHandle() == nullptr) {
        form.reset();
      }
    }
    return form;
  } catch (const std::exception&) {
    return nullptr;
  }
}

void ShowCreationFailure() {
  QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(layout::kCreationFailureTitle),
                  QString::fromUtf8(layout::kCreationFailureText), QMessageBox::Ok, nullptr);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

// One query at a time on the form: checks on the GUI thread, the fetch on the
// runner's worker, the record shown back on the GUI thread.
class QueryController {
 public:
  QueryController(const QtWindowHandlers& handlers, QueryForm& form, QtQueryView& window)
      : handlers_(handlers), form_(form), window_(window), runner_(handlers.fetchRecord) {}

  bool running() const { return runner_.running(); }

  // Runs after a record has been shown, with the LOT and phone of its run.
  void setShownHandler(std::function<void(const Text& lot, const Text& phone, const RepairRecord&)> shown) {
    shown_ = std::move(shown);
  }

  // Starts a query. Once it has ended (at once after a refused input; never
  // after a cancelled run), `beforeShow` runs, then the record is shown, then
  // `ended` runs.
  void run(std::function<void()> beforeShow = nullptr, std::function<void()> ended = nullptr) {
    if (runner_.running()) return;
    if (!handlers_.startQuery) {
      if (ended) ended();
      return;
    }
    const QueryStart start = handlers_.startQuery(window_);
    if (!start.url) {
      show(start.refused, beforeShow, ended);
      return;
    }
    // What the checks read; the boxes take no input until the run ends.
    lot_ = start.lot;
    phone_ = start.phone;
    form_.setBusy(true);
    runner_.start(*start.url, [this, beforeShow = std::move(beforeShow),
                               ended = std::move(ended)](const RepairRecord& record) {
      form_.setBusy(false);
      show(record, beforeShow, ended);
    });
  }

  // Stops the query in progress: nothing of it is shown, and the summary
  // line no longer says that it runs.
  void cancel() {
    const bool wasRunning = runner_.running();
    runner_.cancel();
    form_.setBusy(false);
    if (wasRunning) ShowRepairRecord(window_, CancelledRecord());
  }

 private:
  void show(const RepairRecord& record, const std::function<void()>& beforeShow, const std::function<void()>& ended) {
    if (beforeShow) beforeShow();
    ShowRepairRecord(window_, record);
    if (shown_) shown_(lot_, phone_, record);
    if (ended) ended();
  }

  const QtWindowHandlers& handlers_;
  QueryForm& form_;
  QtQueryView& window_;
  QueryRunner runner_;
  std::function<void(const Text&, const Text&, const RepairRecord&)> shown_;
  Text lot_;
  Text phone_;
};

// The start-up query, run to its end (or until the user stops it) while the
// main window is hidden.
void RunStartupQuery(QueryController& queries) {
  QEventLoop loop;
  bool ended = false;
  StartupProgress progress;
  progress.setCancelHandler([&] {
    queries.cancel();
    ended = true;
    loop.quit();
  });
  QTimer showProgress;
  showProgress.setSingleShot(true);
  QObject::connect(&showProgress, &QTimer::timeout, &progress, [&] {
    if (!ended) progress.show();
  });
  showProgress.start(static_cast<int>(layout::kProgressDelay.count()));
  auto dismissProgress = [&] {
    showProgress.stop();
    progress.setCancelHandler(nullptr);
    progress.hide();
  };
  // The progress window goes before the record's message box comes.
  queries.run(dismissProgress, [&] {
    ended = true;
    loop.quit();
  });
  if (!ended) {
    loop.exec();
  }
  dismissProgress();
}

}  // namespace

std::unique_ptr<QueryForm> CreateQueryForm() { return std::make_unique<QueryForm>(); }

int RunQtWindow(const QtWindowHandlers& handlers, const FormFactory& createForm) {
  // The event loop ends when the main window closes, not when a message box
  // or the progress window shown before it (at start-up, while the window is
  // hidden) closes.
  QApplication::setQuitOnLastWindowClosed(false);

  const std::unique_ptr<QueryForm> form = CreateHiddenForm(createForm);
  if (!form) {
    ShowCreationFailure();
    return -1;
  }

  QtQueryView window(*form);
  QueryController queries(handlers, *form, window);
  std::optional<WatchController> watch;
  if (handlers.watch) {
    watch.emplace(*handlers.watch, *form, window, [&queries] { return queries.running(); });
    queries.setShownHandler([&watch](const Text& lot, const Text& phone, const RepairRecord& record) {
      watch->queryShown(lot, phone, record);
    });
    watch->restore();
  }
  form->setQueryHandler([&] {
    if (watch) watch->cancelPeriodicRun();
    queries.run();
  });
  form->setAutoQueryHandler([&] {
    if (handlers.autoQueryClicked && !queries.running()) handlers.autoQueryClicked(window);
  });
  // Closing ends a transfer in progress; the runner waits for its worker
  // when `queries` goes out of scope, before the program exits.
  form->setClosedHandler([&] {
    if (watch) watch->cancelPeriodicRun();
    queries.cancel();
    QCoreApplication::quit();
  });

  if (handlers.windowCreated && handlers.windowCreated(window)) {
    // The start-up query is the check: a restored watch's run that was due
    // at once gives way to it, as to a query from the button.
    if (watch) watch->cancelPeriodicRun();
    RunStartupQuery(queries);
  }
  form->show();
  QApplication::exec();
  return 0;
}

}  // namespace morvessa::gui
