#include "tools/query_client/json_text.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morvessa::tools {
namespace {

bool NeedsEscape(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F || c == '"' || c == '\\';
}

// Whether one of the eight bytes of `block` needs an escape: a byte below
// 0x20, 0x7F, '"' or '\\' (bytes of 0x80 and more never do).
bool BlockNeedsEscape(std::uint64_t block) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  const auto hasZero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  const std::uint64_t ascii = ~block & kHighs;  // the high bit of each byte below 0x80
  const std::uint64_t below20 = (block & ~kHighs) + kOnes * (0x80 - 0x20);  // high bit clear: low 7 bits < 0x20
  return ((~below20 & ascii) | hasZero(block ^ (kOnes * '"')) | hasZero(block ^ (kOnes * '\\')) |
          hasZero(block ^ (kOnes * 0x7F))) != 0;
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

// Sixteen bytes at a time where the processor allows, then eight, while
// none of them needs an escape.
std::size_t JsonPlainPrefix(std::string_view utf8) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= utf8.size(); i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(utf8.data() + i));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(0x1F)), block);  // below 0x20
    const __m128i marks = _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('"')),
                                       _mm_cmpeq_epi8(block, _mm_set1_epi8('\\')));
    const __m128i escaped = _mm_or_si128(_mm_or_si128(control, marks), _mm_cmpeq_epi8(block, _mm_set1_epi8(0x7F)));
    if (const int found = _mm_movemask_epi8(escaped); found != 0) {
      return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(found)));
    }
  }
#endif
  for (std::uint64_t block; i + 8 <= utf8.size(); i += 8) {
    std::memcpy(&block, utf8.data() + i, sizeof block);
    if (BlockNeedsEscape(block)) break;
  }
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
