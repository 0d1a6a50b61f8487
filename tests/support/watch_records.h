// Records and progress entries shared by the tests of watching.
#pragma once

#include <utility>
#include <vector>

#include "query/repair_record.h"
#include "textops/gbk.h"

namespace morvessa::testing {

// A found record of the repair "R1" with `entries`.
inline RepairRecord FoundRecord(ProgressEntries entries) {
  RepairRecord record;
  record.outcome = QueryOutcome::Found;
  record.content.summary = {"R1", "K", "S"};
  record.content.entries = std::move(entries);
  return record;
}

// Three entries of one repair, oldest first.
inline const ProgressEntry kReceived{"2026-12-01", Gbk("已收到机器。")};
inline const ProgressEntry kChecked{"2026-12-02", Gbk("检测完成。")};
inline const ProgressEntry kRepaired{"2026-12-04", Gbk("维修完成。")};

}  // namespace morvessa::testing
