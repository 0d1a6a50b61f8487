// The command line of morvessa-query.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace morvessa::tools {

struct QueryCliOptions {
  bool help = false;
  bool version = false;
  bool json = false;
  std::optional<std::string> server;  // HOST or HOST:PORT, when given
  std::optional<int> timeoutSeconds;  // bound of each wait of the request, when given
  std::optional<std::string> stateFile;  // --state: where the entries seen are kept
  std::optional<int> watchMinutes;       // --watch: check again at this interval
  bool list = false;                     // --list: print the remembered repairs
  std::optional<std::string> batchFile;  // --batch: one query per line of this file
  // LOT and PHONE, UTF-8, as typed; none with --list, --batch, and --watch
  // of every watched repair.
  std::optional<std::string> lot;
  std::string phone;
};

// Parses the arguments after the program name. False with `error` set when
// they do not form a valid command line; "--help", then "--version", win over
// everything else.
bool ParseQueryCliOptions(const std::vector<std::string>& args, QueryCliOptions& options, std::string& error);

// The text --help prints.
const char* QueryCliHelp();

}  // namespace morvessa::tools
