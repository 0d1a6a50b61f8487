// The program's life on Win32, from the creation of the main window to its
// exit code.
#pragma once

#include "watch/watch_session.h"
#include "app/window_handlers.h"

namespace morvessa::win {

// Creates the main window hidden and centred, runs `windowCreated`, then
// (when it asks for it) the start-up query to its end, its message boxes
// included, while the window is still hidden; a StartupProgress window shows
// when that query takes longer than half a second, and cancelling it ends the
// query without a message. Then shows the window and handles messages until
// it is closed.
//
// A query runs its checks and shows its record on this thread (with
// ShowRepairRecord) and fetches on a worker thread; meanwhile the window is
// busy. Esc closes the window whatever has the focus, also while a query
// runs. Closing the window cancels a query in progress and waits a short
// grace for the workers (a cancelled earlier one included); a worker still
// blocked after it (a transfer that does not notice the cancel) is left to
// the end of the process.
//
// With `watch`, 自动刷新 watches the last successful query's repair (the
// notification area tells of new entries); without it the watching controls
// do nothing.
//
// Returns the exit code: 0 after the window has closed, -1 after a message
// when the window cannot be created.
int RunWin32Window(const WindowHandlers& handlers, const WatchSetup* watch = nullptr);

}  // namespace morvessa::win
