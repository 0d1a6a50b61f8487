// Code page 936 conversions: decoding must give exactly what ICU gives for the
// whole text, whatever the bytes; encoding must give what Windows gives:
// ICU's exact code, else the best-fit table, else "?", one per UTF-16 unit.
#include <unicode/ucnv.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>

#include "platform/codepage/codepage.h"

namespace morvessa::platform {
namespace {

// Owns one ICU converter that serves as the reference for the code-page layer, and closes it on
// destruction; copying is deleted so two objects never close the same converter.
class IcuReference {
 public:
  // The default charset is the one the GBK tests compare against; the UTF-8 test passes "UTF-8"
  // instead.
  explicit IcuReference(const char* charset = "windows-936") {
    UErrorCode status = U_ZERO_ERROR;
    converter_ = ucnv_open(charset, &status);
    // The "?" substitution shapes only encoding: a unit with no mapping comes back as "?", which
    // the per-unit test reads as "no exact code", while decoding keeps ICU's own replacement
    // character for ill-formed bytes.
    ucnv_setSubstChars(converter_, "?", 1, &status);
  }
  ~IcuReference() { ucnv_close(converter_); }
  IcuReference(const IcuReference&) = delete;
  IcuReference& operator=(const IcuReference&) = delete;

  // Room for one UTF-16 unit per input byte plus the terminating NUL; on any error status the
  // result is empty, so a failed conversion shows up as a mismatch instead of as stale buffer
  // contents.
  std::u16string Decode(const std::string& bytes) {
    std::u16string out(bytes.size() + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    // ucnv_toUChars resets the converter and flushes at the end, so each call decodes the text as
    // a whole and a lead byte cut off at the end is handled as ICU handles it.
    const int32_t n = ucnv_toUChars(converter_, reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                                    bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(n) : 0);
    return out;
  }

  // Two bytes per unit is the most a code page 936 character takes (U+4E2D gives D6 D0), and two
  // more leave room for the NUL.
  std::string Encode(const std::u16string& units) {
    std::string out(units.size() * 2 + 2, '\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(converter_, out.data(), static_cast<int32_t>(out.size()),
                                      reinterpret_cast<const UChar*>(units.data()),
                                      static_cast<int32_t>(units.size()), &status);
    out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(n) : 0);
    return out;
  }

 private:
  UConverter* converter_ = nullptr;
};

// The best-fit table as published: code unit to the bytes Windows gives.
std::map<char16_t, std::string> LoadBestFitTable() {
  // If the file cannot be opened the table stays empty, and the size check in the per-unit test
  // fails.
  std::ifstream file(MORVESSA_CP936_BEST_FIT_TSV);
  std::map<char16_t, std::string> table;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string unit;
    std::string hex;
    fields >> unit >> hex;
    std::string bytes;
    // Hex digits are taken in pairs, so "A3A4" becomes the two bytes A3 A4; an odd trailing digit
    // is ignored.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    // The first field is read as hex after its two leading characters are dropped; a repeated unit
    // keeps the bytes of its last line.
    table[static_cast<char16_t>(std::stoi(unit.substr(2), nullptr, 16))] = bytes;
  }
  return table;
}

TEST(GbkConversionTest, EveryPairDecodesAsIcuDoes) {
  IcuReference icu;
  // All 128 × 256 pairs, including invalid trails and trails below 40 that leave the lead byte on
  // its own before an ASCII byte.
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    for (int trail = 0; trail <= 0xFF; ++trail) {
      const std::string pair = {static_cast<char>(lead), static_cast<char>(trail)};
      ASSERT_EQ(GbkToUtf16(pair), icu.Decode(pair)) << std::hex << lead << " " << trail;
    }
  }
}

TEST(GbkConversionTest, RandomBytesDecodeAsIcuDoes) {
  IcuReference icu;
  std::mt19937 random(20261211);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 2000; ++round) {
    // Lengths run from 0 to 39, so the empty text and lone lead bytes at the end both turn up; the
    // fixed seed and the streamed round number make a failure reproducible.
    std::string bytes(static_cast<std::size_t>(byte(random) % 40), '\0');
    for (char& b : bytes) b = static_cast<char>(byte(random));
    ASSERT_EQ(GbkToUtf16(bytes), icu.Decode(bytes)) << round;
  }
  // A text as long as a batch of a big page's entries, which is decoded into
  // memory made resident first.
  std::string batch(std::size_t{64} << 10, '\0');
  for (char& b : batch) b = static_cast<char>(byte(random));
  EXPECT_EQ(GbkToUtf16(batch), icu.Decode(batch));
}

