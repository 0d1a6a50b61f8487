// The page analysis reads only the slices its pre-filter finds; these tests
// hold its entries against the progress pattern run over the whole page
// (WholePageEntries), on pages built to break the pre-filter's reasoning and
// on random pages.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "page/entry_slices.h"
#include "page/page_analysis.h"
#include "textops/gbk.h"

namespace morvessa {
namespace {

bool PageFitsSlices(const Text& page) {
  EntrySlices slices(page);
  while (slices.Next()) {
  }
  return slices.PageFits();
}

std::string Printable(const Text& page) {
  std::string out;
  for (const unsigned char c : page) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n\n";
    } else if (c < 0x20 || c >= 0x7F) {
      static const char kHex[] = "0123456789ABCDEF";
      out += {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void ExpectSameEntries(const Text& page) {
  const auto expected = WholePageEntries(page);
  const auto actual = AnalysePage(page).entries;
  ASSERT_EQ(actual.size(), expected.size()) << Printable(page.size() < 4000 ? page : page.substr(0, 4000));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(actual[i], expected[i]) << "entry " << i << " of\n" << Printable(page.size() < 4000 ? page : "(large)");
  }
}

const Text kOpening(EntryOpening());

Text Entry(const Text& date, const Text& text, const Text& opening = kOpening) {
  return opening + date + "</td>\r\n        <td>\r\n        \r\n " + text + "\r\n        </td>\r\n";
}

// Pages of hand-made trouble: each holds entries that match and something
// that a slice boundary or a batch boundary could get wrong.
TEST(PageAnalysisSlicesTest, MatchesTheWholePageScanOnTrickyPages) {
  const Text ok = Entry("2026-01-05", Gbk("已收到。"));
  const Text upper = "        <TD WIDTH=\"20%\" ALIGN=\"CENTER\">";
  const Text mixed = "        <tD WiDtH=\"20%\" aLiGn=\"CeNtEr\">";
  const Text big(200'000, 'x');  // a line longer than a batch
  const std::vector<std::pair<const char*, Text>> pages = {
      {"empty page", ""},
      {"only an opening", kOpening},
      {"opening at the very end", ok + kOpening},
      {"letter case", Entry("1", Gbk("甲。"), upper) + Entry("2", Gbk("乙。"), mixed) + ok},
      {"bare LF lines", ok + kOpening + "d</td>\n        <td>\n        \n " + Gbk("丙。") + "\n" + ok},
      {"CR only lines", kOpening + "d</td>\r        <td>\r        \r " + Gbk("丁。") + "\r" + ok},
      // "." matches CR in some engines and stops at it in others (Wine's).
      {"CR inside a date or before the full stop", Entry("d\rx", Gbk("甲。")) + Entry("d", Gbk("乙\r丙。")) + ok},
      {"CR CR LF", kOpening + "d</td>\r\r\n        <td>\r\n        \r\n " + Gbk("戊。") + "\r\n" + ok},
      {"no full stop", Entry("d", Gbk("没有句号")) + ok + Entry("e", Gbk("也没有"))},
      {"several full stops", Entry("d", Gbk("一。二。三。"))},
      {"date cell broken over lines", kOpening + "2026\r\n</td>\r\n        <td>\r\n        \r\n " + Gbk("己。") + ok},
      {"full stop only on a later line", Entry("d", "text") + Gbk("。") + "\r\n" + ok},
      {"opening inside a date", Entry("a" + kOpening + "b", Gbk("庚。")) + ok},
      {"opening inside a progress text", Entry("a", "x" + kOpening + Gbk("辛。")) + ok},
      {"opening inside a progress text, matching from there",
       Entry("a", "x" + kOpening + "d</td>\r\n        <td>\r\n        \r\n " + Gbk("壬。"))},
      {"two openings on one line", kOpening + kOpening + "d</td>\r\n        <td>\r\n        \r\n " + Gbk("癸。")},
      {"openings on every line", kOpening + "\r\n" + kOpening + "\r\n" + kOpening + "\r\n" + ok + kOpening},
      {"huge date", Entry(big, Gbk("大。")) + ok},
      {"huge progress text", Entry("d", big + Gbk("大。")) + ok + Entry("e", Gbk("中") + big)},
      {"huge line between entries", ok + big + "\r\n" + ok},
      // A1 A3 is the full stop only where it is a character: here A1 is the
      // trail byte of A1 A1 (the full-width blank), so the stop comes later.
      {"full stop bytes across characters", Entry("d", "\xA1\xA1\xA3\xA1\xA3") + Entry("e", "\xB0\xA1\xA3\xA1")},
      // Trail bytes 40..7E look like ASCII: "\x81<" is no "<", "\xB0t" no "t".
      {"trail bytes that look like ASCII", Entry("\x81\x74\x81<", "\xB0\x74\xA1\xA3") + "\xB0" + ok},
      {"lone lead byte before an opening", "\x81" + ok + "\xD6\xD0\x81" + ok},
      {"lone lead byte before a line end", Entry("d", "text\x81") + ok + Entry("e\x81", Gbk("失。"))},
      {"paired lead bytes before an opening", "\x81\x81" + ok + "\xD6\xD0" + ok},
      {"single bytes 80 and FF", Entry("\x80\xFF", "\x80\xFF\xA1\xA3") + "\x80" + ok + "\xFF" + ok},
      {"undefined pairs", Entry("\xA2\xA0\xFE\xFE", "\xA2\xA0\xA1\xA3") + ok},
  };
  for (const auto& [name, page] : pages) {
    SCOPED_TRACE(name);
    ExpectSameEntries(page);
  }
}

// Many entries (4 MB of them), so that the slices fill many batches and room
// for the entries is made from the density first seen, with the markup
// written in varying letter case and a few entries the pattern rejects.
Text BigPage(unsigned seed) {
  std::mt19937 random(seed);
  Text page = "<html>\r\n";
  for (int i = 0; page.size() <= (std::size_t{4} << 20); ++i) {
    Text opening = kOpening;
    for (char& c : opening) {
      if (c >= 'a' && c <= 'z' && random() % 4 == 0) c = static_cast<char>(c - 'a' + 'A');
    }
    const Text text = random() % 10 == 0 ? Gbk("没有句号") : Gbk("第") + std::to_string(i) + Gbk("条。");
    page += "      <tr>\r\n" + Entry("2026-01-" + std::to_string(i), text, opening) + "      </tr>\r\n";
  }
  return page;
}

TEST(PageAnalysisSlicesTest, MatchesTheWholePageScanAcrossBatches) {
  const Text page = BigPage(7);
  ASSERT_TRUE(PageFitsSlices(page));
  ExpectSameEntries(page);
  // Openings on every line around the middle, which merge into one slice.
  Text dense = page.substr(0, page.size() / 2);
  for (int i = 0; i < 1000; ++i) dense += kOpening + Gbk("第") + std::to_string(i) + "</td>\r\n";
  ExpectSameEntries(dense + page.substr(page.size() / 2));
}

// Random pages put together from pieces of the entry's markup, line ends,
// GBK characters, "。" and now and then a stray byte (a lone lead byte among
// them), in random order.
TEST(PageAnalysisSlicesTest, MatchesTheWholePageScanOnRandomPages) {
  const std::vector<Text> pieces = {
      kOpening,
      kOpening,
      kOpening + "2026</td>\r\n        <td>\r\n        \r\n ",
      kOpening + "2026</td>\r\n        <td>\r\n        \r\n ",
      "        <TD width=\"20%\" ALIGN=\"center\">",
      "</td>\r\n",
      "</TD>\r\n",
      "        <td>\r\n",
      "        \r\n ",
      "        \r\n",
      " ",
      "        ",
      "\r\n",
      "\n",
      "\r",
      Gbk("。"),
      Gbk("。"),
      Gbk("维修"),
      "2026-01-05 10:00",
      "<",
      "\xA1\xA3",
      "\xB0\x74",
      "\x80",
      "\xFF",
      "%",
  };
  std::mt19937 random(2026);
  int fitting = 0;
  std::size_t entries = 0;
  constexpr int kPages = 400;
  for (int n = 0; n < kPages; ++n) {
    Text page;
    const int length = 20 + static_cast<int>(random() % 300);
    for (int i = 0; i < length; ++i) {
      if (random() % 40 == 0) {
        page += static_cast<char>(1 + random() % 255);  // any byte but NUL
      } else {
        page += pieces[random() % pieces.size()];
      }
    }
    SCOPED_TRACE("random page " + std::to_string(n));
    fitting += PageFitsSlices(page) ? 1 : 0;
    entries += WholePageEntries(page).size();
    ExpectSameEntries(page);
    if (HasFatalFailure()) return;
  }
  // Most pages must take the pre-filter's path and hold entries, or this
  // proves little.
  EXPECT_GT(fitting, kPages / 2);
  EXPECT_GT(entries, std::size_t{kPages});
}

}  // namespace
}  // namespace morvessa
