/*
 * Reads a batch file of LOT and phone pairs and queries each in turn. ParseBatchFile splits the
 * bytes into lines, keeping well-formed pairs and one message per malformed line; RunBatch loads
 * the file, reports every malformed line first, then runs the queries spaced by kBatchRequestGap,
 * records found ones in a RepairBook when a state path is given, and prints each result. A
 * CancelToken in the run ends the loop during a wait or after a query.
 */
#include "tools/query_client/client_batch.h"

#include <thread>

#include "platform/profile/profile_storage.h"
#include "query/phone_input.h"
#include "textops/gbk.h"
#include "tools/query_client/record_printer.h"
#include "watch/repair_book.h"

namespace morvessa::tools {
namespace {

std::string_view TrimBlanks(std::string_view field) {
  while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) field.remove_prefix(1);
  while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.remove_suffix(1);
  return field;
}

// A field without its blanks and, when it has them, its double quotes.
std::string_view FieldValue(std::string_view field) {
  field = TrimBlanks(field);
  // Quotes are removed only when both ends have one, after the blanks: ' "A 1" ' gives 'A 1',
  // while '"A' stays as it is.
  if (field.size() >= 2 && field.front() == '"' && field.back() == '"') field = field.substr(1, field.size() - 2);
  return field;
}

bool IsPhone(std::string_view phone) {
  // A phone shorter than kPhoneMaxBytes is refused; each byte must then be one the phone box
  // accepts as typed, and control bytes below 32 are refused first.
  if (phone.size() < static_cast<std::size_t>(kPhoneMaxBytes)) return false;
  for (const char c : phone) {
    if (static_cast<unsigned char>(c) < 32 || !PhoneBoxAcceptsTyped(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// The LOT and phone of `line`, or the reason it is malformed.
std::optional<std::string> ReadLine(std::string_view line, BatchLine& read) {
  // A tab anywhere makes tab the only separator, so commas may then appear inside fields:
  // 'A,1<TAB>phone' gives the LOT 'A,1'.
  const char separator = line.find('\t') != std::string_view::npos ? '\t' : ',';
  const std::size_t first = line.find(separator);
  if (first == std::string_view::npos) return "no phone after the LOT (expected LOT<TAB>PHONE or LOT,PHONE)";
  const std::string_view rest = line.substr(first + 1);
  if (rest.find(separator) != std::string_view::npos) return "more than a LOT and a phone";
  const std::string_view lot = FieldValue(line.substr(0, first));
  const std::string_view phone = FieldValue(rest);
  if (lot.empty()) return "no LOT";
  if (!IsPhone(phone)) return "\"" + std::string(phone) + "\" is not the last six digits of a phone";
  std::string error;
  // The LOT goes through GBK conversion, which refuses characters GBK cannot write; the phone
  // keeps its bytes as they are, having passed IsPhone.
  if (!ArgumentToGbk("the LOT", std::string(lot), read.lot, error)) return error;
  read.phone = Text(phone);
  return std::nullopt;
}

// Waits until `at`, or until `stop` is raised; false when stopped.
bool WaitUntil(std::chrono::steady_clock::time_point at, const CancelToken* stop) {
  while (std::chrono::steady_clock::now() < at) {
    if (stop && stop->Cancelled()) return false;
    // Sleeping at most 100 ms at a time notices a stop within that span: a wait of 250 ms sleeps
    // 100, 100, then 50.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(100),
                                                                              at - std::chrono::steady_clock::now()));
  }
  return !(stop && stop->Cancelled());
}

}  // namespace

bool ParseBatchFile(std::string_view bytes, BatchFile& file, std::string& error) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // A leading UTF-8 byte order mark is dropped so that it does not become part of the first LOT.
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) bytes.remove_prefix(kByteOrderMark.size());
  file = {};
  std::size_t number = 0;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    // Blank lines count too, both toward the limit and in the line numbers of messages.
    if (++number > kBatchLineLimit) {
      error = "the batch file has more than " + std::to_string(kBatchLineLimit) + " lines";
      return false;
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (TrimBlanks(line).empty()) continue;
    BatchLine read;
    read.number = number;
    // A malformed line is only recorded and parsing goes on; only the line limit makes the whole
    // file fail.
    if (const std::optional<std::string> problem = ReadLine(line, read)) {
      file.malformed.push_back("line " + std::to_string(number) + ": " + *problem);
    } else {
      file.lines.push_back(std::move(read));
    }
  }
  return true;
}

int RunBatch(const BatchRun& run, const std::filesystem::path& path, ClientOutput& output) {
  const platform::LoadedProfileFile loaded = platform::LoadProfileFile(path, kBatchByteLimit);
  if (loaded.state != platform::ProfileFileState::Readable) {
    output.Err("morvessa-query: the batch file " + PathToUtf8(path) +
               (loaded.state == platform::ProfileFileState::Missing ? " does not exist"
                                                          : " is not a readable text file of at most 16 MiB") +
               "; nothing was sent\n");
    return kInputRefused;
  }
  BatchFile file;
  std::string error;
  if (!ParseBatchFile(loaded.content, file, error)) {
    output.Err("morvessa-query: " + error + "; nothing was sent\n");
    return kInputRefused;
  }
  // Told before the first request: a long batch shows its mistakes at once.
  std::string malformed;
  for (const std::string& line : file.malformed) malformed += "morvessa-query: " + line + "\n";
  output.Err(malformed);

  std::optional<RepairBook> book;
  if (run.statePath) {
    RepairBookSetup setup;
    setup.statePath = *run.statePath;
    book.emplace(setup);
  }
  int status = kRecordShown;
  std::optional<std::chrono::steady_clock::time_point> lastRequest;
  for (const BatchLine& line : file.lines) {
    // The gap runs from the start of one request to the start of the next, since lastRequest is
    // set before Run, and the first request waits for nothing. A stop during the wait ends the run
    // with kNoUsableAnswer and nothing more printed.
    if (lastRequest && !WaitUntil(*lastRequest + kBatchRequestGap, run.stop)) return kNoUsableAnswer;
    lastRequest = std::chrono::steady_clock::now();
    const std::string lot = GbkToUtf8(line.lot);
    ConsoleQueryView window(lot + ": ", false);
    const RepairRecord record = run.query->Run(window, line.lot, line.phone);
    // A query cut short by a stop is neither recorded nor printed.
    if (run.stop && run.stop->Cancelled()) return kNoUsableAnswer;
    if (record.outcome == QueryOutcome::Found && book) {
      book->Queried(line.lot, line.phone, record.content);
      // A history problem is reported for its line and does not stop the batch.
      if (const std::optional<HistoryProblem> problem = book->TakeProblem()) {
        output.Err("morvessa-query: the history could not be kept in " + PathToUtf8(*run.statePath) + ": " +
                   HistoryProblemText(*problem) + "\n");
      }
    }
    // NotFound leaves the status at kRecordShown, so only a failed or refused query changes the
    // batch's exit status.
    if (record.outcome != QueryOutcome::Found && record.outcome != QueryOutcome::NotFound) status = kNoUsableAnswer;
    if (run.json) {
      PrintJson(window, record, output, lot);
    } else {
      PrintPlain(window, record, output, lot);
    }
  }
  return status;
}

}  // namespace morvessa::tools
