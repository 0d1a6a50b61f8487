// The client's printing of what one query showed: the summary line and the
// rows, as lines or as one JSON object.
#pragma once

#include <string_view>

#include "query/repair_record.h"
#include "tools/query_client/client_output.h"
#include "tools/query_client/console_query_view.h"

namespace morvessa::tools {

// The summary line, then one line per row. With a `lot` (UTF-8, a run of
// several repairs), every line starts with it and a tab, and a message the
// window showed is printed as "TITLE: TEXT" in place of the summary.
void PrintPlain(const ConsoleQueryView& window, const RepairRecord& record, ClientOutput& output,
                std::string_view lot = {});

// One JSON object and a line feed: summary, rows, message and error; with a
// `lot`, a first member "lot".
void PrintJson(const ConsoleQueryView& window, const RepairRecord& record, ClientOutput& output,
               std::string_view lot = {});

}  // namespace morvessa::tools
