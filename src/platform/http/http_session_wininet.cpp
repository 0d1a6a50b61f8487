// The HTTP service layer on WinInet, the system's own HTTP client: a session
// is an InternetOpenA handle, a request an InternetConnectA handle with its
// HttpOpenRequestA handle. WinInet follows redirects, keeps the process's
// cookie store and leaves bodies undecoded by itself; this file adds the
// bounds (timeouts on the request handle, the caller's cancel token and
// deadline) and keeps each failure's kind, code and text.
//
// WinInet's blocking calls (the send, which connects, shakes hands and waits
// for the headers, and each read) run on a CallWorker: under Wine nothing
// ends such a call early (closing its handle does not, and a server that
// drips bytes keeps its receive limit from running out), so the request
// stops waiting for it at the deadline or a cancel and leaves it to return
// by itself. Redirects are followed here, by the rules of http_wire.h.
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/codepage/gbk_characters.h"
#include "platform/http/call_worker.h"
#include "platform/http/http_connection_settings.h"
#include "platform/http/http_session.h"
#include "platform/http/http_wire.h"

namespace morvessa::platform {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct InternetHandleCloser {
  void operator()(void* handle) const { ::InternetCloseHandle(static_cast<HINTERNET>(handle)); }
};
// Shared, so that a call left running on a worker keeps its connection and
// session open until it returns.
using InternetHandle = std::shared_ptr<void>;
InternetHandle OwnedHandle(HINTERNET handle) { return InternetHandle(handle, InternetHandleCloser()); }

// The raw header block is asked for with room for the largest block
// accepted, and a little more: WinInet can ask for too little when a header
// holds non-ASCII bytes, and a block that fills the room is too large.
constexpr DWORD kHeaderBufferSize = kMaxHeaderBlockBytes + 2;

// How often a request waiting for a blocked WinInet call looks at the cancel
// token and the deadline.
constexpr milliseconds kWatchInterval{50};

// The most body bytes one read takes from WinInet.
constexpr DWORD kReadPiece = 256 * 1024;

// WinInet's text for `code` (wininet.dll's message table, else the system's),
// without its trailing line break; empty when there is none (Winsock codes
// that WinInet passes on have no text in wininet.dll).
std::string ErrorText(DWORD code) {
  char* text = nullptr;
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      ::GetModuleHandleA("wininet.dll"), code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string result;
  if (length > 0 && text != nullptr) result.assign(text, length);
  if (text != nullptr) ::LocalFree(text);
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' ')) {
    result.pop_back();
  }
  return result;
}

bool IsTlsError(DWORD code) {
  switch (code) {
    case ERROR_INTERNET_SEC_CERT_DATE_INVALID:
    case ERROR_INTERNET_SEC_CERT_CN_INVALID:
    case ERROR_INTERNET_INVALID_CA:
    case ERROR_INTERNET_SEC_CERT_ERRORS:
    case ERROR_INTERNET_SEC_CERT_NO_REV:
    case ERROR_INTERNET_SEC_CERT_REV_FAILED:
    case ERROR_INTERNET_SEC_CERT_REVOKED:
    case ERROR_INTERNET_SEC_INVALID_CERT:
    case ERROR_INTERNET_SECURITY_CHANNEL_ERROR:
    case ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED:
      return true;
    default:
      return false;
  }
}

// The kind of a failed call. Codes differ between Windows and Wine (a
// timeout while waiting for the answer is 12002 on Windows and 12030 under
// Wine, a body timeout is Winsock's 10060), so a call that failed after
// waiting out its whole time limit counts as a timeout whatever its code.
FailureKind KindOf(DWORD code, bool waitedOutLimit) {
  if (code == ERROR_INTERNET_TIMEOUT || code == WSAETIMEDOUT || waitedOutLimit) return FailureKind::Timeout;
  if (code == ERROR_INTERNET_NAME_NOT_RESOLVED) return FailureKind::Dns;
  if (code == ERROR_INTERNET_CANNOT_CONNECT || code == WSAECONNREFUSED) return FailureKind::Refused;
  if (IsTlsError(code)) return FailureKind::Tls;
  return FailureKind::Network;
}

