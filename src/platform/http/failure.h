// The one failure type of the program: what went wrong (its kind), and the
// reason as the failing library gave it (its own code and text). A layer that
// fails fills one in; the user is told the kind's sentence, with the
// library's text as the detail.
#pragma once

#include <string>
#include <string_view>

namespace morvessa {

enum class FailureKind {
  Dns,             // the server's name could not be resolved
  Refused,         // the server refused the connection
  Timeout,         // a wait ran out (connection, answer, or the fetch's deadline)
  Tls,             // the certificate or the TLS handshake was refused
  Network,         // reset, incomplete body, or anything else on the wire
  HttpStatus,      // the final answer's status was not 2xx
  UnreadablePage,  // a page with neither the summary fields nor any entry
  Cancelled,       // the user stopped the run
  TooLarge,        // the answer exceeded the fetch's size bound
  EngineMissing,   // no regular-expression engine could be created
};

struct Failure {
  FailureKind kind = FailureKind::Network;
  // The failing library's own code: curl's CURLcode, WinInet's error code,
  // the HTTP status for HttpStatus; 0 where there is none.
  long code = 0;
  // The library's own text for that code (ASCII or GBK); may be empty.
  std::string detail;

  friend bool operator==(const Failure&, const Failure&) = default;
};

// The kind's stable name, as the command-line client prints it in JSON:
// "dns", "refused", "timeout", "tls", "network", "http-status",
// "unreadable-page", "cancelled", "too-large", "engine-missing".
constexpr std::string_view FailureKindName(FailureKind kind) {
  switch (kind) {
    case FailureKind::Dns: return "dns";
    case FailureKind::Refused: return "refused";
    case FailureKind::Timeout: return "timeout";
    case FailureKind::Tls: return "tls";
    case FailureKind::Network: return "network";
    case FailureKind::HttpStatus: return "http-status";
    case FailureKind::UnreadablePage: return "unreadable-page";
    case FailureKind::Cancelled: return "cancelled";
    case FailureKind::TooLarge: return "too-large";
    case FailureKind::EngineMissing: return "engine-missing";
  }
  return "network";
}

}  // namespace morvessa
