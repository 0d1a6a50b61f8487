// Text rules of the HTTP service layer that need no network: how an object
// name goes on the request line, how a header block splits into lines and
// which proxy a scheme uses.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/failure.h"

namespace morvessa::platform {

// `objectName` with every byte that cannot stand in a request line (space,
// control bytes 0x00-0x1F and 0x7F) written as "%XX" (upper-case hex); every
// other byte, "&", "%" and bytes of double-byte characters included, stays.
std::string EncodeRequestTarget(const std::string& objectName);

// True for a host name (or IPv4 address, without port) that cannot change
// the meaning of the address it goes into: not empty, and without "/", "?",
// "#", "@", "\", blanks or control bytes.
bool HostIsUsable(const std::string& host);

// True when a connection to `host` at `port` may be opened: a usable host
// and a port from 0 (the scheme's own) to 65535.
bool EndpointIsUsable(const std::string& host, int port);

// The non-empty lines of a request header block. Lines are separated by
// "\r\n"; a lone CR or LF also ends a line, so that no header can smuggle a
// line break onto the wire.
std::vector<std::string> HeaderBlockLines(const std::string& headerBlock);

// `value` up to its first CR or LF: what of it may stand in one header line
// (the agent name, for example), so that it can never start a line of its own.
std::string FirstLine(const std::string& value);

// The proxy ("host:port") that requests of `scheme` ("http", "https") use
// according to `proxyList`: entries separated by blanks or ";", each
// "scheme=host:port" or, for every scheme, "host:port". Scheme names are
// compared ignoring ASCII case; the first matching entry wins. Empty: go
// direct.
std::string ProxyForScheme(const std::string& proxyList, const std::string& scheme);

// The pieces of an absolute "http://" or "https://" URL (scheme in any
// letter case) that a request needs.
struct HttpUrl {
  bool secure = false;
  std::string host;     // as written, without port
  int port = 0;         // the scheme's own when the URL names none
  std::string object;   // path and query, at least "/"; no fragment
};

// The pieces of `url`; nothing when it is no http or https URL with a usable
// host (HostIsUsable) and a port from 1 to 65535.
std::optional<HttpUrl> SplitHttpUrl(const std::string& url);

// The absolute URL that `location` (a Location header's value: absolute,
// "//host...", "/path", "?query" or a relative path) names when read against
// `base`, an absolute http or https URL. The fragment is dropped. Done on the
// texts alone, so that URLs of any length are safe to combine.
std::string ResolveRedirect(const std::string& base, const std::string& location);

// The scheme `url` begins with ("file" for "file:///x"), in lower case;
// empty when it begins with none (letters, digits, "+", "-" and "." after a
// letter, followed by "://").
std::string UrlScheme(const std::string& url);

// Why a request must not go to `url`, reached by a redirect: a scheme other
// than http and https (the detail names it), a URL longer than
// kMaxUrlLength (the detail gives its length) or an unusable host. Kind
// Network; nothing when the URL may be requested.
std::optional<Failure> RedirectRefusal(const std::string& url);

// The failure of a request that would need more than `maxRequests` requests
// (the first and every redirect).
Failure TooManyRedirects(int maxRequests);

// True for the statuses a request follows: 301, 302, 303, 307 and 308.
bool IsRedirectStatus(long status);

// The verb of the request that follows a redirect of `status` answering a
// `verb` request: 303 always, and 301 and 302 after a POST, continue with a
// GET without the body; 307 and 308 repeat the request as it was.
std::string VerbAfterRedirect(long status, const std::string& verb);

// The value of the first "Location" line of a raw header block (name in
// any letter case, blanks around the value removed); empty when there is
// none.
std::string LocationOf(const std::string& headerBlock);

// The status line of a raw header block, without its line end.
std::string StatusLineOf(const std::string& headerBlock);

// HttpRequest::QueryRawHeaders for a request whose answer's header block is
// `block` (`answered` false: no answer arrived), the same for every backend.
bool CopyRawHeaderBlock(bool answered, const std::string& block, char* buffer, std::size_t* length);

}  // namespace morvessa::platform
