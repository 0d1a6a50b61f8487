/*
 * Splits URLs, resolves redirect targets, reads answer header blocks, cleans request text and
 * picks proxies, all by string operations with no network and no state kept between calls.
 * Redirect handling runs through several of these: LocationOf reads the target from an answer's
 * header block, and ResolveRedirect makes it absolute against the current URL. RedirectRefusal
 * then checks it through UrlScheme and SplitHttpUrl, and VerbAfterRedirect chooses the next verb.
 * HostIsUsable guards both split URLs and endpoints.
 */
#include "platform/http/http_wire.h"

#include <algorithm>
#include <cstring>

#include "platform/codepage/gbk_characters.h"
#include "platform/http/http_session.h"

namespace morvessa::platform {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Strips only spaces and tabs at both ends, so "  x \t" gives "x"; an all-blank text gives empty.
std::string TrimmedBlanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "scheme://authority" of an absolute URL, and where its path begins.
std::size_t AuthorityEnd(const std::string& url) {
  const std::size_t start = url.find("://");
  if (start == std::string::npos) return url.size();
  const std::size_t end = url.find_first_of("/?#", start + 3);
  return end == std::string::npos ? url.size() : end;
}

}  // namespace

std::string UrlScheme(const std::string& url) {
  if (url.empty() || !IsAsciiLetter(url[0])) return {};
  std::size_t i = 1;
  while (i < url.size() && (IsAsciiLetter(url[i]) || IsAsciiDigit(url[i]) || url[i] == '+' || url[i] == '-' ||
                            url[i] == '.')) {
    ++i;
  }
  if (url.compare(i, 3, "://") != 0) return {};
  std::string scheme = url.substr(0, i);
  for (char& c : scheme) c = FoldAsciiLetter(c);
  return scheme;
}

std::optional<HttpUrl> SplitHttpUrl(const std::string& url) {
  const std::string scheme = UrlScheme(url);
  if (scheme != "http" && scheme != "https") return std::nullopt;
  HttpUrl parts;
  parts.secure = scheme == "https";
  // Safe offset because UrlScheme only succeeds when "://" follows the scheme.
  const std::size_t authorityStart = scheme.size() + 3;
  const std::size_t authorityEnd = AuthorityEnd(url);
  const std::string authority = url.substr(authorityStart, authorityEnd - authorityStart);
  // The last colon marks the port; with none, substr(0, npos) keeps the whole authority as host.
  const std::size_t colon = authority.rfind(':');
  parts.host = authority.substr(0, colon);
  parts.port = parts.secure ? 443 : 80;
  if (colon != std::string::npos) {
    const std::string digits = authority.substr(colon + 1);
    // At most five digits keeps stoi inside int range. "h:99999" passes here and fails the range
    // check below; "h:" fails here.
    if (digits.empty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), IsAsciiDigit)) {
      return std::nullopt;
    }
    parts.port = std::stoi(digits);
  }
  if (!HostIsUsable(parts.host) || parts.port < 1 || parts.port > 65535) return std::nullopt;
  parts.object = url.substr(authorityEnd, url.find('#', authorityEnd) - authorityEnd);
  if (parts.object.empty() || parts.object.front() != '/') parts.object.insert(0, "/");
  return parts;
}

std::string ResolveRedirect(const std::string& base, const std::string& location) {
  std::string reference = TrimmedBlanks(location);
  // The fragment is dropped before any other case is chosen.
  reference = reference.substr(0, reference.find('#'));
  if (!UrlScheme(reference).empty()) return reference;
  const std::string scheme = UrlScheme(base);
  if (reference.compare(0, 2, "//") == 0) return scheme + ":" + reference;
  const std::size_t pathStart = AuthorityEnd(base);
  const std::string origin = base.substr(0, pathStart);
  if (!reference.empty() && reference.front() == '/') return origin + reference;
  if (reference.empty()) return base.substr(0, base.find('#'));
  std::string path = base.substr(pathStart);
  path = path.substr(0, path.find_first_of("?#"));
  if (path.empty()) path = "/";
  if (reference.front() == '?') return origin + path + reference;
  return origin + path.substr(0, path.rfind('/') + 1) + reference;
}

