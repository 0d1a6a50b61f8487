// The progress entries of a repair, in page order, kept with their texts one
// after another in one buffer.
//
// An entry held as two strings of its own takes two allocations and about
// 90 bytes more than its texts (a date of 19 bytes does not fit a string's
// inline buffer); a big page has hundreds of thousands of entries, whose
// memory then costs more time to obtain than the page takes to read. Kept
// like this, the entries take their texts and 8 bytes each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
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

  std::size_t size() const { return firstEntry_ + ends_.size() / 2; }
  bool empty() const { return size() == 0; }
  ProgressEntryView operator[](std::size_t index) const;
  Iterator begin() const;
  Iterator end() const;

  void clear();
  void Append(ProgressEntryView entry) {
    texts_.append(entry.date);
    EndText();
    texts_.append(entry.progress);
    EndText();
  }
  // Appends every entry of `more`, in its order, without copying a text:
  // its buffers are taken over as they are, and later entries go after them.
  void Append(ProgressEntries&& more);
  // Appends an entry whose texts `writeDate(text)` and `writeProgress(text)`
  // each append to the Text they are given, so that a text can be written
  // straight into place.
  template <typename WriteDate, typename WriteProgress>
  void AppendWritten(WriteDate writeDate, WriteProgress writeProgress) {
    writeDate(texts_);
    EndText();
    writeProgress(texts_);
    EndText();
  }

  // Makes room for `entries` more entries with `textBytes` more bytes of
  // texts, so that a big page's entries are not moved as they grow.
  void Reserve(std::size_t entries, std::size_t textBytes);
  // The bytes of texts held so far.
  std::size_t TextBytes() const { return earlierTextBytes_ + texts_.size(); }

  friend bool operator==(const ProgressEntries& a, const ProgressEntries& b);

 private:
  void EndText() {
    // A page is far smaller than this; the check keeps a stored end from
    // wrapping whatever the caller appends.
    if (texts_.size() > kMostTextBytes) ThrowTooLong();
    ends_.push_back(static_cast<std::uint32_t>(texts_.size()));
  }
  [[noreturn]] static void ThrowTooLong();

  static constexpr std::size_t kMostTextBytes = UINT32_MAX;

  // The entries of one buffer, from entry number `firstEntry` on.
  struct Part {
    Text texts;
    std::vector<std::uint32_t> ends;
    std::size_t firstEntry = 0;
  };
  // Entry `index` of a part's buffers, counted from the part's first.
  static ProgressEntryView EntryOf(std::string_view texts, const std::vector<std::uint32_t>& ends, std::size_t index);
  ProgressEntryView EarlierEntry(std::size_t index) const;

  // The buffers that entries are appended to. Entries joined on whole
  // (Append(ProgressEntries&&)) leave the buffers before them as earlier
  // parts; most entries have none.
  Text texts_;                       // date, progress, date, progress, ...
  std::vector<std::uint32_t> ends_;  // where each of those texts ends in texts_
  std::size_t firstEntry_ = 0;       // the number of the first entry in texts_
  std::vector<Part> earlier_;        // in entry order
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

inline ProgressEntryView ProgressEntries::EntryOf(std::string_view texts, const std::vector<std::uint32_t>& ends,
                                                  std::size_t index) {
  const std::size_t begin = index == 0 ? 0 : ends[2 * index - 1];
  const std::size_t dateEnd = ends[2 * index];
  return {texts.substr(begin, dateEnd - begin), texts.substr(dateEnd, ends[2 * index + 1] - dateEnd)};
}

inline ProgressEntryView ProgressEntries::operator[](std::size_t index) const {
  if (index < firstEntry_) return EarlierEntry(index);
  return EntryOf(texts_, ends_, index - firstEntry_);
}

}  // namespace morvessa
