#include "platform/codepage/gbk_characters.h"

#include <gtest/gtest.h>

#include <string_view>

namespace morvessa::platform {
namespace {

// Whether the last byte of `text` starts a character, counting from its first
// byte, under each reading of "lead byte". They part where a byte is 80 or
// FF: a character of one byte in code page 936, a lead byte for the text
// operations.
TEST(GbkCharactersTest, LastByteStartsACharacterAfterAnEvenRunOfLeadBytes) {
  struct Case {
    std::string_view text;
    bool startsForGbk;
    bool startsForText;
  };
  const Case cases[] = {
      {"a]", true, true},
      {"\xC9]", false, false},          // the second byte of C9 5D
      {"\xC9\xF1]", true, true},        // after a whole pair
      {"\xC9\xF1\xC9]", false, false},  // an odd run: C9 is the lead
      {"\x80]", true, false},           // 80: one byte in code page 936
      {"\xFF]", true, false},           // FF likewise
      {"\xC9\x80]", true, true},        // C9 80 is one character for both
      {"\xC9\x80\x80]", true, false},   // the text operations pair the second 80 with "]"
  };
  for (const Case& c : cases) {
    const std::size_t last = c.text.size() - 1;
    EXPECT_EQ(StartsCharacterAt(c.text, 0, last, IsGbkLeadByte), c.startsForGbk) << c.text;
    EXPECT_EQ(StartsCharacterAt(c.text, 0, last, IsTextLeadByte), c.startsForText) << c.text;
  }
}

// Counting starts where the caller knows a character starts, not at byte 0.
TEST(GbkCharactersTest, CharactersAreCountedFromTheGivenStart) {
  constexpr std::string_view kText = "\xC9\xC9\xF1]";
  EXPECT_FALSE(StartsCharacterAt(kText, 0, 3, IsTextLeadByte));  // C9 C9 | F1 ]
  EXPECT_TRUE(StartsCharacterAt(kText, 1, 3, IsTextLeadByte));   // C9 F1 | ]
}

}  // namespace
}  // namespace morvessa::platform
