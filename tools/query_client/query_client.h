// The command-line client (morvessa-query) without its platform entry point:
// each platform's main turns its arguments into UTF-8 and supplies a
// ClientOutput that writes where its standard streams go.
#pragma once

#include <string>
#include <vector>

#include "platform/http/cancel_token.h"
#include "tools/query_client/client_output.h"

namespace morvessa::tools {

// Runs the client with `args` (UTF-8, without the program name) and returns
// its exit status (see QueryCliHelp()). The result of a single query (no
// --watch) is not freed on return: the process is to end right after, which
// is much cheaper than freeing a big answer's rows one by one. Raising
// `stop` (from a signal handler, for one) ends a running query, a --watch
// between two checks and a --batch between two lines; the state file is
// only ever replaced whole, so it stays intact.
int RunQueryClient(const std::vector<std::string>& args, ClientOutput& output, const CancelToken* stop = nullptr);

}  // namespace morvessa::tools
