// bench-analyse-file: reads a result page from FILE and runs the page
// analysis over it once, printing the number of entries: the process whose
// peak memory bench/analysis-vs-node.sh sets next to node's and the page's
// size.
//
// Usage: bench-analyse-file FILE
#include <cstdio>
#include <fstream>
#include <iterator>

#include "app/page_analysis.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench-analyse-file FILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  in.seekg(0, std::ios::end);
  const auto size = in.tellg();
  if (!in || size < 0) {
    std::perror(argv[1]);
    return 1;
  }
  in.seekg(0);
  morvessa::Text page(static_cast<std::size_t>(size), '\0');
  in.read(page.data(), size);
  if (!in) {
    std::perror(argv[1]);
    return 1;
  }
  const morvessa::PageContent content = morvessa::AnalysePage(page);
  std::printf("%zu\n", content.entries.size());
  return 0;
}
