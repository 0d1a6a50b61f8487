/*
 * Escapes UTF-8 text for JSON string literals in place. JsonPlainPrefix finds runs that need no
 * escape, and those are copied whole. Each single byte that needs escaping goes through
 * WriteEscaped. AppendJsonString sizes its buffer for the worst case, then trims it to what was
 * written.
 */
#include "tools/query_client/json_text.h"

#include <cstring>

namespace morvessa::tools {
namespace {

bool NeedsEscape(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Bytes of 0x80 and above pass through, so multi-byte UTF-8 characters are copied unchanged.
  return byte < 0x20 || byte == 0x7F || c == '"' || c == '\\';
}

char* WriteEscaped(char c, char* out) {
  const char* escape = nullptr;
  switch (c) {
    case '"': escape = "\\\""; break;
    case '\\': escape = "\\\\"; break;
    case '\n': escape = "\\n"; break;
    case '\r': escape = "\\r"; break;
    case '\t': escape = "\\t"; break;
    default: {
      static constexpr char kHex[] = "0123456789abcdef";
      const auto byte = static_cast<unsigned char>(c);
      const char unicode[6] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
      std::memcpy(out, unicode, sizeof unicode);
      return out + sizeof unicode;
    }
  }
  const std::size_t size = std::strlen(escape);
  std::memcpy(out, escape, size);
  return out + size;
}

}  // namespace

std::size_t JsonPlainPrefix(std::string_view utf8) {
  std::size_t i = 0;
  while (i < utf8.size() && !NeedsEscape(utf8[i])) ++i;
  return i;
}

// Runs of bytes that need no escape are copied whole.
char* WriteJsonEscaped(std::string_view utf8, char* out) {
  while (!utf8.empty()) {
    const std::size_t plain = JsonPlainPrefix(utf8);
    std::memcpy(out, utf8.data(), plain);
    out += plain;
    if (plain == utf8.size()) break;
    out = WriteEscaped(utf8[plain], out);
    utf8.remove_prefix(plain + 1);
  }
  return out;
}

void AppendJsonString(std::string& out, std::string_view utf8) {
  const std::size_t start = out.size();
  // This makes room for the worst case plus the two quotes. For a"b (3 bytes) that is 20 bytes,
  // trimmed to the 6 actually written.
  out.resize(start + MaxJsonEscapedBytes(utf8.size()) + 2);
  char* end = out.data() + start;
  *end++ = '"';
  end = WriteJsonEscaped(utf8, end);
  *end++ = '"';
  out.resize(static_cast<std::size_t>(end - out.data()));
}

std::string JsonString(std::string_view utf8) {
  std::string out;
  AppendJsonString(out, utf8);
  return out;
}

}  // namespace morvessa::tools
