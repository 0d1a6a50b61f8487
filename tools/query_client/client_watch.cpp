#include "tools/query_client/client_watch.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "textops/gbk.h"
#include "tools/query_client/json_text.h"
#include "tools/query_client/record_printer.h"
#include "tools/query_client/row_printer.h"
#include "watch/repair_book.h"

namespace morvessa::tools {
namespace {

// While nothing is watched, the state file is read again this often: a
// window sharing it may start watching a repair.
constexpr std::chrono::seconds kIdleReread(60);

RepairBookSetup BookSetup(const WatchRun& run) {
  RepairBookSetup setup;
  setup.statePath = run.statePath;
  return setup;
}

// Tells the first problem with the state file, once per run.
void TellProblem(RepairBook& book, const std::filesystem::path& path, ClientOutput& output) {
  if (const std::optional<HistoryProblem> problem = book.TakeProblem()) {
    output.Err("morvessa-query: the history could not be kept in " + PathToUtf8(path) + ": " +
               HistoryProblemText(*problem) + "\n");
  }
}

// Prints the entries of `entries` that `finding` marks new (every one when
// there was nothing to compare with); `lot` (UTF-8), when given, names the
// repair on each line. Returns how many there were.
std::size_t PrintNew(const RepairFinding& finding, const ProgressEntries& entries, bool json, std::string_view lot,
                     ClientOutput& output) {
  ProgressEntries fresh;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!finding.compared || finding.fresh[i]) fresh.Append(entries[i]);
  }
  if (fresh.empty()) return 0;
  // JSON lines always name the LOT; plain lines only when several repairs are watched.
  PrintRows(output, "", fresh, RowStyle(json ? RowForm::JsonLines : RowForm::Plain, lot), "");
  return fresh.size();
}

// Waits until `book` has a check due, or `stop` is raised, in short steps so
// that Ctrl+C ends the wait at once. False when stopped.
bool WaitForNextCheck(RepairBook& book, const CancelToken* stop) {
  constexpr std::chrono::milliseconds kStep(100);
  auto idle = std::chrono::steady_clock::now();
  for (;;) {
    if (stop && stop->Cancelled()) return false;
    const std::optional<std::chrono::milliseconds> left = book.TimeLeft();
    if (left && *left == std::chrono::milliseconds::zero()) return true;
    if (!left && std::chrono::steady_clock::now() - idle >= kIdleReread) {
      book.Reload();
      idle = std::chrono::steady_clock::now();
    }
    std::this_thread::sleep_for(left ? std::min(kStep, *left) : kStep);
  }
}

// Runs the checks `book` hands out until stopped.
int WatchLoop(const WatchRun& run, RepairBook& book, bool nameLots, ClientOutput& output) {
  while (WaitForNextCheck(book, run.stop)) {
    const std::optional<DueCheck> check = book.TakeDueCheck();
    TellProblem(book, run.statePath, output);
    if (!check) continue;  // another process's check put it off
    const std::string lot = GbkToUtf8(check->lot);
    ConsoleQueryView window(nameLots ? lot + ": " : std::string());
    const RepairRecord record = run.query->Run(window, check->lot, check->phone);
    if (run.stop && run.stop->Cancelled()) break;
    const RepairFinding finding = book.CheckDone(check->lot, record, false);
    TellProblem(book, run.statePath, output);
    // The same inputs would be refused again: the watch of one repair ends.
    if (record.outcome == QueryOutcome::RefusedInput && !nameLots) return kInputRefused;
    if (record.outcome == QueryOutcome::Found) {
      PrintNew(finding, record.content.entries, run.json, nameLots || run.json ? lot : std::string_view(), output);
    }
  }
  return kRecordShown;
}

std::string LocalTimeText(std::int64_t at) {
  if (at == 0) return "never";
  const std::time_t when = static_cast<std::time_t>(at);
  const std::tm* local = std::localtime(&when);
  if (local == nullptr) return "?";
  char text[32];
  return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", local));
}

}  // namespace

