// bench-analyse-file: reads a result page from FILE and runs the page
// analysis over it once, printing the number of entries: the process whose
// peak memory bench/analysis-vs-node.sh sets next to node's and the page's
// size.
//
// Usage: bench-analyse-file FILE
#include <cstdio>
#include <fstream>

#include "page/page_analysis.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench-analyse-file FILE\n");
    return 2;
  }
  // Read in blocks into a text of the file's size, so that the page is held
  // once and never zero-filled first: the peak is the page and the analysis.
  std::ifstream in(argv[1], std::ios::binary);
  in.seekg(0, std::ios::end);
  const auto size = in.tellg();
  in.seekg(0);
  if (!in || size < 0) {
    std::perror(argv[1]);
    return 1;
  }
  morvessa::Text page;
  page.reserve(static_cast<std::size_t>(size));
  static char block[1 << 16];
  while (in.read(block, sizeof block) || in.gcount() > 0) page.append(block, static_cast<std::size_t>(in.gcount()));
  const morvessa::PageContent content = morvessa::AnalysePage(page);
  std::printf("%zu\n", content.entries.size());
  return 0;
}
