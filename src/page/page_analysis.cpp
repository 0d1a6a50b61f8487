#include "page/page_analysis.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "page/entry_slices.h"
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

// The markup the progress pattern requires between the date and the
// progress text: the date cell's closing tag, the progress cell's opening
// tag and a blank line, with CR LF line ends, then one blank.
constexpr std::string_view kAfterDateCell = "</td>\r\n        <td>\r\n        \r\n ";

// The engine reads the slices a batch at a time: a result page's slices in
// one run; a larger page's in runs whose UTF-16 form stays small, so that
// its memory and time grow with the page and no faster. A slice larger than
// this is read alone.
constexpr std::size_t kBatchBytes = 64 * 1024;

// Appends every match of the progress pattern in `target` to `found`: group 1
// (the date) and group 2 (the progress text). False when the engine failed
// (none made, or the scan hit its limits).
bool ScanEntries(RegexObject& regex, Text target, ProgressEntries& found) {
  const bool scanned = regex.Create(ProgressPattern(), std::move(target), /*caseSensitive=*/false, /*multiline=*/true,
                                    /*global=*/true, /*expandQuotes=*/true);
  const int count = regex.MatchCount();
  int position = 0;
  for (int n = 1; n <= count; ++n) {
    found.Append({regex.SubmatchText(n, 1, position), regex.SubmatchText(n, 2, position)});
  }
  return scanned;
}

// Makes room for the entries of the whole page once the first batch has
// shown their density (a sixteenth more for pages that get a little denser
// further on): grown by doubling, the entries of a big page would take
// half as much memory again while they move.
void ReserveFor(std::size_t pageBytes, std::size_t readBytes, ProgressEntries& found) {
  if (found.empty() || readBytes == 0 || readBytes >= pageBytes) return;
  const double perByte = static_cast<double>(found.size()) / static_cast<double>(readBytes);
  const auto entries = static_cast<std::size_t>(perByte * static_cast<double>(pageBytes));
  found.reserve(entries + entries / 16);
  // Megabytes of entries are written into fresh memory: large pages make
  // that a few page faults instead of one per 4 KiB, and the room of the
  // entries foreseen (not of the margin) is made resident in one call.
  platform::AdviseLargePages(found.data(), found.capacity() * sizeof(ProgressEntry));
  if (found.capacity() * sizeof(ProgressEntry) >= platform::kLargePageBytes) {
    platform::MakeResident(found.data(), entries * sizeof(ProgressEntry));
  }
}

// The entries of the page's slices (entry_slices.h) into `found`, or false
// when the page does not fit the slicing or the engine failed on a batch:
// the whole-page scan then decides, so that a page the engine cannot read
// gives what it gives there, not the entries of some batches only.
bool EntriesOfSlices(std::string_view page, ProgressEntries& found) {
  RegexObject regex;
  EntrySlices slices(page);
  Text batch;
  bool reserved = false;
  while (const auto slice = slices.Next()) {
    const std::string_view piece = page.substr(slice->begin, slice->end - slice->begin);
    if (!batch.empty() && batch.size() + piece.size() > kBatchBytes) {
      if (!ScanEntries(regex, std::move(batch), found)) return false;
      batch.clear();  // a moved-from string is valid but unspecified
      if (!reserved) ReserveFor(page.size(), slice->begin, found);
      reserved = true;
    }
    if (batch.empty()) batch.reserve(std::max(kBatchBytes, piece.size()));  // one block per batch, not a doubling
    batch.append(piece);
  }
  if (!slices.PageFits()) return false;
  return batch.empty() || ScanEntries(regex, std::move(batch), found);
}

// The summary cells of a page.
std::array<Text, 3> PageSummary(const Text& page) {
  std::array<Text, 3> summary;
  for (std::size_t i = 0; i < summary.size(); ++i) {
    summary[i] = TextBetween(page, kSummaryFields[i].left, kSummaryFields[i].right);
  }
  return summary;
}

}  // namespace

const Text& ProgressPattern() {
  static const Text kPattern = Text(EntryOpening()) + "(.*?)" + Text(kAfterDateCell) + Gbk("(.*?\\。)<*?");
  return kPattern;
}

PageContent AnalysePage(const Text& page) {
  PageContent content;
  content.summary = PageSummary(page);
  if (!EntriesOfSlices(page, content.entries)) content.entries = WholePageEntries(page);
  return content;
}

ProgressEntries WholePageEntries(const Text& page) {
  RegexObject regex;
  ProgressEntries found;
  (void)ScanEntries(regex, page, found);  // a failed scan simply finds no entry
  return found;
}

}  // namespace morvessa
