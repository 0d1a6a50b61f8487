// Code-page conversion layer: UTF-8 and code page 936 (GBK) to and from UTF-16,
// and GBK to UTF-8.
//
// The two Windows-shaped calls answer with the number of code units (or bytes)
// that the conversion yields when no output buffer is given, and convert into
// the buffer otherwise, as MultiByteToWideChar and WideCharToMultiByte do.
// Conversion never fails on content, and UTF-16 to code page 936 gives what
// WideCharToMultiByte(936) gives on Windows:
//  - an ill-formed UTF-8 sequence becomes U+FFFD;
//  - a GBK byte sequence that code page 936 does not define becomes U+FFFD;
//  - a character that code page 936 lacks takes Windows' best-fit mapping
//    ("¥" gives "￥", "²" gives "2", "À" gives "à"), else becomes "?" (0x3F),
//    one "?" per UTF-16 unit: a character outside the BMP gives "??", and
//    invisible characters (U+200B, U+FEFF, variation selectors) give "?"
//    rather than nothing;
//  - with `compositeCheck` (WC_COMPOSITECHECK), a character followed by one
//    combining mark becomes the precomposed character when that one has a
//    code (exact or best fit), else both are mapped on their own ("c" and
//    U+0327 give "c?"). One mark at a time, not full NFC. For UTF-8 the
//    check composes the whole text (NFC).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morvessa::platform {

enum class CodePage { Gbk, Utf8 };

// Returns the number of UTF-16 units of the conversion of `input`. When `out`
// is not null, also writes up to `outCapacity` of them to `out` and returns the
// number written (0 when the buffer is too small, as the Windows call does).
int MultiByteToWide(CodePage codePage, std::string_view input, char16_t* out, int outCapacity);

// Returns the number of bytes of the conversion of `input` into `codePage`;
// writes them to `out` when it is not null, with the same rules as above.
int WideToMultiByte(CodePage codePage, bool compositeCheck, std::u16string_view input, char* out,
                    int outCapacity);

// Whole-string forms of the calls above.
std::u16string GbkToUtf16(std::string_view gbk);
std::string Utf16ToGbk(std::u16string_view utf16, bool compositeCheck = false);
// Utf16ToGbk(utf16) appended to `out`, without a string of its own: for
// callers that gather many short texts.
void AppendUtf16AsGbk(std::u16string_view utf16, std::string& out);
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Whether every unit of `text` is below 0x80: such a text is the same bytes in
// code page 936, UTF-8 and ASCII, and converts without a table.
inline bool IsAscii(std::u16string_view text) {
  for (const char16_t unit : text) {
    if (unit >= 0x80) return false;
  }
  return true;
}

// The most bytes that GBK text of `gbkBytes` bytes takes in UTF-8: a byte
// never yields more than one UTF-16 unit, nor a unit more than three bytes.
constexpr std::size_t MaxUtf8BytesOfGbk(std::size_t gbkBytes) { return 3 * gbkBytes; }

// Writes Utf16ToUtf8(GbkToUtf16(gbk)) to `out` and returns the end of what
// it wrote. `out` must have room for MaxUtf8BytesOfGbk(gbk.size()) bytes.
// For output made of many texts (the rows of a result), which then needs no
// string of its own for each.
char* WriteGbkAsUtf8(std::string_view gbk, char* out);

}  // namespace morvessa::platform
