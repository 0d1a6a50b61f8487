// Conversion of UTF-8 page bodies: to UTF-16 units and into code page 936.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/charset.h"

namespace morvessa {
namespace {

// Copies the string's bytes into a ByteBuffer, so cases can be written as string literals holding
// high bytes or embedded NULs.
ByteBuffer Bytes(std::string_view s) { return ByteBuffer(s.begin(), s.end()); }

// Byte-exact conversions of UTF-8 bodies into code page 936.
TEST(Utf8ToGbkTest, ConvertsByteExact) {
  // The name labels a failing expectation; utf8 is the input and gbk the exact bytes expected
  // back.
  struct Case {
    const char* name;
    std::string utf8;
    std::string gbk;
  };
  const std::vector<Case> cases = {
      {"empty", "", ""},
      {"ascii", "abc", "abc"},
      {"full stop", "\xE3\x80\x82", "\xA1\xA3"},
      {"full-width space", "\xE3\x80\x80", "\xA1\xA1"},
      {"euro sign is byte 80", "\xE2\x82\xAC", "\x80"},
      {"chinese", "\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4"},  // 中文
      {"ill-formed sequence", "a\xC3(b", "a?(b"},
      {"lone continuation", "\x80", "?"},
      {"truncated at end", "ab\xE3\x80", "ab?"},
      {"outside the BMP: one ? per UTF-16 unit", "\xF0\x9F\x98\x80", "??"},  // an emoji
      {"yen sign by best fit", "\xC2\xA5" "200", "\xA3\xA4" "200"},
      {"zero-width space kept as ?", "a\xE2\x80\x8B" "b", "a?b"},
      {"c cedilla decomposed has no code", "c\xCC\xA7", "c?"},
      {"decomposed e acute composed", "e\xCC\x81", "\xA8\xA6"},  // é is A8 A6
      {"NUL kept", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  // Each case is converted separately and compared as a std::string, so a mismatch shows both byte
  // runs beside the case name.
  for (const Case& c : cases) {
    const ByteBuffer out = Utf8ToGbk(Bytes(c.utf8));
    EXPECT_EQ(std::string(out.begin(), out.end()), c.gbk) << c.name;
  }
}

TEST(Utf8ToWideTest, GivesLittleEndianUnitsWithoutTerminator) {
  EXPECT_TRUE(Utf8ToWide({}).empty());
  // Each UTF-16 unit is two bytes with the low byte first, and no terminating zero unit is
  // appended.
  EXPECT_EQ(Utf8ToWide(Bytes("A\xE2\x82\xAC")), (ByteBuffer{0x41, 0x00, 0xAC, 0x20}));
  // Above U+FFFF a surrogate pair gives four bytes, each unit still low byte first.
  EXPECT_EQ(Utf8ToWide(Bytes("\xF0\x9F\x98\x80")), (ByteBuffer{0x3D, 0xD8, 0x00, 0xDE}));  // surrogate pair
  // An invalid byte becomes U+FFFD here, where Utf8ToGbk writes '?'.
  EXPECT_EQ(Utf8ToWide(Bytes("\xFF")), (ByteBuffer{0xFD, 0xFF}));
}

}  // namespace
}  // namespace morvessa
