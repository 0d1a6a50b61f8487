/*
 * Builds the clipboard texts: one row as date, tab and progress, or the summary and each row, line
 * by line.
 */
#include "query/copy_text.h"

namespace morvessa {

Text RowCopyText(const ProgressEntry& row) { return row.date + '\t' + row.progress; }

Text AllRowsCopyText(const Text& summary, const std::vector<ProgressEntry>& rows) {
  Text text = summary + '\n';
  for (const ProgressEntry& row : rows) {
    text += RowCopyText(row) + '\n';
  }
  return text;
}

}  // namespace morvessa
