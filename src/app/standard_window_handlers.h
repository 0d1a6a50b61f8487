// The program's own handlers for both windows: settings read from and
// written to the settings file, queries sent to the repair-tracking server.
#pragma once

#include "query/window_handlers.h"
#include "settings/settings_handlers.h"
#include "textops/text.h"

namespace morvessa {

// Settings in the directory `settings` gives, queries sent to `server`.
WindowHandlers StandardWindowHandlers(const Text& server, const DirectoryProvider& settings);

}  // namespace morvessa
