// morvessa-query on POSIX: the arguments arrive as UTF-8 bytes and the output
// goes to the standard streams as it is. See --help.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/query_client/query_client.h"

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

// Sanitizer builds end the process normally, so that the leak check runs.
#if defined(__SANITIZE_ADDRESS__)
#define MORVESSA_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVESSA_LEAK_CHECKED 1
#endif
#endif

// Ends the process with `status` once the output is out. Nothing left at
// this point needs an orderly end: the output and any state file are written
// and closed, and what the exit handlers would do (give back the memory and
// the regular-expression engine's code, the TLS library's cleanup of its
// tables) is undone by the end of the process anyway.
[[noreturn]] void EndProcess(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
#if defined(MORVESSA_LEAK_CHECKED)
  std::exit(status);
#else
  std::_Exit(status);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  StdioOutput output;
  EndProcess(morvessa::tools::RunQueryClient(args, output, &stopRequested));
}
