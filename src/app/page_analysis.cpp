#include "app/page_analysis.h"

#include <algorithm>
#include <utility>

#include "app/entry_slices.h"
#include "extract/regex_object.h"
#include "extract/text_between.h"
#include "platform/memory/large_pages.h"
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

// The engine reads the candidate slices a batch at a time: large enough that
// the cost of one run (engine, pattern, conversion set-up) does not count,
// small enough that the batch and its UTF-16 form stay in the cache and add
// little to the memory the page itself takes. A slice larger than this is
// read alone.
constexpr std::size_t kBatchBytes = 64 * 1024;

// Runs the progress pattern over `target` and appends groups 1 and 2 of every
// match to `entries`. False when the engine failed (none made, or the scan
// hit its limits), with nothing appended.
bool AppendEntries(RegexObject& regex, Text target, std::vector<ProgressEntry>& entries) {
  const bool scanned = regex.Create(ProgressPattern(), std::move(target), /*caseSensitive=*/false, /*multiline=*/true,
                                    /*global=*/true, /*expandQuotes=*/true);
  const int count = regex.MatchCount();
  int unusedPosition = 0;
  for (int entry = 1; entry <= count; ++entry) {
    entries.push_back(
        {regex.SubmatchText(entry, 1, unusedPosition), regex.SubmatchText(entry, 2, unusedPosition)});
  }
  return scanned;
}

// The entries of the page from its candidate slices (entry_slices.h), or
// false when the page does not fit the slicing or the engine failed on a
// batch: the whole-page scan then decides, so that a page the engine cannot
// read gives what it gives there, not the entries of some batches only.
bool AppendEntriesOfSlices(RegexObject& regex, const Text& page, std::vector<ProgressEntry>& entries) {
  EntrySlices slices(page);
  Text batch;
  bool reserved = false;
  while (const auto slice = slices.Next()) {
    const std::string_view piece = std::string_view(page).substr(slice->begin, slice->end - slice->begin);
    if (!batch.empty() && batch.size() + piece.size() > kBatchBytes) {
      if (!AppendEntries(regex, std::move(batch), entries)) return false;
      batch.clear();  // a moved-from string is valid but unspecified
      // Growing the list of a large page by doubling would move every entry
      // many times. After the first batch the page's density of entries is
      // known: room for the whole page is made once, a sixteenth more for
      // pages that are a little denser further on (others grow as usual).
      if (!reserved) {
        const double perByte = static_cast<double>(entries.size()) / static_cast<double>(slice->begin);
        entries.reserve(static_cast<std::size_t>(perByte * static_cast<double>(page.size()) * (17.0 / 16.0)));
        platform::PreferLargePages(entries.data(), entries.capacity() * sizeof(ProgressEntry));
        reserved = true;
      }
    }
    if (batch.empty()) batch.reserve(std::max(kBatchBytes, piece.size()));
    batch.append(piece);
  }
  if (!slices.PageFits()) return false;
  return batch.empty() || AppendEntries(regex, std::move(batch), entries);
}

}  // namespace

const Text& ProgressPattern() {
  static const Text kPattern = Text(EntryOpening()) + Gbk("(.*?)</td>\r\n"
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
  if (!AppendEntriesOfSlices(regex, page, content.entries)) content.entries = WholePageEntries(page);
  return content;
}

std::vector<ProgressEntry> WholePageEntries(const Text& page) {
  RegexObject regex;
  std::vector<ProgressEntry> entries;
  (void)AppendEntries(regex, page, entries);  // a failed scan simply finds no entry
  return entries;
}

}  // namespace morvessa
