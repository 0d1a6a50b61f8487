// The program's life from the creation of the main window to its exit code.
#pragma once

#include <functional>
#include <memory>

#include "app/main_window.h"
#include "app/query_command.h"
#include "app/repair_record.h"
#include "gui/main_form.h"
#include "gui/watch_controller.h"
#include "platform/http/cancel_token.h"

namespace morvessa::gui {

// What the window does on its events, each given the window operations.
struct EventHandlers {
  // Once, before the window is shown: reads the settings; true when the
  // start-up query is to run (with the inputs it has filled in).
  std::function<bool(MainWindow&)> windowCreated;
  // The first steps of a query, on the GUI thread (按钮1, and the start-up
  // query): StartQuery's contract.
  std::function<QueryStart(MainWindow&)> startQuery;
  // The fetch and analysis of a query, on a worker thread; ends soon after
  // `cancel` is raised.
  std::function<RepairRecord(const Text& url, const CancelToken& cancel)> fetchRecord;
  // 选择框1, after it has toggled.
  std::function<void(MainWindow&)> autoQueryClicked;
  // Watching (自动刷新, new rows in bold); none: the three controls do nothing.
  std::optional<WatchSetup> watch;
};

using FormFactory = std::function<std::unique_ptr<MainForm>()>;

std::unique_ptr<MainForm> CreateMainForm();

// With a QApplication in place: creates the window hidden and centred, runs
// `windowCreated`, then (when it asks for it) the start-up query to its end,
// its message boxes included, while the window is still hidden; a
// StartupProgress window shows when that query takes longer than half a
// second, and cancelling it ends the query without a message. Then shows the
// window and handles events until it is closed.
//
// A query runs its checks and shows its record on the GUI thread (with
// ShowRepairRecord) and fetches on a worker thread; meanwhile the window is
// busy (MainForm::setBusy). Closing the window cancels a query in progress;
// its worker is waited for before this returns.
//
// Returns the exit code: 0 after the window has closed, -1 after a message
// when the window cannot be created.
int RunMainWindow(const EventHandlers& handlers, const FormFactory& createForm = CreateMainForm);

}  // namespace morvessa::gui
