// morvessa-query on POSIX: the arguments arrive as UTF-8 bytes and the output
// goes to the standard streams as it is. See --help.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/memory/large_pages.h"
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

// The heap room one query takes in large pages at once: an answer at the
// fetch's size bound (256 MB) and what is made from it.
constexpr std::size_t kOneQueryHeapBytes = std::size_t{512} << 20;

// One query that holds a big answer and then the rows made from it: its
// memory comes from one heap in large pages, and memory given back stays
// there, so that the rows are made in the pages the answer took instead of
// in fresh ones (each fresh small page costs a fault, and more resident
// memory). Not for --watch, which runs for days and should give memory back
// between checks. Only the cost of memory changes, never what the program
// does.
void UseLargePagesForOneQuery(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg.rfind("--watch", 0) == 0) return;
  }
  morvessa::platform::UseOneLargePageHeap(kOneQueryHeapBytes);
}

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
// and closed, and what the exit handlers would do (give back the heap and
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
  UseLargePagesForOneQuery(args);
  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  StdioOutput output;
  EndProcess(morvessa::tools::RunQueryClient(args, output, &stopRequested));
}
