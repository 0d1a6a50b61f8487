// The program's life from the creation of the main window to its exit code.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "query/query_view.h"
#include "query/query_command.h"
#include "query/repair_record.h"
#include "app/window_handlers.h"
#include "gui/query_form.h"
#include "gui/watch_controller.h"
#include "platform/http/cancel_token.h"

namespace morvessa::gui {

// The handlers shared with the other window (app/window_handlers.h), and
// watching (自动刷新, new rows in bold); no watch: the three controls do
// nothing.
struct QtWindowHandlers : morvessa::WindowHandlers {
  std::optional<WatchSetup> watch;
};

using FormFactory = std::function<std::unique_ptr<QueryForm>()>;

std::unique_ptr<QueryForm> CreateQueryForm();

// With a QApplication in place: creates the window hidden and centred, runs
// `windowCreated`, then (when it asks for it) the start-up query to its end,
// its message boxes included, while the window is still hidden; a
// StartupProgress window shows when that query takes longer than half a
// second, and cancelling it ends the query without a message. Then shows the
// window and handles events until it is closed.
//
// A query runs its checks and shows its record on the GUI thread (with
// ShowRepairRecord) and fetches on a worker thread; meanwhile the window is
// busy (QueryForm::setBusy). Closing the window cancels a query in progress;
// its worker is waited for before this returns.
//
// Returns the exit code: 0 after the window has closed, -1 after a message
// when the window cannot be created.
int RunQtWindow(const QtWindowHandlers& handlers, const FormFactory& createForm = CreateQueryForm);

}  // namespace morvessa::gui
