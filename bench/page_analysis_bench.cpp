// The page analysis (GBK page in, summary and rows out) on result pages of
// 10 KB, 1 MB, 10 MB and 100 MB. Bytes per second are those of the page, so
// equal figures across the sizes mean an equal cost per byte.
//
//  - AnalysePage: what the window and the client run; the pre-filter finds
//    the entries' slices, and the engine reads them a batch at a time.
//  - WholePageScan: the progress pattern over the whole page, rows read the
//    same way: what the analysis falls back to for a page the pre-filter
//    does not fit.
//  - EntrySlices: the pre-filter alone.
//  - AnalysePageWithoutEntries: a 100 MB page in another layout.
//
// bench/analysis-vs-node.sh sets the AnalysePage figures next to node's.
#include <benchmark/benchmark.h>

#include <map>

#include "page/entry_slices.h"
#include "page/page_analysis.h"
#include "bench/bench_pages.h"

namespace morvessa {
namespace {

// Pages are made once per size: the largest takes a while to build.
const Text& Page(std::int64_t bytes) {
  static std::map<std::int64_t, Text> pages;
  auto& page = pages[bytes];
  if (page.empty()) page = bench::RepairPageOfSize(static_cast<std::size_t>(bytes));
  return page;
}

void PageSizes(benchmark::internal::Benchmark* bench) {
  bench->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000)->Arg(100'000'000)->Unit(benchmark::kMillisecond);
}

void CountBytes(benchmark::State& state, const Text& page) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(page.size()));
  state.counters["page_bytes"] = static_cast<double>(page.size());
}

void BM_AnalysePage(benchmark::State& state) {
  const Text& page = Page(state.range(0));
  std::size_t entries = 0;
  for (auto _ : state) {
    const PageContent content = AnalysePage(page);
    entries = content.entries.size();
    benchmark::DoNotOptimize(content);
  }
  if (static_cast<int>(entries) != bench::EntriesOfPageOfSize(static_cast<std::size_t>(state.range(0)))) {
    state.SkipWithError("not every entry was found");
  }
  state.counters["entries"] = static_cast<double>(entries);
  CountBytes(state, page);
}
BENCHMARK(BM_AnalysePage)->Apply(PageSizes);

// A page in another layout (no summary row, no entries): the summary
// markers and the entry openings are searched through all of it.
void BM_AnalysePageWithoutEntries(benchmark::State& state) {
  static Text page;
  if (page.empty()) {
    while (page.size() < static_cast<std::size_t>(state.range(0))) page += "<p>an error page: some text</p>\r\n";
  }
  for (auto _ : state) benchmark::DoNotOptimize(AnalysePage(page).entries.size());
  CountBytes(state, page);
}
BENCHMARK(BM_AnalysePageWithoutEntries)->Arg(100'000'000)->Unit(benchmark::kMillisecond);

void BM_WholePageScan(benchmark::State& state) {
  const Text& page = Page(state.range(0));
  for (auto _ : state) {
    const ProgressEntries entries = WholePageEntries(page);
    benchmark::DoNotOptimize(entries);
  }
  CountBytes(state, page);
}
BENCHMARK(BM_WholePageScan)->Apply(PageSizes);

void BM_EntrySlices(benchmark::State& state) {
  const Text& page = Page(state.range(0));
  for (auto _ : state) {
    EntrySlices slices(page);
    std::size_t count = 0;
    while (slices.Next()) ++count;
    benchmark::DoNotOptimize(count);
  }
  CountBytes(state, page);
}
BENCHMARK(BM_EntrySlices)->Apply(PageSizes);

}  // namespace
}  // namespace morvessa

BENCHMARK_MAIN();
