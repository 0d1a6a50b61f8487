// A repair-tracking stand-in for the end-to-end tests that answers every
// request with the page of one repair, after a delay the test chooses.
// Prints "listening on http://127.0.0.1:PORT", then the request line of each
// request as it arrives; runs until SIGTERM or SIGINT.
// Usage: e2e_slow_server --delay-ms N
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "textops/gbk.h"
#include "tools/demo_server/repair_page.h"
#include "tools/loopback_server/http_answer.h"
#include "tools/loopback_server/loopback_server.h"
#include "tools/loopback_server/stop_signals.h"

int main(int argc, char** argv) {
  long delayMs = 0;
  if (argc == 3 && std::string(argv[1]) == "--delay-ms") delayMs = std::strtol(argv[2], nullptr, 10);
  if (argc != 3 || delayMs < 0) {
    std::fprintf(stderr, "usage: e2e_slow_server --delay-ms N\n");
    return 2;
  }
  const morvessa::tools::StopSignals stop;
  const morvessa::tools::RepairRecord repair{
      "R2611020137", morvessa::Gbk("笔记本 MV-14S"), morvessa::Gbk("维修中"),
      {{"2026-11-02 09:41", morvessa::Gbk("已收到机器。")}}};
  const std::string page = morvessa::tools::BuildRepairPage(repair);
  morvessa::tools::LoopbackServer server([&](const morvessa::tools::RecordedRequest& request) {
    std::printf("%s\n", request.requestLine.c_str());
    std::fflush(stdout);
    return morvessa::tools::Reply{morvessa::tools::AnswerHead(200, "text/html; charset=gb2312", page.size()) + page,
                                  morvessa::tools::AfterReply::Close, std::chrono::milliseconds(delayMs)};
  });
  std::printf("listening on http://127.0.0.1:%d\n", server.Port());
  std::fflush(stdout);
  stop.Wait();
  return 0;
}
