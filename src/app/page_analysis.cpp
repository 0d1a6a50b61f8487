#include "app/page_analysis.h"

#include <algorithm>
#include <array>
#include <utility>

#include "app/entry_reader.h"
#include "app/entry_slices.h"
#include "app/side_by_side.h"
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
  void Add(std::string_view date, std::string_view progress) { entries_.push_back({Text(date), Text(progress)}); }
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
  void Add(std::string_view date, std::string_view progress) {
    bytes_.append(date);
    ends_.push_back(bytes_.size());
    bytes_.append(progress);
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
    AppendEntriesTo(entries);
    return entries;
  }
  // Appends the entries to `entries`.
  void AppendEntriesTo(std::vector<ProgressEntry>& entries) const {
    entries.reserve(entries.size() + Count());
    platform::ProvideNow(entries.data() + entries.size(), Count() * sizeof(ProgressEntry));
    const std::string_view bytes(bytes_);
    std::size_t begin = 0;
    for (std::size_t i = 0; i < ends_.size(); i += 2) {
      const std::size_t dateEnd = ends_[i];
      const std::size_t progressEnd = ends_[i + 1];
      entries.push_back({Text(bytes.substr(begin, dateEnd - begin)), Text(bytes.substr(dateEnd, progressEnd - dateEnd))});
      begin = progressEnd;
    }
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
//
// A slice whose texts are plain is read straight from its bytes
// (entry_reader.h); the others are gathered into batches for the engine.
// Entries reach `found` in page order: a batch is scanned before the entries
// of a slice read after it are added.
template <typename Found>
bool EntriesOfSlices(RegexObject& regex, std::string_view page, Found& found) {
  const auto take = [&found](const RegexObject& scanned, int n) { found.Append(scanned, n); };
  EntrySlices slices(page);
  Text batch;
  EntryReader reader;
  std::vector<EntrySpan> spans;
  bool reserved = false;
  const std::size_t foundBefore = found.Count();
  while (const auto slice = slices.Next()) {
    // Once a little of the page is read, its density of entries is known.
    if (!reserved && batch.empty() && slice->begin >= kBatchBytes && found.Count() > foundBefore) {
      const double perByte = static_cast<double>(found.Count() - foundBefore) / static_cast<double>(slice->begin);
      found.ReserveFor(foundBefore + static_cast<std::size_t>(perByte * static_cast<double>(page.size())));
      reserved = true;
    }
    const std::string_view piece = page.substr(slice->begin, slice->end - slice->begin);
    spans.clear();
    if (reader.Read(piece, spans)) {
      if (!batch.empty()) {
        if (!ScanEntries(regex, std::move(batch), take)) return false;
        batch.clear();  // a moved-from string is valid but unspecified
      }
      for (const EntrySpan& span : spans) {
        found.Add(piece.substr(span.dateBegin, span.dateEnd - span.dateBegin),
                  piece.substr(span.progressBegin, span.progressEnd - span.progressBegin));
      }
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
template <typename Found>
bool EntriesOf(std::string_view page, Found& found) {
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
// (SafeCut), the halves side by side on two threads; a page without such a
// place goes into halves[0] alone. Each half gathers its texts in one buffer,
// so the thread that reads the second half makes no allocation per entry,
// whose memory would come from a heap of its own and be given back from
// another thread. False when the whole-page scan must decide.
bool ReadSideBySide(std::string_view page, std::array<EntryTexts, 2>& halves) {
  const std::size_t cut = SafeCut(page, page.size() / 2);
  if (cut == std::string_view::npos) return EntriesOf(page, halves[0]);
  bool firstRead = false;
  bool secondRead = false;
  RunSideBySide([&] { firstRead = EntriesOf(page.substr(0, cut), halves[0]); },
                [&] { secondRead = EntriesOf(page.substr(cut), halves[1]); });
  return firstRead && secondRead;
}

// The entries of both halves, in page order.
std::vector<ProgressEntry> EntriesOfHalves(const std::array<EntryTexts, 2>& halves) {
  std::vector<ProgressEntry> entries;
  entries.reserve(halves[0].Count() + halves[1].Count());
  for (const EntryTexts& half : halves) half.AppendEntriesTo(entries);
  return entries;
}

// The entries of `page`, read from its slices; false when the whole-page
// scan must decide. `release`, when not null, is the page itself, let go
// before the entries are made. A small page is read into `Found` straight
// away; a big one side by side (ReadSideBySide).
template <typename Found>
bool EntriesOfPage(std::string_view page, Text* release, std::vector<ProgressEntry>& entries) {
  if (page.size() < kSplitPageBytes) {
    Found found;
    if (!EntriesOf(page, found)) return false;
    if (release != nullptr) Text().swap(*release);
    entries = found.Entries();
    return true;
  }
  std::array<EntryTexts, 2> halves;
  if (!ReadSideBySide(page, halves)) return false;
  if (release != nullptr) Text().swap(*release);
  entries = EntriesOfHalves(halves);
  return true;
}

// What both forms of AnalysePage do; `release`, when not null, is the page
// itself, which is let go once nothing more is read from it.
template <typename Found>
PageContent Analyse(const Text& page, Text* release) {
  PageContent content;
  content.summary = PageSummary(page);
  if (!EntriesOfPage<Found>(page, release, content.entries)) content.entries = WholePageEntries(page);
  return content;
}

}  // namespace

const Text& ProgressPattern() {
  static const Text kPattern = Text(EntryOpening()) + "(.*?)" + Text(AfterDateCell()) + Gbk("(.*?\\。)<*?");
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
