// The command-line client's work, apart from how a platform hands it its
// arguments and writes its output: parse the options, run the query command
// against a console window, print what the window would show.
#include "tools/query_client.h"

#include <chrono>
#include <string>
#include <vector>

#include "app/query_command.h"
#include "textops/gbk.h"
#include "tools/console_window.h"
#include "tools/json_text.h"
#include "tools/query_cli_options.h"
#include "tools/utf8_check.h"

namespace morvessa::tools {
namespace {

enum ExitStatus {
  kRecordShown = 0,
  kInputRefused = 2,
  kNoRecord = 3,
  kNoUsableAnswer = 4,
};

// `utf8` in GBK, or false with `error` set when it is not valid UTF-8 or holds
// a character GBK cannot write (the conversion would put "?" in its place and
// the server would be asked about a different LOT).
bool ArgumentToGbk(const char* name, const std::string& utf8, Text& gbk, std::string& error) {
  if (!IsValidUtf8(utf8)) {
    error = std::string(name) + " is not valid UTF-8";
    return false;
  }
  gbk = Gbk(utf8);
  if (GbkToUtf8(gbk) != utf8) {
    error = std::string(name) + " holds a character that GBK cannot write";
    return false;
  }
  return true;
}

void PrintPlain(const ConsoleWindow& window, ClientOutput& output) {
  std::string out;
  if (window.Caption()) out += GbkToUtf8(*window.Caption()) + "\n";
  for (const auto& row : window.Rows()) out += GbkToUtf8(row[0]) + "\t" + GbkToUtf8(row[1]) + "\n";
  output.Out(out);
}

void PrintJson(const ConsoleWindow& window, const RepairRecord& record, ClientOutput& output) {
  std::string out = "{\"summary\": ";
  out += window.Caption() ? JsonString(GbkToUtf8(*window.Caption())) : "null";
  out += ", \"rows\": [";
  bool first = true;
  for (const auto& row : window.Rows()) {
    if (!first) out += ", ";
    first = false;
    out += "{\"date\": " + JsonString(GbkToUtf8(row[0])) + ", \"progress\": " + JsonString(GbkToUtf8(row[1])) + "}";
  }
  out += "], \"message\": ";
  if (const auto& message = window.LastMessage()) {
    out += "{\"title\": " + JsonString(GbkToUtf8(message->title)) + ", \"text\": " +
           JsonString(GbkToUtf8(message->text)) + "}";
  } else {
    out += "null";
  }
  out += ", \"error\": ";
  if (record.outcome == QueryOutcome::Failed && record.failure) {
    out += "{\"kind\": " + JsonString(FailureKindName(record.failure->kind)) + ", \"detail\": " +
           JsonString(GbkToUtf8(record.failure->detail)) + "}";
  } else {
    out += "null";
  }
  out += "}\n";
  output.Out(out);
}

int StatusOf(const RepairRecord& record) {
  switch (record.outcome) {
    case QueryOutcome::Found: return kRecordShown;
    case QueryOutcome::NotFound: return kNoRecord;
    case QueryOutcome::RefusedInput: return kInputRefused;
    case QueryOutcome::Failed: break;
  }
  return kNoUsableAnswer;
}

}  // namespace

int RunQueryClient(const std::vector<std::string>& args, ClientOutput& output) {
  QueryCliOptions options;
  std::string error;
  if (!ParseQueryCliOptions(args, options, error)) {
    output.Err("morvessa-query: " + error + "\nTry 'morvessa-query --help'.\n");
    return kInputRefused;
  }
  if (options.help) {
    output.Out(QueryCliHelp());
    return 0;
  }
  Text lot;
  Text phone;
  if (!ArgumentToGbk("LOT", options.lot, lot, error) || !ArgumentToGbk("PHONE", options.phone, phone, error)) {
    output.Err("morvessa-query: " + error + "; nothing was sent\n");
    return kInputRefused;
  }

  ConsoleWindow window;
  window.SetEditText(EditBox::Lot, lot);
  window.SetEditText(EditBox::Phone, phone);
  const Text server = options.server ? Text(*options.server) : QueryServerFromEnvironment();
  FetchBounds bounds;
  if (options.timeoutSeconds) {
    bounds.timeouts.connect = bounds.timeouts.idle = std::chrono::seconds(*options.timeoutSeconds);
  }
  const RepairRecord record = QueryCommand(window, server, bounds);

  if (options.json) {
    PrintJson(window, record, output);
  } else {
    PrintPlain(window, output);
  }
  return StatusOf(record);
}

}  // namespace morvessa::tools
