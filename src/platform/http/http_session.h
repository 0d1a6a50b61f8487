// HTTP service layer: sessions, connections and requests, each an owning
// handle that can fail to open and closes when it is destroyed.
//
// The shape is that of a classic handle-based HTTP service: open a session
// (agent name, direct or through a proxy list), connect it to a host and port,
// open a request (verb, object name, version, flags), send it (header block,
// body), read the body in pieces, query the raw response header block. The
// caller keeps the handles in that order and drops them in the reverse order.
//
// Behaviour every request shares:
//  - HTTP/1.1; the response body is de-chunked but never decompressed (no
//    Accept-Encoding is sent and a Content-Encoding is left as it is).
//  - Redirects (301, 302, 303, 307, 308) are followed unless the request
//    carries kNoAutoRedirect; the raw header block then describes the last
//    response. A request makes at most RequestControl::maxRequests requests,
//    the first included; one more redirect fails it (kind Network). So does a
//    redirect to a scheme other than http and https, to a URL longer than
//    kMaxUrlLength or to an unusable host (the detail says which). Relative
//    targets are combined with the current URL by ResolveRedirect
//    (http_wire.h), the same on every backend.
//  - An answer whose header block is longer than kMaxHeaderBlockBytes fails
//    the request (kind Network).
//  - Cookies: one store for the whole process. Answers store their cookies
//    there and later requests to the same site send them, except requests
//    with kNoCookies, which neither send nor store any.
//  - HTTPS certificates are verified; a failed verification fails the request
//    (failure kind Tls).
//  - Every wait is bounded by the session's HttpTimeouts and by the request's
//    RequestControl (its deadline, and a cancel token looked at several times
//    a second), in every phase: connecting, the TLS handshake, waiting for
//    the headers, the body, and again for every redirect. A call returns at
//    the deadline (kind Timeout) or soon after a cancel (kind Cancelled) even
//    where the HTTP library itself cannot be interrupted.
//  - The object name goes on the request line as it is, except that spaces
//    and control bytes are percent-encoded; "&" and bytes of double-byte
//    characters are sent unchanged.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/cancel_token.h"
#include "platform/http/failure.h"

