// Code-page conversion on ICU: converter "windows-936" (which ICU resolves to
// windows-936-2000) for GBK, "UTF-8" for UTF-8, Normalizer2 NFC for the
// composition check. UTF-16 to GBK goes through the GBK tables alone, which
// hold Windows' answer for every unit; GBK to UTF-16 and well-formed UTF-8 to
// UTF-16 are answered without ICU too, so that a query whose texts are all
// covered never opens a converter (the first open costs more than half a
// millisecond).
#include <unicode/unorm2.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/codepage/gbk_tables.h"
#include "platform/codepage/icu_converter.h"
#include "platform/memory/large_pages.h"

namespace morvessa::platform {
namespace {

// Opening a converter costs more than converting a short text, and short
// texts (match groups, constants) are converted often; so each thread keeps
// one open converter per code page, opened when first needed, and resets it
// before every use.
UConverter* CachedConverter(CodePage codePage) {
  UConverter* converter = nullptr;
  if (codePage == CodePage::Gbk) {
    thread_local IcuConverter gbk = OpenIcuConverter(IcuCharset::Gbk);
    converter = gbk.get();
  } else {
    thread_local IcuConverter utf8 = OpenIcuConverter(IcuCharset::Utf8);
    converter = utf8.get();
  }
  if (converter != nullptr) ucnv_reset(converter);
  return converter;
}

// Plain ICU conversion of a whole input to UTF-16, with ICU's default
// callbacks (U+FFFD for every ill-formed or undefined sequence).
std::u16string IcuToUtf16(CodePage codePage, std::string_view input) {
  if (input.empty()) return {};
  UConverter* converter = CachedConverter(codePage);
  if (converter == nullptr) return {};
  std::u16string out(input.size() + 1, u'\0');  // never more units than bytes
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = ucnv_toUChars(converter, reinterpret_cast<UChar*>(out.data()),
                                  static_cast<int32_t>(out.size()), input.data(),
                                  static_cast<int32_t>(input.size()), &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Markup is mostly ASCII: widens the leading run of bytes below 0x80 of
// `bytes` into `out` and returns its length (0 when the first byte is 0x80
// or more). Blocks of sixteen bytes are checked as two 64-bit words and
// widened whole. Each block is copied into a local array first: as far as
// the compiler knows, `out` may overlap `bytes` (unsigned char may alias
// anything), and only a widening from a local array becomes the few vector
// instructions it takes; from `bytes` itself it stays a loop of sixteen
// steps.
std::size_t WidenAsciiRun(const unsigned char* bytes, std::size_t size, char16_t* out) {
  constexpr std::size_t kBlock = 16;
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  std::size_t i = 0;
  while (i + kBlock <= size) {
    unsigned char block[kBlock];
    std::memcpy(block, bytes + i, kBlock);
    std::uint64_t words[2];
    std::memcpy(words, block, kBlock);
    if (((words[0] | words[1]) & kHighBits) != 0) break;
    for (std::size_t k = 0; k < kBlock; ++k) out[i + k] = block[k];
    i += kBlock;
  }
  for (; i < size && bytes[i] < 0x80; ++i) out[i] = bytes[i];
  return i;
}

// The end of the segment that starts at `start`, a byte the tables do not
// decode there, and that goes to ICU whole: up to the next byte below 0x40.
std::size_t SegmentForIcuEnd(const unsigned char* bytes, std::size_t size, std::size_t start) {
  std::size_t end = start + 1;
  while (end < size && bytes[end] >= 0x40) ++end;
  return end;
}

// Reads `gbk` as code page 936 does and hands each piece to `sink`. The
// double-byte characters are looked up in the GBK tables and bytes below
// 0x80 stand for themselves. Every other byte sequence the table does not
// cover (single high bytes, undefined pairs, a lone lead byte at the end) is
// handed to ICU as a whole segment that ends before the next byte below 0x40:
// such a byte is never a trail byte, so ICU's reading of the segment is the
// same as its reading of the whole text. The sink has:
//   std::size_t Ascii(const unsigned char* bytes, std::size_t size): takes
//       the run of bytes below 0x80 that starts `bytes` (at least one) and
//       returns its length;
//   void Unit(char16_t unit): one character of the tables;
//   void Units(const std::u16string& units): what ICU made of a segment.
template <typename Sink>
void ReadGbk(std::string_view gbk, Sink& sink) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(gbk.data());
  const std::size_t size = gbk.size();
  std::size_t i = 0;
  while (i < size) {
    const unsigned char b = bytes[i];
    if (b < 0x80) {
      i += sink.Ascii(bytes + i, size - i);
      continue;
    }
    if (i + 1 < size) {
      const char16_t unit = GbkDecode(b, bytes[i + 1]);
      if (unit != u'\0') {
        sink.Unit(unit);
        i += 2;
        continue;
      }
    }
    const std::size_t end = SegmentForIcuEnd(bytes, size, i);
    sink.Units(IcuToUtf16(CodePage::Gbk, gbk.substr(i, end - i)));
    i = end;
  }
}

// A conversion of this many bytes or more is made resident before it is
// written (below). A result page's conversions are all smaller.
constexpr std::size_t kResidentConversionBytes = std::size_t{32} << 10;

// GBK to UTF-16 is on the hot path of every regular-expression scan: ASCII
// runs are widened in blocks. `out` is overwritten (a buffer reused for many
// texts keeps its memory).
void DecodeGbk(std::string_view gbk, std::u16string& out) {
  struct Utf16Sink {
    std::u16string& out;
    std::size_t written = 0;
    std::size_t Ascii(const unsigned char* bytes, std::size_t size) {
      const std::size_t ascii = WidenAsciiRun(bytes, size, out.data() + written);
      written += ascii;
      return ascii;
    }
    void Unit(char16_t unit) { out[written++] = unit; }
    void Units(const std::u16string& units) {
      if (written + units.size() > out.size()) out.resize(written + units.size());
      out.replace(written, units.size(), units);
      written += units.size();
    }
  } sink{out};
  out.reserve(gbk.size());
  // The batches of a large page's entries are converted one after another,
  // each into memory fresh from the system (the entries found take up the
  // room the batch before left): its pages are made resident in one call
  // rather than by a page fault per 4 KiB as the writing reaches them.
  if (gbk.size() >= kResidentConversionBytes) MakeResident(out.data(), gbk.size() * sizeof(char16_t));
  out.resize(gbk.size());  // never more units than bytes, but for ICU's segments
  ReadGbk(gbk, sink);
  out.resize(sink.written);
}

// Well-formed UTF-8 has one reading only, so it is decoded here, without
// opening ICU's converter. Writes the UTF-16 units of `utf8` to `out` (room
// for one unit a byte: a sequence never gives more units than it has bytes)
// and returns their number, or nothing when `utf8` holds an ill-formed
// sequence anywhere: ICU then reads the whole text, with its own rules for
// what becomes U+FFFD.
std::optional<std::size_t> DecodeWellFormedUtf8(std::string_view utf8, char16_t* out) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t size = utf8.size();
  std::size_t written = 0;
  std::size_t i = 0;
  while (i < size) {
    const unsigned char lead = bytes[i];
    if (lead < 0x80) {
      const std::size_t ascii = WidenAsciiRun(bytes + i, size - i, out + written);
      i += ascii;
      written += ascii;
      continue;
    }
    // The sequence's length, the payload of its lead byte and the range of
    // its second byte, which rules out overlong forms, surrogates and code
    // points above U+10FFFF (the Unicode table of well-formed sequences).
    std::size_t length = 0;
    char32_t code = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return std::nullopt;
    }
    if (size - i < length || bytes[i + 1] < low || bytes[i + 1] > high) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char trail = bytes[i + k];
      if ((trail & 0xC0) != 0x80) return std::nullopt;
      code = (code << 6) | (trail & 0x3F);
    }
    if (code >= 0x10000) {
      out[written++] = static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      out[written++] = static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      out[written++] = static_cast<char16_t>(code);
    }
    i += length;
  }
  return written;
}

