// Fetches one URL with FetchPage and prints the page's length: a process to
// time and to measure peak memory of (bench/fetch-big-pages.sh).
#include <cstdio>

#include "web/fetch_page.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fetch_page_driver URL\n");
    return 2;
  }
  const morvessa::Text page = morvessa::FetchPage(argv[1]);
  std::printf("%zu\n", page.size());
  return page.empty() ? 1 : 0;
}
