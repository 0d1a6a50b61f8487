// bench-write-page: writes a result page of about BYTES bytes (GBK, CR LF
// lines, the summary row and progress entries) to FILE, for the whole-process
// and the node comparisons in bench/.
//
// Usage: bench-write-page BYTES FILE
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "bench/bench_pages.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench-write-page BYTES FILE\n");
    return 2;
  }
  const auto bytes = static_cast<std::size_t>(std::strtoull(argv[1], nullptr, 10));
  const morvessa::Text page = morvessa::bench::RepairPageOfSize(bytes);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(page.data(), static_cast<std::streamsize>(page.size()));
  if (!out.flush()) {
    std::perror(argv[2]);
    return 1;
  }
  std::printf("%d\n", morvessa::bench::EntriesOfPageOfSize(bytes));
  return 0;
}
