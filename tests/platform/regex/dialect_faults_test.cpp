// Patterns that PCRE2 10.42 alone would read or run differently from the
// dialect: its two faults (JIT and a repeated back-reference to an unset
// group; an empty class under a quantifier) and the escapes the pattern
// rewrite translates. Kept apart from the table of everyday dialect rules.
// The Windows build runs these cases twice: through the PCRE2 fallback (the
// rewrite they pin) and through the system engine, where the cases listed in
// kSystemEngineDiffers may answer otherwise.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/regex/regex_engine.h"

namespace morvessa::platform {
namespace {

struct FaultCase {
  const char* name;
  std::u16string pattern;
  std::u16string subject;
  bool ignoreCase;
  std::u16string expected;  // "value@firstIndex" joined by "|"; "FAIL" when Execute fails
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class RegexDialectFaultTest : public testing::TestWithParam<FaultCase> {
 protected:
  RegexThreadInit init_;
};

std::u16string GlobalMatches(const std::u16string& pattern, const std::u16string& subject, bool ignoreCase) {
  const auto engine = RegexEngine::Create();
  engine->SetIgnoreCase(ignoreCase);
  engine->SetGlobal(true);
  engine->SetPattern(pattern);
  const auto matches = engine->Execute(subject);
  if (!matches) return u"FAIL";
  std::u16string out;
  for (int i = 0; i < matches->Count(); ++i) {
    const auto match = matches->Item(i);
    if (i > 0) out += u'|';
    out += match->Value() + u'@';
    for (const char c : std::to_string(match->FirstIndex())) out += static_cast<char16_t>(c);
  }
  return out;
}

// Cases where the system engine of the Windows build ("VBScript.RegExp" as
// Wine 8.0 provides it) answers differently, and why. They still run and
// their answer is shown, but they do not fail.
const std::map<std::string, std::string> kSystemEngineDiffers = {
    {"BackReferenceThenDigit", "Wine's engine reads \\12 as an octal escape although group 1 exists"},
    {"OctalOfTwoDigitsAbove377", "Wine's engine takes all three digits of \\400 as one octal escape"},
    {"OctalOfThreeDigits", "Wine's engine takes a fourth digit into the octal escape \\1012"},
    {"EightAndNineAreDigits", "Wine's engine does not read \\8 and \\9 as the digits 8 and 9"},
    {"OneHexDigitIsLetterAndDigit", "Wine's engine reads \\x4 as the character U+0004"},
    {"HyphenThenSetInClass", "Wine's engine refuses a range that ends in a set such as [a-\\s]"},
};

bool OnSystemEngine() { return AvailableRegexBackend() == RegexBackend::System; }

TEST_P(RegexDialectFaultTest, MatchesAsTheDialectDoes) {
  const FaultCase& c = GetParam();
  const std::u16string got = GlobalMatches(c.pattern, c.subject, c.ignoreCase);
  const auto differs = kSystemEngineDiffers.find(c.name);
  if (differs != kSystemEngineDiffers.end() && OnSystemEngine() && got != c.expected) {
    GTEST_SKIP() << "differs on the system engine: " << differs->second << " (" << got.size() << " units answered)";
  }
  EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RegexDialectFaultTest,
    testing::Values(
        // The JIT of PCRE2 10.42 finds nothing in these.
        FaultCase{"RepeatedBackReferenceToUnsetGroup", u"(a)?\\1+x", u"x", false, u"x@0"},
        FaultCase{"CountedBackReferenceToUnsetGroup", u"(a)?\\1{1,3}x", u"zx", false, u"x@1"},
        FaultCase{"LazyBackReferenceCaseless", u"(a)?\\1+?x", u"X", true, u"X@0"},
        FaultCase{"RepeatedBackReferenceToSetGroup", u"(a)\\1+", u"aaab", false, u"aaa@0"},
        // An empty class never matches, also under a quantifier that lets it
        // match nothing.
        FaultCase{"EmptyClassOptional", u"a[]?c", u"ac", false, u"ac@0"},
        FaultCase{"EmptyClassStarred", u"a[]*c", u"ac", false, u"ac@0"},
        FaultCase{"EmptyClassZeroTimes", u"a[]{0}c", u"ac", false, u"ac@0"},
        FaultCase{"EmptyClassAloneNeverMatches", u"a[]c|[]", u"ac", false, u""}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Escapes, RegexDialectFaultTest,
    testing::Values(
        FaultCase{"LoneBackReferenceIsOctal", u"\\1", u"1\x01", false, u"\x01@1"},
        FaultCase{"BackReferenceToMissingGroupIsOctal", u"(a)\\2", u"a2a\x02", false, u"a\x02@2"},
        FaultCase{"BackReferenceThenDigit", u"(a)\\12", u"a\na2aa2", false, u"aa2@4"},
        FaultCase{"ForwardGroupCounts", u"\\1(a)", u"a", false, u"a@0"},
        FaultCase{"OctalOfTwoDigitsAbove377", u"\\400", u"\u0100 0", false, u" 0@1"},
        FaultCase{"OctalOfThreeDigits", u"\\1012", u"A2", false, u"A2@0"},
        FaultCase{"EightAndNineAreDigits", u"\\8\\9", u"89", false, u"89@0"},
        FaultCase{"OctalInClass", u"[\\1\\8]+", u"1\x01" u"8", false, u"\x01" u"8@1"},
        FaultCase{"ControlBeforeNonLetter", u"\\c1", u"q\\c1", false, u"\\c1@1"},
        FaultCase{"ControlAtEnd", u"a\\c", u"a\\c", false, u"a\\c@0"},
        FaultCase{"ControlLetter", u"\\cj", u"c\n", false, u"\n@1"},
        FaultCase{"BracedUnicodeIsRepeatedU", u"\\u{2}", u"Au{2}uu", false, u"uu@5"},
        FaultCase{"BracedHexIsRepeatedX", u"\\x{2}", u"Ax{2}xx", false, u"xx@5"},
        FaultCase{"OneHexDigitIsLetterAndDigit", u"\\x4", u"\x04x4", false, u"x4@1"},
        FaultCase{"SetThenHyphenInClass", u"[\\d-z]+", u"y1-z", false, u"1-z@1"},
        FaultCase{"HyphenThenSetInClass", u"[a-\\s]+", u"ba- ", false, u"a- @1"},
        FaultCase{"PlainRangeStillRange", u"[a-c]+", u"-abcd", false, u"abc@1"},
        FaultCase{"TrailingBackslashUnusable", u"a\\", u"a", false, u"FAIL"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// A difference that stays (regex_dialect.h, item 3): PCRE2 keeps a group's
// text from an earlier iteration, so the back-reference in the second
// iteration needs "a": the first match is "a" where the dialect finds "ab"
// (and the scan then finds "b" alone). Pinned so that a change of engine
// behaviour is noticed. The system engine answers as the dialect does.
TEST(RegexDialectKnownDifferenceTest, RepeatedGroupKeepsEarlierIterationsText) {
  RegexThreadInit init;
  EXPECT_EQ(GlobalMatches(u"(?:(a)|b\\1)+", u"ab", false), OnSystemEngine() ? u"ab@0" : u"a@0|b@1");
}

}  // namespace
}  // namespace morvessa::platform
