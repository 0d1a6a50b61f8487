// What every mode of the command-line client shares: its exit statuses, the
// turning of typed arguments into GBK, the state file's path, and one query
// run against a console window.
#pragma once

#include <filesystem>
#include <string>

#include "query/repair_record.h"
#include "tools/query_client/console_query_view.h"
#include "web/fetch_bounds.h"

namespace morvessa::tools {

enum ExitStatus {
  kRecordShown = 0,
  kInputRefused = 2,
  kNoRecord = 3,
  kNoUsableAnswer = 4,
  kNothingNew = 5,
};

// The exit status of a single query that ended with `record`.
int StatusOf(const RepairRecord& record);

// `utf8` in GBK, or false with `error` set when it is not valid UTF-8 or holds
// a character GBK cannot write (the conversion would put "?" in its place and
// the server would be asked about a different LOT). `name` names it in
// `error`.
bool ArgumentToGbk(const char* name, const std::string& utf8, Text& gbk, std::string& error);

std::filesystem::path PathFromUtf8(const std::string& utf8);
std::string PathToUtf8(const std::filesystem::path& path);

// The server and the bounds of every query of one run of the client.
struct ClientQuery {
  Text server;
  FetchBounds bounds;

  // Runs the query command for `lot` and `phone` against `window`.
  RepairRecord Run(ConsoleQueryView& window, const Text& lot, const Text& phone) const;
};

}  // namespace morvessa::tools
