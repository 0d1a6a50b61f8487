#include "gui/run_qt_window.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>
#include <optional>

#include "gui/qt_query_view.h"
#include "gui/query_controller.h"
#include "gui/watch_controller.h"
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

}  // namespace

std::unique_ptr<QueryForm> CreateQueryForm() { return std::make_unique<QueryForm>(); }

int RunQtWindow(const WindowHandlers& handlers, const WatchSetup* watchSetup, const FormFactory& createForm) {
  // The event loop ends when the main window closes, not when a message box
  // or the progress window shown before it (at start-up, while the window is
  // hidden) closes.
  QApplication::setQuitOnLastWindowClosed(false);

  const std::unique_ptr<QueryForm> form = CreateHiddenForm(createForm);
  if (!form) {
    ShowCreationFailure();
    return -1;
  }

  QtQueryView view(*form);
  QueryController queries(handlers, *form, view);
  std::optional<WatchController> watch;
  if (watchSetup != nullptr) {
    watch.emplace(*watchSetup, *form, view, [&queries] { return queries.running(); });
    queries.session().AddObserver(*watch);
    watch->restore();
  }
  // Closing ends a transfer in progress; the runner waits for its worker
  // when `queries` goes out of scope, before the program exits.
  form->setClosedHandler([&] {
    if (watch) watch->cancelPeriodicRun();
    queries.session().Close();
    QCoreApplication::quit();
  });

  queries.session().Start();
  QApplication::exec();
  return 0;
}

}  // namespace morvessa::gui
