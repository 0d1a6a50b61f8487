/*
 * Builds the window's handler set. Each lambda captures its own copy of `server` or `settings`, so
 * the handlers do not need the caller's arguments to stay alive.
 */
#include "app/standard_window_handlers.h"

namespace morvessa {

WindowHandlers StandardWindowHandlers(const Text& server, const DirectoryProvider& settings) {
  WindowHandlers handlers;
  handlers.windowCreated = [settings](QueryView& window) { return LoadAutoQuerySettings(window, settings); };
  handlers.startQuery = [server](QueryView& window) { return StartQuery(window, server); };
  handlers.fetchRecord = [](const Text& url, const CancelToken& cancel) {
    FetchBounds bounds;
    // Points at the caller's token, which must live through the fetch.
    bounds.cancel = &cancel;
    return FetchRepairRecord(url, bounds);
  };
  handlers.autoQueryClicked = [settings](QueryView& window) { OnAutoQueryClicked(window, settings); };
  return handlers;
}

}  // namespace morvessa
