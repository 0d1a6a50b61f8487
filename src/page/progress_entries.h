// The progress entries of a repair, in page order, kept with their texts one
// after another in one buffer.
//
// An entry held as two strings of its own takes two allocations and about
// 90 bytes more than its texts (a date of 19 bytes does not fit a string's
// inline buffer); a big page has hundreds of thousands of entries, whose
// memory then costs more time to obtain than the page takes to read. Kept
// like this, the entries take their texts and 16 bytes each; read from a
// page that is handed over, they take only the 16 bytes and keep the page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include "textops/text.h"

namespace morvessa {

// One dated progress entry of the page: the date cell and the progress text
// up to and including its first "。".
struct ProgressEntry {
  Text date;
  Text progress;

  friend bool operator==(const ProgressEntry&, const ProgressEntry&) = default;
};

// An entry as it lies in ProgressEntries: valid while they are unchanged.
struct ProgressEntryView {
  std::string_view date;
  std::string_view progress;

  ProgressEntryView() = default;
  ProgressEntryView(std::string_view date, std::string_view progress) : date(date), progress(progress) {}
  ProgressEntryView(const ProgressEntry& entry) : date(entry.date), progress(entry.progress) {}  // NOLINT: a view of it

  // A copy that owns its texts.
  ProgressEntry Copy() const { return {Text(date), Text(progress)}; }

  friend bool operator==(const ProgressEntryView&, const ProgressEntryView&) = default;
};

class ProgressEntries {
 public:
  class Iterator;

  ProgressEntries() = default;
  ProgressEntries(std::initializer_list<ProgressEntryView> entries);
  // Entries whose texts lie in `page` are kept as places in it, and the page
  // with them (shared by copies), instead of copies of their texts.
  explicit ProgressEntries(std::shared_ptr<const Text> page);

  std::size_t size() const { return current_.firstEntry + current_.places.size(); }
  bool empty() const { return size() == 0; }
  ProgressEntryView operator[](std::size_t index) const;
  Iterator begin() const;
  Iterator end() const;

  // Removes every entry, and the page they were kept in.
  void clear();
  // Appends `entry`: as places in the page when both its texts lie in it,
  // else as copies of its texts.
  void Append(ProgressEntryView entry);
  // Appends every entry of `more`, in its order, without copying a text:
  // its buffers are taken over as they are, and later entries go after them.
  void Append(ProgressEntries&& more);
  // Appends an entry whose texts `writeDate(text)` and `writeProgress(text)`
  // each append to the Text they are given, so that a text can be written
  // straight into place.
  template <typename WriteDate, typename WriteProgress>
  void AppendWritten(WriteDate writeDate, WriteProgress writeProgress) {
    Place place;
    place.dateBegin = CopiedEnd();
    writeDate(current_.texts);
    place.dateEnd = place.progressBegin = CopiedEnd();
    writeProgress(current_.texts);
    place.progressEnd = CopiedEnd();
    current_.places.push_back(place);
  }

  // Makes room for `entries` more entries with `textBytes` more bytes of
  // copied texts, so that a big page's entries are not moved as they grow.
  void Reserve(std::size_t entries, std::size_t textBytes);
  // The bytes of texts copied so far (texts kept as places not counted).
  std::size_t TextBytes() const { return earlierTextBytes_ + current_.texts.size(); }

  friend bool operator==(const ProgressEntries& a, const ProgressEntries& b);

 private:
  // Where an entry's two texts are: offsets below the page's size are in
  // the page, the others in the copied texts after it.
  struct Place {
    std::uint32_t dateBegin = 0;
    std::uint32_t dateEnd = 0;
    std::uint32_t progressBegin = 0;
    std::uint32_t progressEnd = 0;
  };
  // The entries of one set of buffers, from entry number `firstEntry` on.
  struct Part {
    std::shared_ptr<const Text> page;  // null when no text is kept in a page
    Text texts;                        // the copied texts, one after another
    std::vector<Place> places;         // one per entry
    std::size_t firstEntry = 0;

    std::size_t PageBytes() const { return page ? page->size() : 0; }
    ProgressEntryView Entry(std::size_t index) const;  // counted from the part's first
  };

  // The offset of the end of the copied texts, checked to fit a Place.
  std::uint32_t CopiedEnd() const {
    const std::size_t end = current_.PageBytes() + current_.texts.size();
    if (end > kMostOffset) ThrowTooLong();
    return static_cast<std::uint32_t>(end);
  }
  [[noreturn]] static void ThrowTooLong();
  ProgressEntryView EarlierEntry(std::size_t index) const;

  static constexpr std::size_t kMostOffset = UINT32_MAX;

  // The part that entries are appended to. Entries joined on whole
  // (Append(ProgressEntries&&)) leave the parts before them as earlier
  // parts; most entries have none.
  Part current_;
  std::vector<Part> earlier_;  // in entry order
  std::size_t earlierTextBytes_ = 0;
};

class ProgressEntries::Iterator {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = ProgressEntryView;
  using difference_type = std::ptrdiff_t;
  using reference = ProgressEntryView;
  using pointer = void;

  Iterator() = default;
  Iterator(const ProgressEntries* entries, std::size_t index) : entries_(entries), index_(index) {}

  ProgressEntryView operator*() const { return (*entries_)[index_]; }
  ProgressEntryView operator[](difference_type n) const { return (*entries_)[index_ + n]; }
  Iterator& operator++() { ++index_; return *this; }
  Iterator operator++(int) { Iterator before = *this; ++index_; return before; }
  Iterator& operator--() { --index_; return *this; }
  Iterator operator--(int) { Iterator before = *this; --index_; return before; }
  Iterator& operator+=(difference_type n) { index_ += n; return *this; }
  Iterator& operator-=(difference_type n) { index_ -= n; return *this; }
  friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
  friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
  friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
  friend difference_type operator-(const Iterator& a, const Iterator& b) {
    return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
  }
  friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }
  friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.index_ <=> b.index_; }

 private:
  const ProgressEntries* entries_ = nullptr;
  std::size_t index_ = 0;
};

inline ProgressEntries::Iterator ProgressEntries::begin() const { return {this, 0}; }
inline ProgressEntries::Iterator ProgressEntries::end() const { return {this, size()}; }

inline ProgressEntryView ProgressEntries::Part::Entry(std::size_t index) const {
  const Place& place = places[index];
  const std::size_t pageBytes = PageBytes();
  const auto textOf = [&](std::size_t begin, std::size_t end) {
    if (begin < pageBytes) return std::string_view(*page).substr(begin, end - begin);
    return std::string_view(texts).substr(begin - pageBytes, end - begin);
  };
  return {textOf(place.dateBegin, place.dateEnd), textOf(place.progressBegin, place.progressEnd)};
}

inline ProgressEntryView ProgressEntries::operator[](std::size_t index) const {
  if (index < current_.firstEntry) return EarlierEntry(index);
  return current_.Entry(index - current_.firstEntry);
}

}  // namespace morvessa
