#include "app/page_analysis.h"

#include "extract/regex_object.h"
#include "extract/text_between.h"
#include "textops/gbk.h"

namespace morvessa {
namespace {

// The left and right markers of the three summary cells of the result page.
// Each left marker has exactly four blanks after its CR LF. The third cell's
// align attribute really reads "cneter" on the server's page.
struct SummaryMarkers {
  Text left;
  Text right;
};

const SummaryMarkers kSummaryFields[3] = {
    {"<tr CLASS=\"text\">\r\n    <td align=\"center\">", "</td>"},
    {"</td>\r\n    <td align=\"left\">", "</td>"},
    {"</td>\r\n    <td align=\"cneter\">", "</td>"},
};

}  // namespace

const Text& ProgressPattern() {
  static const Text kPattern = Gbk(
      "        <td width=\"20%\" align=\"center\">(.*?)</td>\r\n"
      "        <td>\r\n"
      "        \r\n"
      " (.*?\\。)<*?");
  return kPattern;
}

PageContent AnalysePage(const Text& page) {
  PageContent content;
  for (std::size_t i = 0; i < content.summary.size(); ++i) {
    content.summary[i] = TextBetween(page, kSummaryFields[i].left, kSummaryFields[i].right);
  }
  RegexObject regex;
  regex.Create(ProgressPattern(), page, /*caseSensitive=*/false, /*multiline=*/true, /*global=*/true,
               /*expandQuotes=*/true);
  const int count = regex.MatchCount();
  content.entries.reserve(static_cast<std::size_t>(count));
  int unusedPosition = 0;
  for (int entry = 1; entry <= count; ++entry) {
    content.entries.push_back(
        {regex.SubmatchText(entry, 1, unusedPosition), regex.SubmatchText(entry, 2, unusedPosition)});
  }
  return content;
}

}  // namespace morvessa
