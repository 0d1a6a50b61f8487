// What a window does on its events, each given the window's controls. Both
// windows (Qt on Linux, Win32 on Windows) run the same handlers through
// QuerySession, so that neither carries logic of its own; the program's own
// are made by StandardWindowHandlers (app/standard_window_handlers.h).
#pragma once

#include <functional>

#include "platform/http/cancel_token.h"
#include "query/query_command.h"
#include "query/query_view.h"
#include "query/repair_record.h"
#include "textops/text.h"

namespace morvessa {

struct WindowHandlers {
  // Once, before the window is shown: reads the settings; true when the
  // start-up query is to run (with the inputs it has filled in).
  std::function<bool(QueryView&)> windowCreated;
  // The first steps of a query, on the window thread (按钮1, and the start-up
  // query): StartQuery's contract.
  std::function<QueryStart(QueryView&)> startQuery;
  // The fetch and analysis of a query, on a worker thread; ends soon after
  // `cancel` is raised. Required when startQuery can let a run through.
  std::function<RepairRecord(const Text& url, const CancelToken& cancel)> fetchRecord;
  // 选择框1, after it has toggled.
  std::function<void(QueryView&)> autoQueryClicked;
};

}  // namespace morvessa
