#include "textops/gbk.h"

#include <cstdint>
#include <cstring>

#include "platform/codepage/codepage.h"

namespace morvessa {
namespace {

// Length of the run of bytes below 0x80 at the start of `text`, eight at a
// time while it lasts.
std::size_t AsciiPrefix(std::string_view text) {
  std::size_t i = 0;
  for (std::uint64_t block; i + 8 <= text.size(); i += 8) {
    std::memcpy(&block, text.data() + i, sizeof block);
    if ((block & 0x8080808080808080ULL) != 0) break;
  }
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i;
}

// Appends `utf16` to `out` as UTF-8, a block at a time through a buffer on
// the stack (so the output is never zero-filled before it is written). A
// surrogate without its partner becomes "?", as the code-page layer's
// conversion writes it.
void AppendUtf8(std::u16string_view utf16, std::string& out) {
  char block[256];
  std::size_t used = 0;
  const auto put = [&](char32_t byte) { block[used++] = static_cast<char>(byte); };
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    if (used > sizeof block - 4) {  // room for the longest sequence
      out.append(block, used);
      used = 0;
    }
    const char32_t unit = utf16[i];
    if (unit < 0x80) {
      put(unit);
    } else if (unit < 0x800) {
      put(0xC0 | (unit >> 6));
      put(0x80 | (unit & 0x3F));
    } else if (unit < 0xD800 || unit > 0xDFFF) {
      put(0xE0 | (unit >> 12));
      put(0x80 | ((unit >> 6) & 0x3F));
      put(0x80 | (unit & 0x3F));
    } else if (unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      const char32_t code = 0x10000 + ((unit - 0xD800) << 10) + (utf16[++i] - 0xDC00);
      put(0xF0 | (code >> 18));
      put(0x80 | ((code >> 12) & 0x3F));
      put(0x80 | ((code >> 6) & 0x3F));
      put(0x80 | (code & 0x3F));
    } else {
      put('?');
    }
  }
  out.append(block, used);
}

}  // namespace

Text Gbk(std::string_view utf8) { return platform::Utf16ToGbk(platform::Utf8ToUtf16(utf8)); }

// Printing converts every cell of a result, so the common cases stay cheap:
// ASCII (dates, numbers) is the same bytes in both encodings, and the rest
// takes one pass through UTF-16 and is written out here, without a second
// converter call. An ASCII byte never belongs to the character before it,
// so the conversion can start after the ASCII prefix.
void AppendGbkAsUtf8(std::string& out, std::string_view gbk) {
  const std::size_t ascii = AsciiPrefix(gbk);
  out.append(gbk.substr(0, ascii));
  if (ascii == gbk.size()) return;
  const std::u16string utf16 = platform::GbkToUtf16(gbk.substr(ascii));
  out.reserve(out.size() + utf16.size() * 3);  // a unit never takes more than three UTF-8 bytes
  AppendUtf8(utf16, out);
}

std::string GbkToUtf8(std::string_view gbk) {
  std::string out;
  AppendGbkAsUtf8(out, gbk);
  return out;
}

}  // namespace morvessa
