// The command-line client's work, apart from how a platform hands it its
// arguments and writes its output: parse the options, and run the mode they
// ask for.
#include "tools/query_client/query_client.h"

#include <filesystem>
#include <string>
#include <vector>

#include "morvessa_version.h"
#include "query/query_command.h"
#include "tools/query_client/client_batch.h"
#include "tools/query_client/client_query.h"
#include "tools/query_client/client_watch.h"
#include "tools/query_client/console_query_view.h"
#include "tools/query_client/query_cli_options.h"
#include "tools/query_client/record_printer.h"
#include "watch/watch_history.h"

namespace morvessa::tools {
namespace {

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
  const std::filesystem::path statePath =
      options.stateFile ? PathFromUtf8(*options.stateFile) : DefaultWatchStatePath();
  if (options.list) return RunList(statePath, options.json, output);

  ClientQuery query;
  query.server = options.server ? Text(*options.server) : QueryServerFromEnvironment();
  if (options.timeoutSeconds) {
    query.bounds.timeouts.connect = query.bounds.timeouts.idle = std::chrono::seconds(*options.timeoutSeconds);
  }
  query.bounds.cancel = stop;

  if (options.batchFile) {
    BatchRun run;
    run.query = &query;
    run.json = options.json;
    // A batch is run by hand, once: it keeps nothing unless asked to.
    if (options.stateFile) run.statePath = statePath;
    run.stop = stop;
    return RunBatch(run, PathFromUtf8(*options.batchFile), output);
  }
  const WatchRun watch{statePath, options.json, &query, stop};
  if (!options.lot) return RunWatchAll(watch, *options.watchMinutes, output);

  Text lot;
  Text phone;
  if (!ArgumentToGbk("LOT", *options.lot, lot, error) || !ArgumentToGbk("PHONE", options.phone, phone, error)) {
    output.Err("morvessa-query: " + error + "; nothing was sent\n");
    return kInputRefused;
  }
  if (options.watchMinutes) return RunWatchOne(watch, lot, phone, *options.watchMinutes, output);
  if (options.stateFile) return RunStateQuery(watch, lot, phone, output);

  ConsoleQueryView window;
  const RepairRecord& record = KeptUntilExit(query.Run(window, lot, phone));
  if (options.json) {
    PrintJson(window, record, output);
  } else {
    PrintPlain(window, record, output);
  }
  return StatusOf(record);
}

}  // namespace morvessa::tools