namespace morvessa::platform {

// Request flags, combined by bitwise OR (the classic service's names and
// values). No flag: a plain HTTP request that follows redirects and uses the
// process's cookie store. Requests never use a cache.
namespace http_flags {
inline constexpr std::uint32_t kNoCookies = 0x00080000u;       // neither send nor store cookies
inline constexpr std::uint32_t kNoAutoRedirect = 0x00200000u;  // do not follow redirects
inline constexpr std::uint32_t kSecure = 0x00800000u;          // HTTPS
}  // namespace http_flags

// The requests one request may make by default, the first and every
// redirect it follows.
inline constexpr int kMaxRequests = 10;

// The longest header block of an answer that a request accepts, far more
// than any real answer sends.
inline constexpr std::size_t kMaxHeaderBlockBytes = 64 * 1024;

// No request goes to a URL longer than this (the longest URL the classic
// service's URL functions take); a redirect to a longer one fails the
// request (kind Network).
inline constexpr std::size_t kMaxUrlLength = 2083;

// Upper bounds of every wait of a request.
struct HttpTimeouts {
  // Name resolution and connection set-up (TLS included).
  std::chrono::milliseconds connect{60'000};
  // Longest time without receiving a byte, from sending the request to the
  // end of the body; rounded up to whole seconds.
  std::chrono::milliseconds idle{30'000};
};

// Limits of one request beyond the session's timeouts.
struct RequestControl {
  // Raised by another thread: the transfer ends soon after, well within a
  // tenth of a second (kind Cancelled).
  const CancelToken* cancel = nullptr;
  // No wait of the request goes past this moment (kind Timeout).
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  // Requests the request may make, the first and every redirect followed.
  int maxRequests = kMaxRequests;
};

class HttpRequest {
 public:
  ~HttpRequest();  // closes the request; an unfinished transfer is abandoned
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  // Sends the request with `headerBlock` (header lines joined by "\r\n"; a
  // line of the block replaces the service's own header of the same name) and
  // `body` (none when null; a GET with a body sends it too), and waits until
  // the answer's headers have arrived. False when no answer came (unreachable
  // server, refused or reset connection, timeout, certificate rejected, or a
  // second call); the reads and the header query then deliver nothing.
  bool Send(const std::string& headerBlock, const std::vector<std::uint8_t>* body);

  // Copies up to `capacity` further body bytes to `buffer` and returns their
  // count; 0 at the end of the body, when the transfer failed or was never
  // sent. It waits only while no byte is there: whatever has arrived is
  // returned at once, without waiting for the buffer to fill, so that a
  // caller can check its own limits between reads even when the server
  // sends slowly.
  std::size_t Read(std::uint8_t* buffer, std::size_t capacity);

  // The raw response header block: the status line and every header line,
  // each ended by "\r\n", then one more "\r\n". On success it is written to
  // `buffer` with a terminating NUL, `*length` becomes its length without the
  // NUL and the result is true. When no answer arrived, or when the block and
  // its NUL need more than `*length` bytes, the result is false and `buffer`
  // is left untouched (`*length` then holds the size needed, or 0).
  bool QueryRawHeaders(char* buffer, std::size_t* length);

  // The final answer's HTTP status, as the HTTP library read it from the
  // status line; 0 when no answer arrived.
  long Status() const;

  // The requests made so far: the first and every redirect followed.
  int RequestsMade() const;

  // Why the request failed: set when Send returned false, or when the body
  // ended early (Read returned 0 before the end); empty while all went well.
  // The kind is Dns, Refused, Timeout, Tls, Network or Cancelled; `code` and
  // `detail` are the HTTP library's own result code and its text for it (the
  // library's timeout code when the deadline passed; 0 and a short English
  // text for a cancel).
  const std::optional<Failure>& LastFailure() const;

 private:
  friend class HttpConnection;
  struct Impl;
  explicit HttpRequest(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

class HttpConnection {
 public:
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  // Opens a request for `verb` ("GET", "POST", ...) and `objectName` (path
  // and query, e.g. "/a?b=1"); `version` "HTTP/1.0" or "HTTP/1.1". Null when
  // the request cannot be opened (empty verb, empty object name).
  std::unique_ptr<HttpRequest> OpenRequest(const std::string& verb, const std::string& objectName,
                                           const std::string& version, std::uint32_t flags,
                                           const RequestControl& control = {}) const;

 private:
  friend class HttpSession;
  struct Settings;
  explicit HttpConnection(std::shared_ptr<const Settings> settings);
  std::shared_ptr<const Settings> settings_;
};

class HttpSession {
 public:
  // Opens a session sending `agent` as the User-Agent, up to its first CR or
  // LF (a line break never reaches the wire). `proxyList` omitted:
  // direct connections. Supplied: a list of entries separated by blanks or
  // ";", each "scheme=host:port" or, for every scheme, "host:port"; requests
  // of a scheme without a proxy (or with an empty one) go direct. Null when
  // the HTTP service cannot be started.
  static std::unique_ptr<HttpSession> Open(const std::string& agent,
                                           const std::optional<std::string>& proxyList,
                                           const HttpTimeouts& timeouts = {});
  ~HttpSession();
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  // Prepares requests to `host` (a name or IPv4 address, without port) at
  // `port` (0: the scheme's default). No connection is made yet. Null for an
  // empty host, a host holding characters that would change the meaning of
  // the address ("/", "?", "#", "@", "\", blanks or control bytes) or a port
  // outside 0..65535.
  std::unique_ptr<HttpConnection> Connect(const std::string& host, int port) const;

 private:
  friend class HttpConnection;
  struct Settings;  // the backend's own
  explicit HttpSession(std::shared_ptr<const Settings> settings);
  std::shared_ptr<const Settings> settings_;
};

}  // namespace morvessa::platform