std::optional<Failure> RedirectRefusal(const std::string& url) {
  const std::string scheme = UrlScheme(url);
  if (scheme != "http" && scheme != "https") {
    return Failure{FailureKind::Network, 0,
                   "the server redirected to an address of the scheme \"" + scheme + "\", which is not fetched"};
  }
  // Length is checked before the URL is split.
  if (url.size() > kMaxUrlLength) {
    return Failure{FailureKind::Network, 0,
                   "the server redirected to an address of " + std::to_string(url.size()) +
                       " characters; none longer than " + std::to_string(kMaxUrlLength) + " is requested"};
  }
  if (!SplitHttpUrl(url)) {
    return Failure{FailureKind::Network, 0, "the server redirected to an unusable address"};
  }
  return std::nullopt;
}

Failure TooManyRedirects(int maxRequests) {
  return Failure{FailureKind::Network, 0,
                 "the server kept redirecting: no answer after " + std::to_string(maxRequests) + " requests"};
}

bool IsRedirectStatus(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string VerbAfterRedirect(long status, const std::string& verb) {
  // 303 turns any verb into GET, while 301 and 302 do so only for POST; a PUT answered by 302
  // stays PUT.
  const bool toGet = status == 303 || ((status == 301 || status == 302) && verb == "POST");
  return toGet ? "GET" : verb;
}

std::string LocationOf(const std::string& headerBlock) {
  // Skips the status line. Each pass moves past a CRLF, and it stops when nothing follows it. The
  // last line ends at npos, which also ends the loop.
  std::size_t start = headerBlock.find("\r\n");
  while (start != std::string::npos && start + 2 < headerBlock.size()) {
    start += 2;
    const std::size_t end = headerBlock.find("\r\n", start);
    const std::string line = headerBlock.substr(start, end - start);
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos && EqualsIgnoringAsciiCase(TrimmedBlanks(line.substr(0, colon)), "location")) {
      return TrimmedBlanks(line.substr(colon + 1));
    }
    start = end;
  }
  return {};
}

std::string StatusLineOf(const std::string& headerBlock) { return headerBlock.substr(0, headerBlock.find("\r\n")); }

bool HostIsUsable(const std::string& host) {
  if (host.empty()) return false;
  return std::none_of(host.begin(), host.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // The byte test short-circuits, so strchr never receives a NUL, which would otherwise match
    // the terminator of the set.
    return byte <= 0x20 || byte == 0x7F || std::strchr("/?#@\\", c) != nullptr;
  });
}

bool EndpointIsUsable(const std::string& host, int port) {
  // Port 0 is accepted here, unlike in SplitHttpUrl.
  return HostIsUsable(host) && port >= 0 && port <= 65535;
}

std::string EncodeRequestTarget(const std::string& objectName) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string target;
  target.reserve(objectName.size());
  for (const char c : objectName) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) {
      target += '%';
      // For example, a space becomes "%20" and a tab "%09".
      target += kHex[byte >> 4];
      target += kHex[byte & 0x0F];
    } else {
      target += c;
    }
  }
  return target;
}

std::vector<std::string> HeaderBlockLines(const std::string& headerBlock) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : headerBlock) {
    if (c == '\r' || c == '\n') {
      // Each line break flushes the current text, so the empty piece between CR and LF is dropped.
      // "A: 1\r\nB: 2" gives two lines.
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string FirstLine(const std::string& value) { return value.substr(0, value.find_first_of("\r\n")); }

std::string ProxyForScheme(const std::string& proxyList, const std::string& scheme) {
  std::string entry;
  // One pass over the list; a separator (or the end) completes an entry.
  for (std::size_t i = 0; i <= proxyList.size(); ++i) {
    // A virtual ';' after the end flushes the last entry.
    const char c = i < proxyList.size() ? proxyList[i] : ';';
    if (c != ' ' && c != '\t' && c != ';') {
      entry += c;
      continue;
    }
    if (entry.empty()) continue;
    const std::size_t equals = entry.find('=');
    // An entry without '=' returns at once, ahead of any later entry for the scheme: "p:1
    // http=q:2" gives "p:1" for http.
    if (equals == std::string::npos) return entry;
    if (EqualsIgnoringAsciiCase(entry.substr(0, equals), scheme)) return entry.substr(equals + 1);
    entry.clear();
  }
  return {};
}

bool CopyRawHeaderBlock(bool answered, const std::string& block, char* buffer, std::size_t* length) {
  if (!answered) {
    *length = 0;
    return false;
  }
  // On input *length is the buffer's capacity, which must hold the block plus its NUL (11 bytes
  // for a 10-byte block). When it is too small, the needed size is reported. On success *length
  // excludes the NUL.
  if (block.size() + 1 > *length) {
    *length = block.size() + 1;
    return false;
  }
  std::memcpy(buffer, block.c_str(), block.size() + 1);
  *length = block.size();
  return true;
}

}  // namespace morvessa::platform
