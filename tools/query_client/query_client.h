// The command-line client (morvessa-query) without its platform entry point:
// each platform's main turns its arguments into UTF-8 and supplies a
// ClientOutput that writes where its standard streams go.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/http/cancel_token.h"

namespace morvessa::tools {

// Where the client writes: UTF-8 text for standard output and standard error.
class ClientOutput {
 public:
  virtual ~ClientOutput() = default;
  virtual void Out(std::string_view utf8) = 0;
  virtual void Err(std::string_view utf8) = 0;
};

// Runs the client with `args` (UTF-8, without the program name) and returns
// its exit status (see QueryCliHelp()). The result of a single query (no
// --watch) is not freed on return: the process is to end right after, which
// is much cheaper than freeing a big answer's rows one by one. Raising `stop` (from a signal
// handler, for one) ends a running query and a --watch between two checks;
// the state file is only ever replaced whole, so it stays intact.
int RunQueryClient(const std::vector<std::string>& args, ClientOutput& output, const CancelToken* stop = nullptr);

}  // namespace morvessa::tools
