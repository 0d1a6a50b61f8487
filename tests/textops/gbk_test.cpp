#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "platform/codepage/codepage.h"
#include "textops/gbk.h"

namespace morvessa {
namespace {

// The Windows build converts with the system's own functions, which differ
// from ICU's converter for an undefined GBK sequence: it becomes "?" (ICU:
// U+FFFD, and a byte below 0x40 after a lead byte stays a character of its
// own).
constexpr bool kWindowsCodePage = MORVESSA_WINDOWS_CODEPAGE;

TEST(GbkToUtf16Test, DecodesAsTheCodePageDefines) {
  using platform::GbkToUtf16;
  EXPECT_EQ(GbkToUtf16(""), u"");
  EXPECT_EQ(GbkToUtf16("a\x80" "b"), u"a\u20ACb");
  EXPECT_EQ(GbkToUtf16("\xA1\xA3\xC9\xF1"), u"\u3002\u795E");
  // A lone lead byte at the end; an invalid trail byte.
  EXPECT_EQ(GbkToUtf16("x\xB0"), kWindowsCodePage ? u"x?" : u"x\uFFFD");
  EXPECT_EQ(GbkToUtf16("\x81\x30z"), kWindowsCodePage ? u"?z" : u"\uFFFD0z");
  EXPECT_EQ(GbkToUtf16(std::string("\0a", 2)), std::u16string(u"\0a", 2));
}

TEST(GbkToUtf16Test, AgreesWithUtf16ToGbkOnEveryDoubleByteCharacter) {
  // Every pair that decodes to one character must encode back to itself.
  int checked = 0;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      const std::string pair = {static_cast<char>(lead), static_cast<char>(trail)};
      const std::u16string wide = platform::GbkToUtf16(pair);
      if (wide.size() != 1 || wide[0] == u'\uFFFD' || wide[0] == u'?') continue;  // undefined
      ASSERT_EQ(platform::Utf16ToGbk(wide), pair) << std::hex << lead << " " << trail;
      ++checked;
    }
  }
  EXPECT_GT(checked, 21000);
}

TEST(GbkLiteralTest, WritesGbkConstantsFromUtf8Source) {
  EXPECT_EQ(Gbk("错误"), "\xB4\xED\xCE\xF3");
  EXPECT_EQ(Gbk("#引号"), "#\xD2\xFD\xBA\xC5");
  EXPECT_EQ(GbkToUtf8(Gbk("查询失败")), "查询失败");
}

// GbkToUtf8 encodes UTF-8 itself; it must write what the code-page layer's
// own UTF-16 to UTF-8 conversion writes, for every character and for bytes
// that are no character (lone lead bytes, undefined pairs, 80, FF).
TEST(GbkToUtf8Test, AgreesWithTheCodePageLayer) {
  const auto viaLayer = [](std::string_view gbk) { return platform::Utf16ToUtf8(platform::GbkToUtf16(gbk)); };
  std::string everyPair;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) everyPair += {static_cast<char>(lead), static_cast<char>(trail)};
  }
  std::string everyByte;
  for (int byte = 1; byte <= 0xFF; ++byte) everyByte += static_cast<char>(byte);
  // The last one mixes a long ASCII run, pairs (one with "\\" as its trail
  // byte), an undefined pair, an invalid trail byte and a lone lead byte.
  const std::string cases[] = {"", "2026-01-05 10:00", "ascii then \xD6\xD0", "\x81", "a\x81", "\x80\xFF",
                               "\xA2\xA0" "x", everyPair, everyByte, everyByte + everyPair,
                               "2026-11-02 09:41:00 abcdefghij\xD6\xD0\xA2\xA0x\x81\x30\x81\x5C\xD6\xD0\xB0"};
  for (const std::string& gbk : cases) EXPECT_EQ(GbkToUtf8(gbk), viaLayer(gbk)) << gbk.size() << " bytes";
}

// The layer's own GBK to UTF-8 call writes the same, and nothing outside the
// room it asks for (the buffer here is exactly that big, so a sanitizer
// build catches a byte too many). Texts of random lengths mix ASCII runs
// (long and short), characters, undefined pairs and stray high bytes.
TEST(GbkToUtf8Test, WritesInPlaceInsideTheRoomItAsksFor) {
  const auto viaLayer = [](std::string_view gbk) { return platform::Utf16ToUtf8(platform::GbkToUtf16(gbk)); };
  const std::string pieces[] = {"a", "2026-11-02 09:41:00", "\xD6\xD0", "\xA1\xA3", "\x81\x5C", "\xA2\xA0",
                                "\x81\x30", "\x80", "\xFF", "\xB0", "\n"};
  std::mt19937 random(20261212);
  for (int round = 0; round < 3000; ++round) {
    std::string gbk;
    const int count = static_cast<int>(random() % 24);
    for (int i = 0; i < count; ++i) gbk += pieces[random() % std::size(pieces)];
    const std::size_t room = platform::MaxUtf8BytesOfGbk(gbk.size());
    const auto buffer = std::make_unique<char[]>(room);
    char* const end = platform::WriteGbkAsUtf8(gbk, buffer.get());
    ASSERT_LE(end - buffer.get(), static_cast<std::ptrdiff_t>(room));
    ASSERT_EQ(std::string(buffer.get(), end), viaLayer(gbk)) << round;
  }
}

TEST(WindowsShapedCallsTest, AskSizeFirstThenConvert) {
  using namespace platform;
  EXPECT_EQ(MultiByteToWide(CodePage::Utf8, "ab", nullptr, 0), 2);
  char16_t small[1];
  EXPECT_EQ(MultiByteToWide(CodePage::Utf8, "ab", small, 1), 0);  // too small: nothing
  EXPECT_EQ(WideToMultiByte(CodePage::Gbk, false, u"\u3002", nullptr, 0), 2);
  EXPECT_EQ(WideToMultiByte(CodePage::Gbk, true, u"e\u0301", nullptr, 0), 2);
  EXPECT_EQ(WideToMultiByte(CodePage::Gbk, false, u"e\u0301", nullptr, 0), 2);  // "e" and "?"
}

}  // namespace
}  // namespace morvessa
