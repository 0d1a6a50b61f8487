// The client's printing of a big result: every row of a generated page, as
// plain lines and as JSON, handed to an output that only counts the bytes
// (what writing to /dev/null costs is not the printing's).
#include <benchmark/benchmark.h>

#include <map>

#include "page/page_analysis.h"
#include "bench/bench_pages.h"
#include "tools/query_client/row_printer.h"

namespace morvessa {
namespace {

const PageContent& ContentOfSize(std::size_t bytes) {
  static std::map<std::size_t, PageContent> contents;
  auto found = contents.find(bytes);
  if (found == contents.end()) found = contents.emplace(bytes, AnalysePage(bench::RepairPageOfSize(bytes))).first;
  return found->second;
}

class CountingOutput : public tools::ClientOutput {
 public:
  void Out(std::string_view utf8) override {
    bytes += utf8.size();
    ++pieces;
  }
  void Err(std::string_view) override {}
  std::size_t bytes = 0;
  std::size_t pieces = 0;
};

// Argument: page size.
void PrintEveryRow(benchmark::State& state, tools::RowForm form) {
  const PageContent& content = ContentOfSize(static_cast<std::size_t>(state.range(0)));
  CountingOutput output;
  for (auto _ : state) tools::PrintRows(output, "head\n", content.entries, form, "tail\n");
  state.SetBytesProcessed(static_cast<std::int64_t>(output.bytes));  // output bytes
  state.counters["rows"] = static_cast<double>(content.entries.size());
  state.counters["pieces"] = benchmark::Counter(static_cast<double>(output.pieces), benchmark::Counter::kAvgIterations);
}

void BM_PrintPlain(benchmark::State& state) { PrintEveryRow(state, tools::RowForm::Plain); }
BENCHMARK(BM_PrintPlain)->Arg(10'000'000)->Arg(100'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PrintJson(benchmark::State& state) { PrintEveryRow(state, tools::RowForm::Json); }
BENCHMARK(BM_PrintJson)->Arg(10'000'000)->Arg(100'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace morvessa

BENCHMARK_MAIN();
