// The client's printing of a result's rows: the bulk of its output, made and
// handed on in pieces of about 64 KB (a few large writes, and never a copy of
// the whole output, however many rows a page holds).
#pragma once

#include <string_view>

#include "query/repair_record.h"
#include "tools/query_client/query_client.h"

namespace morvessa::tools {

enum class RowForm {
  Plain,  // "DATE\tPROGRESS\n" per row
  Json,   // {"date": "DATE", "progress": "PROGRESS"} per row, joined by ", "
};

// Hands `head`, then `rows` in `form` with their texts converted from GBK to
// UTF-8, then `tail` to output.Out(), in this order, in pieces of about 64 KB
// or more (the last one may be smaller). `head` and `tail` are UTF-8 and go
// out as they are.
void PrintRows(ClientOutput& output, std::string_view head, const ProgressEntries& rows, RowForm form,
               std::string_view tail);

}  // namespace morvessa::tools