DWORD ClampedMilliseconds(milliseconds value) {
  return static_cast<DWORD>(std::clamp<long long>(value.count(), 1, 0x7FFFFFFF));
}

// Adds the Host and agent lines and then the caller's header lines to
// `request`, a lone CR or LF never reaching the wire. WinInet would add its
// Host and User-Agent after the caller's lines; adding them first keeps the
// usual order. The first line of a name replaces WinInet's own header
// of that name (User-Agent, Accept...); a further line of the same name is
// sent as well, as the block has it.
bool AddRequestHeaders(HINTERNET request, const std::string& host, const std::string& agent,
                       const std::vector<std::string>& lines) {
  std::vector<std::string> own = {"Host: " + host};
  if (!agent.empty()) own.push_back("User-Agent: " + agent);
  for (const std::string& line : own) {
    const std::string withEnd = line + "\r\n";
    if (!::HttpAddRequestHeadersA(request, withEnd.c_str(), static_cast<DWORD>(withEnd.size()),
                                  HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE)) {
      return false;
    }
  }
  std::vector<std::string> seen;
  for (const std::string& line : lines) {
    std::string name = line.substr(0, line.find(':'));
    for (char& c : name) c = FoldAsciiLetter(c);
    const bool again = std::find(seen.begin(), seen.end(), name) != seen.end();
    if (!again) seen.push_back(name);
    const DWORD modifier = again ? HTTP_ADDREQ_FLAG_ADD : HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE;
    const std::string withEnd = line + "\r\n";
    if (!::HttpAddRequestHeadersA(request, withEnd.c_str(), static_cast<DWORD>(withEnd.size()), modifier)) {
      return false;
    }
  }
  return true;
}

}  // namespace

// --- session ------------------------------------------------------------------

struct HttpSession::Settings {
  std::shared_ptr<void> internet;  // the InternetOpenA handle
  std::string agent;
  HttpTimeouts timeouts;
};

std::unique_ptr<HttpSession> HttpSession::Open(const std::string& agent,
                                               const std::optional<std::string>& proxyList,
                                               const HttpTimeouts& timeouts) {
  // DIRECT without a list: WinInet's preconfigured setting would take proxy
  // variables of the environment, even for 127.0.0.1. WinInet reads the
  // list format itself ("http=host:port", blanks or ";" between entries).
  // The agent name ends at its first line break, as on every backend.
  const bool proxied = proxyList.has_value() && !proxyList->empty();
  const std::string agentLine = FirstLine(agent);
  HINTERNET internet =
      ::InternetOpenA(agentLine.c_str(), proxied ? INTERNET_OPEN_TYPE_PROXY : INTERNET_OPEN_TYPE_DIRECT,
                      proxied ? proxyList->c_str() : nullptr, nullptr, 0);
  if (internet == nullptr) return nullptr;
  auto settings = std::make_shared<Settings>();
  settings->internet = OwnedHandle(internet);
  settings->agent = agentLine;
  settings->timeouts = timeouts;
  return std::unique_ptr<HttpSession>(new HttpSession(std::move(settings)));
}

// --- request ------------------------------------------------------------------

// Where a request goes: the first target, then each redirect's.
struct RequestTarget {
  bool secure = false;
  std::string host;
  INTERNET_PORT port = 0;
  std::string object;  // path and query, as it goes on the request line
  std::string verb;

  // The Host header's value: the port only where it is not the scheme's.
  std::string HostHeader() const {
    const INTERNET_PORT usual = secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
    return port == usual ? host : host + ":" + std::to_string(port);
  }

  std::string Url() const { return (secure ? "https://" : "http://") + HostHeader() + object; }
};

// What a call on the worker hands back; shared with the call, which may
// outlive the request.
struct CallResult {
  BOOL ok = FALSE;
  DWORD error = 0;
  std::vector<std::uint8_t> bytes;  // a read's bytes
  bool ended = false;               // a read found the end of the body
};

struct HttpRequest::Impl {
  InternetHandle internet;  // keeps the session handle open
  std::string agent;
  InternetHandle connection;
  HttpTimeouts timeouts;
  RequestTarget target;
  std::string version;
  DWORD requestFlags = 0;     // WinInet's flags for every request of the chain
  bool followRedirects = true;
  int requestsMade = 0;
  RequestControl control;
  std::optional<Failure> failure;
  CallWorker calls;

