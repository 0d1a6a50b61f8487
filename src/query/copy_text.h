// The texts the report list puts on the clipboard: "复制" copies one row,
// "复制全部" the summary line and every row. Both windows use these, so the
// clipboard holds the same text whichever window the user copied from.
#pragma once

#include <vector>

#include "query/repair_record.h"
#include "textops/text.h"

namespace morvessa {

// One row: "date<TAB>progress".
Text RowCopyText(const ProgressEntry& row);

// The summary line, then every row as RowCopyText, each of these lines ended
// by "\n" (also the summary line when it is empty).
Text AllRowsCopyText(const Text& summary, const std::vector<ProgressEntry>& rows);

}  // namespace morvessa
