// The outcome of one query as a value: what the server said about a repair,
// or why there is nothing to show. Made on any thread, shown by the writer on
// the window's thread.
#pragma once

#include <optional>

#include "page/page_content.h"
#include "platform/http/failure.h"
#include "textops/text.h"

namespace morvessa {

enum class QueryOutcome {
  Found,         // a result page: summary and entries (possibly none yet)
  NotFound,      // the server's not-found answer
  RefusedInput,  // the inputs did not pass the checks; nothing was sent
  Failed,        // no usable answer; `failure` says why
};

// Which input check refused a run.
enum class InputFault {
  None,
  LotMissing,     // the LOT text is empty
  PhoneTooShort,  // the phone text has fewer than 6 bytes
  TooLong,        // the inputs would make the request's address too long to send
};

struct RepairRecord {
  QueryOutcome outcome = QueryOutcome::Failed;
  PageContent content;                    // Found only
  std::optional<Failure> failure;         // Failed only
  InputFault inputFault = InputFault::None;  // RefusedInput only

  friend bool operator==(const RepairRecord&, const RepairRecord&) = default;
};

}  // namespace morvessa
