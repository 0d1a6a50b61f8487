// The program's life on Win32, from the creation of the main window to its
// exit code.
#pragma once

#include "query/window_handlers.h"
#include "watch/watch_session.h"

namespace morvessa::win {

// Creates the main window hidden and centred, then runs the start-up and
// every query through the shared QuerySession (the window stays hidden until
// a start-up query has ended; its progress window shows after a delay and
// can stop it) with the fetches on a worker thread, and handles messages
// until the window is closed. Esc closes the window whatever has the focus,
// also while a query runs. Closing the window cancels a query in progress
// and waits a short grace for the workers (a cancelled earlier one
// included); a worker still blocked after it (a transfer that does not
// notice the cancel) is left to the end of the process.
//
// With `watch`, 自动刷新 watches the last successful query's repair (the
// notification area tells of new entries); without it the watching controls
// do nothing.
//
// Returns the exit code: 0 after the window has closed, -1 after a message
// when the window cannot be created.
int RunWin32Window(const WindowHandlers& handlers, const WatchSetup* watch = nullptr);

}  // namespace morvessa::win
