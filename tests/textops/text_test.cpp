/*
 * Tests the byte-string helpers of text.h on GBK text: searching, slicing, case folding, trimming,
 * replacing, splitting, one-based arrays, number conversion and byte buffers. A byte of 0x80 or
 * above starts a two-byte character here, so most cases check that a helper neither matches nor
 * cuts inside such a character. Positions given to and returned by Find, FindLast and FindBytes
 * are one-based, and -1 means not found. Find is checked two ways: against a fixed table of cases,
 * and against a slow character-by-character walk over random texts.
 */
#include "textops/text.h"

#include <gtest/gtest.h>

#include <limits>

#include "textops/gbk.h"

namespace morvessa {
namespace {

// One row of the Find table; `name` names the generated test and is all that gets printed, and
// `start` and `expected` are one-based, with `expected` -1 for no match.
struct FindCase {
  const char* name;
  Text text;
  Text sought;
  int start;
  bool ignoreCase;
  int expected;
};

// GoogleTest calls this to print a parameter; printing only the name keeps the texts' raw GBK
// bytes out of failure messages.
void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

class FindTest : public testing::TestWithParam<FindCase> {};

TEST_P(FindTest, FindsFirstOccurrenceAtCharacterBoundary) {
  const FindCase& c = GetParam();
  EXPECT_EQ(Find(c.text, c.sought, c.start, c.ignoreCase), c.expected);
}

// These rows fix the rules. A start of 1 or below searches from the first byte, and a start past
// the end gives -1. An empty sought text gives 1 only while start lies within the text: "abc" with
// start 3 gives 1, with start 4 gives -1. The last lambda turns each row's name into its test
// name.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindTest,
    testing::Values(
        FindCase{"FromZero", "xxab", "ab", 0, false, 3}, FindCase{"FromOne", "xxab", "ab", 1, false, 3},
        FindCase{"FromNegative", "xxab", "ab", -5, false, 3}, FindCase{"FromBeyond", "xxab", "ab", 5, false, -1},
        FindCase{"IgnoreCase", "xxab", "AB", 1, true, 3}, FindCase{"CaseMatters", "xxab", "AB", 1, false, -1},
        FindCase{"FromStart", "abab", "ab", 2, false, 3},
        FindCase{"EmptySoughtGivesOne", "abc", "", 3, false, 1},
        FindCase{"EmptySoughtPastEnd", "abc", "", 4, false, -1},
        FindCase{"EmptyText", "", "", 1, false, -1},
        // "啊" is B0 A1: searching the trail byte A1 followed by "x" must not
        // match inside the character.
        FindCase{"NotInsideDoubleByte", Gbk("啊") + "x\xA1x", "\xA1x", 1, false, 4},
        FindCase{"DoubleByteNeverFolded", Gbk("啊") + "x\xA1x", "\xA1X", 1, true, -1},
        // Trail bytes in the ASCII letter range are never case-folded: "丂"
        // is 81 40, "亐" is 81 61 ('a'), "亖" is 81 41 ('A').
        FindCase{"TrailByteNotFolded", "\x81\x61", "\x81\x41", 1, true, -1},
        FindCase{"DoubleByteFound", "ab" + Gbk("。") + "c", Gbk("。"), 1, false, 3},
        FindCase{"LoneLeadAtEnd", "ab\xB0", "\xB0", 1, false, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// Find jumps from candidate to candidate; it must give what a walk over
// every character from `start` gives. Short random texts over bytes that
// make trouble: lead bytes, trail bytes that look like letters, letters in
// both cases and a non-letter first byte.
TEST(FindTest, AgreesWithACharacterByCharacterWalk) {
  // The reference search turns the one-based start into a byte index (start 3 gives index 2; 1, 0
  // and negatives give 0) and then advances one whole character at a time, so a trail byte is
  // never a candidate.
  const auto walk = [](std::string_view text, std::string_view sought, int start, bool ignoreCase) {
    // Only A to Z are lowered, by adding 32; every other byte is left as it is.
    const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    const auto charLength = [](std::string_view s, std::size_t i) {
      // A byte of 0x80 or above is a two-byte character only when a byte follows it; a lead byte
      // at the very end counts as one character, as in the LoneLeadAtEnd row.
      return static_cast<unsigned char>(s[i]) >= 0x80 && i + 1 < s.size() ? 2u : 1u;
    };
    const std::size_t from = start < 2 ? 0 : static_cast<std::size_t>(start - 1);
    for (std::size_t i = from; i + sought.size() <= text.size(); i += charLength(text, i)) {
      bool same = true;
      // The sought text is walked by its own characters. A two-byte character is compared as exact
      // bytes even when ignoreCase is set, so "\x81\x41" never matches "\x81\x61".
      for (std::size_t j = 0; j < sought.size() && same; j += charLength(sought, j)) {
        if (charLength(sought, j) == 2) {
          same = text.substr(i + j, 2) == sought.substr(j, 2);
        } else {
          const auto a = static_cast<unsigned char>(text[i + j]);
          const auto b = static_cast<unsigned char>(sought[j]);
          same = ignoreCase ? fold(a) == fold(b) : a == b;
        }
      }
      // Converts back to a one-based position, the form that Find returns.
      if (same) return static_cast<int>(i + 1);
    }
    return -1;
  };
  // '\x61' is 'a' again, which makes 'a' twice as likely. Each of '\x81', '\xB0' and '\xA1' is at
  // or above 0x80, so each starts a character wherever it begins one.
  const char alphabet[] = {'<', 'a', 'A', 't', 'T', '\x81', '\xB0', '\xA1', '\x61'};
  unsigned seed = 1;
  // A fixed-seed linear congruential step, so every run tries the same 20000 cases and a failure
  // can be reproduced; the shift drops the low bits.
  const auto next = [&seed] { return (seed = seed * 1103515245 + 12345) >> 16; };
  for (int n = 0; n < 20000; ++n) {
    // Texts are 0 to 11 bytes long and sought texts 1 to 3, never empty. Starts run from 0 to 4,
    // which covers both the below-one rule and starts past a short text's end.
    std::string text(next() % 12, ' ');
    for (char& c : text) c = alphabet[next() % sizeof alphabet];
    std::string sought(1 + next() % 3, ' ');
    for (char& c : sought) c = alphabet[next() % sizeof alphabet];
    const int start = static_cast<int>(next() % 5);
    const bool ignoreCase = next() % 2 == 0;
    ASSERT_EQ(Find(text, sought, start, ignoreCase), walk(text, sought, start, ignoreCase))
        << testing::PrintToString(text) << " " << testing::PrintToString(sought) << " " << start << " " << ignoreCase;
  }
}

TEST(FindLastTest, LastOccurrenceInWholeText) {
  EXPECT_EQ(FindLast("abcabc", "bc"), 5);
  EXPECT_EQ(FindLast("abcabc", "BC", true), 5);
  EXPECT_EQ(FindLast("abc", "x"), -1);
  EXPECT_EQ(FindLast("", "x"), -1);
  // "\xB0\x61" is one character, so the first 'a' byte is its trail and only the third byte
  // matches.
  EXPECT_EQ(FindLast("\xB0\x61\x61", "a"), 3);  // the first "a" is a trail byte
}

// Left, Right and Mid count bytes, not characters, and Mid is one-based: Mid("abcdef", 2, 3)
// begins at the second byte. A start of 0 or one past the end gives "". DropLast gives "" when
// fewer bytes than it drops remain.
TEST(PartsTest, LeftRightMidFollowTheirBounds) {
  EXPECT_EQ(Left("abc", 2), "ab");
  EXPECT_EQ(Left("abc", 9), "abc");
  EXPECT_EQ(Left("abc", 0), "");
  EXPECT_EQ(Left("abc", -1), "");
  EXPECT_EQ(Left(Gbk("啊"), 1), "\xB0");  // may cut a character
  EXPECT_EQ(Right("abc", 2), "bc");
  EXPECT_EQ(Right("abc", 9), "abc");
  EXPECT_EQ(Right("abc", 0), "");
  EXPECT_EQ(Mid("abcdef", 2, 3), "bcd");
  EXPECT_EQ(Mid("abcdef", 5, 9), "ef");
  EXPECT_EQ(Mid("abcdef", 0, 2), "");
  EXPECT_EQ(Mid("abcdef", 7, 2), "");
  EXPECT_EQ(Mid("abcdef", 2, 0), "");
  EXPECT_EQ(DropLast("a; b; ", 2), "a; b");
  EXPECT_EQ(DropLast("; ", 2), "");
  EXPECT_EQ(DropLast("a", 2), "");
  // A prefix never ends inside a double-byte character, also after a trail
  // byte that looks like a lead byte ("\xB0\xA1" is one character).
  EXPECT_EQ(WholeCharactersPrefix("a" + Gbk("啊啊"), 4), "a" + Gbk("啊"));
  // "a" + "啊啊" is a, B0, A1, B0, A1. A limit of 4 ends on the second B0, whose trail would fall
  // outside, so the result backs off to 3 bytes; a limit of 3 already ends on a boundary.
  EXPECT_EQ(WholeCharactersPrefix("a" + Gbk("啊啊"), 3), "a" + Gbk("啊"));
  EXPECT_EQ(WholeCharactersPrefix(Gbk("啊") + "b", 1), "");
  EXPECT_EQ(WholeCharactersPrefix("abc", 9), "abc");
  EXPECT_EQ(WholeCharactersPrefix("abc", 0), "");
}

TEST(CaseAndSpacesTest, FoldingAndTrimmingTouchOnlyTheirBytes) {
  // Z in "\x81\x41Z" becomes z, but the \x41 before it is the trail of a character and stays as it
  // is.
  EXPECT_EQ(ToLowerAscii("AbC" + Gbk("中") + "\x81\x41Z"), "abc" + Gbk("中") + "\x81\x41z");
  EXPECT_EQ(ToLowerAscii("\xC4"), "\xC4");  // no folding outside ASCII
  EXPECT_TRUE(EqualsIgnoringAsciiCase("User-AGENT", "user-agent"));
  EXPECT_TRUE(EqualsIgnoringAsciiCase("x\x81\x41Y", "X\x81\x41y"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("\x81\x41", "\x81\x61"));  // second bytes of characters
  EXPECT_FALSE(EqualsIgnoringAsciiCase("ab", "abc"));
  const Text fullSpace = Gbk("　");
  // The full-width space is the two bytes A1 A1. Trim removes it and the ASCII blank at both ends,
  // but not tabs, CR or LF, as the next lines show.
  ASSERT_EQ(fullSpace, "\xA1\xA1");
  EXPECT_EQ(Trim("\tx" + fullSpace), "\tx");
  EXPECT_EQ(Trim("  " + fullSpace + "a b" + fullSpace + " "), "a b");
  EXPECT_EQ(Trim(" \r\n "), "\r\n");
  EXPECT_EQ(Trim(fullSpace + " "), "");
  EXPECT_EQ(Trim(""), "");
  // "\xB0\xA1" is "啊", a character whose trail byte is A1: not a space.
  EXPECT_EQ(Trim("\xB0\xA1\xA1"), "\xB0\xA1\xA1");
  EXPECT_EQ(RemoveSpaces("q=a b" + fullSpace + "c"), "q=abc");
  // B0 A1 is "啊", so only the A1 A1 that follows it is a full-width space and gets removed.
  EXPECT_EQ(RemoveSpaces("\xB0\xA1\xA1\xA1"), "\xB0\xA1");
}

TEST(ReplaceTest, ReplacesNonOverlappingCharacterAligned) {
  // Matches are taken left to right without overlap: "aaaa" with "aa" gives two replacements,
  // "bb". An empty pattern changes nothing.
  EXPECT_EQ(ReplaceAll("aaaa", "aa", "b"), "bb");
  EXPECT_EQ(ReplaceAll("a#b#", "#", "\""), "a\"b\"");
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
  EXPECT_EQ(ReplaceAll("ABC", "b", "x"), "ABC");  // exact bytes
  EXPECT_EQ(ReplaceAll("\xB0\x61" "a", "a", "x"), "\xB0\x61x");
}

TEST(SplitTest, EmptyPiecesFollowTheRules) {
  // A trailing delimiter adds no empty last piece, while empty pieces at the start or in the
  // middle are kept. An empty text gives no pieces at all, and ";" gives one empty piece.
  const std::vector<std::pair<Text, std::vector<Text>>> cases = {
      {"a;;b;", {"a", "", "b"}}, {"", {}},          {";a", {"", "a"}}, {"a", {"a"}},
      {";", {""}},               {"a;;", {"a", ""}}, {"a; b", {"a", " b"}},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(Split(text, ";").Items(), expected) << text;
  }
  EXPECT_EQ(Split("a; b; c", "; ").Items(), (std::vector<Text>{"a", "b", "c"}));
  // The first ';' is the trail of "\xB0;", and the last ';' is trailing, so nothing is split.
  EXPECT_EQ(Split("\xB0;x;", ";").Items(), (std::vector<Text>{"\xB0;x"}));  // ";" is a trail byte there
}

TEST(TextArrayTest, IsOneBased) {
  TextArray items(std::vector<Text>{"a", "b"});
  EXPECT_EQ(items.Count(), 2);
  EXPECT_EQ(items.At(1), "a");
  EXPECT_EQ(items.At(2), "b");
  // Indexes outside 1 to Count(), such as 0 and 3, give "" instead of failing.
  EXPECT_EQ(items.At(0), "");
  EXPECT_EQ(items.At(3), "");
}

TEST(NumberTest, TextToIntAndBack) {
  // TextToInt skips leading blanks, including the full-width space. It reads full-width digits and
  // signs too, stops at the first other byte, gives 0 when no digit comes, and clamps to the int
  // range: 99999999999 gives 2147483647.
  const std::vector<std::pair<Text, int>> cases = {
      {"8080", 8080},       {"  -12x", -12},  {"+7", 7},           {"abc", 0},
      {"", 0},              {Gbk("８０"), 80}, {Gbk("　－５"), -5}, {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(TextToInt(text), expected) << text;
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(-42), "-42");
  EXPECT_EQ(IntToText(100000), "100000");
  // The negation of the smallest 64-bit value does not fit in 64 bits, so this case checks that
  // the conversion copes without it.
  EXPECT_EQ(IntToText(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  Text appended = "n=";
  AppendIntText(907, appended);
  EXPECT_EQ(appended, "n=907");
}

TEST(BytesTest, BlanksConversionsAndByteSearch) {
  EXPECT_EQ(BlankText(3), "   ");
  EXPECT_EQ(BlankText(-1), "");
  EXPECT_EQ(BlankBytes(2), (ByteBuffer{0, 0}));
  // The conversion stops at the first zero byte, so {0x61, 0, 0x62} gives "a".
  EXPECT_EQ(BytesToText(ByteBuffer{0x61, 0x00, 0x62}), "a");
  EXPECT_EQ(BytesToText(ByteBuffer{}), "");
  EXPECT_EQ(TextToBytes("ab"), (ByteBuffer{0x61, 0x62}));
  EXPECT_EQ(LeftBytes(ByteBuffer{1, 2, 3}, 2), (ByteBuffer{1, 2}));
  EXPECT_EQ(LeftBytes(ByteBuffer{1, 2, 3}, 5), (ByteBuffer{1, 2, 3}));
  const ByteBuffer body = TextToBytes(Text("x\0utf-8", 7));
  // The search goes past the zero byte at index 1: "utf-8" starts at index 2, which is position 3.
  // It is case-sensitive, an empty pattern gives -1, and starting at position 2 skips the only
  // "x".
  EXPECT_EQ(FindBytes(body, "utf-8"), 3);
  EXPECT_EQ(FindBytes(body, "UTF-8"), -1);
  EXPECT_EQ(FindBytes(body, ""), -1);
  EXPECT_EQ(FindBytes(body, "x", 2), -1);
}

}  // namespace
}  // namespace morvessa
