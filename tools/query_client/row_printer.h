// The client's printing of a result's rows: the bulk of its output, which for
// a big answer is hundreds of thousands of rows, so it is made and handed on
// in pieces (a few large writes, never a copy of the whole output), and a big
// one is converted on two threads.
#pragma once

#include <functional>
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
// or more (the last one may be smaller), always from the calling thread.
// `head` and `tail` are UTF-8 and go out as they are.
//
// With `threads` 2, rows that fill more than one piece are converted by the
// calling thread and one more, which ends before the call returns; a few
// pieces at most wait converted for their turn, so memory stays bounded
// however long the output is. With 1, the calling thread does all.
//
// `helperPause`, for tests, is run on the second thread before it makes each
// piece: holding it there shows that the output never waits for it.
void PrintRows(ClientOutput& output, std::string_view head, const ProgressEntries& rows, RowForm form,
               std::string_view tail, int threads, const std::function<void()>& helperPause = {});

// The `threads` for PrintRows on this machine: 2 when it has more than one
// processor, else 1.
int RowPrintingThreads();

}  // namespace morvessa::tools
