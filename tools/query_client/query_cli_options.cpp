/*
 * Turns the client's arguments into QueryCliOptions and holds its help text. ParseQueryCliOptions
 * walks the arguments once. It sends each option's value through OptionValue and a checker for its
 * range or form, and collects everything else as positional. Only after the walk does it check
 * which options go together and whether LOT and PHONE are needed. Any failure puts a one-line
 * reason in `error` and returns false at once, possibly with the options partly filled.
 * QueryCliHelp states the ranges, limits and exit statuses that this parser and the client's other
 * files use, so it must change along with them.
 */
#include "tools/query_client/query_cli_options.h"

namespace morvessa::tools {
namespace {

// A server address is a host name or address, optionally with ":PORT"; it is
// put into the URL as it is, so anything that would change the URL's shape
// (a path, a query, user information, blanks, control bytes) is refused.
bool IsPlausibleServer(const std::string& server) {
  // An empty value, as from "--server=", is refused.
  if (server.empty()) return false;
  for (const char c : server) {
    const auto byte = static_cast<unsigned char>(c);
    // Refuses blanks, control bytes and every byte from 0x7F up, so any non-ASCII host name fails.
    // It also refuses the characters that start a path, query, fragment or user part. ':' passes,
    // which lets HOST:PORT through.
    if (byte <= 0x20 || byte >= 0x7F || c == '/' || c == '?' || c == '#' || c == '@' || c == '\\') return false;
  }
  return true;
}

// A whole number of seconds from 1 to 3600, digits only.
bool ParseTimeout(const std::string& text, int& seconds) {
  // Five or more characters are refused before any arithmetic, so the value stays below 10000 and
  // cannot overflow. Leading zeros count toward the length: "0060" gives 60, but "00060" is
  // refused.
  if (text.empty() || text.size() > 4) return false;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  // "0" and "0000" reach here as 0 and are refused, as are 3601 to 9999.
  if (value < 1 || value > 3600) return false;
  seconds = value;
  return true;
}

// A whole number of minutes from 5 (the shortest interval between checks) to
// 10080 (a week), digits only.
bool ParseWatchMinutes(const std::string& text, int& minutes) {
  // With at most five digits the value stays at or below 99999, well within int. With at least one
  // digit and no other character, std::stoi cannot throw.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const int value = std::stoi(text);
  // Leading zeros are allowed: "00005" is 5 and accepted, while "4" is refused.
  if (value < 5 || value > 10080) return false;
  minutes = value;
  return true;
}

// The value of option `name`: the next argument, or the text after "=".
// False with `error` set when there is none.
bool OptionValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name, const char* what,
                 std::string& value, std::string& error) {
  const std::string& arg = args[i];
  // The caller only calls this when `arg` is `name` itself or starts with `name` followed by "=",
  // so these two forms are the only ones handled.
  if (arg == name) {
    // A bare option as the last argument has nothing after it.
    if (i + 1 == args.size()) {
      error = name + " needs a value (" + what + ")";
      return false;
    }
    // Advancing the caller's index makes its loop skip the value. The value is taken even when it
    // starts with "-", so "--state --json" names a state file called --json.
    value = args[++i];
  } else {
    // Skips the name and the "=". For "--timeout=30", the name is 9 bytes, so the value is the
    // text from byte 10 on, "30". "--state=" gives an empty value, which each caller then refuses.
    value = arg.substr(name.size() + 1);
  }
  return true;
}

}  // namespace

