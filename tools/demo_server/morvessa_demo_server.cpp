// morvessa-demo-server: a stand-in for the repair-tracking server on
// 127.0.0.1, answering the query page for the repairs of a records file
// (format in repair_records.h) and the not-found answer for anything else.
//
// It prints "listening on http://127.0.0.1:PORT" first, then one line per
// request: the method, the request target as it arrived (bytes that are not
// printable ASCII as %XX) and what was answered. SIGINT or SIGTERM stop it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "query/query_command.h"
#include "textops/text.h"
#include "tools/demo_server/query_string.h"
#include "tools/demo_server/repair_page.h"
#include "tools/demo_server/repair_records.h"
#include "tools/loopback_server/http_answer.h"
#include "tools/loopback_server/loopback_server.h"
#include "tools/loopback_server/stop_signals.h"

namespace {

using morvessa::EqualsIgnoringAsciiCase;
using morvessa::tools::RecordedRequest;
using morvessa::tools::RepairRecords;
using morvessa::tools::Reply;

const char kHelp[] = R"(Usage: morvessa-demo-server [--port N] [--records FILE]

A stand-in for the repair-tracking server, listening on 127.0.0.1 only. It
answers GET on the query page with the keys LOT, Type=Tel and Param: when the
LOT and Param name a repair of the records file, with the result page (GBK,
CR LF lines, the summary row and one block per progress entry); for anything
else, with the server's not-found answer.

  --port N        the port to listen on (default 18080; 0 lets the system pick)
  --records FILE  the repairs to serve (UTF-8 text; default: none). Format:
                    # comment
                    repair: LOT | PHONE | SUMMARY1 | SUMMARY2 | SUMMARY3
                    entry: DATE | PROGRESS
                  An "entry:" line belongs to the "repair:" line above it.
                  Pieces lose the blanks at both ends; PHONE must equal the
                  request's Param. See tools/demo_server/sample-records.txt. The file
                  is read again when it changes.

Prints "listening on http://127.0.0.1:PORT", then one line per request, and
runs until SIGINT (Ctrl-C) or SIGTERM.
)";

// The record the request asks for, or null. Path and keys are compared
// ignoring ASCII case, as the real server does; LOT and Param exactly.
const morvessa::tools::RepairRecord* FindRecord(const RepairRecords& records, const std::string& target) {
  const auto request = morvessa::tools::ParseRequestTarget(target);
  if (!EqualsIgnoringAsciiCase(request.path, morvessa::kQueryPagePath)) return nullptr;
  const auto lot = request.Value("LOT");
  const auto type = request.Value("Type");
  const auto phone = request.Value("Param");
  if (!lot || !phone || !type || !EqualsIgnoringAsciiCase(*type, "Tel")) return nullptr;
  const auto found = records.find({*lot, *phone});
  return found == records.end() ? nullptr : &found->second;
}

// The records file and what was last read from it. The file is read again
// when its time stamp or size changes, so that a repair can get a new entry
// while a client watches; a file that does not read (a half-saved edit, say)
// keeps the records read before and is read again when it changes again.
class RecordsSource {
 public:
  bool Load(const std::string& path, std::string& error) {
    path_ = path;
    stamp_ = Stamp();
    return morvessa::tools::LoadRepairRecords(path, records_, error);
  }

  const RepairRecords& Current() {
    if (!path_) return records_;
    const auto stamp = Stamp();
    if (stamp == stamp_) return records_;
    stamp_ = stamp;
    RepairRecords fresh;
    std::string error;
    if (morvessa::tools::LoadRepairRecords(*path_, fresh, error)) {
      records_ = std::move(fresh);
      std::printf("reloaded %s (%zu repairs)\n", path_->c_str(), records_.size());
    } else {
      std::printf("kept the repairs read before: %s\n", error.c_str());
    }
    std::fflush(stdout);
    return records_;
  }

 private:
  using FileStamp = std::pair<std::filesystem::file_time_type, std::uintmax_t>;

  std::optional<FileStamp> Stamp() const {
    std::error_code error;
    const auto time = std::filesystem::last_write_time(*path_, error);
    if (error) return std::nullopt;
    const auto size = std::filesystem::file_size(*path_, error);
    if (error) return std::nullopt;
    return FileStamp{time, size};
  }

  std::optional<std::string> path_;
  std::optional<FileStamp> stamp_;
  RepairRecords records_;
};

// A whole answer that closes the connection after it.
Reply Answer(int status, const char* contentType, const std::string& body) {
  return Reply{morvessa::tools::AnswerHead(status, contentType, body.size()) + body};
}

// The answer to one request, and the line that says what it was.
Reply Serve(RecordsSource& records, const RecordedRequest& request) {
  // "METHOD TARGET VERSION" on the first line.
  const std::string& requestLine = request.requestLine;
  const auto firstBlank = requestLine.find(' ');
  const auto lastBlank = requestLine.rfind(' ');
  if (firstBlank == std::string::npos || lastBlank == firstBlank) {
    return Answer(400, "text/plain", "bad request line\n");
  }
  const std::string method = requestLine.substr(0, firstBlank);
  const std::string target = requestLine.substr(firstBlank + 1, lastBlank - firstBlank - 1);
  Reply reply;
  const char* outcome = "not found";
  if (method != "GET") {
    reply = Answer(405, "text/plain", "only GET is served\n");
    outcome = "refused";
  } else if (const auto* record = FindRecord(records.Current(), target)) {
    reply = Answer(200, "text/html; charset=gb2312", morvessa::tools::BuildRepairPage(*record));
    outcome = "found";
  } else {
    reply = Answer(200, "text/html; charset=gb2312", morvessa::NotFoundAnswer());
  }
  std::printf("%s %s -> %s\n", morvessa::tools::PrintableBytes(method).c_str(),
              morvessa::tools::PrintableBytes(target).c_str(), outcome);
  std::fflush(stdout);
  return reply;
}

bool ParsePort(const std::string& text, int& port) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  port = std::atoi(text.c_str());
  return port <= 65535;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 18080;
  RecordsSource records;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if ((arg == "--port" || arg == "--records") && i + 1 < argc) {
      const std::string value = argv[++i];
      std::string error;
      if (arg == "--port" && !ParsePort(value, port)) {
        std::fprintf(stderr, "morvessa-demo-server: --port needs a number from 0 to 65535\n");
        return 2;
      }
      if (arg == "--records" && !records.Load(value, error)) {
        std::fprintf(stderr, "morvessa-demo-server: %s\n", error.c_str());
        return 2;
      }
      continue;
    }
    std::fprintf(stderr, "morvessa-demo-server: unexpected argument %s\nTry 'morvessa-demo-server --help'.\n",
                 arg.c_str());
    return 2;
  }

  // The repairs are counted before the server's threads start, which read
  // the records from then on (one request at a time).
  const std::size_t repairCount = records.Current().size();
  const morvessa::tools::StopSignals stop;
  std::string error;
  const auto server = morvessa::tools::LoopbackServer::Listen(
      port, [&records](const RecordedRequest& request) { return Serve(records, request); }, error);
  if (!server) {
    std::fprintf(stderr, "morvessa-demo-server: %s\n", error.c_str());
    return 1;
  }
  std::printf("listening on http://127.0.0.1:%d (%zu repairs)\n", server->Port(), repairCount);
  std::fflush(stdout);
  stop.Wait();
  return 0;
}
