/*
 * Splits a request target into a decoded path and ordered query items, and renders bytes for log
 * lines; ParseRequestTarget decodes each part with PercentDecode, and Value then looks items up by
 * key.
 */
#include "tools/demo_server/query_string.h"

#include "textops/text.h"

#include <cstdio>

namespace morvessa::tools {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The first match wins: "LOT=1&lot=2" gives "1"; a bare "LOT" gives an empty string, and nullopt
// comes only when no key matches.
std::optional<std::string> RequestTarget::Value(std::string_view key) const {
  for (const auto& [itemKey, value] : query) {
    if (EqualsIgnoringAsciiCase(itemKey, key)) return value;
  }
  return std::nullopt;
}

std::string PercentDecode(std::string_view text, bool plusIsBlank) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Needs two valid hex digits, else the "%" is copied as is; "%41" gives 4*16+1 = 65, "A", and
    // a decoded "%2B" stays "+" because decoded bytes are not looked at again.
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else if (text[i] == '+' && plusIsBlank) {
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

RequestTarget ParseRequestTarget(std::string_view target) {
  RequestTarget parsed;
  const auto question = target.find('?');
  parsed.path = PercentDecode(target.substr(0, question), /*plusIsBlank=*/false);
  if (question == std::string_view::npos) return parsed;
  std::string_view rest = target.substr(question + 1);
  while (true) {
    const auto amp = rest.find('&');
    const std::string_view item = rest.substr(0, amp);
    // Empty items ("a&&b", a trailing "&") are skipped; "a=b=c" splits at the first "=" into "a"
    // and "b=c".
    if (!item.empty()) {
      const auto equals = item.find('=');
      parsed.query.emplace_back(PercentDecode(item.substr(0, equals), true),
                                equals == std::string_view::npos ? std::string()
                                                                 : PercentDecode(item.substr(equals + 1), true));
    }
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return parsed;
}

std::string PrintableBytes(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // Space and DEL are escaped too; the buffer fits "%XX" plus its terminator.
    if (byte > 0x20 && byte < 0x7F) {
      out += c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      out += escaped;
    }
  }
  return out;
}

}  // namespace morvessa::tools
