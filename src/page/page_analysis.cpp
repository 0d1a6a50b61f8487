#include "page/page_analysis.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "page/entry_reader.h"
#include "page/entry_slices.h"
#include "page/side_by_side.h"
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

// The engine reads the candidate slices a batch at a time: large enough that
// the cost of one run (engine, pattern, conversion set-up) does not count,
// small enough that the batch and its UTF-16 form stay in the cache and add
// little to the memory the page itself takes. A slice larger than this is
// read alone.
constexpr std::size_t kBatchBytes = 64 * 1024;

// Runs the progress pattern over `target` and calls `take(regex, n)` for
// every match n (1-based), in page order. False when the engine failed (none
// made, or the scan hit its limits).
template <typename Take>
bool ScanEntries(RegexObject& regex, Text target, Take take) {
  const bool scanned = regex.Create(ProgressPattern(), std::move(target), /*caseSensitive=*/false, /*multiline=*/true,
                                    /*global=*/true, /*expandQuotes=*/true);
  const int count = regex.MatchCount();
  for (int entry = 1; entry <= count; ++entry) take(std::as_const(regex), entry);
  return scanned;
}

// Appends groups 1 (the date) and 2 (the progress text) of match `n` of
// `regex` to `found`, each written straight into place.
void AppendMatch(const RegexObject& regex, int n, ProgressEntries& found) {
  found.AppendWritten([&](Text& text) { regex.AppendSubmatchText(n, 1, text); },
                      [&](Text& text) { regex.AppendSubmatchText(n, 2, text); });
}

// Makes room in `found` at once for `entries` entries in all, a sixteenth
// more for pages that get a little denser further on, with texts of the
// size seen so far: growing the entries of a big page by doubling would move
// them many times and take fresh memory each time.
void ReserveFor(std::size_t entries, ProgressEntries& found) {
  if (found.empty() || entries <= found.size()) return;
  const std::size_t more = entries + entries / 16 - found.size();
  found.Reserve(more, (found.TextBytes() + found.size() - 1) / found.size() * more);
}

// The entries of the page from its candidate slices (entry_slices.h), handed
// to `found`, or false when the page does not fit the slicing or the engine
// failed on a batch: the whole-page scan then decides, so that a page the
// engine cannot read gives what it gives there, not the entries of some
// batches only.
//
// A slice whose texts are plain is read straight from its bytes
// (entry_reader.h); the others are gathered into batches for the engine.
// Entries reach `found` in page order: a batch is scanned before the entries
// of a slice read after it are added.
bool EntriesOfSlices(RegexObject& regex, std::string_view page, ProgressEntries& found) {
  const auto take = [&found](const RegexObject& scanned, int n) { AppendMatch(scanned, n, found); };
  EntrySlices slices(page);
  Text batch;
  EntryReader reader;
  std::vector<ProgressEntryView> read;
  bool reserved = false;
  const std::size_t foundBefore = found.size();
  while (const auto slice = slices.Next()) {
    // Once a little of the page is read, its density of entries is known.
    if (!reserved && batch.empty() && slice->begin >= kBatchBytes && found.size() > foundBefore) {
      const double perByte = static_cast<double>(found.size() - foundBefore) / static_cast<double>(slice->begin);
      ReserveFor(foundBefore + static_cast<std::size_t>(perByte * static_cast<double>(page.size())), found);
      reserved = true;
    }
    const std::string_view piece = page.substr(slice->begin, slice->end - slice->begin);
    read.clear();
    if (reader.Read(piece, read)) {
      if (!batch.empty()) {
        if (!ScanEntries(regex, std::move(batch), take)) return false;
        batch.clear();  // a moved-from string is valid but unspecified
      }
      for (const ProgressEntryView entry : read) found.Append(entry);
      continue;
    }
    if (!batch.empty() && batch.size() + piece.size() > kBatchBytes) {
      if (!ScanEntries(regex, std::move(batch), take)) return false;
      batch.clear();
    }
    if (batch.empty()) batch.reserve(std::max(kBatchBytes, piece.size()));
    batch.append(piece);
  }
  if (!slices.PageFits()) return false;
  return batch.empty() || ScanEntries(regex, std::move(batch), take);
}

// The entries of `page` into `found`, as EntriesOfSlices finds them, with a
// regular-expression object of the calling thread's own.
bool EntriesOf(std::string_view page, ProgressEntries& found) {
  RegexObject regex;
  return EntriesOfSlices(regex, page, found);
}

// A page of this size or more is read in two halves side by side
// (ReadSideBySide): below it, starting a thread costs more than it saves.
constexpr std::size_t kSplitPageBytes = std::size_t{1} << 20;

// The summary cells of a page.
std::array<Text, 3> PageSummary(const Text& page) {
  std::array<Text, 3> summary;
  for (std::size_t i = 0; i < summary.size(); ++i) {
    summary[i] = TextBetween(page, kSummaryFields[i].left, kSummaryFields[i].right);
  }
  return summary;
}

// Reads `page` cut in two near its middle where no match crosses the cut
// (SafeCut), the halves side by side on two threads, and joins the second
// half's entries on after the first's; a page without such a place is read
// whole. `holder`, when not null, is the page, for the second half's entries
// to keep as `found` does. False when the whole-page scan must decide.
bool ReadSideBySide(std::string_view page, const std::shared_ptr<const Text>& holder, ProgressEntries& found) {
  const std::size_t cut = SafeCut(page, page.size() / 2);
  if (cut == std::string_view::npos) return EntriesOf(page, found);
  ProgressEntries second(holder);
  bool firstRead = false;
  bool secondRead = false;
  RunSideBySide([&] { firstRead = EntriesOf(page.substr(0, cut), found); },
                [&] { secondRead = EntriesOf(page.substr(cut), second); });
  if (!firstRead || !secondRead) return false;
  found.Append(std::move(second));
  return true;
}

// What both forms of AnalysePage do: the summary, then the entries read
// from the slices (a big page side by side), or those of the whole-page scan
// when the slices cannot decide. `holder`, when not null, is the page, which
// the entries then keep instead of copies of their texts.
PageContent Analyse(const Text& page, const std::shared_ptr<const Text>& holder) {
  PageContent content;
  content.summary = PageSummary(page);
  content.entries = ProgressEntries(holder);
  const bool read = page.size() < kSplitPageBytes ? EntriesOf(page, content.entries)
                                                   : ReadSideBySide(page, holder, content.entries);
  if (!read) content.entries = WholePageEntries(page);
  return content;
}

}  // namespace

const Text& ProgressPattern() {
  static const Text kPattern = Text(EntryOpening()) + "(.*?)" + Text(AfterDateCell()) + Gbk("(.*?\\。)<*?");
  return kPattern;
}

PageContent AnalysePage(const Text& page) { return Analyse(page, nullptr); }

PageContent AnalysePage(Text&& page) {
  const auto holder = std::make_shared<const Text>(std::move(page));
  return Analyse(*holder, holder);
}

ProgressEntries WholePageEntries(const Text& page) {
  RegexObject regex;
  ProgressEntries found;
  // A failed scan simply finds no entry.
  (void)ScanEntries(regex, page, [&found](const RegexObject& scanned, int n) { AppendMatch(scanned, n, found); });
  return found;
}

}  // namespace morvessa
