// The program's life in the Qt window, from the creation of the main window
// to its exit code.
#pragma once

#include <functional>
#include <memory>

#include "query/window_handlers.h"
#include "watch/watch_session.h"
#include "gui/query_form.h"

namespace morvessa::gui {

using FormFactory = std::function<std::unique_ptr<QueryForm>()>;

std::unique_ptr<QueryForm> CreateQueryForm();

// With a QApplication in place: creates the form hidden and centred, then
// runs the start-up and every query through the shared QuerySession (the
// window stays hidden until a start-up query has ended; its progress window
// shows after a delay and can stop it) with the fetches on a worker thread,
// and handles events until the window is closed. Closing the window cancels
// a query in progress; its worker is waited for before this returns.
//
// With `watch`, 自动刷新 watches the last successful query's repair; without
// it the watching controls do nothing.
//
// Returns the exit code: 0 after the window has closed, -1 after a message
// when the window cannot be created.
int RunQtWindow(const WindowHandlers& handlers, const WatchSetup* watch = nullptr,
                const FormFactory& createForm = CreateQueryForm);

}  // namespace morvessa::gui