// Writes a unit that is not a surrogate as UTF-8; returns the end.
char* WriteBmpUnit(char16_t unit, char* out) {
  if (unit < 0x80) {
    *out++ = static_cast<char>(unit);
  } else if (unit < 0x800) {
    *out++ = static_cast<char>(0xC0 | (unit >> 6));
    *out++ = static_cast<char>(0x80 | (unit & 0x3F));
  } else {
    *out++ = static_cast<char>(0xE0 | (unit >> 12));
    *out++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (unit & 0x3F));
  }
  return out;
}

// Writes `utf16` as UTF-8 (at most three bytes a unit) and returns the end. A
// surrogate without its partner becomes "?", as ICU's UTF-8 converter writes
// it with the substitution the layer sets.
char* WriteUtf8(std::u16string_view utf16, char* out) {
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char16_t unit = utf16[i];
    if (!IsSurrogate(unit)) {
      out = WriteBmpUnit(unit, out);
    } else if (unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      const char32_t code = 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (utf16[++i] - 0xDC00);
      *out++ = static_cast<char>(0xF0 | (code >> 18));
      *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else {
      *out++ = '?';
    }
  }
  return out;
}

std::u16string ComposeNfc(std::u16string_view input) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
  if (U_FAILURE(status)) return std::u16string(input);
  std::u16string out(input.size() + 16, u'\0');
  int32_t n = unorm2_normalize(nfc, reinterpret_cast<const UChar*>(input.data()), static_cast<int32_t>(input.size()),
                               reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    status = U_ZERO_ERROR;
    out.assign(static_cast<std::size_t>(n), u'\0');
    n = unorm2_normalize(nfc, reinterpret_cast<const UChar*>(input.data()), static_cast<int32_t>(input.size()),
                         reinterpret_cast<UChar*>(out.data()), n, &status);
  }
  if (U_FAILURE(status)) return std::u16string(input);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string IcuFromUtf16(CodePage codePage, std::u16string_view input) {
  if (input.empty()) return {};
  if (IsAscii(input)) return std::string(input.begin(), input.end());
  UConverter* converter = CachedConverter(codePage);
  if (converter == nullptr) return {};
  std::string out(input.size() * 4 + 4, '\0');  // at most 3 UTF-8 bytes a unit
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = ucnv_fromUChars(converter, out.data(), static_cast<int32_t>(out.size()),
                                    reinterpret_cast<const UChar*>(input.data()), static_cast<int32_t>(input.size()),
                                    &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Writes the code page 936 form of `unit` (one byte, or a lead and a trail
// byte) to `out`, which has room for two, and returns the end.
char* WriteGbkUnit(char16_t unit, char* out) {
  const std::uint16_t bytes = unit < 0x80 ? unit : GbkEncode(unit);
  if (bytes >= 0x100) *out++ = static_cast<char>(bytes >> 8);
  *out++ = static_cast<char>(bytes & 0xFF);
  return out;
}

void AppendUnit(std::string& out, char16_t unit) {
  char bytes[2];
  out.append(bytes, WriteGbkUnit(unit, bytes));
}

// UTF-16 to GBK as Windows converts: each unit on its own (a surrogate pair
// gives "??"), by the table. Writes to `out`, which has room for two bytes a
// unit, and returns the number of bytes written.
std::size_t EncodeGbk(std::u16string_view utf16, char* out) {
  char* end = out;
  for (const char16_t unit : utf16) end = WriteGbkUnit(unit, end);
  return static_cast<std::size_t>(end - out);
}

void AppendFastUtf16ToGbk(std::u16string_view utf16, std::string& out) {
  const std::size_t start = out.size();
  out.resize(start + utf16.size() * 2);
  out.resize(start + EncodeGbk(utf16, out.data() + start));
}

// A text of its own: a short one (a match group, a constant) is encoded on
// the stack first, so that its string gets exactly its size, no more: the
// rows of a big page are kept for as long as they are shown.
std::string FastUtf16ToGbk(std::u16string_view utf16) {
  constexpr std::size_t kShortUnits = 256;
  if (utf16.size() > kShortUnits) {
    std::string out;
    AppendFastUtf16ToGbk(utf16, out);
    return out;
  }
  char block[2 * kShortUnits];
  return std::string(block, EncodeGbk(utf16, block));
}

// The precomposed character of `base` followed by `mark`, or nothing.
std::optional<char16_t> ComposedPair(const UNormalizer2* nfc, char16_t base, char16_t mark) {
  const UChar32 composed = unorm2_composePair(nfc, base, mark);
  if (composed < 0 || composed > 0xFFFF) return std::nullopt;
  return static_cast<char16_t>(composed);
}

// WC_COMPOSITECHECK: a character followed by one combining mark becomes the
// precomposed character when that one has a code (exact or best fit);
// otherwise both are mapped on their own. One mark at a time, as Windows'
// table of precomposed pairs works, not full NFC: "a" + U+0301 + U+0301
// gives the code of "á" and then "?".
std::string ComposingUtf16ToGbk(std::u16string_view utf16) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
  if (U_FAILURE(status)) return FastUtf16ToGbk(utf16);
  std::string out;
  out.reserve(utf16.size() * 2);
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    if (i + 1 < utf16.size() && utf16[i + 1] >= 0x300) {
      if (const std::optional<char16_t> composed = ComposedPair(nfc, utf16[i], utf16[i + 1])) {
        if (GbkEncode(*composed) != '?') {
          AppendUnit(out, *composed);
          ++i;
          continue;
        }
      }
    }
    AppendUnit(out, utf16[i]);
  }
  return out;
}

template <typename Unit>
int CopyOut(const std::basic_string<Unit>& converted, Unit* out, int outCapacity) {
  const auto needed = static_cast<int>(converted.size());
  if (out == nullptr) return needed;
  if (outCapacity < needed) return 0;
  std::copy(converted.begin(), converted.end(), out);
  return needed;
}

}  // namespace

