// The pieces the page analysis is made of, for readers that get a page a
// part at a time (app/arriving_page.h). Parts are pieces of a page cut at
// SafeCut places (app/entry_slices.h), or the whole page: the entries of the
// parts, one after another, are the entries of the page.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "app/repair_record.h"
#include "extract/regex_object.h"
#include "platform/memory/large_pages.h"
#include "textops/text.h"

namespace morvessa {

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

// Reads the entries of `part` into `found`, with `regex` for the slices the
// direct reading leaves to the engine. False when the part needs the whole-
// page scan (it does not fit the slicing, or the engine failed): the page's
// entries must then come from WholePageEntries.
bool ReadPart(RegexObject& regex, std::string_view part, EntryTexts& found);

// ReadPart for `part` into halves[0], or, from 1 MB on, cut in two near its
// middle where no match crosses the cut (SafeCut), into both halves side by
// side on two threads. Each half gathers its texts in one buffer, so the
// thread that reads the second half makes no allocation per entry, whose
// memory would come from a heap of its own and be given back from another
// thread.
bool ReadSideBySide(std::string_view part, std::array<EntryTexts, 2>& halves);

// The entries of texts gathered part by part, in the order given.
std::vector<ProgressEntry> EntriesOfParts(std::initializer_list<const EntryTexts*> parts);

// The three summary cells of a page (see AnalysePage).
std::array<Text, 3> PageSummary(const Text& page);

}  // namespace morvessa