bool ParseQueryCliOptions(const std::vector<std::string>& args, QueryCliOptions& options, std::string& error) {
  std::vector<std::string> positional;
  // Set by "--": every later argument is positional, which is how a LOT starting with "-" gets
  // through.
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is positional, as is anything that does not start with "-".
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      positional.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      // Returns before later arguments are read and before any combination check, so "--json
      // --help --bogus" succeeds with help set. An unknown option placed before it still fails
      // first.
      options.help = true;
      return true;
    } else if (arg == "--version") {
      // Does not return here: later arguments are still checked. Only after the walk does version
      // skip the combination rules.
      options.version = true;
    } else if (arg == "--json") {
      options.json = true;
    } else if (arg == "--list") {
      options.list = true;
    } else if (arg == "--batch" || arg.rfind("--batch=", 0) == 0) {
      std::string value;
      if (!OptionValue(args, i, "--batch", "FILE", value, error)) return false;
      if (value.empty()) {
        error = "--batch needs a file name";
        return false;
      }
      // A repeated option keeps its last value: "--batch a --batch b" reads b.
      options.batchFile = value;
    } else if (arg == "--timeout" || arg.rfind("--timeout=", 0) == 0) {
      std::string value;
      if (!OptionValue(args, i, "--timeout", "SECONDS", value, error)) return false;
      int seconds = 0;
      if (!ParseTimeout(value, seconds)) {
        error = "--timeout: \"" + value + "\" is not a number of seconds from 1 to 3600";
        return false;
      }
      options.timeoutSeconds = seconds;
    } else if (arg == "--state" || arg.rfind("--state=", 0) == 0) {
      std::string value;
      if (!OptionValue(args, i, "--state", "FILE", value, error)) return false;
      if (value.empty()) {
        error = "--state needs a file name";
        return false;
      }
      options.stateFile = value;
    } else if (arg == "--watch" || arg.rfind("--watch=", 0) == 0) {
      std::string value;
      if (!OptionValue(args, i, "--watch", "MINUTES", value, error)) return false;
      int minutes = 0;
      if (!ParseWatchMinutes(value, minutes)) {
        error = "--watch: \"" + value + "\" is not a number of minutes from 5 to 10080";
        return false;
      }
      options.watchMinutes = minutes;
    } else if (arg == "--server" || arg.rfind("--server=", 0) == 0) {
      std::string value;
      if (!OptionValue(args, i, "--server", "HOST or HOST:PORT", value, error)) return false;
      if (!IsPlausibleServer(value)) {
        error = "--server: \"" + value + "\" is not HOST or HOST:PORT";
        return false;
      }
      options.server = value;
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  // Any help request anywhere has already returned; now what goes together.
  if (options.version) return true;
  // Each bool and each has_value counts as 0 or 1. A sum above 1 means two or three of the modes
  // were asked for together.
  if (static_cast<int>(options.list) + static_cast<int>(options.batchFile.has_value()) +
          static_cast<int>(options.watchMinutes.has_value()) > 1) {
    error = "--list, --batch and --watch cannot be combined";
    return false;
  }
  // Without LOT and PHONE: --list, --batch, and --watch of every watched repair.
  const bool takesNoRepair = options.list || options.batchFile;
  // --watch with no positional arguments watches every watched repair. --watch with any positional
  // arguments falls through and needs exactly LOT and PHONE below.
  if (takesNoRepair || (options.watchMinutes && positional.empty())) {
    if (!positional.empty()) {
      // Only --list or --batch can be set here, since the watch case enters this branch only with
      // no positional arguments.
      error = std::string(options.list ? "--list" : "--batch") + " takes no LOT and PHONE";
      return false;
    }
    return true;
  }
  // Refuses one, or three or more, positional arguments: "--watch 10 LOT" reports 1 argument(s).
  // No positional arguments and no mode reports 0.
  if (positional.size() != 2) {
    error = "expected LOT and PHONE, got " + std::to_string(positional.size()) + " argument(s)";
    return false;
  }
  // LOT and PHONE are kept as the raw argument bytes; nothing here checks their encoding or
  // length.
  options.lot = positional[0];
  options.phone = positional[1];
  return true;
}

