// The command-line client's work, apart from how a platform hands it its
// arguments and writes its output: parse the options, run the query command
// against a console window, print what the window would show.
#include "tools/query_client/query_client.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "query/query_command.h"
#include "watch/watch_changes.h"
#include "watch/watch_history.h"
#include "watch/watch_schedule.h"
#include "morvessa_version.h"
#include "textops/gbk.h"
#include "tools/query_client/console_query_view.h"
#include "tools/query_client/json_text.h"
#include "tools/query_client/query_cli_options.h"
#include "tools/query_client/row_printer.h"
#include "textops/utf8_check.h"

namespace morvessa::tools {
namespace {

enum ExitStatus {
  kRecordShown = 0,
  kInputRefused = 2,
  kNoRecord = 3,
  kNoUsableAnswer = 4,
  kNothingNew = 5,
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

// The rows the run put in the list: one per entry of a found record (the
// console window keeps no row texts of its own).
const ProgressEntries& ShownRows(const RepairRecord& record) {
  static const ProgressEntries kNone;
  return record.outcome == QueryOutcome::Found ? record.content.entries : kNone;
}

void PrintPlain(const ConsoleQueryView& window, const RepairRecord& record, ClientOutput& output) {
  std::string head;
  if (window.Caption()) head = GbkToUtf8(*window.Caption()) + "\n";
  PrintRows(output, head, ShownRows(record), RowForm::Plain, "");
}

void PrintJson(const ConsoleQueryView& window, const RepairRecord& record, ClientOutput& output) {
  std::string head = "{\"summary\": ";
  head += window.Caption() ? JsonString(GbkToUtf8(*window.Caption())) : "null";
  head += ", \"rows\": [";
  std::string tail = "], \"message\": ";
  if (const auto& message = window.LastMessage()) {
    tail += "{\"title\": " + JsonString(GbkToUtf8(message->title)) + ", \"text\": " +
            JsonString(GbkToUtf8(message->text)) + "}";
  } else {
    tail += "null";
  }
  tail += ", \"error\": ";
  if (record.outcome == QueryOutcome::Failed && record.failure) {
    tail += "{\"kind\": " + JsonString(FailureKindName(record.failure->kind)) + ", \"detail\": " +
            JsonString(GbkToUtf8(record.failure->detail)) + "}";
  } else {
    tail += "null";
  }
  tail += "}\n";
  PrintRows(output, head, ShownRows(record), RowForm::Json, tail);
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

std::filesystem::path PathFromUtf8(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string PathToUtf8(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

// The record of a one-shot query, kept until the process ends: freeing a big
// answer's rows one by one (hundreds of thousands of texts) takes about as
// long as printing them, and the process ends right after, when the system
// takes its memory back whole. A later call frees the record before.
const RepairRecord& KeptUntilExit(RepairRecord record) {
  static RepairRecord* kept = nullptr;  // still reachable at exit: no leak checker counts it
  delete kept;
  kept = new RepairRecord(std::move(record));
  return *kept;
}

// What --state and --watch carry from one check to the next.
class Watcher {
 public:
  Watcher(const QueryCliOptions& options, Text lot, ClientOutput& output)
      : options_(options), lot_(std::move(lot)), output_(output),
        path_(options.stateFile ? PathFromUtf8(*options.stateFile) : DefaultWatchStatePath()) {}

  // Records the found `record` in the state file and prints the entries that
  // are new since the recorded check; returns how many there were.
  std::size_t Report(const RepairRecord& record) {
    const ProgressEntries& entries = record.content.entries;
    const RecordedCheck recorded = RecordCheck(path_, lot_, entries, CheckTimeNow());
    std::optional<ProgressEntries> previous;
    if (recorded.previous) previous = recorded.previous->entries;
    if (recorded.problem) {
      // Told once; a watch then compares with what it saw itself.
      if (!problemTold_) {
        output_.Err("morvessa-query: the history could not be kept in " + PathToUtf8(path_) + ": " +
                    HistoryProblemText(*recorded.problem) + "\n");
        problemTold_ = true;
      }
      if (!previous) previous = remembered_;
    }
    remembered_ = entries;
    const ProgressEntries fresh = NewEntries(previous.value_or(ProgressEntries{}), entries);
    std::string out;
    for (const ProgressEntryView entry : fresh) {
      if (options_.json) {
        out += "{\"lot\": " + JsonString(GbkToUtf8(lot_)) + ", \"date\": " + JsonString(GbkToUtf8(entry.date)) +
               ", \"progress\": " + JsonString(GbkToUtf8(entry.progress)) + "}\n";
      } else {
        out += GbkToUtf8(entry.date) + "\t" + GbkToUtf8(entry.progress) + "\n";
      }
    }
    output_.Out(out);
    return fresh.size();
  }

 private:
  const QueryCliOptions& options_;
  Text lot_;
  ClientOutput& output_;
  std::filesystem::path path_;
  bool problemTold_ = false;
  std::optional<ProgressEntries> remembered_;
};

// Waits until `schedule` is due or `stop` is raised, in short steps so that
// Ctrl+C ends the wait at once. False when stopped.
bool WaitForNextCheck(const WatchSchedule& schedule, const CancelToken* stop) {
  constexpr std::chrono::milliseconds kStep(100);
  while (!schedule.Due()) {
    if (stop && stop->Cancelled()) return false;
    std::this_thread::sleep_for(std::min(kStep, schedule.TimeLeft()));
  }
  return !(stop && stop->Cancelled());
}

}  // namespace

int RunQueryClient(const std::vector<std::string>& args, ClientOutput& output, const CancelToken* stop) {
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
  if (options.version) {
    output.Out(std::string("morvessa-query ") + kVersion + "\n");
    return 0;
  }
  Text lot;
  Text phone;
  if (!ArgumentToGbk("LOT", options.lot, lot, error) || !ArgumentToGbk("PHONE", options.phone, phone, error)) {
    output.Err("morvessa-query: " + error + "; nothing was sent\n");
    return kInputRefused;
  }

  const Text server = options.server ? Text(*options.server) : QueryServerFromEnvironment();
  FetchBounds bounds;
  if (options.timeoutSeconds) {
    bounds.timeouts.connect = bounds.timeouts.idle = std::chrono::seconds(*options.timeoutSeconds);
  }
  bounds.cancel = stop;
  // One run of the query command; messages go to standard error as shown.
  const auto check = [&](ConsoleQueryView& window) {
    window.SetEditText(EditBox::Lot, lot);
    window.SetEditText(EditBox::Phone, phone);
    return QueryCommand(window, server, bounds);
  };

  if (!options.stateFile && !options.watchMinutes) {
    ConsoleQueryView window;
    const RepairRecord& record = KeptUntilExit(check(window));
    if (options.json) {
      PrintJson(window, record, output);
    } else {
      PrintPlain(window, record, output);
    }
    return StatusOf(record);
  }

  Watcher watcher(options, lot, output);
  if (!options.watchMinutes) {
    ConsoleQueryView window;
    const RepairRecord& record = KeptUntilExit(check(window));
    if (record.outcome != QueryOutcome::Found) {
      if (options.json) PrintJson(window, record, output);
      return StatusOf(record);
    }
    return watcher.Report(record) > 0 ? kRecordShown : kNothingNew;
  }

  WatchSchedule schedule(WatchIntervalFromEnvironment(*options.watchMinutes),
                         [] { return std::chrono::steady_clock::now(); }, RandomWatchSpread());
  do {
    ConsoleQueryView window;
    const RepairRecord record = check(window);
    if (stop && stop->Cancelled()) break;
    switch (record.outcome) {
      case QueryOutcome::Found:
        watcher.Report(record);
        schedule.CheckSucceeded();
        break;
      case QueryOutcome::RefusedInput:
        return kInputRefused;  // the same inputs would be refused again
      case QueryOutcome::NotFound:
        schedule.CheckSucceeded();  // the server answered; the repair may appear later
        break;
      case QueryOutcome::Failed:
        schedule.CheckFailed();
        break;
    }
  } while (WaitForNextCheck(schedule, stop));
  return kRecordShown;
}

}  // namespace morvessa::tools
