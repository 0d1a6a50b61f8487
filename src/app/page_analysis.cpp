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

// The entries made as they are found.
class EntryList {
 public:
  // Groups 1 (the date) and 2 (the progress text) of match `n`.
  void Append(const RegexObject& regex, int n) {
    int unusedPosition = 0;
    Text date = regex.SubmatchText(n, 1, unusedPosition);
    entries_.push_back({std::move(date), regex.SubmatchText(n, 2, unusedPosition)});
  }
  std::size_t Count() const { return entries_.size(); }

  // Makes room at once for `entries` entries, a sixteenth more for pages
  // that get a little denser further on: growing the list of a big page by
  // doubling would move every entry many times.
  void ReserveFor(std::size_t entries) {
    entries_.reserve(entries + entries / 16);
    platform::PreferLargePages(entries_.data(), entries_.capacity() * sizeof(ProgressEntry));
  }

  std::vector<ProgressEntry> Entries() { return std::move(entries_); }

 private:
  std::vector<ProgressEntry> entries_;
};

// The dates and progress texts found so far, one after another in one
// buffer, made into entries at the end. An entry costs two allocations and
// 64 bytes more than its texts; gathered like this, the texts of a big page
// take less than half the memory its entries take, so the page can be let go
// before the entries are made.
class EntryTexts {
 public:
  // Groups 1 (the date) and 2 (the progress text) of match `n`.
  void Append(const RegexObject& regex, int n) {
    regex.AppendSubmatchText(n, 1, bytes_);
    ends_.push_back(bytes_.size());
    regex.AppendSubmatchText(n, 2, bytes_);
    ends_.push_back(bytes_.size());
  }
  std::size_t Count() const { return ends_.size() / 2; }

  // Makes room at once for `entries` entries of the size seen so far, with
  // the same margin as EntryList.
  void ReserveFor(std::size_t entries) {
    if (Count() == 0) return;
    const std::size_t room = entries + entries / 16;
    bytes_.reserve((bytes_.size() + Count() - 1) / Count() * room);
    ends_.reserve(2 * room);
    platform::PreferLargePages(bytes_.data(), bytes_.capacity());
    platform::PreferLargePages(ends_.data(), ends_.capacity() * sizeof(std::size_t));
  }

  std::vector<ProgressEntry> Entries() const {
    std::vector<ProgressEntry> entries;
    entries.reserve(Count());
    platform::ProvideNow(entries.data(), entries.capacity() * sizeof(ProgressEntry));
    const std::string_view bytes(bytes_);
    std::size_t begin = 0;
    for (std::size_t i = 0; i < ends_.size(); i += 2) {
      const std::size_t dateEnd = ends_[i];
      const std::size_t progressEnd = ends_[i + 1];
      entries.push_back({Text(bytes.substr(begin, dateEnd - begin)), Text(bytes.substr(dateEnd, progressEnd - dateEnd))});
      begin = progressEnd;
    }
    return entries;
  }

 private:
  Text bytes_;
  std::vector<std::size_t> ends_;  // the end of each date, then of its progress text
};

// The entries of the page from its candidate slices (entry_slices.h), handed
// to `found` (an EntryList or EntryTexts), or false when the page does not
// fit the slicing or the engine failed on a batch: the whole-page scan then
// decides, so that a page the engine cannot read gives what it gives there,
// not the entries of some batches only.
template <typename Found>
bool EntriesOfSlices(RegexObject& regex, std::string_view page, Found& found) {
  const auto take = [&found](const RegexObject& scanned, int n) { found.Append(scanned, n); };
  EntrySlices slices(page);
  Text batch;
  bool reserved = false;
  while (const auto slice = slices.Next()) {
    const std::string_view piece = page.substr(slice->begin, slice->end - slice->begin);
    if (!batch.empty() && batch.size() + piece.size() > kBatchBytes) {
      if (!ScanEntries(regex, std::move(batch), take)) return false;
      batch.clear();  // a moved-from string is valid but unspecified
      // After the first batch the page's density of entries is known.
      if (!reserved) {
        const double perByte = static_cast<double>(found.Count()) / static_cast<double>(slice->begin);
        found.ReserveFor(static_cast<std::size_t>(perByte * static_cast<double>(page.size())));
        reserved = true;
      }
    }
    if (batch.empty()) batch.reserve(std::max(kBatchBytes, piece.size()));
    batch.append(piece);
  }
  if (!slices.PageFits()) return false;
  return batch.empty() || ScanEntries(regex, std::move(batch), take);
}

// What both forms of AnalysePage do; `release`, when not null, is the page
// itself, which is let go once nothing more is read from it.
template <typename Found>
PageContent Analyse(const Text& page, Text* release) {
  PageContent content;
  for (std::size_t i = 0; i < content.summary.size(); ++i) {
    content.summary[i] = TextBetween(page, kSummaryFields[i].left, kSummaryFields[i].right);
  }
  RegexObject regex;
  Found found;
  if (!EntriesOfSlices(regex, page, found)) {
    content.entries = WholePageEntries(page);
    return content;
  }
  if (release != nullptr) Text().swap(*release);
  content.entries = found.Entries();
  return content;
}

}  // namespace

const Text& ProgressPattern() {
  static const Text kPattern = Text(EntryOpening()) + Gbk("(.*?)</td>\r\n"
                                                          "        <td>\r\n"
                                                          "        \r\n"
                                                          " (.*?\\。)<*?");
  return kPattern;
}

PageContent AnalysePage(const Text& page) { return Analyse<EntryList>(page, nullptr); }

PageContent AnalysePage(Text&& page) {
  if (page.size() < kReleasedPageBytes) return Analyse<EntryList>(page, nullptr);
  return Analyse<EntryTexts>(page, &page);
}

std::vector<ProgressEntry> WholePageEntries(const Text& page) {
  RegexObject regex;
  EntryList found;
  // A failed scan simply finds no entry.
  (void)ScanEntries(regex, page, [&found](const RegexObject& scanned, int n) { found.Append(scanned, n); });
  return found.Entries();
}

}  // namespace morvessa
