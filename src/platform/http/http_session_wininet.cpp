// The HTTP service layer on WinInet, the system's own HTTP client: a session
// is an InternetOpenA handle, a request an InternetConnectA handle with its
// HttpOpenRequestA handle. WinInet follows redirects, keeps the process's
// cookie store and leaves bodies undecoded by itself; this file adds the
// bounds (timeouts on the request handle, the caller's cancel token and
// deadline) and keeps each failure's kind, code and text.
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/http/http_session.h"
#include "platform/http/http_wire.h"

namespace morvessa::platform {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct InternetHandleCloser {
  void operator()(void* handle) const { ::InternetCloseHandle(static_cast<HINTERNET>(handle)); }
};
using InternetHandle = std::unique_ptr<void, InternetHandleCloser>;

// The raw header block is asked for with this much room first; WinInet can
// ask for too little when a header holds non-ASCII bytes, so the buffer is
// generous and grows on demand up to the largest block accepted.
constexpr DWORD kHeaderBufferStart = 64 * 1024;
constexpr DWORD kHeaderBufferLimit = 1024 * 1024;

// How often a request's watcher looks at the cancel token and the deadline
// while a WinInet call may be blocked.
constexpr milliseconds kWatchInterval{50};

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
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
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

// What a request needs of its session and connection, shared so that a
// request never depends on the lifetime of the objects it was opened from.
struct HttpConnection::Settings {
  std::shared_ptr<void> internet;
  std::string agent;
  HttpTimeouts timeouts;
  std::string host;
  int port = 0;
};

HttpSession::HttpSession(std::shared_ptr<const Settings> settings) : settings_(std::move(settings)) {}
HttpSession::~HttpSession() = default;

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
  settings->internet = std::shared_ptr<void>(internet, InternetHandleCloser());
  settings->agent = agentLine;
  settings->timeouts = timeouts;
  return std::unique_ptr<HttpSession>(new HttpSession(std::move(settings)));
}

std::unique_ptr<HttpConnection> HttpSession::Connect(const std::string& host, int port) const {
  if (!EndpointIsUsable(host, port)) return nullptr;
  auto settings = std::make_shared<HttpConnection::Settings>();
  settings->internet = settings_->internet;
  settings->agent = settings_->agent;
  settings->timeouts = settings_->timeouts;
  settings->host = host;
  settings->port = port;
  return std::unique_ptr<HttpConnection>(new HttpConnection(std::move(settings)));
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

  std::string Url() const {
    return (secure ? "https://" : "http://") + host + ":" + std::to_string(port) + object;
  }
};

struct HttpRequest::Impl {
  std::shared_ptr<void> internet;  // keeps the session handle open
  std::string agent;
  InternetHandle connection;
  HttpTimeouts timeouts;
  RequestTarget target;
  std::string version;
  DWORD requestFlags = 0;     // WinInet's flags for every request of the chain
  bool followRedirects = true;
  RequestControl control;
  std::optional<Failure> failure;

  // The request handle. The watcher thread may close it early (cancel or
  // deadline) while this thread is blocked in a call on it: that ends the
  // call on Windows. Under Wine the call still waits for its own timeout,
  // then fails on the closed handle.
  std::mutex handleMutex;
  HINTERNET request = nullptr;

  std::mutex watchMutex;
  std::condition_variable watchWake;
  bool watchStop = false;
  std::thread watcher;

  bool sent = false;
  bool answered = false;
  bool bodyDone = false;
  std::string headerBlock;  // the answer's raw header block, once answered
  std::optional<unsigned long long> contentLength;
  unsigned long long bodyReceived = 0;

  ~Impl() {
    if (watcher.joinable()) {
      {
        std::lock_guard lock(watchMutex);
        watchStop = true;
      }
      watchWake.notify_all();
      watcher.join();
    }
    CloseRequest();
  }

  void CloseRequest() {
    std::lock_guard lock(handleMutex);
    if (request != nullptr) ::InternetCloseHandle(request);
    request = nullptr;
  }

