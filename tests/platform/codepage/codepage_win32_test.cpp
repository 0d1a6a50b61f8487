// The Windows code-page layer (the system's own conversion functions)
// against the table of best-fit mappings and the rules the ICU backend
// reproduces: the Windows build must give exactly these answers.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/codepage/codepage.h"

namespace morvessa::platform {
namespace {

// Hex digits are taken in pairs, e.g. "A3A4" becomes the two bytes A3 A4; an odd trailing digit is
// dropped.
std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// The system's conversion must give the table's bytes for every row.
TEST(CodePageWin32Test, BestFitTableIsWhatTheSystemAnswers) {
  std::ifstream table(MORVESSA_BEST_FIT_TABLE);
  ASSERT_TRUE(table.is_open()) << MORVESSA_BEST_FIT_TABLE;
  int rows = 0;
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string codePoint, hex;
    // The fields are tab-separated; any later column is ignored, and the code point's first two
    // characters are dropped before it is read as hex.
    std::getline(fields, codePoint, '\t');
    std::getline(fields, hex, '\t');
    const auto unit = static_cast<char16_t>(std::stoi(codePoint.substr(2), nullptr, 16));
    EXPECT_EQ(Utf16ToGbk(std::u16string(1, unit)), FromHex(hex)) << line;
    ++rows;
  }
  // The row count guards against an empty or truncated table passing without checking anything.
  EXPECT_GT(rows, 400);
}

TEST(CodePageWin32Test, DefaultCharacterCompositionAndIllFormedUtf8) {
  const struct {
    const char* name;
    std::u16string utf16;
    bool compositeCheck;
    std::string gbk;
  } cases[] = {
      {"outside the BMP: one ? per unit", u"\U0001F600", false, "??"},
      {"invisible characters are not dropped", u"a\u200B\uFEFFb", false, "a??b"},
      {"composed when the result has a code", u"A\u0300", true, "\xA8\xA4"},
      {"mapped one by one otherwise", u"c\u0327", true, "c?"},
      {"without the check, the mark alone", u"A\u0300", false, "A?"},
      {"euro sign is byte 80", u"\u20AC", false, "\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf16ToGbk(c.utf16, c.compositeCheck), c.gbk) << c.name;
  std::string appended = "x";
  // U+4E2D gives D6 D0, and the pair outside the BMP gives one "?" per unit, all after the "x"
  // already there.
  AppendUtf16AsGbk(u"a\u4E2D\U0001F600", appended);
  EXPECT_EQ(appended, "xa\xD6\xD0??");
  // C3 followed by "(" is a sequence cut short, so it becomes one U+FFFD and "(" is kept; FF never
  // starts a sequence.
  EXPECT_EQ(Utf8ToUtf16("a\xC3(b\xFF"), u"a\uFFFD(b\uFFFD");
}

}  // namespace
}  // namespace morvessa::platform
