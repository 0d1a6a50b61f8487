// One page fetch: build the request from the URL and the caller's texts, run
// it through the HTTP service layer, and interpret the answer (cookies,
// redirect target, a "301" re-fetch, the character set).
#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <string_view>

#include "extract/text_between.h"
#include "platform/http/http_session.h"
#include "platform/http/http_wire.h"
#include "platform/memory/large_pages.h"
#include "web/charset.h"
#include "web/cookies.h"
#include "web/fetch_bounds.h"
#include "web/fetch_page.h"
#include "web/url_pieces.h"

namespace morvessa {
namespace {

namespace http_flags = platform::http_flags;

const Text kDefaultAgent =
    "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1; QX7LB; .NET CLR 2.0.50727; .NET CLR 3.0.04506.648; "
    ".NET CLR 3.5.21022)";
// The response header block is received into a buffer of this size, NUL
// included; a longer block is not delivered and the buffer keeps its spaces.
constexpr int kHeaderBufferSize = 5000;
// The body is read into one growing buffer, this many bytes at most per read
// (a read returns as soon as anything has arrived, so this only bounds the
// stretch of buffer made ready for it).
constexpr std::size_t kReadSize = std::size_t{256} << 10;
// A body without a declared length starts with room for this many bytes.
constexpr std::size_t kInitialBodyRoom = std::size_t{64} << 10;
// A body declares UTF-8 when "utf-8" begins within its first bytes.
constexpr std::size_t kUtf8DeclarationReach = 499;
constexpr std::string_view kUtf8Marker = "utf-8";

// The outputs and in/out arguments of a fetch: the caller's own where
// supplied, temporaries otherwise. A re-fetch goes on with the same ones.
struct FetchTexts {
  Text* cookies;  // null: not supplied, cookie merging off
  Text& responseCookies;
  Text& headers;
  Text& location;
  ByteBuffer& postBytes;
  Text& responseHeaders;
};

// The agent is the trimmed text after the first "User-Agent:" of the block
// (letter case ignored, wherever it stands), up to the end of that line, else
// the default. The line ends at any CR or LF, and also when it is the last
// line of the block: the value of another line, or a line break, must never
// become part of the agent.
Text AgentName(const Text& headers) {
  const int marker = Find(headers, "User-Agent:", 1, true);
  if (marker == -1) return kDefaultAgent;
  const std::string_view fromMarker = std::string_view(headers).substr(static_cast<std::size_t>(marker - 1));
  return HeaderValue(Text(fromMarker.substr(0, fromMarker.find_first_of("\r\n"))));
}

// Appends the default request headers the block lacks. Each test looks for
// the name anywhere in the block, letter case exact, after the lines added
// before it. Content-Type goes with GET requests too.
void CompleteRequestHeaders(Text& headers, const Text& url, const Text& cookies) {
  if (Find(headers, "Referer:") == -1) headers += (headers.empty() ? "Referer: " : "\r\nReferer: ") + url;
  if (Find(headers, "Accept:") == -1) headers += "\r\nAccept: */*";
  if (Find(headers, "Accept-Language:") == -1) headers += "\r\nAccept-Language: zh-cn";
  if (Find(headers, "Content-Type:") == -1) headers += "\r\nContent-Type: application/x-www-form-urlencoded";
  if (!cookies.empty()) headers += "\r\nCookie: " + cookies;
}

std::uint32_t RequestFlags(const Text& url, bool cookieMerging, bool noRedirect) {
  std::uint32_t flags = 0;
  if (cookieMerging) flags |= http_flags::kNoCookies;
  if (noRedirect) flags |= http_flags::kNoAutoRedirect;
  if (IsHttpsUrl(url)) flags |= http_flags::kSecure;
  return flags;
}

// The body length an answer declares in its header block; none when it
// declares none (chunked, or ended by the connection's close).
std::optional<std::size_t> DeclaredLength(const Text& responseHeaders) {
  for (const Text& line : Split(responseHeaders, "\r\n")) {
    if (ToLowerAscii(Left(line, 15)) != "content-length:") continue;
    const Text digits = Trim(Right(line, static_cast<int>(line.size()) - 15));
    if (digits.empty() || digits.find_first_not_of("0123456789") != Text::npos || digits.size() > 18) return {};
    return static_cast<std::size_t>(std::stoull(digits));
  }
  return {};
}

// The limits of one fetch that each of its requests observes.
struct FetchLimits {
  const FetchBounds& bounds;
  std::chrono::steady_clock::time_point deadline;

