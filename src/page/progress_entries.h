// The progress entries of a repair, in page order, each owning its two texts.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <utility>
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

// An entry's two texts as views, valid while the entry is unchanged.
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

// The entries of a page, in page order.
class ProgressEntries {
 public:
  using const_iterator = std::vector<ProgressEntry>::const_iterator;

  ProgressEntries() = default;
  ProgressEntries(std::initializer_list<ProgressEntry> entries) : entries_(entries) {}

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const ProgressEntry& operator[](std::size_t index) const { return entries_[index]; }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }

  void clear() { entries_.clear(); }
  void reserve(std::size_t entries) { entries_.reserve(entries); }
  std::size_t capacity() const { return entries_.capacity(); }
  // The storage of the entries, with room for capacity() of them.
  const ProgressEntry* data() const { return entries_.data(); }
  void Append(const ProgressEntry& entry) { entries_.push_back(entry); }
  void Append(ProgressEntry&& entry) { entries_.push_back(std::move(entry)); }

  friend bool operator==(const ProgressEntries&, const ProgressEntries&) = default;

 private:
  std::vector<ProgressEntry> entries_;
};

}  // namespace morvessa