std::u16string GbkToUtf16(std::string_view gbk) {
  std::u16string out;
  DecodeGbk(gbk, out);
  return out;
}

// One pass, each character written straight as UTF-8: the cells of a
// result's rows are short and many, and a UTF-16 form of each in between
// cost more than the writing itself.
char* WriteGbkAsUtf8(std::string_view gbk, char* out) {
  struct Utf8Sink {
    char* out;
    std::size_t Ascii(const unsigned char* bytes, std::size_t size) {
      std::size_t i = 0;
      for (; i < size && bytes[i] < 0x80; ++i) *out++ = static_cast<char>(bytes[i]);
      return i;
    }
    void Unit(char16_t unit) { out = WriteBmpUnit(unit, out); }
    void Units(const std::u16string& units) { out = WriteUtf8(units, out); }
  } sink{out};
  ReadGbk(gbk, sink);
  return sink.out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out(utf8.size(), u'\0');
  if (const std::optional<std::size_t> units = DecodeWellFormedUtf8(utf8, out.data())) {
    out.resize(*units);
    return out;
  }
  return IcuToUtf16(CodePage::Utf8, utf8);
}

std::string Utf16ToGbk(std::u16string_view utf16, bool compositeCheck) {
  if (!compositeCheck || IsAscii(utf16)) return FastUtf16ToGbk(utf16);  // ASCII needs no composing
  return ComposingUtf16ToGbk(utf16);
}

void AppendUtf16AsGbk(std::u16string_view utf16, std::string& out) { AppendFastUtf16ToGbk(utf16, out); }

std::string Utf16ToUtf8(std::u16string_view utf16) { return IcuFromUtf16(CodePage::Utf8, utf16); }

int MultiByteToWide(CodePage codePage, std::string_view input, char16_t* out, int outCapacity) {
  const std::u16string converted = codePage == CodePage::Gbk ? GbkToUtf16(input) : Utf8ToUtf16(input);
  return CopyOut(converted, out, outCapacity);
}

int WideToMultiByte(CodePage codePage, bool compositeCheck, std::u16string_view input, char* out, int outCapacity) {
  std::string converted;
  if (codePage == CodePage::Gbk) {
    converted = Utf16ToGbk(input, compositeCheck);
  } else {
    converted = compositeCheck ? Utf16ToUtf8(ComposeNfc(input)) : Utf16ToUtf8(input);
  }
  return CopyOut(converted, out, outCapacity);
}

}  // namespace morvessa::platform
