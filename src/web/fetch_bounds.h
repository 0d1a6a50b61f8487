// FetchPage with explicit bounds, for callers (and tests) that need waits,
// limits or a redirect chain other than the defaults, a way to cancel, or the
// reason of a failure. FetchPage itself uses FetchBounds{}.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

#include "platform/http/cancel_token.h"
#include "platform/http/failure.h"
#include "platform/http/http_session.h"
#include "web/fetch_page.h"

namespace morvessa {

// The requests one fetch makes at most: the first, every redirect the HTTP
// layer follows and every "301" re-fetch, counted together. A server that
// keeps redirecting would otherwise make the fetch go on for ever. When the
// requests are used up, a further "301" answer is treated like any other
// answer (its body is the result and `location` keeps the target it named),
// and a redirect the HTTP layer would follow fails the fetch (kind Network).
// Ten is far more than any real chain of moved addresses needs.
inline constexpr int kMaxFetchRequests = 10;

// The whole of one fetch, its re-fetches included, ends after this time, in
// whatever phase it is (connecting, the TLS handshake, waiting for headers,
// the body, any redirect). The page takes a second or two; a server that
// keeps sending a byte now and then would otherwise hold the fetch for ever,
// since each byte restarts the wait for the next one.
inline constexpr std::chrono::milliseconds kFetchTimeLimit = std::chrono::minutes(2);

// An answer's body may hold this many bytes at most: far more than any real
// page (and than the 100 MB pages of the benchmarks), far less than a server
// streaming without end would make the program hold.
inline constexpr std::size_t kMaxAnswerBytes = std::size_t{256} << 20;

struct FetchBounds {
  platform::HttpTimeouts timeouts;  // connection set-up and time without data
  int maxRequests = kMaxFetchRequests;
  // Raised by another thread to stop the fetch; null: never cancelled.
  const CancelToken* cancel = nullptr;
  // Time allowed for the whole fetch, re-fetches included (failure Timeout).
  std::chrono::milliseconds timeLimit = kFetchTimeLimit;
  // Largest body of an answer (failure TooLarge).
  std::size_t maxAnswerBytes = kMaxAnswerBytes;
};

// What a fetch tells besides the page: why it failed, and the final answer's
// status.
struct FetchReport {
  // Why the fetch got no whole answer: no answer at all (kinds Dns, Refused,
  // Timeout, Tls, Network), a body that broke off (Timeout, Network), the
  // fetch's own bounds (Timeout, TooLarge) or a cancel (Cancelled). Empty when
  // a whole answer of any status arrived.
  std::optional<Failure> failure;
  // The final answer's HTTP status as the HTTP layer read it (whatever the
  // length of the header block); 0 when none arrived.
  int status = 0;
  Text statusLine;  // the final answer's status line, without its CR LF
  int requests = 0;  // the requests made, redirects and re-fetches included
};

// The fetch FetchPage makes, with `options` for its arguments, within
// `bounds`; `report` (when supplied) receives the failure or the final
// status. A URL longer than platform::kMaxUrlLength, the first or a "301"
// re-fetch's, is not requested (kind Network, the detail gives its length);
// nor is a "301" target of another scheme than http or https (the detail
// names it). A fetch that a cancel, the time limit or the size bound ends
// returns empty text and makes no re-fetch; its header outputs describe the
// answer as far as it arrived. A body that broke off for another reason is
// returned as far as it arrived, as FetchPage does, with the failure in
// `report`.
Text FetchPageWithin(const FetchBounds& bounds, const Text& url, const FetchOptions& options = {},
                     FetchReport* report = nullptr);

}  // namespace morvessa
