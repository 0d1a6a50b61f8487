/*
 * Builds a repair record whose entries are added until an estimated page size reaches the
 * requested bytes, then renders it with BuildRepairPage; the count rebuilds the same record, so
 * the two always agree.
 */
#include "bench/bench_pages.h"

#include <string>

#include "textops/gbk.h"
#include "tools/demo_server/repair_page.h"

namespace morvessa::bench {
namespace {

// Bytes one entry adds to the page besides its two texts.
constexpr std::size_t kEntryMarkupBytes = 113;

tools::RepairRecord Record(std::size_t bytes) {
  static const Text texts[3] = {Gbk("维修站已收到您的机器，等待检测。"),
                                Gbk("检测完成：主板供电故障，需要更换主板。"),
                                Gbk("维修完成，已通过烤机测试，准备寄回。")};
  tools::RepairRecord record{"R2611020137", Gbk("笔记本 MV-14S"), Gbk("维修中"), {}};
  std::size_t size = 600;
  // The estimate starts at 600, so a request of 600 bytes or fewer gives no entries.
  for (int i = 0; size < bytes; ++i) {
    // For i = 0 the date is "2026-11-10 10:10:00", 19 bytes.
    tools::ProgressEntry entry{"2026-11-" + std::to_string(10 + i % 20) + " 10:" + std::to_string(10 + i % 50) + ":00",
                               texts[i % 3]};
    size += kEntryMarkupBytes + entry.date.size() + entry.progress.size();
    record.entries.push_back(std::move(entry));
  }
  return record;
}

}  // namespace

Text RepairPageOfSize(std::size_t bytes) { return tools::BuildRepairPage(Record(bytes)); }

int EntriesOfPageOfSize(std::size_t bytes) { return static_cast<int>(Record(bytes).entries.size()); }

}  // namespace morvessa::bench