int RunStateQuery(const WatchRun& run, const Text& lot, const Text& phone, ClientOutput& output) {
  RepairBook book(BookSetup(run));
  ConsoleQueryView window;
  const RepairRecord record = run.query->Run(window, lot, phone);
  if (record.outcome != QueryOutcome::Found) {
    if (run.json) PrintJson(window, record, output);
    return StatusOf(record);
  }
  const RepairFinding finding = book.Queried(lot, phone, record.content);
  TellProblem(book, run.statePath, output);
  const std::size_t fresh =
      PrintNew(finding, record.content.entries, run.json, run.json ? GbkToUtf8(lot) : std::string(), output);
  return fresh > 0 ? kRecordShown : kNothingNew;
}

int RunWatchOne(const WatchRun& run, const Text& lot, const Text& phone, int minutes, ClientOutput& output) {
  RepairBookSetup setup = BookSetup(run);
  setup.intervalMinutes = minutes;
  setup.onlyLot = lot;
  RepairBook book(setup);
  // The first check runs at once, as a query: the repair need not be
  // remembered yet.
  for (;;) {
    ConsoleQueryView window;
    const RepairRecord record = run.query->Run(window, lot, phone);
    if (run.stop && run.stop->Cancelled()) return kRecordShown;
    if (record.outcome == QueryOutcome::RefusedInput) return kInputRefused;
    if (record.outcome == QueryOutcome::Found) {
      const RepairFinding finding = book.Queried(lot, phone, record.content);
      TellProblem(book, run.statePath, output);
      PrintNew(finding, record.content.entries, run.json, run.json ? GbkToUtf8(lot) : std::string(), output);
      break;
    }
    // Until the repair is found there is nothing to watch: ask again later.
    book.CheckDone(lot, record, false);
    const auto until = std::chrono::steady_clock::now() + WatchTimingFromEnvironment(minutes).interval;
    while (std::chrono::steady_clock::now() < until) {
      if (run.stop && run.stop->Cancelled()) return kRecordShown;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  return WatchLoop(run, book, false, output);
}

int RunWatchAll(const WatchRun& run, int minutes, ClientOutput& output) {
  RepairBookSetup setup = BookSetup(run);
  setup.intervalMinutes = minutes;
  RepairBook book(setup);
  if (const auto& problem = book.LoadProblem()) {
    output.Err("morvessa-query: the state file " + PathToUtf8(run.statePath) + " cannot be read: " +
               HistoryProblemText(*problem) + "\n");
    return kNoUsableAnswer;
  }
  if (!book.Watching()) {
    output.Err("morvessa-query: no repair is watched in " + PathToUtf8(run.statePath) +
               " yet; waiting for one to be watched\n");
  }
  return WatchLoop(run, book, true, output);
}

int RunList(const std::filesystem::path& statePath, bool json, ClientOutput& output) {
  RepairBookSetup setup;
  setup.statePath = statePath;
  const RepairBook book(setup);
  if (const auto& problem = book.LoadProblem()) {
    output.Err("morvessa-query: the state file " + PathToUtf8(statePath) + " cannot be read: " +
               HistoryProblemText(*problem) + "\n");
    return kNoUsableAnswer;
  }
  std::string out;
  for (const RepairHistory* repair : book.Repairs()) {
    const std::string lot = GbkToUtf8(repair->lot);
    const std::size_t unseen = UnseenCount(*repair);
    if (json) {
      out += "{\"lot\": " + JsonString(lot) + ", \"watched\": " + (repair->watched ? "true" : "false") +
             ", \"checked_at\": " + (repair->checkedAt == 0 ? "null" : std::to_string(repair->checkedAt)) +
             ", \"entries\": " + std::to_string(repair->entries.size()) + ", \"new\": " + std::to_string(unseen) +
             "}\n";
    } else {
      out += lot + "\t" + (repair->watched ? "watched" : "-") + "\t" + LocalTimeText(repair->checkedAt) + "\t" +
             std::to_string(repair->entries.size()) + " entries\t" + std::to_string(unseen) + " new\n";
    }
  }
  output.Out(out);
  return kRecordShown;
}

}  // namespace morvessa::tools