// The limits stated here must match the checks above (timeout 1 to 3600, watch 5 to 10080). They
// must also match the batch limits and exit statuses declared in client_batch.h and
// client_query.h. The returned pointer is to a string literal, so it stays valid for the whole
// run.
const char* QueryCliHelp() {
  return R"(Usage: morvessa-query [--json] [--server HOST[:PORT]] [--timeout SECONDS]
                      [--state FILE] [--watch MINUTES] LOT PHONE
       morvessa-query --watch MINUTES [--json] [--state FILE] [--server ...]
       morvessa-query --list [--json] [--state FILE]
       morvessa-query --batch FILE [--json] [--state FILE] [--server ...]

Asks the repair-tracking server for the repair with the given LOT number and
the last six digits of the registered phone number, exactly as the window's
query button does, and prints the answer.

Arguments:
  LOT                  the repair LOT number, put into the URL as typed:
                       nothing is trimmed, "&" stays "&" (so it starts a
                       further query key), and only bytes that HTTP cannot
                       carry, such as blanks, are escaped on the wire
  PHONE                the last six digits of the phone number; fewer than
                       six bytes are refused, more are sent in full
  Both are read as UTF-8 and converted to GBK, the encoding the server uses.
  Use "--" before them when the LOT starts with "-".

Options:
  --json               print one JSON object instead of lines (see below)
  --server HOST[:PORT] the server to ask; default: the MORVESSA_SERVER
                       environment variable when set, else the maker's server
  --timeout SECONDS    give up when connecting, or waiting for the next byte
                       of the answer, takes longer (1 to 3600; default 60 for
                       connecting and 30 for the answer)
  --state FILE         print only the progress entries that are new since the
                       last run recorded in FILE (all of them the first time),
                       then record this run in FILE; see "Watching" below
  --watch MINUTES      keep running, checking again every MINUTES (5 to
                       10080) and printing each new entry as it appears,
                       until interrupted (Ctrl+C); the state file is --state
                       FILE, or the per-user one when --state is not given.
                       Without LOT and PHONE: every repair watched in the
                       state file (ticked "自动刷新" in the window), see
                       "Watching" below
  --list               print the repairs remembered in the state file,
                       newest query first, one line each: LOT, "watched" or
                       "-", the last successful check, the number of entries
                       and of new ones not yet looked at; with --json one
                       object per line: {"lot": ..., "watched": true or
                       false, "checked_at": SECONDS-SINCE-1970 or null,
                       "entries": N, "new": N}
  --batch FILE         one query per line of FILE, "LOT<TAB>PHONE" or
                       "LOT,PHONE" (UTF-8; fields may be in double quotes),
                       one at a time, at least a second apart; see "Batch"
  -h, --help           print this text and exit
  --version            print the program's name and version and exit

Plain output (UTF-8): the summary line, then one line per progress entry,
date and progress text separated by a tab. A repair the server knows but has
no progress entry for yet prints its summary line ending in "目前共有0条记录".
A message goes to standard error as its title, ": " and its text, with
--json too; when the query got no usable answer, the text is a sentence
saying why, then the failing library's own text on a line of its own.

JSON output: exactly one object on standard output,
  {"summary": SUMMARY, "rows": [{"date": ..., "progress": ...}, ...],
   "message": null or {"title": ..., "text": ...},
   "error": null or {"kind": KIND, "detail": ...}}
where SUMMARY is the last summary line written, or null when none was, and
"error" is set exactly when the exit status is 4.

Batch (--batch): the results come in the order of the lines, each naming
its LOT: plain, every line starts with the LOT and a tab, then the summary
line and one line per entry as above, or, when there is no record or no
usable answer, the message ("TITLE: TEXT") on that line; with --json one
object per line, as above with a first member "lot". Blank lines are
skipped; a line that is not a LOT and a phone of six or more digits (a
header line, a missing phone) is skipped and told on standard error as
"line N: ..." before the first request, without changing the exit status.
A file of more than 10000 lines (or 16 MiB) is refused before any request.
A batch keeps nothing unless --state FILE is given; then every record found
is remembered there as a query.

Watching (--state, --watch): an entry is its date and progress text; an
entry counts as new when the recorded run did not have it (or had it fewer
times). Each new entry prints as one line, date and progress text separated
by a tab, or with --json as one JSON object per line:
  {"lot": LOT, "date": ..., "progress": ...}
Messages and failures go to standard error as usual. --watch without LOT
and PHONE checks every repair watched in the state file, one at a time,
spread evenly over the interval and never two checks less than 15 seconds
apart (a long list stretches the interval); a window and this client
watching the same file count each other's checks. Each new entry prints as
LOT, tab, date, tab, progress text, or as the JSON object above; the window
then shows the repair as having new entries until it is chosen there. The
state file keeps the last 20 repairs queried (a repair that is watched is
kept before one that is not); the per-user one is
$XDG_STATE_HOME/morvessa/watch-state
(by default ~/.local/state/morvessa/watch-state; on Windows
%LOCALAPPDATA%\Morvessa\watch-state). A state file that cannot be read or
written never stops a query: one line on standard error says so, and the
run compares with what it saw itself (every entry is new at first). With --watch a check follows the interval
plus a random spread of up to a tenth of it; while the server fails, the
wait doubles after each failure, up to 4 hours, and a success brings it
back. MORVESSA_WATCH_INTERVAL_S=SECONDS replaces the interval (for tests).

Kinds of failure (KIND):
  dns              the server's name could not be resolved
  refused          the server refused the connection
  timeout          connecting or waiting for the answer took too long
  tls              the certificate or the TLS handshake was refused
  network          the connection broke, or the answer was incomplete
  http-status      the server answered with a status other than 2xx; the
                   detail is its status line
  unreadable-page  the page holds neither the summary fields nor any
                   progress entry: the server's layout has changed
  too-large        the answer was larger than the client accepts
  cancelled        the query was stopped
  engine-missing   no regular-expression engine could be created

Exit status:
  0  the server has a record of this LOT and phone: its summary line and
     progress entries (possibly none yet) were printed
  2  a message about the inputs (LOT empty, phone shorter than six bytes),
     a command line that is not valid, or an argument that is not valid
     UTF-8 or holds a character GBK cannot write; nothing is sent then
  3  the server answered that it has no record of this LOT and phone
  4  no usable answer: see the message on standard error, or "error"
  5  with --state: the record was found but holds no new entry
  With --watch: 0 when interrupted, 2 as above; any other outcome of a
  check is told on standard error and the watch goes on.
  With --batch: 0 when every well-formed line was answered (found or not
  found), 4 when any was not, 2 when the file cannot be read or is too long.
  With --list: 0, or 4 when the state file cannot be read.
  (1 is no longer used: an answer with nothing to show is status 0 when the
  record exists and 4 when the page could not be read)
)";
}

}  // namespace morvessa::tools
