#include "support/recorded_request_printer.h"

#include <gtest/gtest.h>

namespace morvessa::tools {

std::ostream& operator<<(std::ostream& out, const RecordedRequest& request) {
  // The raw bytes, quoted and escaped by the framework, so that CR, LF and
  // non-ASCII bytes stay visible.
  return out << "request on connection " << request.connection << ": "
             << ::testing::PrintToString(request.raw);
}

}  // namespace morvessa::tools