// Every BMP unit on its own: the exact code where ICU has one, else the
// table file's best fit, else "?". The whole table file is checked here.
TEST(GbkConversionTest, EveryUnitEncodesAsWindowsDoes) {
  IcuReference icu;
  const std::map<char16_t, std::string> bestFit = LoadBestFitTable();
  // The row count is pinned so that a truncated file fails here instead of quietly weakening the
  // loop below.
  ASSERT_EQ(bestFit.size(), 412u);
  // The counter is wider than char16_t, which would wrap at 0xFFFF and never end the loop.
  for (std::uint32_t code = 0; code <= 0xFFFF; ++code) {
    const std::u16string unit(1, static_cast<char16_t>(code));
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // Surrogates are not sent to ICU one by one; their exact code stays empty, so they fall
    // through to the table and otherwise to "?".
    const std::string exact = surrogate ? "" : icu.Encode(unit);
    std::string expected = "?";
    // "?" itself is the one unit whose exact code is "?"; for any other unit, ICU's "?" means no
    // mapping, and such units are the only ones the table may hold.
    if (code == '?' || (!exact.empty() && exact != "?")) {
      expected = exact;
      EXPECT_FALSE(bestFit.contains(static_cast<char16_t>(code))) << std::hex << code << " has an exact code";
    } else if (const auto it = bestFit.find(static_cast<char16_t>(code)); it != bestFit.end()) {
      expected = it->second;
    }
    ASSERT_EQ(Utf16ToGbk(unit), expected) << std::hex << code;
  }
}

// Units convert on their own: a text gives the concatenation of its units,
// whether it comes as a string of its own or appended to other bytes, short
// or long.
TEST(GbkConversionTest, RandomTextsEncodeUnitByUnit) {
  std::mt19937 random(20261212);
  std::uniform_int_distribution<int> length(0, 600);
  std::uniform_int_distribution<int> unit(0, 0xFFFF);
  for (int round = 0; round < 2000; ++round) {
    std::u16string units(static_cast<std::size_t>(length(random)), u'\0');
    std::string expected;
    for (char16_t& u : units) {
      u = static_cast<char16_t>(unit(random));
      expected += Utf16ToGbk(std::u16string(1, u));
    }
    // Built from single-unit results, so surrogates that happen to form a pair must still give one
    // "?" each, and no unit may depend on its neighbours.
    ASSERT_EQ(Utf16ToGbk(units), expected) << round;
    std::string appended = "x";
    // Appending must keep the bytes already in the string.
    AppendUtf16AsGbk(units, appended);
    ASSERT_EQ(appended, "x" + expected) << round;
  }
}

// compositeCheck is passed as the second argument of Utf16ToGbk; gbk holds the expected bytes.
struct EncodeCase {
  const char* name;
  std::u16string utf16;
  bool compositeCheck;
  std::string gbk;
};

TEST(GbkConversionTest, EncodesAsWindowsDoes) {
  // With the check on, A + U+0300 composes to U+00C0 and takes that character's best fit A8 A4; in
  // e + U+0301 + U+0301 only the first mark composes, and the second becomes "?".
  const EncodeCase cases[] = {
      {"yen sign by best fit", u"\u00A5" u"200", false, "\xA3\xA4" "200"},
      {"superscript two by best fit", u"X\u00B2", false, "X2"},
      {"capital A grave by best fit", u"\u00C0", false, "\xA8\xA4"},
      {"cent sign by best fit", u"\u00A2", false, "\xA1\xE9"},
      {"soft hyphen by best fit", u"a\u00ADb", false, "a-b"},
      {"euro sign", u"\u20AC", false, "\x80"},
      {"zero-width space is not dropped", u"a\u200Bb", false, "a?b"},
      {"byte order mark is not dropped", u"\uFEFFa", false, "?a"},
      {"grapheme joiner and variation selector", u"\u034F\uFE0F", false, "??"},
      {"character outside the BMP", u"\U0001F600", false, "??"},
      {"lone surrogate", u"a\xD800" u"b", false, "a?b"},
      {"mark kept separate without the check", u"A\u0300", false, "A?"},
      {"composed to a best fit", u"A\u0300", true, "\xA8\xA4"},
      {"composed to an exact code", u"e\u0301", true, "\xA8\xA6"},
      {"composition without a code maps one by one", u"c\u0327", true, "c?"},
      {"one mark at a time", u"e\u0301\u0301", true, "\xA8\xA6?"},
      {"a lone mark", u"\u0301x", true, "?x"},
      {"no composition of a singleton", u"\u212B", true, "?"},
  };
  for (const EncodeCase& c : cases) EXPECT_EQ(Utf16ToGbk(c.utf16, c.compositeCheck), c.gbk) << c.name;
}

