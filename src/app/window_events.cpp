/*
 * Builds the handler set for a MainWindow. Each lambda captures its own copy of `server` or
 * `settings`, so the handlers stay usable after the arguments are gone.
 */
#include "app/window_events.h"

namespace morvessa {

EventHandlers StandardEventHandlers(const Text& server, const DirectoryProvider& settings) {
  EventHandlers handlers;
  handlers.windowCreated = [settings](MainWindow& window) { return LoadAutoQuerySettings(window, settings); };
  handlers.startQuery = [server](MainWindow& window) { return StartQuery(window, server); };
  handlers.fetchRecord = [](const Text& url, const CancelToken& cancel) {
    FetchBounds bounds;
    // Only the cancel token is set; the other bounds keep their default values.
    bounds.cancel = &cancel;
    return FetchRepairRecord(url, bounds);
  };
  handlers.autoQueryClicked = [settings](MainWindow& window) { OnAutoQueryClicked(window, settings); };
  return handlers;
}

}  // namespace morvessa