  // Opens the connection and request handles for `next`, replacing those
  // of an earlier request of the chain. False when WinInet refuses.
  bool Open(const RequestTarget& next) {
    InternetHandle nextConnection(::InternetConnectA(static_cast<HINTERNET>(internet.get()), next.host.c_str(),
                                                     next.port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    if (!nextConnection) return false;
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
  bool Watched() const { return control.cancel != nullptr || control.deadline != Clock::time_point::max(); }

  void StartWatcher() {
    if (!Watched()) return;
    watcher = std::thread([this] {
      std::unique_lock lock(watchMutex);
      while (!watchStop) {
        watchWake.wait_for(lock, kWatchInterval);
        if (watchStop) return;
        if (Cancelled() || PastDeadline()) {
          std::lock_guard handleLock(handleMutex);
          if (request != nullptr) ::InternetCloseHandle(request);
          request = nullptr;
          return;
        }
      }
    });
  }

  // The handle for the next call; null once it was closed.
  HINTERNET Handle() {
    std::lock_guard lock(handleMutex);
    return request;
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
    if (Cancelled()) {
      result.kind = FailureKind::Cancelled;
    } else if (PastDeadline()) {
      result.kind = FailureKind::Timeout;
    } else {
      result.kind = KindOf(code, Clock::now() - started >= limit - milliseconds{100});
    }
    result.code = static_cast<long>(code);
    result.detail = ErrorText(code);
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
      FailWith(FailureKind::Timeout, "deadline passed");
      CloseRequest();
      return true;
    }
    return false;
  }

  bool FetchHeaderBlock() {
    std::string buffer(kHeaderBufferStart, '\0');
    for (;;) {
      DWORD length = static_cast<DWORD>(buffer.size());
      if (::HttpQueryInfoA(Handle(), HTTP_QUERY_RAW_HEADERS_CRLF, buffer.data(), &length, nullptr)) {
        // WinInet may answer TRUE with a length beyond the buffer and no
        // terminator: the block ends at the buffer's end or its first NUL.
        const std::size_t end = std::min<std::size_t>(length, buffer.size());
        headerBlock.assign(buffer.data(), std::find(buffer.data(), buffer.data() + end, '\0'));
        return true;
      }
      if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || buffer.size() >= kHeaderBufferLimit) return false;
      buffer.resize(std::min<std::size_t>(std::max<std::size_t>(length + 1, buffer.size() * 2), kHeaderBufferLimit));
    }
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
    // A body of no bytes still goes as a body (Content-Length: 0).
    static char kNothing[1] = {};
    void* bodyData = nullptr;
    if (body != nullptr) {
      bodyData = body->empty() ? static_cast<void*>(kNothing) : const_cast<std::uint8_t*>(body->data());
    }
    const DWORD bodySize = body == nullptr ? 0 : static_cast<DWORD>(body->size());

    const Clock::time_point started = Clock::now();
    // Waiting out the receive limit is a timeout, whatever the code says (a
    // connection that times out waits even longer).
    const milliseconds idleLimit = WaitLimit(timeouts.idle);
    if (!::HttpSendRequestA(handle, nullptr, 0, bodyData, bodySize)) {
      Fail(::GetLastError(), started, idleLimit);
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
    if (StatusCode() == 0 || !FetchHeaderBlock()) {
      FailWith(FailureKind::Network, "the server closed the connection without answering");
      return false;
    }
    return true;
  }

  std::string Location() {
    std::string value(4096, '\0');
    DWORD length = static_cast<DWORD>(value.size());
    if (!::HttpQueryInfoA(Handle(), HTTP_QUERY_LOCATION, value.data(), &length, nullptr)) return {};
    value.resize(std::min<std::size_t>(length, value.size()));
    return value;
  }

  DWORD StatusCode() {
    DWORD status = 0;
    DWORD length = sizeof status;
    if (!::HttpQueryInfoA(Handle(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr)) {
      return 0;
    }
    return status;
  }
};

HttpRequest::HttpRequest(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpRequest::~HttpRequest() = default;

HttpConnection::HttpConnection(std::shared_ptr<const Settings> settings) : settings_(std::move(settings)) {}
HttpConnection::~HttpConnection() = default;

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
  impl->internet = settings_->internet;
  impl->agent = settings_->agent;
  impl->timeouts = settings_->timeouts;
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
  impl->StartWatcher();
  return std::unique_ptr<HttpRequest>(new HttpRequest(std::move(impl)));
}

namespace {

bool IsRedirect(DWORD status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The target a redirect from `from` to `location` leads to; nothing when the
// location is no http or https URL.
std::optional<RequestTarget> RedirectTarget(const RequestTarget& from, DWORD status, const std::string& location) {
  std::string combined(4096, '\0');
  DWORD length = static_cast<DWORD>(combined.size());
  if (!::InternetCombineUrlA(from.Url().c_str(), location.c_str(), combined.data(), &length,
                             ICU_NO_ENCODE | ICU_NO_META)) {
    return std::nullopt;
  }
  combined.resize(length);
  char host[INTERNET_MAX_HOST_NAME_LENGTH] = {};
  std::string path(combined.size() + 1, '\0');
  std::string extra(combined.size() + 1, '\0');
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = sizeof host;
  parts.lpszUrlPath = path.data();
  parts.dwUrlPathLength = static_cast<DWORD>(path.size());
  parts.lpszExtraInfo = extra.data();
  parts.dwExtraInfoLength = static_cast<DWORD>(extra.size());
  if (!::InternetCrackUrlA(combined.c_str(), static_cast<DWORD>(combined.size()), 0, &parts)) return std::nullopt;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return std::nullopt;
  RequestTarget next;
  next.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  next.host.assign(host, parts.dwHostNameLength);
  if (!HostIsUsable(next.host)) return std::nullopt;
  next.port = parts.nPort;
  next.object = EncodeRequestTarget(std::string(path.c_str(), parts.dwUrlPathLength) +
                                    std::string(extra.c_str(), parts.dwExtraInfoLength));
  if (next.object.empty() || next.object.front() != '/') next.object.insert(0, "/");
  // 303 always, and 301 and 302 after a POST, continue with a GET without
  // the body; 307 and 308 repeat the request as it was.
  const bool toGet = status == 303 || ((status == 301 || status == 302) && from.verb == "POST");
  next.verb = toGet ? "GET" : from.verb;
  return next;
}

}  // namespace

bool HttpRequest::Send(const std::string& headerBlock, const std::vector<std::uint8_t>* body) {
  Impl& impl = *impl_;
  if (impl.sent) return false;
  impl.sent = true;
  const std::vector<std::string> headers = HeaderBlockLines(headerBlock);
  for (int redirects = 0;; ++redirects) {
    if (!impl.SendOnce(headers, body)) return false;
    if (!impl.followRedirects || redirects == kMaxAutomaticRedirects) break;
    const DWORD status = impl.StatusCode();
    if (!IsRedirect(status)) break;
    const std::optional<RequestTarget> next = RedirectTarget(impl.target, status, impl.Location());
    if (!next) break;
    if (next->verb != impl.target.verb) body = nullptr;
    impl.answered = false;
    if (!impl.Open(*next)) {
      impl.FailWith(FailureKind::Network, "the redirect to " + next->Url() + " could not be followed");
      return false;
    }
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
  // until its whole buffer is full, so the cancel token and the deadline
  // could not be looked at for as long as a slow server takes to fill it.
  Clock::time_point started = Clock::now();
  DWORD available = 0;
  if (!::InternetQueryDataAvailable(request, &available, 0, 0)) {
    impl.Fail(::GetLastError(), started, limit);
    impl.bodyDone = true;
    return 0;
  }
  if (available == 0) {
    impl.bodyDone = true;
    if (impl.contentLength && impl.bodyReceived < *impl.contentLength) {
      impl.FailWith(FailureKind::Network, "the body ended after " + std::to_string(impl.bodyReceived) + " of " +
                                              std::to_string(*impl.contentLength) + " bytes");
    }
    return 0;
  }

  const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>({capacity, available, 0x7FFFFFFF}));
  DWORD got = 0;
  started = Clock::now();
  if (!::InternetReadFile(request, buffer, wanted, &got)) {
    // A failed read can still have delivered bytes: they are handed out,
    // and the failure ends the body.
    impl.Fail(::GetLastError(), started, limit);
    impl.bodyDone = true;
  }
  impl.bodyReceived += got;
  if (got == 0) impl.bodyDone = true;
  return got;
}

bool HttpRequest::QueryRawHeaders(char* buffer, std::size_t* length) {
  return CopyRawHeaderBlock(impl_->answered, impl_->headerBlock, buffer, length);
}

const std::optional<Failure>& HttpRequest::LastFailure() const { return impl_->failure; }

}  // namespace morvessa::platform
