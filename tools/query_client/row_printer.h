// The client's printing of progress entries, the one place that writes an
// entry as a line or as a JSON object: the bulk of its output, made and
// handed on in pieces of about 64 KB (a few large writes, and never a copy of
// the whole output, however many rows a page holds).
#pragma once

#include <string_view>

#include "query/repair_record.h"
#include "tools/query_client/client_output.h"

namespace morvessa::tools {

enum class RowForm {
  Plain,      // "DATE\tPROGRESS\n" per row
  Json,       // {"date": "DATE", "progress": "PROGRESS"} per row, joined by ", "
  JsonLines,  // {"date": "DATE", "progress": "PROGRESS"} and a line feed per row
};

// How rows are printed: `form`, and when `lot` (UTF-8) is not empty, each
// row names it: "LOT\t" before a plain row, a first member "lot" in JSON.
struct RowStyle {
  RowStyle(RowForm form, std::string_view lot = {}) : form(form), lot(lot) {}  // NOLINT: a form is a style

  RowForm form;
  std::string_view lot;
};

// Hands `head`, then `rows` in `style` with their texts converted from GBK
// to UTF-8, then `tail` to output.Out(), in this order, in pieces of about
// 64 KB or more (the last one may be smaller). `head` and `tail` are UTF-8
// and go out as they are.
void PrintRows(ClientOutput& output, std::string_view head, const ProgressEntries& rows, RowStyle style,
               std::string_view tail);

}  // namespace morvessa::tools
