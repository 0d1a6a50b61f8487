// The HTTP service layer on libcurl. A request is one easy handle driven by
// its own multi handle, so that sending waits only for the answer's headers
// and the body is handed out piece by piece as it arrives. libcurl is loaded
// when the first session opens (http_curl_library.h).
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/codepage/gbk_characters.h"
#include "platform/http/http_curl_global.h"
#include "platform/http/http_connection_settings.h"
#include "platform/http/http_curl_library.h"
#include "platform/http/http_session.h"
#include "platform/http/http_wire.h"

namespace morvessa::platform {
namespace {

// A handle exists only once the library is loaded, so Curl() is not null here.
struct EasyDeleter {
  void operator()(CURL* easy) const { Curl()->easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { Curl()->multi_cleanup(multi); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { Curl()->slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

// Longest wait for the socket before a raised cancel token or the request's
// deadline is looked at again.
constexpr std::chrono::milliseconds kWakeInterval{20};

// Body bytes libcurl reads from the socket at a time: large, so that a big
// answer costs few calls (libcurl's default is 16 KiB).
constexpr long kReceiveBufferSize = 256 * 1024;

// The failure kind of a libcurl result code.
FailureKind KindOf(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return FailureKind::Dns;
    case CURLE_COULDNT_CONNECT:
      return FailureKind::Refused;
    case CURLE_OPERATION_TIMEDOUT:
      return FailureKind::Timeout;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
      return FailureKind::Tls;
    default:
      return FailureKind::Network;
  }
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The header name of `line`: the text before its ":", without trailing
// blanks.
std::string HeaderName(const std::string& line) {
  std::string name = line.substr(0, line.find(':'));
  while (!name.empty() && IsBlank(name.back())) name.pop_back();
  return name;
}

// The request headers in libcurl's form. A line "Name:" with an empty value
// would make libcurl drop its header of that name; "Name;" sends it empty,
// as written. libcurl's "Expect: 100-continue" on larger bodies is switched
// off unless the block asks for an Expect header itself: it would hold every
// such body back until the server answers or a second passes.
HeaderList BuildHeaderList(const CurlLibrary& curl, const std::string& headerBlock) {
  curl_slist* list = nullptr;
  bool hasExpect = false;
  for (const std::string& line : HeaderBlockLines(headerBlock)) {
    const std::size_t colon = line.find(':');
    std::string entry = line;
    if (colon != std::string::npos &&
        std::all_of(line.begin() + static_cast<std::ptrdiff_t>(colon) + 1, line.end(), IsBlank)) {
      entry = line.substr(0, colon) + ";";
    }
    hasExpect = hasExpect || EqualsIgnoringAsciiCase(HeaderName(line), "expect");
    curl_slist* grown = curl.slist_append(list, entry.c_str());
    if (grown != nullptr) list = grown;
  }
  if (!hasExpect) {
    curl_slist* grown = curl.slist_append(list, "Expect:");
    if (grown != nullptr) list = grown;
  }
  return HeaderList(list);
}

}  // namespace

// --- session ------------------------------------------------------------------

struct HttpSession::Settings {
  std::string agent;
  std::string httpProxy;   // "host:port", empty: direct
  std::string httpsProxy;  // likewise for HTTPS requests
  HttpTimeouts timeouts;
};

std::unique_ptr<HttpSession> HttpSession::Open(const std::string& agent,
                                               const std::optional<std::string>& proxyList,
                                               const HttpTimeouts& timeouts) {
  if (!CurlReady()) return nullptr;
  auto settings = std::make_shared<Settings>();
  settings->agent = FirstLine(agent);
  if (proxyList) {
    settings->httpProxy = ProxyForScheme(*proxyList, "http");
    settings->httpsProxy = ProxyForScheme(*proxyList, "https");
  }
  settings->timeouts = timeouts;
  return std::unique_ptr<HttpSession>(new HttpSession(std::move(settings)));
}

// --- request ------------------------------------------------------------------

struct HttpRequest::Impl {
  const CurlLibrary& curl = *Curl();
  std::string verb;
  std::string url;  // of the request in progress: the first, then each redirect's
  bool followRedirects = true;
  int requestsMade = 0;
  RequestControl control;
  std::optional<Failure> failure;
  bool answered = false;  // Send returned true: the header block is delivered
  EasyHandle easy;
  MultiHandle multi;
  HeaderList headerList;  // must live as long as the transfer

  bool sent = false;
  bool attached = false;  // easy handle added to the multi handle
  bool finished = false;  // transfer over, successfully or not
  bool bodyStarted = false;
  bool paused = false;    // libcurl holds body bytes back until unpaused

  // Body bytes go straight into the buffer of the Read in progress
  // (`target`, `room` bytes left, `delivered` so far). Bytes that arrive
  // beyond it, or outside a Read, wait in `spill` (from `spillOffset` on);
  // while anything waits there and no Read has room, libcurl is paused, so
  // that `spill` never holds more than one of libcurl's pieces.
  std::uint8_t* target = nullptr;
  std::size_t room = 0;
  std::size_t delivered = 0;
  std::string spill;
  std::size_t spillOffset = 0;

  // The header block of the latest response, as "line\r\n" pieces; a new
  // status line starts it afresh (interim 1xx answers).
  std::string headerBlock;
  bool headerBlockEnded = false;
  bool interim = false;  // the block is that of a 1xx answer

  ~Impl() { Detach(); }

  static size_t OnBody(char* data, size_t size, size_t count, void* self) {
    return static_cast<Impl*>(self)->TakeBody(data, size * count);
  }

  size_t TakeBody(const char* data, size_t size) {
    bodyStarted = true;
    if (room == 0 && SpillLeft() > 0) {
      paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    const std::size_t direct = std::min(size, room);
    if (direct > 0) std::memcpy(target + delivered, data, direct);
    delivered += direct;
    room -= direct;
    spill.append(data + direct, size - direct);
    return size;
  }

  std::size_t SpillLeft() const { return spill.size() - spillOffset; }

  // Moves waiting body bytes to `buffer`; returns their count.
  std::size_t TakeSpill(std::uint8_t* buffer, std::size_t capacity) {
    const std::size_t count = std::min(capacity, SpillLeft());
    if (count > 0) std::memcpy(buffer, spill.data() + spillOffset, count);
    spillOffset += count;
    if (spillOffset == spill.size()) {  // everything handed out: start afresh
      spill.clear();
      spillOffset = 0;
    }
    return count;
  }

  static size_t OnHeaderLine(char* data, size_t size, size_t count, void* self) {
    // Anything but the count taken ends the transfer.
    return static_cast<Impl*>(self)->AddHeaderLine(std::string(data, size * count)) ? size * count : 0;
  }

  // False when the block grows beyond kMaxHeaderBlockBytes.
  bool AddHeaderLine(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (StartsWith(line, "HTTP/")) {
      headerBlock = line + "\r\n";
      headerBlockEnded = false;
      const std::size_t space = line.find(' ');
      interim = space != std::string::npos && line.compare(space + 1, 1, "1") == 0;
    } else if (headerBlockEnded) {
      // trailer fields after a chunked body: not part of the header block
    } else if (line.empty()) {
      headerBlock += "\r\n";
      headerBlockEnded = true;
    } else {
      headerBlock += line + "\r\n";
    }
    if (headerBlock.size() > kMaxHeaderBlockBytes) {
      failure = OversizedHeaderBlock();
      return false;
    }
    return true;
  }

  void Detach() {
    if (attached) curl.multi_remove_handle(multi.get(), easy.get());
    attached = false;
  }

  // Ends the transfer at once (the connection is closed) for `why`.
  void Abandon(Failure why) {
    Detach();
    finished = true;
    if (!failure) failure = std::move(why);
  }

  Failure CurlFailure(CURLcode code) const {
    // libcurl reports a single header line beyond its own limit as "Out of
    // memory": it is the answer's header block that is too large.
    if (code == CURLE_OUT_OF_MEMORY && !headerBlockEnded) {
      Failure oversized = OversizedHeaderBlock();
      oversized.code = static_cast<long>(code);
      return oversized;
    }
    return Failure{KindOf(code), static_cast<long>(code), curl.easy_strerror(code)};
  }

  static Failure OversizedHeaderBlock() {
    return Failure{FailureKind::Network, 0,
                   "the answer's header block is larger than " + std::to_string(kMaxHeaderBlockBytes) + " bytes"};
  }

  // Takes the transfer's result once libcurl reports it done.
  void Finish() {
    finished = true;
    int left = 0;
    while (CURLMsg* message = curl.multi_info_read(multi.get(), &left)) {
      if (message->msg == CURLMSG_DONE && message->data.result != CURLE_OK && !failure) {
        failure = CurlFailure(message->data.result);
      }
    }
  }

  // Lets the transfer make progress, then waits for the socket, never longer
  // than kWakeInterval, so that a raised cancel token or the deadline is
  // noticed soon also while nothing arrives.
  void Step() {
    if (control.cancel != nullptr && control.cancel->Cancelled()) {
      Abandon(Failure{FailureKind::Cancelled, 0, "the transfer was cancelled"});
      return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= control.deadline) {
      Abandon(CurlFailure(CURLE_OPERATION_TIMEDOUT));
      return;
    }
    int running = 0;
    const CURLMcode result = curl.multi_perform(multi.get(), &running);
    if (result != CURLM_OK) {
      Abandon(Failure{FailureKind::Network, static_cast<long>(result), curl.multi_strerror(result)});
      return;
    }
    if (running == 0) {
      Finish();
      return;
    }
    if (delivered > 0 || (room == 0 && SpillLeft() > 0)) return;  // something to hand out already
    const auto untilDeadline = std::chrono::ceil<std::chrono::milliseconds>(control.deadline - now);
    const auto wait = std::min<std::chrono::milliseconds>(kWakeInterval, untilDeadline);
    curl.multi_poll(multi.get(), nullptr, 0, static_cast<int>(wait.count()), nullptr);
  }

  // Lets libcurl deliver again what it held back.
  void Resume() {
    if (!paused) return;
    paused = false;
    curl.easy_pause(easy.get(), CURLPAUSE_CONT);
  }

  // The final answer's headers are complete (an interim 1xx answer's are
  // followed by another block).
  bool HeadersComplete() const { return headerBlockEnded && !headerBlock.empty() && !interim; }

  long ResponseCode() const {
    long status = 0;
    if (curl.easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return 0;
    return status;
  }

  // Starts the transfer of `url` afresh: the answer of the previous one, if
  // any, is dropped with its connection's state.
  bool Start() {
    Detach();
    headerBlock.clear();
    headerBlockEnded = false;
    interim = false;
    bodyStarted = false;
    finished = false;
    spill.clear();
    spillOffset = 0;
    if (paused) {
      paused = false;
      curl.easy_pause(easy.get(), CURLPAUSE_CONT);
    }
    curl.easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    const CURLMcode added = curl.multi_add_handle(multi.get(), easy.get());
    if (added != CURLM_OK) {
      Abandon(Failure{FailureKind::Network, static_cast<long>(added), curl.multi_strerror(added)});
      return false;
    }
    attached = true;
    ++requestsMade;
    return true;
  }
};

HttpRequest::HttpRequest(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpRequest::~HttpRequest() = default;

std::unique_ptr<HttpRequest> HttpConnection::OpenRequest(const std::string& verb, const std::string& objectName,
                                                         const std::string& version, std::uint32_t flags,
                                                         const RequestControl& control) const {
  if (verb.empty() || objectName.empty()) return nullptr;
  auto impl = std::make_unique<HttpRequest::Impl>();
  const CurlLibrary& curl = impl->curl;
  impl->control = control;
  impl->verb = verb;
  impl->easy.reset(curl.easy_init());
  impl->multi.reset(curl.multi_init());
  if (!impl->easy || !impl->multi) return nullptr;
  CURL* easy = impl->easy.get();
  const auto set = [&curl, easy](CURLoption option, auto value) {
    return curl.easy_setopt(easy, option, value) == CURLE_OK;
  };

  const bool secure = (flags & http_flags::kSecure) != 0;
  std::string url = (secure ? "https://" : "http://") + settings_->host;
  if (settings_->port != 0) url += ":" + std::to_string(settings_->port);
  if (objectName.front() != '/') url += "/";
  url += EncodeRequestTarget(objectName);

  impl->url = url;
  impl->followRedirects = (flags & http_flags::kNoAutoRedirect) == 0;
  const HttpSession::Settings& session = *settings_->session;
  const HttpTimeouts& timeouts = session.timeouts;
  const long idleSeconds = std::max<long>(1, static_cast<long>((timeouts.idle.count() + 999) / 1000));
  const bool ok =
      set(CURLOPT_URL, url.c_str()) &&
      // The empty proxy means "direct", and keeps proxy variables of the
      // environment out of the way.
      set(CURLOPT_PROXY, (secure ? session.httpsProxy : session.httpProxy).c_str()) &&
      set(CURLOPT_PROTOCOLS_STR, "http,https") &&
      set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https") &&
      set(CURLOPT_HTTP_VERSION,
          static_cast<long>(version == "HTTP/1.0" ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1)) &&
      set(CURLOPT_USERAGENT, session.agent.c_str()) &&
      set(CURLOPT_PATH_AS_IS, 1L) &&
      // Redirects are followed by Send, by the rules every backend shares.
      set(CURLOPT_FOLLOWLOCATION, 0L) &&
      set(CURLOPT_HTTP_CONTENT_DECODING, 0L) &&
      set(CURLOPT_SSL_VERIFYPEER, 1L) &&
      set(CURLOPT_SSL_VERIFYHOST, 2L) &&
      set(CURLOPT_NOSIGNAL, 1L) &&
      set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count())) &&
      // Fewer than 1 byte per second for `idleSeconds` ends the transfer.
      set(CURLOPT_LOW_SPEED_LIMIT, 1L) &&
      set(CURLOPT_LOW_SPEED_TIME, idleSeconds) &&
      set(CURLOPT_WRITEFUNCTION, &HttpRequest::Impl::OnBody) &&
      set(CURLOPT_WRITEDATA, impl.get()) &&
      set(CURLOPT_HEADERFUNCTION, &HttpRequest::Impl::OnHeaderLine) &&
      set(CURLOPT_HEADERDATA, impl.get()) &&
      set(CURLOPT_BUFFERSIZE, kReceiveBufferSize);
  if (!ok) return nullptr;
  // Abandoning a transfer whose name lookup still runs then leaves the
  // lookup to end on its own instead of waiting for it (libcurl 7.87 on).
  set(CURLOPT_QUICK_EXIT, 1L);

  if ((flags & http_flags::kNoCookies) == 0) {
    // An empty cookie file switches the cookie engine on without reading a
    // file; the share object makes the store the process's one.
    CURLSH* store = ProcessCookieStore();
    if (store == nullptr || !set(CURLOPT_COOKIEFILE, "") || !set(CURLOPT_SHARE, store)) return nullptr;
  }
  return std::unique_ptr<HttpRequest>(new HttpRequest(std::move(impl)));
}

bool HttpRequest::Send(const std::string& headerBlock, const std::vector<std::uint8_t>* body) {
  Impl& impl = *impl_;
  if (impl.sent) return false;
  impl.sent = true;
  const CurlLibrary& curl = impl.curl;
  CURL* easy = impl.easy.get();

  impl.headerList = BuildHeaderList(curl, headerBlock);
  curl.easy_setopt(easy, CURLOPT_HTTPHEADER, impl.headerList.get());
  if (body != nullptr) {
    // A body always goes as POST data (with its Content-Length); any other
    // verb is then written over the method name.
    static const char kNothing[] = "";
    curl.easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    curl.easy_setopt(easy, CURLOPT_COPYPOSTFIELDS,
                     body->empty() ? kNothing : reinterpret_cast<const char*>(body->data()));
    if (impl.verb != "POST") curl.easy_setopt(easy, CURLOPT_CUSTOMREQUEST, impl.verb.c_str());
  } else if (impl.verb == "GET") {
    curl.easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (impl.verb == "HEAD") {
    curl.easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else {
    curl.easy_setopt(easy, CURLOPT_CUSTOMREQUEST, impl.verb.c_str());
  }

  bool refused = false;  // a redirect that must not be followed
  for (;;) {
    if (!impl.Start()) return false;
    // Until the final answer's headers are complete, or the transfer ended.
    while (!impl.finished && !impl.HeadersComplete()) impl.Step();
    if (!impl.HeadersComplete()) break;
    const long status = impl.ResponseCode();
    if (!impl.followRedirects || !IsRedirectStatus(status)) break;
    const std::string location = LocationOf(impl.headerBlock);
    if (location.empty()) break;  // nowhere to go: this answer stands
    const std::string next = EncodeRequestTarget(ResolveRedirect(impl.url, location));
    std::optional<Failure> refusal = RedirectRefusal(next);
    if (!refusal && impl.requestsMade >= impl.control.maxRequests) {
      refusal = TooManyRedirects(impl.control.maxRequests);
    }
    if (refusal) {
      impl.Abandon(std::move(*refusal));
      refused = true;
      break;
    }
    const std::string nextVerb = VerbAfterRedirect(status, impl.verb);
    if (nextVerb != impl.verb) {
      // On as a GET without the body.
      curl.easy_setopt(easy, CURLOPT_CUSTOMREQUEST, static_cast<const char*>(nullptr));
      curl.easy_setopt(easy, CURLOPT_HTTPGET, 1L);
      impl.verb = nextVerb;
    }
    impl.url = next;
  }
  impl.answered = !refused && impl.HeadersComplete();
  if (!impl.answered && !impl.failure) {
    impl.failure = Failure{FailureKind::Network, 0, "the server sent no answer"};
  }
  return impl.answered;
}

std::size_t HttpRequest::Read(std::uint8_t* buffer, std::size_t capacity) {
  Impl& impl = *impl_;
  if (!impl.answered || capacity == 0) return 0;
  std::size_t count = impl.TakeSpill(buffer, capacity);
  if (count == capacity || impl.finished) return count;
  // Room left: libcurl writes into the caller's buffer directly, up to its
  // end; waiting only while nothing at all has arrived.
  impl.target = buffer;
  impl.delivered = count;
  impl.room = capacity - count;
  impl.Resume();
  while (impl.delivered == 0 && !impl.finished) impl.Step();
  count = impl.delivered;
  impl.target = nullptr;
  impl.room = 0;
  impl.delivered = 0;
  return count;
}

bool HttpRequest::QueryRawHeaders(char* buffer, std::size_t* length) {
  return CopyRawHeaderBlock(impl_->answered, impl_->headerBlock, buffer, length);
}

long HttpRequest::Status() const { return impl_->answered ? impl_->ResponseCode() : 0; }

int HttpRequest::RequestsMade() const { return impl_->requestsMade; }

const std::optional<Failure>& HttpRequest::LastFailure() const { return impl_->failure; }

}  // namespace morvessa::platform
