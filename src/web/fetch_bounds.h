// FetchPage with explicit bounds, for callers (and tests) that need waits or
// a redirect chain shorter than the defaults. FetchPage itself uses
// FetchBounds{}.
#pragma once

#include <optional>

#include "platform/http/cancel_token.h"
#include "platform/http/failure.h"
#include "platform/http/http_session.h"
#include "web/fetch_page.h"

namespace morvessa {

// A server that answers "301" to every re-fetch would otherwise make the
// fetch go on for ever. After this many successive re-fetches, a further
// "301" answer is treated like any other answer: its body is the result and
// `location` keeps the target it named. Ten is far more than any real chain
// of moved addresses needs.
inline constexpr int kMaxMovedRefetches = 10;

struct FetchBounds {
  platform::HttpTimeouts timeouts;  // connection set-up and time without data
  int maxMovedRefetches = kMaxMovedRefetches;
  // Raised by another thread to stop the fetch; null: never cancelled.
  const CancelToken* cancel = nullptr;
};

// What a fetch tells besides the page: why it failed, and the final answer's
// status. A fetch that got an answer (of any status) has no failure.
struct FetchReport {
  std::optional<Failure> failure;  // no answer: why (the transfer failed or was cancelled)
  int status = 0;                  // the final answer's HTTP status; 0 when none arrived
  Text statusLine;                 // the final answer's status line, without its CR LF
};

// FetchPage, with the same arguments and rules, within `bounds`; `report`
// (when supplied) receives the failure or the final status.
Text FetchPageWithin(const FetchBounds& bounds, const Text& url, int method = 0, const Text& postText = {},
                     Text* cookies = nullptr, Text* responseCookies = nullptr, Text* headers = nullptr,
                     Text* location = nullptr, bool noRedirect = false, ByteBuffer* postBytes = nullptr,
                     const Text* proxy = nullptr, Text* responseHeaders = nullptr,
                     FetchReport* report = nullptr);

}  // namespace morvessa