// UTF-8 is decoded without ICU where it is well-formed; the answer must be
// ICU's all the same, and ill-formed input must be read as ICU reads it.
TEST(Utf8ConversionTest, DecodesAsIcuDoes) {
  // ICU's reading, including its replacement of ill-formed sequences, is the reference for the
  // hand-written decoder.
  IcuReference icu("UTF-8");
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"ASCII longer than a block", "GET /RmaTrace/GK_Search.Asp?LOT=R2611020137&Param=135790"},
      {"NUL inside", std::string("a\0b", 3)},
      {"two-, three- and four-byte forms", "\xC2\xA9 \xE6\x9F\xA5\xE8\xAF\xA2 \xF0\x9F\x98\x80"},
      {"byte order mark is kept", "\xEF\xBB\xBFx"},
      {"noncharacters and the highest code point", "\xEF\xBF\xBF\xEF\xBF\xBE\xF4\x8F\xBF\xBF"},
      {"lowest three- and four-byte forms", "\xE0\xA0\x80\xF0\x90\x80\x80"},
      {"overlong two-byte form", "a\xC0\x80" "b"},
      {"overlong three-byte form", "\xE0\x80\xAF"},
      {"overlong four-byte form", "\xF0\x8F\xBF\xBF"},
      {"encoded surrogate", "\xED\xA0\x80\xED\xB0\x80"},
      {"above U+10FFFF", "\xF4\x90\x80\x80"},
      {"bytes that never lead", "\xF5\xFF\xFE"},
      {"lone trail byte", "x\x80y"},
      {"sequence cut by ASCII", "\xE6\x9Fz"},
      {"sequence cut at the end", "ok\xE6\x9F"},
      {"valid text after an ill-formed byte", "\xC3\xE6\x9F\xA5\xE8\xAF\xA2"},
  };
  for (const auto& [name, bytes] : cases) EXPECT_EQ(Utf8ToUtf16(bytes), icu.Decode(bytes)) << name;

  // Texts of encoded characters from every length class, with now and then
  // a random byte in between.
  std::mt19937 random(20261212);
  std::uniform_int_distribution<int> length(0, 60);
  std::uniform_int_distribution<std::uint32_t> code(0, 0x10FFFF);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> dice(0, 99);
  // A limit picked at random weights the draws toward short forms, which a uniform draw over the
  // whole code space would almost never give.
  const std::uint32_t limits[] = {0x80, 0x800, 0x10000, 0x110000};
  for (int round = 0; round < 4000; ++round) {
    std::string bytes;
    for (int i = length(random); i > 0; --i) {
      if (dice(random) < 3) {
        bytes += static_cast<char>(byte(random));
        continue;
      }
      std::uint32_t c = code(random) % limits[dice(random) % 4];
      // A surrogate code point would itself be ill-formed UTF-8, so it is replaced; ill-formed
      // bytes come only from the 3 % of random bytes above.
      if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
      if (c < 0x80) {
        bytes += static_cast<char>(c);
      } else if (c < 0x800) {
        // For example, 0xA9 gives C2 A9.
        bytes += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
      } else if (c < 0x10000) {
        // For example, 0x67E5 gives E6 9F A5.
        bytes += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                  static_cast<char>(0x80 | (c & 0x3F))};
      } else {
        // For example, 0x1F600 gives F0 9F 98 80.
        bytes += {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                  static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
      }
    }
    ASSERT_EQ(Utf8ToUtf16(bytes), icu.Decode(bytes)) << round;
  }
}

}  // namespace
}  // namespace morvessa::platform