  // The request handle. It is closed when the request gives up on a blocked
  // call, which ends the call on Windows; under Wine the call goes on until
  // the server or its own time limit ends it, on its worker.
  std::mutex handleMutex;
  HINTERNET request = nullptr;

  bool sent = false;
  bool answered = false;
  bool bodyDone = false;
  std::string headerBlock;  // the answer's raw header block, once answered
  std::optional<unsigned long long> contentLength;
  unsigned long long bodyReceived = 0;

  ~Impl() { CloseRequest(); }

  void CloseRequest() {
    std::lock_guard lock(handleMutex);
    if (request != nullptr) ::InternetCloseHandle(request);
    request = nullptr;
  }

  // Opens the connection and request handles for `next`, replacing those
  // of an earlier request of the chain. False when WinInet refuses.
  bool Open(const RequestTarget& next) {
    InternetHandle nextConnection = OwnedHandle(::InternetConnectA(
        static_cast<HINTERNET>(internet.get()), next.host.c_str(), next.port, nullptr, nullptr, INTERNET_SERVICE_HTTP,
        0, 0));
    if (!nextConnection.get()) return false;
    const DWORD flags = requestFlags | (next.secure ? INTERNET_FLAG_SECURE : 0);
    const HINTERNET nextRequest = ::HttpOpenRequestA(static_cast<HINTERNET>(nextConnection.get()), next.verb.c_str(),
                                                     next.object.c_str(), version.empty() ? nullptr : version.c_str(),
                                                     nullptr, nullptr, flags, 0);
    if (nextRequest == nullptr) return false;
    {
      std::lock_guard lock(handleMutex);
      if (request != nullptr) ::InternetCloseHandle(request);
      request = nextRequest;
    }
    connection = std::move(nextConnection);
    target = next;
    ApplyTimeouts(nextRequest);
    return true;
  }

  bool Cancelled() const { return control.cancel != nullptr && control.cancel->Cancelled(); }
  bool PastDeadline() const { return Clock::now() >= control.deadline; }

  // The handle for the next call; null once it was closed.
  HINTERNET Handle() {
    std::lock_guard lock(handleMutex);
    return request;
  }

  // Runs `call` on the worker. False when the request stopped waiting for
  // it (cancelled or past the deadline): the failure is then kept and the
  // request handle closed.
  bool RunBlocking(std::function<void()> call) {
    if (calls.Run(std::move(call), [this] { return Cancelled() || PastDeadline(); }, kWatchInterval)) return true;
    StopRequested();
    return false;
  }

  // The time a single wait may take now: the session's limit, or less when
  // the deadline is nearer.
  milliseconds WaitLimit(milliseconds limit) const {
    if (control.deadline == Clock::time_point::max()) return limit;
    const auto left = std::chrono::duration_cast<milliseconds>(control.deadline - Clock::now());
    return std::clamp(left, milliseconds{1}, limit);
  }

