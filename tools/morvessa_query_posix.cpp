// morvessa-query on POSIX: the arguments arrive as UTF-8 bytes and the output
// goes to the standard streams as it is. See --help.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/query_client.h"

namespace {

class StdioOutput : public morvessa::tools::ClientOutput {
 public:
  // Flushed at once, so that a watch's new entries reach a pipe as they come.
  void Out(std::string_view utf8) override {
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
  }
  void Err(std::string_view utf8) override { std::fwrite(utf8.data(), 1, utf8.size(), stderr); }
};

// Raised by SIGINT and SIGTERM: ends a running query and a watch. Setting a
// lock-free atomic is safe in a signal handler.
morvessa::CancelToken stopRequested;

void RequestStop(int) { stopRequested.Cancel(); }

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  StdioOutput output;
  return morvessa::tools::RunQueryClient(args, output, &stopRequested);
}
