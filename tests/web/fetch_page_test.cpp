// FetchPage against the scripted server: what it sends, and how it reads
// answers, failures and "301" re-fetches.
#include "web/fetch_page.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "support/recorded_request_printer.h"
#include "support/unanswered_port.h"
#include "textops/gbk.h"
#include "tools/loopback_server/loopback_server.h"
#include "web/fetch_bounds.h"

namespace morvessa {
namespace {

using morvessa::tools::AfterReply;
using morvessa::tools::LoopbackServer;
using morvessa::tools::RecordedRequest;
using morvessa::tools::Reply;
using morvessa::testing::UnansweredPort;
using namespace std::chrono_literals;

const Text kDefaultAgent =
    "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1; QX7LB; .NET CLR 2.0.50727; .NET CLR 3.0.04506.648; "
    ".NET CLR 3.5.21022)";
const Text kNoHeaderBlock = BlankText(5000);
// Where WinInet under Wine 8.0 answers differently and is kept as it is: it
// cuts a header line at 4 KiB, writes the default port into the absolute
// URL it sends to a proxy, and takes a chunked body cut off mid-chunk as
// complete.
constexpr bool kWinInet = MORVESSA_HTTP_WININET;
// Short waits, so that a stalled server costs a test about two seconds.
const FetchBounds kQuick{{1000ms, 1000ms}};

// The server closes the connection after each reply, and says so: an HTTP/1.1
// client that took the connection for kept alive would otherwise send its
// next request (a redirect's) into a socket that is closing, and fail or
// not depending on timing.
Reply Answer(const std::string& statusLine, const std::string& headers, const std::string& body) {
  return Reply{statusLine + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body};
}
Reply Ok(const std::string& body, const std::string& headers = "") { return Answer("HTTP/1.1 200 OK", headers, body); }

// A port on which nothing listens any more.
int ClosedPort() { return LoopbackServer([](const RecordedRequest&) { return Reply{}; }).Port(); }

TEST(FetchPageTest, EmptyBlockAndEmptyCookiesSendTheFourDefaultLinesInOrder) {
  LoopbackServer server([](const RecordedRequest&) { return Ok("page"); });
  const Text url = server.Url("/p?q=1");
  Text cookies;  // supplied and empty: no Cookie line, no stored cookies either
  Text headers;
  EXPECT_EQ(FetchPage(url, 0, "", &cookies, nullptr, &headers), "page");

  const Text completed = "Referer: " + url +
                         "\r\nAccept: */*\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded";
  EXPECT_EQ(headers, completed);
  ASSERT_EQ(server.RequestCount(), 1u);
  const RecordedRequest request = server.Requests()[0];
  EXPECT_EQ(request.requestLine, "GET /p?q=1 HTTP/1.1");
  EXPECT_EQ(request.headerBlock,
            "Host: 127.0.0.1:" + std::to_string(server.Port()) + "\r\nUser-Agent: " + kDefaultAgent + "\r\n" + completed)
      << request;
  EXPECT_EQ(request.body, "");
}

TEST(FetchPageTest, AgentAndDefaultHeaderRules) {
  LoopbackServer server([](const RecordedRequest&) { return Ok(""); });
  const Text url = server.Url("/");
  const Text rest = "\r\nAccept: */*\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded";
  const struct {
    Text block;
    Text cookies;
    Text completed;
    Text agentOnTheWire;
  } cases[] = {
      {"user-agent: Lower/1", "", "user-agent: Lower/1\r\nReferer: " + url + rest, "Lower/1"},
      {"User-Agent: Solo/2", "", "User-Agent: Solo/2\r\nReferer: " + url + rest, "Solo/2"},
      {"User-Agent:  Spaced/3 \r\nX-A: 1", "", "User-Agent:  Spaced/3 \r\nX-A: 1\r\nReferer: " + url + rest, "Spaced/3"},
      // The Referer test is case-sensitive: a lower-case line gets a second one.
      {"referer: r", "", "referer: r\r\nReferer: " + url + rest, kDefaultAgent},
      {"Referer: r\r\nAccept: text/html\r\nContent-Type: text/plain", "",
       "Referer: r\r\nAccept: text/html\r\nContent-Type: text/plain\r\nAccept-Language: zh-cn", kDefaultAgent},
      // A Cookie line of the block and the cookie text both go.
      {"Cookie: own=1", "jar=2", "Cookie: own=1\r\nReferer: " + url + rest + "\r\nCookie: jar=2", kDefaultAgent},
  };
  for (const auto& c : cases) {
    Text headers = c.block;
    Text cookies = c.cookies;
    FetchPageWithin(kQuick, url, {.cookies = &cookies, .headers = &headers});
    EXPECT_EQ(headers, c.completed) << c.block;
    const RecordedRequest request = server.Requests().back();
    EXPECT_EQ(request.Headers("User-Agent"), std::vector<std::string>{c.agentOnTheWire}) << request;
    if (c.block == "Cookie: own=1") {
      EXPECT_EQ(request.Headers("Cookie"), (std::vector<std::string>{"own=1", "jar=2"})) << request;
    }
  }
}

// True when every line of the request's head ends in CR LF and holds no other
// CR or LF.
bool HeadLinesAreWhole(const RecordedRequest& request) {
  const std::string head = request.raw.substr(0, request.raw.find("\r\n\r\n"));
  for (const Text& line : Split(head, "\r\n")) {
    if (line.find_first_of("\r\n") != Text::npos) return false;
  }
  return true;
}

TEST(FetchPageTest, TheAgentNameIsOneLine) {
  LoopbackServer server([](const RecordedRequest&) { return Ok(""); });
  const struct {
    Text block;
    Text agentOnTheWire;
  } cases[] = {
      // "User-Agent:" inside another line, its value running on after a bare LF or CR.
      {"X-Note: see User-Agent: inner\nX-Evil: 1", "inner"},
      {"X-Note: see User-Agent: inner\rX-Evil: 1", "inner"},
      // Inside the last line of the block, no line break after it.
      {"X-A: 1\r\nX-B: User-Agent: tail", "tail"},
      // The block's own User-Agent line, with a bare LF in its value.
      {"User-Agent: own\nX-Evil: 2", "own"},
  };
  for (const auto& c : cases) {
    Text headers = c.block;
    FetchPageWithin(kQuick, server.Url("/"), {.headers = &headers});
    const RecordedRequest request = server.Requests().back();
    EXPECT_EQ(request.Headers("User-Agent"), std::vector<std::string>{c.agentOnTheWire}) << request;
    EXPECT_TRUE(HeadLinesAreWhole(request)) << request;
  }
}

TEST(FetchPageTest, RequestTargetStaysAValidRequestLine) {
  LoopbackServer server([](const RecordedRequest&) { return Ok(""); });
  FetchPageWithin(kQuick, server.Url("/a b\t?x=&y=\xC9\xF1"));
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(server.Requests()[0].requestLine, "GET /a%20b%09?x=&y=\xC9\xF1 HTTP/1.1");
}

TEST(FetchPageTest, BodyGoesWithEveryMethodButZero) {
  LoopbackServer server([](const RecordedRequest&) { return Ok(""); });
  const Text postText = "a=1&b=\xC9\xF1";
  const struct {
    int method;
    ByteBuffer postBytesBefore;
    Text requestLine;
    Text body;
    ByteBuffer postBytesAfter;
  } cases[] = {
      {1, {}, "POST / HTTP/1.1", postText, TextToBytes(postText)},  // postText fills postBytes
      {2, {}, "GET / HTTP/1.1", postText, TextToBytes(postText)},   // GET with a body
      {1, {'z', 0, 'z'}, "POST / HTTP/1.1", std::string("z\0z", 3), {'z', 0, 'z'}},
      {0, {}, "GET / HTTP/1.1", "", {}},  // no body, postBytes untouched
  };
  for (const auto& c : cases) {
    ByteBuffer postBytes = c.postBytesBefore;
    FetchPageWithin(kQuick, server.Url("/"), {.method = c.method, .postText = postText, .postBytes = &postBytes});
    const RecordedRequest request = server.Requests().back();
    EXPECT_EQ(request.requestLine, c.requestLine) << "method " << c.method;
    EXPECT_EQ(request.body, c.body) << "method " << c.method;
    EXPECT_EQ(postBytes, c.postBytesAfter) << "method " << c.method;
  }
}

TEST(FetchPageTest, SetCookieLinesGiveTheirFirstItems) {
  const struct {
    std::string headers;
    Text responseCookies;
  } cases[] = {
      {"Set-Cookie: a=1; path=/; Max-Age=0\r\nSet-Cookie: b=2; HttpOnly; Max-Age=0\r\n", "a=1; b=2"},
      {"", ""},
      {"Set-Cookie: a=1; Max-Age=0\r\nSet-Cookie: c=3\r\n", "a=1; "},  // no ";": an empty item
  };
  for (const auto& c : cases) {
    LoopbackServer server([&c](const RecordedRequest&) { return Ok("", c.headers); });
    Text responseCookies = "stale";
    FetchPageWithin(kQuick, server.Url("/"), {.responseCookies = &responseCookies});
    EXPECT_EQ(responseCookies, c.responseCookies) << c.headers;
  }
}

TEST(FetchPageTest, LocationComesFromAnyLocationLineElseTheWholeBlock) {
  const struct {
    std::string headers;
    bool wholeBlock;
    Text location;
  } cases[] = {
      {"Content-Location: /here\r\n", false, "/here"},
      {"Location: http://a/1\r\nContent-Location: /2\r\n", false, "/2"},  // the last one wins
      {"X-Other: 1\r\n", true, ""},
  };
  for (const auto& c : cases) {
    LoopbackServer server([&c](const RecordedRequest&) { return Answer("HTTP/1.1 302 Found", c.headers, ""); });
    Text location, responseHeaders;
    FetchPageWithin(kQuick, server.Url("/"),
                    {.location = &location, .noRedirect = true, .responseHeaders = &responseHeaders});
    EXPECT_EQ(location, c.wholeBlock ? responseHeaders : c.location) << c.headers;
    EXPECT_EQ(server.RequestCount(), 1u) << c.headers;  // 302: no re-fetch
  }
}

TEST(FetchPageTest, MovedPermanentlyReFetchesAtTargetPlusOldPath) {
  std::string target;
  LoopbackServer server([&target](const RecordedRequest& request) {
    if (request.requestLine == "GET /old/p?q=1 HTTP/1.1") {
      return Answer("HTTP/1.1 301 Moved Permanently", "Location: " + target + "\r\n", "was here");
    }
    return Ok("moved here");
  });
  target = server.Url("/new");
  const Text url = server.Url("/old/p?q=1");
  Text cookies = "k=v", headers, location, responseHeaders;
  const Text page = FetchPageWithin(kQuick, url,
                                    {.cookies = &cookies, .headers = &headers, .location = &location,
                                     .noRedirect = true, .responseHeaders = &responseHeaders});
  EXPECT_EQ(page, "moved here");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].requestLine, "GET /new/old/p?q=1 HTTP/1.1");
  // The completed block goes on: same Referer, and the merged cookie text in
  // a further Cookie line after the first request's one.
  EXPECT_EQ(requests[1].Header("Referer"), url);
  EXPECT_EQ(requests[1].Headers("Cookie"), (std::vector<std::string>{"k=v", "k=v"})) << requests[1];
  EXPECT_EQ(responseHeaders, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(location, responseHeaders);  // cleared for the re-fetch, which named none
}

TEST(FetchPageTest, OnlyAnHttp11MovedAnswerNamingATargetIsReFetched) {
  const struct {
    std::string statusLine;
    bool namesTarget;
  } cases[] = {
      {"HTTP/1.1 302 Found", true},
      {"HTTP/1.0 301 Moved Permanently", true},
      {"HTTP/1.1 301 Moved Permanently", false},  // without Location there is nowhere to go
  };
  for (const auto& c : cases) {
    LoopbackServer server([&c](const RecordedRequest&) {
      return Answer(c.statusLine, c.namesTarget ? "Location: http://127.0.0.1:1/elsewhere\r\n" : "", "body");
    });
    Text location, responseHeaders;
    const Text page = FetchPageWithin(kQuick, server.Url("/p"),
                                      {.location = &location, .noRedirect = true, .responseHeaders = &responseHeaders});
    EXPECT_EQ(page, "body") << c.statusLine;
    EXPECT_EQ(server.RequestCount(), 1u) << c.statusLine;
    EXPECT_EQ(location, c.namesTarget ? "http://127.0.0.1:1/elsewhere" : responseHeaders) << c.statusLine;
  }
}

// One fetch makes at most kMaxFetchRequests requests, the HTTP layer's
// redirects and the "301" re-fetches counted together, and a redirect loop
// whose address grows with each answer ends without harm.
TEST(FetchPageTest, RedirectsShareOneBoundOfRequests) {
  const struct {
    const char* name;
    std::string path;        // of the first request
    bool ownUrlAsTarget;     // Location: the request's own URL, else the server's root
    bool noRedirect;         // the "301" re-fetches of the fetch, else the HTTP layer's redirects
    std::size_t requests;
    std::optional<FailureKind> kind;
    std::string detailHas;
  } cases[] = {
      // The layer follows the same address again and again, then gives up.
      {"layer, loop", "/loop", true, false, kMaxFetchRequests, FailureKind::Network, "10 requests"},
      // The fetch re-fetches at the target followed by the old path; the
      // last "301" answer then stands as the result.
      {"re-fetch, loop", "/loop", false, true, kMaxFetchRequests, std::nullopt, ""},
      // The address doubles with each re-fetch until it is too long to request.
      {"re-fetch, growing", "/" + std::string(600, 'p'), true, true, 2, FailureKind::Network, "characters"},
  };
  for (const auto& c : cases) {
    LoopbackServer server([&c](const RecordedRequest& request) {
      const std::string target = request.requestLine.substr(4, request.requestLine.rfind(' ') - 4);
      const std::string location = c.ownUrlAsTarget ? "http://" + request.Header("Host") + target
                                                    : "http://" + request.Header("Host");
      return Answer("HTTP/1.1 301 Moved Permanently", "Location: " + location + "\r\n", "moved");
    });
    FetchReport report;
    const Text page = FetchPageWithin(kQuick, server.Url(c.path), {.noRedirect = c.noRedirect}, &report);
    EXPECT_EQ(server.RequestCount(), c.requests) << c.name;
    EXPECT_EQ(report.requests, static_cast<int>(c.requests)) << c.name;
    EXPECT_EQ(report.failure ? std::optional(report.failure->kind) : std::nullopt, c.kind) << c.name;
    if (report.failure) {
      EXPECT_NE(report.failure->detail.find(c.detailHas), std::string::npos) << c.name << ": " << report.failure->detail;
    } else {
      EXPECT_EQ(page, "moved") << c.name;
      EXPECT_EQ(report.status, 301) << c.name;
    }
  }
}

// A redirect that leads where no request may go ends the fetch as a network
// failure that says why, whoever follows it: the HTTP layer (302) or the
// fetch's own "301" re-fetch. Nothing is requested there.
TEST(FetchPageTest, RedirectsNoRequestMayFollowFailAndSayWhy) {
  const std::string longPath = "/" + std::string(3000, 'x');
  const struct {
    const char* name;
    std::string statusLine;
    std::string location;
    bool noRedirect;
    std::string detailHas;
  } cases[] = {
      {"layer, file:", "HTTP/1.1 302 Found", "file:///etc/passwd", false, "\"file\""},
      {"layer, ftp:", "HTTP/1.1 307 Temporary Redirect", "FTP://127.0.0.1/x", false, "\"ftp\""},
      {"layer, too long", "HTTP/1.1 302 Found", longPath, false, "characters"},
      {"re-fetch, file:", "HTTP/1.1 301 Moved Permanently", "file:///etc", true, "\"file\""},
      {"re-fetch, too long", "HTTP/1.1 301 Moved Permanently", "http://127.0.0.1:1" + longPath, true, "characters"},
  };
  for (const auto& c : cases) {
    LoopbackServer server([&c](const RecordedRequest&) { return Answer(c.statusLine, "Location: " + c.location + "\r\n", ""); });
    FetchReport report;
    const Text page = FetchPageWithin(kQuick, server.Url("/start"), {.noRedirect = c.noRedirect}, &report);
    EXPECT_EQ(page, "") << c.name;
    EXPECT_EQ(server.RequestCount(), 1u) << c.name;
    ASSERT_TRUE(report.failure) << c.name;
    EXPECT_EQ(report.failure->kind, FailureKind::Network) << c.name << ": " << report.failure->detail;
    EXPECT_NE(report.failure->detail.find(c.detailHas), std::string::npos) << c.name << ": " << report.failure->detail;
  }
  // Nor is a first address of more than 2,083 characters requested.
  LoopbackServer server([](const RecordedRequest&) { return Ok("x"); });
  FetchReport report;
  const Text url = server.Url("/");
  EXPECT_EQ(FetchPageWithin(kQuick, url + std::string(platform::kMaxUrlLength + 1 - url.size(), 'a'), {}, &report),
            "");
  ASSERT_TRUE(report.failure);
  EXPECT_NE(report.failure->detail.find("2084 characters"), std::string::npos) << report.failure->detail;
  EXPECT_EQ(FetchPageWithin(kQuick, url + std::string(platform::kMaxUrlLength - url.size(), 'a')), "x");
  EXPECT_EQ(server.RequestCount(), 1u);
}

TEST(FetchPageTest, Utf8DecisionByBodyPositionOrHeaders) {
  const std::string utf8Text = "\xE4\xBD\xA0\xE5\xA5\xBD";  // "你好" in UTF-8
  const Text gbkText = Gbk("你好");
  const struct {
    const char* name;
    std::string headers;
    std::string body;
    Text page;
  } cases[] = {
      {"utf-8 at byte 499", "", std::string(498, 'a') + "utf-8" + utf8Text, std::string(498, 'a') + "utf-8" + gbkText},
      {"utf-8 at byte 500", "", std::string(499, 'a') + "utf-8" + utf8Text, std::string(499, 'a') + "utf-8" + utf8Text},
      {"capitals in the body", "", "UTF-8" + utf8Text, "UTF-8" + utf8Text},
      {"capitals in the headers", "Content-Type: text/html; charset=UTF-8\r\n", utf8Text, gbkText},
      {"empty body", "Content-Type: text/html; charset=utf-8\r\n", "", ""},
      {"ill-formed UTF-8", "", "utf-8\xFF", "utf-8?"},
      {"NUL ends the page", "", std::string("abc\0def", 7), "abc"},
      {"the first of two NULs", "", std::string("ab\0cd\0ef", 8), "ab"},
      {"NUL beyond the first read", "", std::string(300000, 'a') + std::string("\0b", 2) + std::string(300000, 'c'),
       std::string(300000, 'a')},
      {"NUL in a UTF-8 page", "Content-Type: text/html; charset=utf-8\r\n", utf8Text + std::string(1, '\0') + utf8Text,
       gbkText},
  };
  for (const auto& c : cases) {
    LoopbackServer server([&c](const RecordedRequest&) { return Ok(c.body, c.headers); });
    EXPECT_EQ(FetchPageWithin(kQuick, server.Url("/")), c.page) << c.name;
  }
}

// The 5,000-byte buffer bounds the header text handed back and nothing else:
// the status comes from the HTTP layer, and the cookies are read from the
// whole block. Several Set-Cookie lines (each far below the 4 KiB that
// Wine's WinInet takes of one line) make the block long.
TEST(FetchPageTest, HeaderBlockOver4999BytesIsNotHandedBackButStillRead) {
  // Status line, Content-Length, Connection, the final CR LF and three
  // Set-Cookie lines take 129 bytes besides the values.
  for (const int blockSize : {4999, 5000, 12000}) {
    const std::size_t valueBytes = static_cast<std::size_t>(blockSize - 129);
    std::string cookieLines;
    for (const char name : {'a', 'b', 'c'}) {
      const std::size_t size = valueBytes / 3 + (name == 'a' ? valueBytes % 3 : 0);
      cookieLines += std::string("Set-Cookie: ") + name + "=" + std::string(size, name) + "; Path=/\r\n";
    }
    LoopbackServer server([&](const RecordedRequest&) { return Ok("body", cookieLines); });
    Text cookies, responseHeaders, responseCookies;
    FetchReport report;
    const Text page = FetchPageWithin(
        kQuick, server.Url("/"),
        {.cookies = &cookies, .responseCookies = &responseCookies, .responseHeaders = &responseHeaders}, &report);
    EXPECT_EQ(page, "body") << blockSize;
    EXPECT_FALSE(report.failure) << blockSize;
    EXPECT_EQ(report.status, 200) << blockSize;
    EXPECT_EQ(report.statusLine, "HTTP/1.1 200 OK") << blockSize;
    EXPECT_EQ(Split(responseCookies, ";").Count(), 3) << blockSize;  // merged: no blanks
    if (blockSize < 5000) {
      EXPECT_EQ(responseHeaders.size(), static_cast<std::size_t>(blockSize));
      EXPECT_EQ(responseHeaders.substr(0, 17), "HTTP/1.1 200 OK\r\n");
    } else {
      EXPECT_EQ(responseHeaders, kNoHeaderBlock) << blockSize;
    }
  }
}

TEST(FetchPageTest, CookieMergingOnUsesTheCallersJarOnly) {
  LoopbackServer server([](const RecordedRequest&) {
    return Ok("", "Set-Cookie: sid=2; Path=/\r\nSet-Cookie: theme=deleted; Path=/\r\n");
  });
  Text cookies = "sid=1; lang=en; theme=dark";
  Text responseCookies;
  FetchPageWithin(kQuick, server.Url("/"), {.cookies = &cookies, .responseCookies = &responseCookies});
  EXPECT_EQ(cookies, "sid=2; lang=en");
  EXPECT_EQ(responseCookies, "sid=2;theme=deleted");

  // The next request sends the merged jar, and nothing was stored besides it.
  FetchPageWithin(kQuick, server.Url("/"), {.cookies = &cookies});
  const auto requests = server.Requests();
  EXPECT_EQ(requests[0].Headers("Cookie"), std::vector<std::string>{"sid=1; lang=en; theme=dark"});
  EXPECT_EQ(requests[1].Headers("Cookie"), std::vector<std::string>{"sid=2; lang=en"});
}

TEST(FetchPageTest, CookieMergingOffUsesTheProcessStore) {
  LoopbackServer server([](const RecordedRequest& request) {
    if (request.requestLine == "GET /set HTTP/1.1") return Ok("", "Set-Cookie: fetchStore=7; Path=/\r\n");
    return Ok("");
  });
  Text responseCookies;
  FetchPageWithin(kQuick, server.Url("/set"), {.responseCookies = &responseCookies});
  EXPECT_EQ(responseCookies, "fetchStore=7");
  FetchPageWithin(kQuick, server.Url("/next"));
  EXPECT_NE(server.Requests()[1].Header("Cookie").find("fetchStore=7"), std::string::npos) << server.Requests()[1];
}

TEST(FetchPageTest, FailedSendGivesEmptyResultsAndStillMergesCookies) {
  const Text url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
  Text cookies = "a=1; a=2; x=deleted";
  Text responseCookies = "stale", location, responseHeaders, headers;
  const auto start = std::chrono::steady_clock::now();
  const Text page = FetchPageWithin(kQuick, url,
                                    {.cookies = &cookies, .responseCookies = &responseCookies, .headers = &headers,
                                     .location = &location, .responseHeaders = &responseHeaders});
  // Generous: this only guards against a hang on a refused connection.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_EQ(page, "");
  EXPECT_EQ(cookies, "a=1");
  EXPECT_EQ(responseCookies, "");
  EXPECT_EQ(responseHeaders, kNoHeaderBlock);
  EXPECT_EQ(location, kNoHeaderBlock);
  EXPECT_EQ(Left(headers, 9), "Referer: ");

  FetchReport report;
  FetchPageWithin(kQuick, url, {}, &report);
  ASSERT_TRUE(report.failure);
  EXPECT_EQ(report.failure->kind, FailureKind::Refused);
  EXPECT_NE(report.failure->detail, "");
  EXPECT_EQ(report.status, 0);

  // The default entry point, with the default waits, returns just as soon.
  const auto defaultStart = std::chrono::steady_clock::now();
  EXPECT_EQ(FetchPage(url), "");
  EXPECT_LT(std::chrono::steady_clock::now() - defaultStart, 1s);
}

TEST(FetchPageTest, RequestThatCannotBeOpenedLeavesEveryArgumentAlone) {
  Text cookies = "a=1; a=2", responseCookies = "rc", headers = "X: 1", location = "loc", responseHeaders = "rh";
  ByteBuffer postBytes;
  // A host holding a space cannot be connected to.
  EXPECT_EQ(FetchPageWithin(kQuick, "http://bad host/x",
                            {.method = 1, .postText = "body", .cookies = &cookies,
                             .responseCookies = &responseCookies, .headers = &headers, .location = &location,
                             .postBytes = &postBytes, .responseHeaders = &responseHeaders}),
            "");
  EXPECT_EQ(cookies, "a=1; a=2");
  EXPECT_EQ(responseCookies, "rc");
  EXPECT_EQ(headers, "X: 1");
  EXPECT_EQ(location, "loc");
  EXPECT_EQ(responseHeaders, "rh");
  EXPECT_TRUE(postBytes.empty());
}

TEST(FetchPageTest, StalledOrBrokenServerGivesWhatArrivedAndWhy) {
  const struct {
    const char* name;
    Reply reply;
    Text page;
    bool headersArrived;
    std::optional<FailureKind> kind;
  } cases[] = {
      {"silent", Reply{"", AfterReply::Stall}, "", false, FailureKind::Timeout},
      {"stall in the body", Reply{"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", AfterReply::Stall}, "abc", true,
       FailureKind::Timeout},
      {"closed in the body", Reply{"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc"}, "abc", true,
       FailureKind::Network},
      {"whole", Reply{"HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nabc"}, "abc", true, std::nullopt},
  };
  for (const auto& c : cases) {
    LoopbackServer server([&c](const RecordedRequest&) { return c.reply; });
    Text responseHeaders;
    FetchReport report;
    const auto start = std::chrono::steady_clock::now();
    const Text page = FetchPageWithin(kQuick, server.Url("/"), {.responseHeaders = &responseHeaders}, &report);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << c.name;  // 1 s bound; 30 s would be a hang
    EXPECT_EQ(page, c.page) << c.name;
    EXPECT_EQ(responseHeaders != kNoHeaderBlock, c.headersArrived) << c.name;
    EXPECT_EQ(report.failure ? std::optional(report.failure->kind) : std::nullopt, c.kind) << c.name;
  }
  // A reset in the middle of the body: no crash, at most what was sent.
  LoopbackServer resetting([](const RecordedRequest&) {
    return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", AfterReply::Reset};
  });
  FetchReport report;
  const Text page = FetchPageWithin(kQuick, resetting.Url("/"), {}, &report);
  EXPECT_TRUE(page == "" || page == "abc") << page;
  ASSERT_TRUE(report.failure);
  EXPECT_EQ(report.failure->kind, FailureKind::Network);
}

TEST(FetchPageTest, BodiesOfAnySizeArriveWhole) {
  std::string body(3'000'000, 'x');
  for (std::size_t i = 0; i < body.size(); i += 7) body[i] = static_cast<char>('a' + i % 26);
  const struct {
    const char* name;
    std::string answer;
  } cases[] = {
      {"declared length", "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body},
      {"ended by closing", "HTTP/1.1 200 OK\r\n\r\n" + body},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2DC6C0\r\n" + body + "\r\n0\r\n\r\n"},
  };
  for (const auto& c : cases) {
    LoopbackServer server([&c](const RecordedRequest&) { return Reply{c.answer}; });
    FetchReport report;
    const Text page = FetchPageWithin(kQuick, server.Url("/"), {}, &report);
    EXPECT_EQ(page.size(), body.size()) << c.name;
    EXPECT_TRUE(page == body) << c.name;
    EXPECT_FALSE(report.failure) << c.name;
  }
}

// The whole-fetch time limit ends a wait in every phase, on every backend:
// the HTTP layer's own waits are far longer here, and under Wine a blocked
// WinInet call cannot be ended (the fetch stops waiting for it instead).
TEST(FetchPageTest, TimeLimitEndsEveryPhase) {
  FetchBounds bounds = kQuick;
  bounds.timeLimit = 1000ms;
  // The waits for a connection and for data are far longer than the drips'
  // pauses, even on a loaded machine, so that only the time limit can end
  // these fetches.
  bounds.timeouts = {5000ms, 5000ms};
  UnansweredPort unanswered;
  // Reads a TLS handshake as the start of a request that never ends.
  LoopbackServer silent([](const RecordedRequest&) { return Reply{"", AfterReply::Stall}; });
  const std::string silentSecure = "https://127.0.0.1:" + std::to_string(silent.Port()) + "/";
  LoopbackServer dripInHeaders([](const RecordedRequest&) {
    return Reply{"HTTP/1.1 200 OK\r\nX-Drip: ", AfterReply::Close, 0ms, "x", 200ms};
  });
  LoopbackServer dripInBody([](const RecordedRequest&) {
    return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n", AfterReply::Close, 0ms, "x", 200ms};
  });
  LoopbackServer toSilentSecure([&silentSecure](const RecordedRequest&) {
    return Answer("HTTP/1.1 302 Found", "Location: " + silentSecure + "\r\n", "");
  });
  const struct {
    const char* phase;
    Text url;
  } cases[] = {
      {"connecting", "http://127.0.0.1:" + std::to_string(unanswered.Port()) + "/"},
      {"TLS handshake", silentSecure},
      {"headers, a byte at a time", dripInHeaders.Url("/")},
      {"body, a byte at a time", dripInBody.Url("/")},
      {"redirect to a handshake", toSilentSecure.Url("/")},
  };
  for (const auto& c : cases) {
    FetchReport report;
    const auto start = std::chrono::steady_clock::now();
    const Text page = FetchPageWithin(bounds, c.url, {}, &report);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s) << c.phase;  // against a hang only
    EXPECT_EQ(page, "") << c.phase;
    ASSERT_TRUE(report.failure) << c.phase;
    EXPECT_EQ(report.failure->kind, FailureKind::Timeout) << c.phase << ": " << report.failure->detail;
  }

  // Slow "301" answers: the limit covers the whole chain, not each request.
  std::string target;
  LoopbackServer moving([&target](const RecordedRequest&) {
    return Reply{"HTTP/1.1 301 Moved Permanently\r\nLocation: " + target + "\r\nContent-Length: 0\r\n\r\n",
                 AfterReply::Close, 300ms};
  });
  target = moving.Url("");
  FetchReport report;
  EXPECT_EQ(FetchPageWithin(bounds, moving.Url("/loop"), {.noRedirect = true}, &report),
            "");
  ASSERT_TRUE(report.failure);
  EXPECT_EQ(report.failure->kind, FailureKind::Timeout);
  EXPECT_LT(moving.RequestCount(), static_cast<std::size_t>(kMaxFetchRequests));
}

// True when `detail` speaks of a wait that ran out (libcurl's and WinInet's
// texts, the latter in Chinese under code page 936, and the layers' own).
bool TellsOfTime(const std::string& detail) {
  return ToLowerAscii(detail).find("time") != std::string::npos || detail.find(Gbk("超时")) != std::string::npos;
}

// The same failure gets the same kind from either HTTP library, with a
// detail that fits it. Two differences stay, where nothing WinInet under
// Wine reports tells the fault from a good answer: it takes a chunked body
// cut off mid-chunk as complete, and it cuts an overlong header line short.
TEST(FetchPageTest, EachFailureGetsTheSameKindOnEveryBackend) {
  FetchBounds bounds = kQuick;  // 1 s to connect, 1 s without data
  // Where a library does not keep its own waits (Wine's WinInet while
  // connecting), the fetch's limit does: soon after, with the same kind.
  bounds.timeLimit = 3000ms;
  UnansweredPort unanswered;
  std::string manyHeaderLines;  // about 200 KB in lines of 100 bytes
  for (int i = 0; i < 2000; ++i) manyHeaderLines += "X-Line-" + std::to_string(10000 + i) + ": " + std::string(83, 'h') + "\r\n";
  const auto serving = [](Reply reply) {
    return std::make_unique<LoopbackServer>([reply](const RecordedRequest&) { return reply; });
  };
  const auto silent = serving(Reply{"", AfterReply::Stall});
  const auto resetInBody = serving(Reply{"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", AfterReply::Reset});
  const auto cutChunked =
      serving(Reply{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nabc", AfterReply::Close});
  const auto cutLength = serving(Reply{"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", AfterReply::Close});
  const auto oversized = serving(Reply{"HTTP/1.1 200 OK\r\n" + manyHeaderLines + "Content-Length: 2\r\n\r\nok"});
  const auto oneLongLine =
      serving(Reply{"HTTP/1.1 200 OK\r\nX-Long: " + std::string(200 * 1024, 'h') + "\r\nContent-Length: 2\r\n\r\nok"});
  // Answers a TLS handshake with plain text, as a plain-HTTP server would.
  LoopbackServer plainToTls([](const RecordedRequest&) { return Reply{}; },
                            "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  const struct {
    const char* name;
    Text url;
    std::optional<FailureKind> kind;
    std::string detailHas;  // besides fitting the kind
  } cases[] = {
      {"refused", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/", FailureKind::Refused, ""},
      {"timeout while connecting", "http://127.0.0.1:" + std::to_string(unanswered.Port()) + "/",
       FailureKind::Timeout, ""},
      {"timeout waiting for the headers", silent->Url("/"), FailureKind::Timeout, ""},
      {"reset in the body", resetInBody->Url("/"), FailureKind::Network, ""},
      {"chunked body cut off", cutChunked->Url("/"), kWinInet ? std::nullopt : std::optional(FailureKind::Network),
       ""},
      {"Content-Length body cut off", cutLength->Url("/"), FailureKind::Network, ""},
      {"oversized header block", oversized->Url("/"), FailureKind::Network, "header block"},
      // Wine's WinInet keeps the first 4 KiB of a header line and drops the
      // rest: what it hands over is a short, whole-looking block.
      {"one header line of 200 KB", oneLongLine->Url("/"),
       kWinInet ? std::nullopt : std::optional(FailureKind::Network), "header block"},
      {"bad TLS", "https://127.0.0.1:" + std::to_string(plainToTls.Port()) + "/", FailureKind::Tls, ""},
  };
  for (const auto& c : cases) {
    FetchReport report;
    const auto start = std::chrono::steady_clock::now();
    FetchPageWithin(bounds, c.url, {}, &report);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << c.name;  // against a hang only
    std::cout << c.name << ": "
              << (report.failure ? std::string(FailureKindName(report.failure->kind)) + ", code " +
                                       std::to_string(report.failure->code) + ", \"" + report.failure->detail + "\""
                                 : "no failure, status " + std::to_string(report.status))
              << std::endl;
    ASSERT_EQ(report.failure ? std::optional(report.failure->kind) : std::nullopt, c.kind)
        << c.name << ": " << (report.failure ? report.failure->detail : "");
    if (!report.failure) continue;
    const std::string& detail = report.failure->detail;
    EXPECT_FALSE(detail.empty()) << c.name;
    EXPECT_EQ(TellsOfTime(detail), c.kind == FailureKind::Timeout) << c.name << ": " << detail;
    EXPECT_NE(detail.find(c.detailHas), std::string::npos) << c.name << ": " << detail;
  }
}

TEST(FetchPageTest, SizeBoundEndsAnEndlessOrTooLongBody) {
  FetchBounds bounds = kQuick;
  bounds.maxAnswerBytes = 1 << 20;
  const std::string block(64 << 10, 'z');
  const struct {
    const char* name;
    Reply reply;
    bool tooLarge;
  } cases[] = {
      {"endless body", Reply{"HTTP/1.1 200 OK\r\n\r\n", AfterReply::Close, 0ms, block}, true},
      {"declared too long", Reply{"HTTP/1.1 200 OK\r\nContent-Length: 1048577\r\n\r\nz", AfterReply::Stall}, true},
      {"exactly at the bound", Reply{"HTTP/1.1 200 OK\r\n\r\n" + std::string(1 << 20, 'z')}, false},
  };
  for (const auto& c : cases) {
    LoopbackServer server([&c](const RecordedRequest&) { return c.reply; });
    FetchReport report;
    const Text page = FetchPageWithin(bounds, server.Url("/"), {}, &report);
    EXPECT_EQ(page.size(), c.tooLarge ? 0u : bounds.maxAnswerBytes) << c.name;
    EXPECT_EQ(report.failure ? std::optional(report.failure->kind) : std::nullopt,
              c.tooLarge ? std::optional(FailureKind::TooLarge) : std::nullopt)
        << c.name;
  }
}

TEST(FetchPageTest, CancelFromAnotherThreadEndsAStalledFetch) {
  LoopbackServer server([](const RecordedRequest&) {
    return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", AfterReply::Stall};
  });
  CancelToken token;
  // The default waits: only the cancel can end this soon, also under Wine,
  // where the read blocked in WinInet is left to its worker.
  FetchBounds bounds;
  bounds.cancel = &token;
  FetchReport report;
  Text page = "not run";
  const auto start = std::chrono::steady_clock::now();
  std::thread fetch([&] {
    page = FetchPageWithin(bounds, server.Url("/"), {}, &report);
  });
  std::this_thread::sleep_for(300ms);
  token.Cancel();
  fetch.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);  // against a hang only
  EXPECT_EQ(page, "");
  ASSERT_TRUE(report.failure);
  EXPECT_EQ(report.failure->kind, FailureKind::Cancelled);
}

TEST(FetchPageTest, SecureUrlsUseTls) {
  // A plain-HTTP server cannot complete a TLS handshake: an HTTPS URL (in any
  // letter case) fails like any unreachable server instead of going plain.
  // This one waits for the end of a request that never comes, so the time
  // limit ends the fetch where the HTTP library would wait on.
  FetchBounds bounds = kQuick;
  bounds.timeLimit = 1500ms;
  LoopbackServer server([](const RecordedRequest&) { return Ok("plain"); });
  const Text port = std::to_string(server.Port());
  for (const Text scheme : {"https", "HTTPS"}) {
    Text responseHeaders;
    EXPECT_EQ(FetchPageWithin(bounds, scheme + "://127.0.0.1:" + port + "/", {.responseHeaders = &responseHeaders}),
              "");
    EXPECT_EQ(responseHeaders, kNoHeaderBlock);
  }
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST(FetchPageTest, SuppliedProxySendsPlainHttpThroughIt) {
  LoopbackServer proxy([](const RecordedRequest&) { return Ok("via proxy"); });
  const Text proxyAddress = "127.0.0.1:" + std::to_string(proxy.Port());
  EXPECT_EQ(FetchPageWithin(kQuick, "http://origin.invalid/p", {.proxy = &proxyAddress}),
            "via proxy");
  ASSERT_EQ(proxy.RequestCount(), 1u);
  EXPECT_EQ(proxy.Requests()[0].requestLine,
            kWinInet ? "GET http://origin.invalid:80/p HTTP/1.1" : "GET http://origin.invalid/p HTTP/1.1");

  // Supplied but empty: the list "http=" names no proxy, so the request goes direct.
  LoopbackServer direct([](const RecordedRequest&) { return Ok("direct"); });
  const Text empty;
  EXPECT_EQ(FetchPageWithin(kQuick, direct.Url("/"), {.proxy = &empty}),
            "direct");
}

}  // namespace
}  // namespace morvessa