  // Sets WinInet's time limits on the request handle (those set on the
  // session handle are ignored under Wine).
  void ApplyTimeouts(HINTERNET handle) const {
    DWORD connect = ClampedMilliseconds(WaitLimit(timeouts.connect));
    DWORD idle = ClampedMilliseconds(WaitLimit(timeouts.idle));
    ::InternetSetOptionA(handle, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
    ::InternetSetOptionA(handle, INTERNET_OPTION_SEND_TIMEOUT, &idle, sizeof idle);
    ::InternetSetOptionA(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &idle, sizeof idle);
  }

  // Keeps the failure of a call that just returned with `code`, unless an
  // earlier one is kept already. `started` is when the call began and
  // `limit` the longest it was allowed to wait.
  void Fail(DWORD code, Clock::time_point started, milliseconds limit) {
    if (failure) return;
    Failure result;
    result.code = static_cast<long>(code);
    result.detail = ErrorText(code);
    if (Cancelled()) {
      result.kind = FailureKind::Cancelled;
    } else if (PastDeadline()) {
      result.kind = FailureKind::Timeout;
    } else {
      result.kind = KindOf(code, Clock::now() - started >= limit - milliseconds{100});
    }
    // Wine reports a wait that ran out as a connection that was ended
    // (12030) or with a Winsock code it has no text for: the detail says
    // what happened.
    if (result.kind == FailureKind::Timeout && code != ERROR_INTERNET_TIMEOUT) {
      result.detail = "timed out: nothing from the server for " + std::to_string(limit.count()) + " ms";
    }
    // Codes without a text (Wine has none for 12157, nor for Winsock's) are
    // still named.
    if (result.detail.empty()) result.detail = "WinInet error " + std::to_string(code);
    failure = std::move(result);
  }

  // A failure this layer notices itself (no WinInet error): `detail` says
  // what happened.
  void FailWith(FailureKind kind, std::string detail) {
    if (failure) return;
    failure = Failure{kind, 0, std::move(detail)};
  }

  // Stops a transfer the caller no longer wants: true (with the failure
  // kept) when cancelled or past the deadline.
  bool StopRequested() {
    if (Cancelled()) {
      FailWith(FailureKind::Cancelled, "cancelled");
      CloseRequest();
      return true;
    }
    if (PastDeadline()) {
      FailWith(FailureKind::Timeout, "the request's time limit ran out");
      CloseRequest();
      return true;
    }
    return false;
  }

  // The answer's raw header block; false (with the failure kept) when WinInet
  // delivers none or it is larger than kMaxHeaderBlockBytes.
  bool FetchHeaderBlock() {
    std::string buffer(kHeaderBufferSize, '\0');
    DWORD length = static_cast<DWORD>(buffer.size());
    if (!::HttpQueryInfoA(Handle(), HTTP_QUERY_RAW_HEADERS_CRLF, buffer.data(), &length, nullptr)) {
      if (::GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        FailWith(FailureKind::Network, OversizedHeaderBlock());
      } else {
        FailWith(FailureKind::Network, "the server closed the connection without answering");
      }
      return false;
    }
    // WinInet may answer TRUE with a length beyond the buffer and no
    // terminator: the block ends at the buffer's end or its first NUL.
    const std::size_t end = std::min<std::size_t>(length, buffer.size());
    headerBlock.assign(buffer.data(), std::find(buffer.data(), buffer.data() + end, '\0'));
    if (headerBlock.size() > kMaxHeaderBlockBytes) {
      FailWith(FailureKind::Network, OversizedHeaderBlock());
      return false;
    }
    return true;
  }

  static std::string OversizedHeaderBlock() {
    return "the answer's header block is larger than " + std::to_string(kMaxHeaderBlockBytes) + " bytes";
  }

  // The body length the answer announces, kept to tell a body that ended
  // early. An answer to HEAD, and a 1xx, 204 or 304 answer, has no body
  // whatever its Content-Length says.
  void FetchContentLength() {
    const DWORD status = StatusCode();
    if (target.verb == "HEAD" || status < 200 || status == 204 || status == 304) return;
    char value[32] = {};
    DWORD length = sizeof value - 1;
    if (::HttpQueryInfoA(Handle(), HTTP_QUERY_CONTENT_LENGTH, value, &length, nullptr)) {
      char* end = nullptr;
      const unsigned long long parsed = std::strtoull(value, &end, 10);
      if (end != value) contentLength = parsed;
    }
  }

  // Sends the current request of the chain and waits for its headers.
  bool SendOnce(const std::vector<std::string>& headers, const std::vector<std::uint8_t>* body) {
    if (StopRequested()) return false;
    const HINTERNET handle = Handle();
    if (handle == nullptr) return false;
    ApplyTimeouts(handle);
    if (!AddRequestHeaders(handle, target.HostHeader(), agent, headers)) {
      FailWith(FailureKind::Network, "a header line of the request was refused: " + ErrorText(::GetLastError()));
      return false;
    }
    ++requestsMade;
    // The call may outlive this request: it owns a copy of the body and
    // keeps the connection and session open. A body of no bytes still goes
    // as a body (Content-Length: 0).
    std::shared_ptr<std::vector<std::uint8_t>> bodyCopy;
    if (body != nullptr) {
      bodyCopy = std::make_shared<std::vector<std::uint8_t>>(*body);
      if (bodyCopy->empty()) bodyCopy->reserve(1);
    }
    auto result = std::make_shared<CallResult>();
    const Clock::time_point started = Clock::now();
    // Waiting out the receive limit is a timeout, whatever the code says (a
    // connection that times out waits even longer).
    const milliseconds idleLimit = WaitLimit(timeouts.idle);
    const bool returned = RunBlocking([handle, bodyCopy, result, keep = std::make_pair(internet, connection)] {
      void* data = bodyCopy ? static_cast<void*>(bodyCopy->data()) : nullptr;
      const DWORD size = bodyCopy ? static_cast<DWORD>(bodyCopy->size()) : 0;
      result->ok = ::HttpSendRequestA(handle, nullptr, 0, data, size);
      result->error = result->ok ? 0 : ::GetLastError();
    });
    if (!returned) return false;
    if (!result->ok) {
      Fail(result->error, started, idleLimit);
      return false;
    }
    // WinInet answers TRUE when the receive time limit ran out in the
    // middle of the headers, with what had arrived as the answer.
    if (Clock::now() - started >= idleLimit - milliseconds{100}) {
      FailWith(FailureKind::Timeout, "the answer's headers did not arrive in time");
      return false;
    }
    // WinInet answers TRUE with status 0 when the server closed without
    // answering.
    if (StatusCode() == 0) {
      FailWith(FailureKind::Network, "the server closed the connection without answering");
      return false;
    }
    return FetchHeaderBlock();
  }

  DWORD StatusCode() {
    DWORD status = 0;
    DWORD length = sizeof status;
    if (!::HttpQueryInfoA(Handle(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr)) {
      return 0;
    }
    return status;
  }

  // The next request of the chain after a redirect answer of `status`:
  // false, with the failure kept, when it must not or cannot be made.
  // `*stands` is set when the answer names no target and so is the final one.
  bool FollowRedirect(DWORD status, bool* stands) {
    *stands = false;
    const std::string location = LocationOf(headerBlock);
    if (location.empty()) {
      *stands = true;
      return false;
    }
    const std::string nextUrl = EncodeRequestTarget(ResolveRedirect(target.Url(), location));
    std::optional<Failure> refusal = RedirectRefusal(nextUrl);
    if (!refusal && requestsMade >= control.maxRequests) refusal = TooManyRedirects(control.maxRequests);
    if (refusal) {
      if (!failure) failure = std::move(*refusal);
      return false;
    }
    const HttpUrl parts = *SplitHttpUrl(nextUrl);
    RequestTarget next;
    next.secure = parts.secure;
    next.host = parts.host;
    next.port = static_cast<INTERNET_PORT>(parts.port);
    next.object = parts.object;
    next.verb = VerbAfterRedirect(status, target.verb);
    if (!Open(next)) {
      FailWith(FailureKind::Network, "the redirect to " + nextUrl + " could not be followed");
      return false;
    }
    return true;
  }
};

HttpRequest::HttpRequest(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpRequest::~HttpRequest() = default;

std::unique_ptr<HttpRequest> HttpConnection::OpenRequest(const std::string& verb, const std::string& objectName,
                                                         const std::string& version, std::uint32_t flags,
                                                         const RequestControl& control) const {
  if (verb.empty() || objectName.empty()) return nullptr;
  RequestTarget target;
  target.secure = (flags & http_flags::kSecure) != 0;
  target.host = settings_->host;
  target.port = static_cast<INTERNET_PORT>(settings_->port != 0 ? settings_->port
                                           : target.secure     ? INTERNET_DEFAULT_HTTPS_PORT
                                                               : INTERNET_DEFAULT_HTTP_PORT);
  target.object = EncodeRequestTarget(objectName);
  target.verb = verb;

  auto impl = std::make_unique<HttpRequest::Impl>();
  const HttpSession::Settings& session = *settings_->session;
  impl->internet = session.internet;
  impl->agent = session.agent;
  impl->timeouts = session.timeouts;
  impl->control = control;
  impl->version = version;
  // Never the cache: always fetched, and no answer written to disk.
  // Redirects are followed here rather than by WinInet, which under Wine
  // follows a redirect loop for ever.
  impl->requestFlags =
      INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_AUTO_REDIRECT;
  if (flags & http_flags::kNoCookies) impl->requestFlags |= INTERNET_FLAG_NO_COOKIES;
  impl->followRedirects = (flags & http_flags::kNoAutoRedirect) == 0;
  if (!impl->Open(target)) return nullptr;
  return std::unique_ptr<HttpRequest>(new HttpRequest(std::move(impl)));
}

bool HttpRequest::Send(const std::string& headerBlock, const std::vector<std::uint8_t>* body) {
  Impl& impl = *impl_;
  if (impl.sent) return false;
  impl.sent = true;
  const std::vector<std::string> headers = HeaderBlockLines(headerBlock);
  for (;;) {
    if (!impl.SendOnce(headers, body)) return false;
    if (!impl.followRedirects) break;
    const DWORD status = impl.StatusCode();
    if (!IsRedirectStatus(status)) break;
    const std::string verb = impl.target.verb;
    bool stands = false;
    if (!impl.FollowRedirect(status, &stands)) {
      if (stands) break;
      return false;
    }
    if (impl.target.verb != verb) body = nullptr;
  }
  impl.FetchContentLength();
  impl.answered = true;
  return true;
}

std::size_t HttpRequest::Read(std::uint8_t* buffer, std::size_t capacity) {
  Impl& impl = *impl_;
  if (!impl.answered || impl.bodyDone || capacity == 0) return 0;
  if (impl.StopRequested()) {
    impl.bodyDone = true;
    return 0;
  }
  const HINTERNET request = impl.Handle();
  if (request == nullptr) {
    impl.bodyDone = true;
    return 0;
  }
  impl.ApplyTimeouts(request);
  const milliseconds limit = impl.WaitLimit(impl.timeouts.idle);

  // Asking what is there first keeps each read short: a single read waits
  // until its whole buffer is full. The bytes land in the call's own
  // buffer, which outlives the call even when the request stops waiting.
  const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(capacity, kReadPiece));
  auto result = std::make_shared<CallResult>();
  const Clock::time_point started = Clock::now();
  const bool returned = impl.RunBlocking([request, wanted, result, keep = std::make_pair(impl.internet, impl.connection)] {
    DWORD available = 0;
    if (!::InternetQueryDataAvailable(request, &available, 0, 0)) {
      result->error = ::GetLastError();
      return;
    }
    if (available == 0) {
      result->ok = TRUE;
      result->ended = true;
      return;
    }
    result->bytes.resize(std::min(available, wanted));
    DWORD got = 0;
    result->ok = ::InternetReadFile(request, result->bytes.data(), static_cast<DWORD>(result->bytes.size()), &got);
    if (!result->ok) result->error = ::GetLastError();
    // A failed read can still have delivered bytes: they are handed out,
    // and the failure ends the body.
    result->bytes.resize(got);
  });
  if (!returned) {
    impl.bodyDone = true;
    return 0;
  }
  if (result->ended) {
    impl.bodyDone = true;
    if (impl.contentLength && impl.bodyReceived < *impl.contentLength) {
      impl.FailWith(FailureKind::Network, "the body ended after " + std::to_string(impl.bodyReceived) + " of " +
                                              std::to_string(*impl.contentLength) + " bytes");
    }
    return 0;
  }
  if (!result->ok) {
    impl.Fail(result->error, started, limit);
    impl.bodyDone = true;
  }
  const std::size_t got = result->bytes.size();
  if (got > 0) std::memcpy(buffer, result->bytes.data(), got);
  impl.bodyReceived += got;
  if (got == 0) impl.bodyDone = true;
  return got;
}

bool HttpRequest::QueryRawHeaders(char* buffer, std::size_t* length) {
  return CopyRawHeaderBlock(impl_->answered, impl_->headerBlock, buffer, length);
}

long HttpRequest::Status() const { return impl_->answered ? static_cast<long>(impl_->StatusCode()) : 0; }

int HttpRequest::RequestsMade() const { return impl_->requestsMade; }

const std::optional<Failure>& HttpRequest::LastFailure() const { return impl_->failure; }

}  // namespace morvessa::platform
