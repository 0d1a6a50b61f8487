// bench-page-server: answers every request on 127.0.0.1 with one file, read
// once and sent from memory without a copy per request, so that a
// whole-process comparison of two clients measures the clients and not the
// server.
//
// Usage: bench-page-server FILE     (prints "listening on http://127.0.0.1:PORT")
// It serves until SIGINT or SIGTERM.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "tools/loopback_server/http_answer.h"
#include "tools/loopback_server/loopback_server.h"
#include "tools/loopback_server/stop_signals.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench-page-server FILE\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::perror(argv[1]);
    return 1;
  }
  const auto page =
      std::make_shared<const std::string>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  const std::string head = morvessa::tools::AnswerHead(200, "text/html; charset=gb2312", page->size());

  const morvessa::tools::StopSignals stop;
  std::string error;
  const auto server = morvessa::tools::LoopbackServer::Listen(
      0, [&](const morvessa::tools::RecordedRequest&) { return morvessa::tools::Reply{.bytes = head, .sharedBody = page}; },
      error);
  if (!server) {
    std::fprintf(stderr, "bench-page-server: %s\n", error.c_str());
    return 1;
  }
  std::printf("listening on http://127.0.0.1:%d\n", server->Port());
  std::fflush(stdout);
  stop.Wait();
  return 0;
}
