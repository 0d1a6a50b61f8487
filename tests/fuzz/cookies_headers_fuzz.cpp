// The cookie and header helpers against their contracts (web/cookies.h,
// web/fetch_page.h, platform/http/http_wire.h): a merged jar holds only
// items of its two inputs, without spaces, repeats or deleted items, and
// merging it with nothing keeps it; header lines never hold a line break;
// request targets never hold a byte a request line cannot carry.
#include <set>

#include "fuzz_support.h"
#include "platform/http/http_wire.h"
#include "web/cookies.h"
#include "web/fetch_page.h"

namespace morvessa {
namespace {

constexpr std::string_view kItemSeparator = "; ";

std::set<Text> ItemsOf(const Text& text, std::string_view separator) {
  const TextArray items = Split(text, separator);
  return {items.begin(), items.end()};
}

void CheckMerge(Text cookies, Text responseCookies) {
  const Text originalCookies = RemoveSpaces(cookies);
  const Text originalResponse = RemoveSpaces(responseCookies);
  const Text jar = MergeCookies(cookies, responseCookies);
  FUZZ_CHECK(jar == cookies && responseCookies == originalResponse);
  // A lone lead byte before ";" makes one character of the two, and the jar
  // then splits differently; the items are compared on whole characters only.
  if (!fuzz::HasWholeCharacters(originalCookies) || !fuzz::HasWholeCharacters(originalResponse)) return;

  const TextArray items = Split(jar, kItemSeparator);
  const std::set<Text> allowed = [&] {
    std::set<Text> both = ItemsOf(originalCookies, ";");
    both.merge(ItemsOf(originalResponse, ";"));
    return both;
  }();
  std::set<Text> seen;
  for (const Text& item : items) {
    for (const std::string_view character : fuzz::Characters(item)) FUZZ_CHECK(!fuzz::IsSpaceCharacter(character));
    FUZZ_CHECK(Right(item, 8) != "=deleted");
    FUZZ_CHECK(allowed.contains(item));
    FUZZ_CHECK(seen.insert(item).second);
  }

  // Merging with nothing keeps the jar's items (of two items of one name,
  // which an answer that sets a name twice leaves, only the first) and is
  // then stable.
  Text again = jar;
  Text nothing;
  const Text remerged = MergeCookies(again, nothing);
  for (const Text& item : Split(remerged, kItemSeparator)) FUZZ_CHECK(seen.contains(item));
  Text third = remerged;
  FUZZ_CHECK(MergeCookies(third, nothing) == remerged);
  // An empty item last leaves the jar ending in "; ", which a split drops:
  // the jar itself need not be a fixed point, its distinct form is.
  const Text distinct = DistinctItems(jar, Text(kItemSeparator));
  FUZZ_CHECK(DistinctItems(distinct, Text(kItemSeparator)) == distinct);
}

void CheckHeaders(const Text& block) {
  for (const std::string& line : platform::HeaderBlockLines(block)) {
    FUZZ_CHECK(!line.empty() && line.find_first_of("\r\n") == std::string::npos);
    FUZZ_CHECK(block.find(line) != std::string::npos);
  }
  const Text value = HeaderValue(block);
  FUZZ_CHECK(Trim(value) == value);
  if (Find(block, ":") == -1) FUZZ_CHECK(value.empty());

  const std::string target = platform::EncodeRequestTarget(block);
  FUZZ_CHECK(target.size() >= block.size());
  for (const char c : target) FUZZ_CHECK(static_cast<unsigned char>(c) > 0x20 && c != 0x7F);

  const std::string proxy = platform::ProxyForScheme(block, "http");
  FUZZ_CHECK(proxy.find_first_of(" \t;") == std::string::npos);
}

void CheckUrl(const Text& url) {
  const Text host = UrlHost(url);
  if (!fuzz::HasWholeCharacters(url)) return;  // a "/" or ":" may hide in a character
  FUZZ_CHECK(ToLowerAscii(host) == host && host.find('/') == Text::npos);
  FUZZ_CHECK(Find(host, ":") == -1);
  FUZZ_CHECK(UrlPath(url).front() == '/');
  UrlPort(url);
}

}  // namespace
}  // namespace morvessa

// Fields: the caller's cookies, the answer's cookies, a header block (also
// read as a URL). No flags.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace morvessa;
  const fuzz::FuzzInput input = fuzz::SplitInput(data, size, 3);
  CheckMerge(input.fields[0], input.fields[1]);
  CheckHeaders(input.fields[2]);
  CheckUrl(input.fields[2]);
  return 0;
}
