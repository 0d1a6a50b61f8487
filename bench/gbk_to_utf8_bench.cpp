// Printing a result: every cell of a 1 MB page's rows converted GBK to UTF-8,
// by GbkToUtf8 (a string for each), by WriteGbkAsUtf8 into one reused
// buffer (as the client prints) and, for comparison, by the code-page
// layer's two calls (GBK to UTF-16, UTF-16 to UTF-8).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "page/page_analysis.h"
#include "bench/bench_pages.h"
#include "platform/codepage/codepage.h"
#include "textops/gbk.h"

namespace morvessa {
namespace {

const PageContent& Content() {
  static const PageContent content = AnalysePage(bench::RepairPageOfSize(1'000'000));
  return content;
}

template <typename Convert>
void ConvertEveryCell(benchmark::State& state, Convert convert) {
  std::int64_t bytes = 0;
  for (auto _ : state) {
    for (const ProgressEntryView entry : Content().entries) {
      benchmark::DoNotOptimize(convert(entry.date));
      benchmark::DoNotOptimize(convert(entry.progress));
      bytes += static_cast<std::int64_t>(entry.date.size() + entry.progress.size());
    }
  }
  state.SetBytesProcessed(bytes);
  state.counters["cells"] = static_cast<double>(2 * Content().entries.size());
}

void BM_GbkToUtf8(benchmark::State& state) {
  ConvertEveryCell(state, [](std::string_view gbk) { return GbkToUtf8(gbk); });
}
BENCHMARK(BM_GbkToUtf8)->Unit(benchmark::kMicrosecond);

void BM_WriteGbkAsUtf8InPlace(benchmark::State& state) {
  std::string buffer(4096, '\0');
  ConvertEveryCell(state, [&buffer](std::string_view gbk) {
    buffer.resize(std::max(buffer.size(), platform::MaxUtf8BytesOfGbk(gbk.size())));
    return platform::WriteGbkAsUtf8(gbk, buffer.data());
  });
}
BENCHMARK(BM_WriteGbkAsUtf8InPlace)->Unit(benchmark::kMicrosecond);

void BM_GbkToUtf8ThroughLayer(benchmark::State& state) {
  ConvertEveryCell(state, [](std::string_view gbk) { return platform::Utf16ToUtf8(platform::GbkToUtf16(gbk)); });
}
BENCHMARK(BM_GbkToUtf8ThroughLayer)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morvessa

BENCHMARK_MAIN();