  // The fetch's own reason to stop now, if any: cancelled, or out of time.
  std::optional<Failure> StopReason() const {
    if (bounds.cancel != nullptr && bounds.cancel->Cancelled()) {
      return Failure{FailureKind::Cancelled, 0, "the fetch was cancelled"};
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return Failure{FailureKind::Timeout, 0, "the fetch's time limit ran out"};
    }
    return std::nullopt;
  }
  Failure TooLarge() const {
    return Failure{FailureKind::TooLarge, 0,
                   "the answer exceeds " + std::to_string(bounds.maxAnswerBytes) + " bytes"};
  }
};

// What one request brought back.
struct Exchanged {
  // The answer's whole raw header block, however long: the status line, the
  // cookies, the redirect and the character set are read from it. Callers
  // get it in `responseHeaders` only when it fits kHeaderBufferSize.
  Text headerBlock;
  int status = 0;    // as the HTTP layer read it; 0: no answer
  int requests = 0;  // the requests the HTTP layer made (redirects included)
  std::string body;                // raw bytes, NUL included
  std::size_t firstNul = std::string::npos;  // where the body's first NUL is, if it has one
  std::optional<Failure> failure;  // why no whole answer arrived
  bool stoppedByLimits = false;    // cancelled, out of time, or too large
};

// Where the first NUL of `bytes` is, as an offset from `offset`; `found` if
// it is already set.
std::size_t FirstNul(std::size_t found, const char* bytes, std::size_t count, std::size_t offset) {
  if (found != std::string::npos) return found;
  const void* nul = std::memchr(bytes, '\0', count);
  return nul == nullptr ? found : offset + static_cast<std::size_t>(static_cast<const char*>(nul) - bytes);
}

// Reads the body into one buffer that grows as it fills (sized at once when
// the answer declares its length), checking the fetch's limits between reads.
// The first NUL is looked for in each read's bytes while they are still in
// the cache, not in the whole body once it is complete.
void ReadBody(platform::HttpRequest& request, const FetchLimits& limits, const Text& responseHeaders,
              Exchanged& answer) {
  const std::size_t cap = limits.bounds.maxAnswerBytes;
  const std::optional<std::size_t> declared = DeclaredLength(responseHeaders);
  if (declared && *declared > cap) {
    answer.failure = limits.TooLarge();
    answer.stoppedByLimits = true;
    return;
  }
  std::string& body = answer.body;
  body.reserve(declared ? *declared : kInitialBodyRoom);
  // A declared body of megabytes would be written into fresh memory one
  // page fault per 4 KiB: it asks for large pages, and each stretch is made
  // resident in one call just before a read fills it (so memory still grows
  // only as the answer arrives, whatever length it declares).
  const bool largeBody = declared && *declared >= platform::kLargePageBytes;
  if (largeBody) platform::AdviseLargePages(body.data(), body.capacity());
  for (;;) {
    if ((answer.failure = limits.StopReason())) break;
    std::size_t count;
    if (body.size() == body.capacity()) {
      // Full, perhaps with the whole declared body: only a small probe for
      // the end, so that the end does not cost a buffer twice the size.
      char probe[16 << 10];
      count = request.Read(reinterpret_cast<std::uint8_t*>(probe), sizeof probe);
      answer.firstNul = FirstNul(answer.firstNul, probe, count, body.size());
      body.append(probe, count);
    } else {
      const std::size_t start = body.size();
      const std::size_t room = std::min(kReadSize, body.capacity() - start);
      if (largeBody) platform::MakeResident(body.data() + start, room);
      body.resize(start + room);
      count = request.Read(reinterpret_cast<std::uint8_t*>(body.data() + start), body.size() - start);
      body.resize(start + count);
      answer.firstNul = FirstNul(answer.firstNul, body.data() + start, count, start);
    }
    if (count == 0) break;
    if (body.size() > cap) {
      answer.failure = limits.TooLarge();
      break;
    }
  }
  // A transfer that the request's own deadline or cancel check ended counts
  // as ended by the fetch's limits, like one that this loop stopped.
  if (!answer.failure && request.LastFailure()) answer.failure = limits.StopReason();
  answer.stoppedByLimits = answer.failure.has_value();
  if (!answer.failure) answer.failure = request.LastFailure();
}

// One request: open session, connection and request, complete and send the
// headers (with the body unless the method is 0), read the raw header block
// and the body, close everything in reverse order. Nothing when an opening
// step fails; the texts are then untouched.
std::optional<Exchanged> Exchange(const FetchLimits& limits, int requestsLeft, const Text& url,
                                  const FetchOptions& options, FetchTexts& texts) {
  std::optional<std::string> proxyList;
  if (options.proxy != nullptr) proxyList = "http=" + *options.proxy;
  auto session = platform::HttpSession::Open(AgentName(texts.headers), proxyList, limits.bounds.timeouts);
  if (!session) return std::nullopt;
  auto connection = session->Connect(UrlHost(url), UrlPort(url));
  if (!connection) return std::nullopt;
  auto request = connection->OpenRequest(options.method == 1 ? "POST" : "GET", UrlPath(url), "HTTP/1.1",
                                         RequestFlags(url, texts.cookies != nullptr, options.noRedirect),
                                         platform::RequestControl{limits.bounds.cancel, limits.deadline, requestsLeft});
  if (!request) return std::nullopt;

  CompleteRequestHeaders(texts.headers, url, texts.cookies != nullptr ? *texts.cookies : Text());
  // A failed send leaves no answer: the header query and the reads below then
  // deliver nothing, which is the answer a failure gets.
  if (options.method == 0) {
    request->Send(texts.headers, nullptr);
  } else {
    if (texts.postBytes.empty()) texts.postBytes = TextToBytes(options.postText);
    request->Send(texts.headers, &texts.postBytes);
  }

  // The header block is complete once the send returns, so it is read first:
  // its declared length sizes the body buffer. Asked for with no room, the
  // layer tells the room it needs.
  Exchanged answer;
  std::size_t length = 0;
  request->QueryRawHeaders(nullptr, &length);
  if (length > 0) {
    answer.headerBlock.assign(length, '\0');
    if (request->QueryRawHeaders(answer.headerBlock.data(), &length)) {
      answer.headerBlock.resize(std::min(length, answer.headerBlock.find('\0')));
    } else {
      answer.headerBlock.clear();
    }
  }
  // The callers' copy: the block with its NUL must fit the buffer, else they
  // get the buffer's spaces.
  texts.responseHeaders = BlankText(kHeaderBufferSize);
  if (length > 0 && answer.headerBlock.size() < static_cast<std::size_t>(kHeaderBufferSize)) {
    texts.responseHeaders = answer.headerBlock;
  }
  answer.status = static_cast<int>(request->Status());
  ReadBody(*request, limits, answer.headerBlock, answer);
  answer.requests = request->RequestsMade();
  request.reset();
  connection.reset();
  session.reset();
  return answer;
}

// Reads the answer's header block: every line holding "Location:" (a
// Content-Location line too) sets `location`, the last one winning; every
// line holding "Set-Cookie" adds its first item (up to ";") to the response
// cookies. True when a Location line named a target.
bool ReadResponseHeaders(const Text& headerBlock, FetchTexts& texts) {
  bool namedTarget = false;
  Text cookies;
  for (const Text& line : Split(headerBlock, "\r\n")) {
    if (Find(line, "Location:") != -1) {
      texts.location = HeaderValue(line);
      namedTarget = !texts.location.empty();
    }
    if (Find(line, "Set-Cookie") != -1) cookies += Trim(TextBetween(line, "Set-Cookie:", ";")) + "; ";
  }
  texts.responseCookies = DropLast(cookies, 2);
  return namedTarget;
}

// The body as GBK text: converted from UTF-8 when "utf-8" begins within its
// first bytes or the header block mentions "utf-8" in any case; cut at the
// first NUL, as BytesToText does. The body's buffer becomes the text.
Text PageText(Exchanged&& answer, const Text& responseHeaders) {
  std::string& body = answer.body;
  const std::size_t reach = kUtf8DeclarationReach - 1 + kUtf8Marker.size();
  const bool utf8 = std::string_view(body).substr(0, reach).find(kUtf8Marker) != std::string_view::npos ||
                    Find(responseHeaders, kUtf8Marker, 1, true) != -1;
  std::size_t firstNul = answer.firstNul;
  if (utf8) {
    body = Utf8ToGbkBytes(body);
    firstNul = body.find('\0');
  }
  body.resize(std::min(body.size(), firstNul));
  return std::move(body);
}

// The status of `answer` as the HTTP layer read it, and its status line; no
// status means no answer arrived. `report.failure` holds the exchange's own
// failure, if any, on entry.
void RecordAnswerStatus(const Exchanged& answer, FetchReport& report) {
  report.status = answer.status;
  report.statusLine = answer.status == 0 ? Text() : Text(platform::StatusLineOf(answer.headerBlock));
  if (report.status == 0 && !report.failure) {
    report.failure = Failure{FailureKind::Network, 0, "no answer from the server"};
  }
}

// Why `url` must not be requested; nothing when it may be.
std::optional<Failure> UrlRefusal(const Text& url) {
  if (url.size() > platform::kMaxUrlLength) {
    return Failure{FailureKind::Network, 0,
                   "the address to fetch has " + std::to_string(url.size()) + " characters; none longer than " +
                       std::to_string(platform::kMaxUrlLength) + " is requested"};
  }
  const std::string scheme = platform::UrlScheme(url);
  if (!scheme.empty() && scheme != "http" && scheme != "https") {
    return Failure{FailureKind::Network, 0,
                   "the address to fetch is of the scheme \"" + scheme + "\", which is not fetched"};
  }
  return std::nullopt;
}

}  // namespace

Text FetchPageWithin(const FetchBounds& bounds, const Text& url, const FetchOptions& options, FetchReport* report) {
  FetchReport ownReport;
  FetchReport& outcome = report != nullptr ? *report : ownReport;
  outcome = FetchReport{};
  Text ownResponseCookies, ownHeaders, ownLocation, ownResponseHeaders;
  ByteBuffer ownPostBytes;
  FetchTexts texts{options.cookies,
                   options.responseCookies != nullptr ? *options.responseCookies : ownResponseCookies,
                   options.headers != nullptr ? *options.headers : ownHeaders,
                   options.location != nullptr ? *options.location : ownLocation,
                   options.postBytes != nullptr ? *options.postBytes : ownPostBytes,
                   options.responseHeaders != nullptr ? *options.responseHeaders : ownResponseHeaders};

  const FetchLimits limits{bounds, std::chrono::steady_clock::now() + bounds.timeLimit};
  Text currentUrl = url;
  for (;;) {
    if ((outcome.failure = UrlRefusal(currentUrl))) return {};
    std::optional<Exchanged> answer =
        Exchange(limits, bounds.maxRequests - outcome.requests, currentUrl, options, texts);
    if (!answer) {
      outcome.failure = Failure{FailureKind::Network, 0, "the request could not be opened"};
      return {};
    }
    outcome.requests += answer->requests;
    outcome.failure = std::move(answer->failure);
    RecordAnswerStatus(*answer, outcome);
    const bool namedTarget = ReadResponseHeaders(answer->headerBlock, texts);
    if (texts.cookies != nullptr) MergeCookies(*texts.cookies, texts.responseCookies);
    if (texts.location.empty()) texts.location = texts.responseHeaders;

    // "301" re-fetch: at the named target followed by the current path and
    // query, with the same texts (the completed header block included). Only
    // when the answer named a target: without one, `location` holds the whole
    // header block, which is no address to fetch. Bounded with the requests
    // the HTTP layer made, so that a server that always redirects cannot keep
    // the fetch going.
    if (answer->stoppedByLimits) return {};
    const bool moved = TextBetween(answer->headerBlock, "HTTP/1.1 ", " Moved") == "301";
    if (moved && namedTarget && outcome.requests < bounds.maxRequests) {
      currentUrl = texts.location + UrlPath(currentUrl);
      texts.location.clear();
      continue;
    }
    return PageText(std::move(*answer), answer->headerBlock);
  }
}

Text FetchPage(const Text& url, int method, const Text& postText, Text* cookies, Text* responseCookies,
               Text* headers, Text* location, bool noRedirect, ByteBuffer* postBytes, const Text* proxy,
               Text* responseHeaders) {
  return FetchPageWithin(FetchBounds{}, url,
                         FetchOptions{method, postText, cookies, responseCookies, headers, location, noRedirect,
                                      postBytes, proxy, responseHeaders});
}

}  // namespace morvessa
