#include <gtest/gtest.h>

#include "platform/codepage/codepage.h"
#include "textops/gbk.h"

namespace morvessa {
namespace {

TEST(GbkToUtf16Test, DecodesAsTheCodePageDefines) {
  using platform::GbkToUtf16;
  EXPECT_EQ(GbkToUtf16(""), u"");
  EXPECT_EQ(GbkToUtf16("a\x80" "b"), u"a\u20ACb");
  EXPECT_EQ(GbkToUtf16("\xA1\xA3\xC9\xF1"), u"\u3002\u795E");
  EXPECT_EQ(GbkToUtf16("x\xB0"), u"x\uFFFD");          // lone lead byte at the end
  EXPECT_EQ(GbkToUtf16("\x81\x30z"), u"\uFFFD0z");      // the invalid trail byte stays a character
  EXPECT_EQ(GbkToUtf16(std::string("\0a", 2)), std::u16string(u"\0a", 2));
}

TEST(GbkToUtf16Test, AgreesWithUtf16ToGbkOnEveryDoubleByteCharacter) {
  // Every pair that decodes to one character must encode back to itself.
  int checked = 0;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      const std::string pair = {static_cast<char>(lead), static_cast<char>(trail)};
      const std::u16string wide = platform::GbkToUtf16(pair);
      if (wide.size() != 1 || wide[0] == u'\uFFFD') continue;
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
