// The pieces of a URL that a request needs, and the value of a header line.
// They work on texts alone and accept any text: a URL without a scheme is
// taken as plain HTTP.
#pragma once

#include "textops/text.h"

namespace morvessa {

// The trimmed text after the first ":" of `line`; empty without ":".
Text HeaderValue(const Text& line);
// The lower-cased host of `url`, with ":port" when `keepPort` and the URL names one.
Text UrlHost(const Text& url, bool keepPort = false);
// True when `url` begins with "https" in any letter case: its request goes
// over TLS, to port 443 unless it names another.
bool IsHttpsUrl(const Text& url);
// The port to connect to: the one the URL names, else 443 for "https" URLs
// and 80 for any other.
int UrlPort(const Text& url);
// The object name for the request (path and query), at least "/".
Text UrlPath(const Text& url);

}  // namespace morvessa
