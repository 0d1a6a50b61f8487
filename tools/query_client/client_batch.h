// The client's --batch: one query per line of a file of "LOT<TAB>PHONE" or
// "LOT,PHONE" lines, one at a time, the results in the order of the lines.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/cancel_token.h"
#include "tools/query_client/client_output.h"
#include "tools/query_client/client_query.h"

namespace morvessa::tools {

// A batch file holds at most this many lines, and at most this many bytes.
inline constexpr std::size_t kBatchLineLimit = 10'000;
inline constexpr std::size_t kBatchByteLimit = 16 * 1024 * 1024;
// Requests of a batch begin at least this far apart.
inline constexpr std::chrono::seconds kBatchRequestGap(1);

struct BatchLine {
  std::size_t number = 0;  // counted from 1
  Text lot;                // GBK
  Text phone;              // GBK
};

struct BatchFile {
  std::vector<BatchLine> lines;          // the well-formed lines, in file order
  std::vector<std::string> malformed;    // "line N: why", in file order
};

// Reads the lines of a batch file (UTF-8, LF or CR LF line ends, an optional
// byte order mark). A line is a LOT and a phone separated by a tab, or else
// by a comma, each optionally in double quotes and blanks around; the phone
// is six or more of the characters the phone box takes (digits and "-").
// Blank lines are skipped; any other line that is not of this form (a
// header line, a missing phone, a third field, a character GBK cannot
// write) is malformed. False with `error` set when the file has more than
// kBatchLineLimit lines.
bool ParseBatchFile(std::string_view bytes, BatchFile& file, std::string& error);

struct BatchRun {
  const ClientQuery* query = nullptr;
  bool json = false;
  std::optional<std::filesystem::path> statePath;  // set: found records are recorded there
  const CancelToken* stop = nullptr;
};

// Runs the batch in the file at `path`; the exit status: 0 when every
// well-formed line was answered (found or not), 4 when any was not, 2 when
// the file cannot be read or is too long (nothing is sent then).
int RunBatch(const BatchRun& run, const std::filesystem::path& path, ClientOutput& output);

}  // namespace morvessa::tools
