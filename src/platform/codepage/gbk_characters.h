// Where the characters of a GBK (code page 936) byte string begin, and the
// comparison that follows them. Plain byte rules, no conversion: every layer
// that reads GBK text by its bytes (the text operations, profile files, the
// page analysis) takes them from here.
//
// Two readings of "lead byte" are in use, each under its own name:
//  - IsGbkLeadByte: the lead bytes of code page 936 itself, 81..FE. Byte 80
//    (the euro sign) and byte FF are characters of one byte. For code that
//    must agree with a decoder about where characters start.
//  - IsTextLeadByte: every byte of 80 or more. The text operations pair such
//    a byte with the byte after it, whatever that is, so that an ASCII byte
//    that is the second byte of a character is never taken on its own.
#pragma once

#include <cstddef>
#include <string_view>

namespace morvessa::platform {

inline constexpr unsigned char kGbkFirstLead = 0x81;
inline constexpr unsigned char kGbkLastLead = 0xFE;

// Whether `byte` starts a double-byte character of code page 936.
constexpr bool IsGbkLeadByte(unsigned char byte) { return byte >= kGbkFirstLead && byte <= kGbkLastLead; }

// Whether `byte` can be the second byte of a double-byte character of code
// page 936: 40..FE, but not 7F.
constexpr bool IsGbkTrailByte(unsigned char byte) { return byte >= 0x40 && byte <= 0xFE && byte != 0x7F; }

// Whether the text operations take `byte` as the first of two bytes.
constexpr bool IsTextLeadByte(unsigned char byte) { return byte >= 0x80; }

// Length in bytes of the character that starts at offset `i` of `text`, as
// the text operations read it: 2 for a lead byte with a byte after it, else
// 1 (a lone lead byte at the end counts as one byte).
constexpr std::size_t TextCharacterLength(std::string_view text, std::size_t i) {
  return IsTextLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
}

// Whether a character starts at offset `at` of `text`, counting characters
// from offset `from` (where one starts, at or before `at`), with `isLead`
// (IsGbkLeadByte or IsTextLeadByte) telling the lead bytes. A byte that is
// no lead byte always ends a character (it is one, or the second byte of
// one), so only the run of lead bytes right before `at` matters: they pair
// up, and an odd run leaves its last byte as the lead of the character that
// the byte at `at` is the second byte of.
template <typename IsLead>
constexpr bool StartsCharacterAt(std::string_view text, std::size_t from, std::size_t at, IsLead isLead) {
  std::size_t run = 0;
  while (at - run > from && isLead(static_cast<unsigned char>(text[at - run - 1]))) ++run;
  return run % 2 == 0;
}

// One ASCII letter folded: A-Z onto a-z, every other byte as it is.
constexpr char FoldAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// True when `a` and `b` are the same text but for the letter case of their
// single-byte characters: equal bytes, except that single-byte characters
// compare with A-Z folded onto a-z. The two bytes of a double-byte character
// always compare exactly, even when the second looks like a letter.
constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size();) {
    // Equal lead bytes start characters of the same length in both texts.
    const std::size_t length = TextCharacterLength(a, i);
    if (length == 2 ? a.compare(i, 2, b.substr(i, 2)) != 0 : FoldAsciiLetter(a[i]) != FoldAsciiLetter(b[i])) {
      return false;
    }
    i += length;
  }
  return true;
}

}  // namespace morvessa::platform
