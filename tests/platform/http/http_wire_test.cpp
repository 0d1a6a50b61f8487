/*
 * Checks the text rules of the HTTP layer that need no network: how an object name is written into
 * the request line, how a header block is cut into lines, which proxy a list gives for a scheme,
 * how a Location value is combined with the current URL and when the result is refused, how a URL
 * splits into its request pieces, and how Location, status line and verb after a redirect are
 * taken. Each test runs literal inputs through one function and compares the result with the
 * expected text.
 */
#include "platform/http/http_wire.h"

#include <gtest/gtest.h>

#include "platform/http/http_session.h"

namespace morvessa::platform {
namespace {

TEST(HttpWireTest, RequestTargetEncodesOnlySpacesAndControlBytes) {
  const struct {
    std::string objectName;
    std::string onTheWire;
  } cases[] = {
      {"/a?b=1&c=2", "/a?b=1&c=2"},
      {"/a b", "/a%20b"},
      {std::string("/\t\r\n\x7F\0x", 7), "/%09%0D%0A%7F%00x"},
      {"/%41", "/%41"},                  // an existing escape stays as written
      {"/q=\xC9\xF1\xD6\xDB", "/q=\xC9\xF1\xD6\xDB"},  // double-byte characters as they are
  };
  // Only blanks, control bytes and DEL become %XX with upper-case hex, so a tab gives %09; a %
  // stays as it is, so /%41 is not rewritten. The NUL case is built with its length, 7.
  for (const auto& c : cases) EXPECT_EQ(EncodeRequestTarget(c.objectName), c.onTheWire) << c.objectName;
}

TEST(HttpWireTest, HeaderBlockSplitsAtEveryLineBreak) {
  using Lines = std::vector<std::string>;
  // CR LF, a lone LF and a lone CR each end a line, and empty lines, including one after the last
  // break, are dropped, so an empty block yields no lines.
  EXPECT_EQ(HeaderBlockLines(""), Lines{});
  EXPECT_EQ(HeaderBlockLines("A: 1\r\nB: 2"), (Lines{"A: 1", "B: 2"}));
  EXPECT_EQ(HeaderBlockLines("A: 1\r\n\r\nB: 2\r\n"), (Lines{"A: 1", "B: 2"}));
  // A lone LF or CR must not smuggle a line onto the wire inside a header.
  EXPECT_EQ(HeaderBlockLines("A: 1\nX: evil\rB: 2"), (Lines{"A: 1", "X: evil", "B: 2"}));
}

TEST(HttpWireTest, ProxyListChoosesTheEntryOfTheScheme) {
  // Scheme names match in any case, entries are separated by a blank or a semicolon, an entry
  // without scheme= serves every scheme, and an empty result means a direct connection.
  const struct {
    std::string list;
    std::string scheme;
    std::string proxy;
  } cases[] = {
      {"http=127.0.0.1:8080", "http", "127.0.0.1:8080"},
      {"http=127.0.0.1:8080", "https", ""},   // HTTPS goes direct
      {"http=", "http", ""},                  // an empty proxy means direct
      {"", "http", ""},
      {"HTTP=p:1", "http", "p:1"},
      {"https=s:443 http=p:80", "http", "p:80"},
      {"https=s:443;http=p:80", "https", "s:443"},
      {"all:3128", "https", "all:3128"},      // an entry without scheme serves all
  };
  for (const auto& c : cases) EXPECT_EQ(ProxyForScheme(c.list, c.scheme), c.proxy) << c.list << " " << c.scheme;
}

// Both backends follow redirects by these rules, so that a Location header
// leads to the same address whichever library asked.
TEST(HttpWireTest, RedirectTargetIsCombinedWithTheCurrentUrl) {
  const std::string base = "http://h:8080/dir/page?q=1#top";
  // A fragment never reaches the result, not even the base's when Location is empty; a relative
  // name replaces the last path segment, ?k=v only the query, and //other takes the base's scheme.
  // A file URL passes through here, since refusing it is RedirectRefusal's work.
  const struct {
    std::string location;
    std::string target;
  } cases[] = {
      {"https://other/x?y", "https://other/x?y"},
      {"HTTP://Other:81/x#frag", "HTTP://Other:81/x"},
      {"//other/x", "http://other/x"},
      {"/abs?k=v", "http://h:8080/abs?k=v"},
      {"?k=v", "http://h:8080/dir/page?k=v"},
      {"next", "http://h:8080/dir/next"},
      {"  ../up  ", "http://h:8080/dir/../up"},  // blanks around the value go; the path stays as written
      {"", "http://h:8080/dir/page?q=1"},
      {"file:///etc/passwd", "file:///etc/passwd"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveRedirect(base, c.location), c.target) << c.location;
  // A base with no path behaves as if it ended in /.
  EXPECT_EQ(ResolveRedirect("http://h", "x"), "http://h/x");
  // Any length: the text is combined as it stands.
  const std::string longPath(100000, 'p');
  EXPECT_EQ(ResolveRedirect("http://h/" + longPath, "/a" + longPath).size(), 8u + 2u + longPath.size());
}

TEST(HttpWireTest, RedirectTargetsThatMustNotBeRequested) {
  EXPECT_EQ(RedirectRefusal("http://h/x"), std::nullopt);
  EXPECT_EQ(RedirectRefusal("HTTPS://h:443/x"), std::nullopt);
  const std::string atTheLimit = "http://h/" + std::string(kMaxUrlLength - 9, 'x');
  EXPECT_EQ(RedirectRefusal(atTheLimit), std::nullopt);
  const struct {
    std::string url;
    std::string detailHas;
  } refused[] = {
      {"file:///etc/passwd", "\"file\""},
      {"Javascript://x", "\"javascript\""},
      {atTheLimit + "x", "2084 characters"},
      {"http://user@h/x", "unusable"},
      {"http://h:99999/x", "unusable"},
      {"http:///x", "unusable"},
  };
  // Every refusal is of kind Network, and its detail names the cause: the scheme in lower case and
  // quoted, the length, or unusable for a user part, an out-of-range port or an empty host.
  for (const auto& c : refused) {
    const std::optional<Failure> failure = RedirectRefusal(c.url);
    ASSERT_TRUE(failure) << c.url;
    EXPECT_EQ(failure->kind, FailureKind::Network) << c.url;
    EXPECT_NE(failure->detail.find(c.detailHas), std::string::npos) << failure->detail;
  }
}

TEST(HttpWireTest, HttpUrlSplitsIntoTheRequestsPieces) {
  // Without a port http gives 80, the fragment is dropped and the query stays in the object.
  const std::optional<HttpUrl> plain = SplitHttpUrl("http://h/a?b#c");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->secure);
  EXPECT_EQ(plain->host, "h");
  EXPECT_EQ(plain->port, 80);
  EXPECT_EQ(plain->object, "/a?b");
  // The scheme matches in any case, HTTPS sets secure, and an empty path before ? becomes /.
  const std::optional<HttpUrl> secure = SplitHttpUrl("HTTPS://h:8443?q");
  ASSERT_TRUE(secure);
  EXPECT_TRUE(secure->secure);
  EXPECT_EQ(secure->port, 8443);
  EXPECT_EQ(secure->object, "/?q");
  // Other schemes, and a colon with no port after it, give no URL.
  EXPECT_FALSE(SplitHttpUrl("ftp://h/"));
  EXPECT_FALSE(SplitHttpUrl("http://h:/"));
}

TEST(HttpWireTest, LocationAndStatusLineOfAHeaderBlock) {
  const std::string block =
      "HTTP/1.1 302 Found\r\nContent-Location: /no\r\nlocation:  /yes \r\nLocation: /later\r\n\r\n";
  // The header name matches in any case, Content-Location does not count, the first Location wins
  // and its surrounding blanks are trimmed.
  EXPECT_EQ(LocationOf(block), "/yes");
  EXPECT_EQ(LocationOf("HTTP/1.1 302 Found\r\n\r\n"), "");
  EXPECT_EQ(StatusLineOf(block), "HTTP/1.1 302 Found");
  // 303 turns any verb into GET and 302 turns POST into GET, while 301 keeps PUT and 307 keeps
  // POST.
  EXPECT_EQ(VerbAfterRedirect(303, "PUT"), "GET");
  EXPECT_EQ(VerbAfterRedirect(302, "POST"), "GET");
  EXPECT_EQ(VerbAfterRedirect(301, "PUT"), "PUT");
  EXPECT_EQ(VerbAfterRedirect(307, "POST"), "POST");
}

}  // namespace
}  // namespace morvessa::platform
