/*
 * Out-of-line members of ProgressEntries: building from a list, clearing, joining another set of
 * entries by taking over its buffers, finding an entry in an earlier part, comparing, and
 * reserving room. A join turns the current buffer into an earlier part and renumbers the other
 * side's parts after this one's entries.
 */
#include "app/progress_entries.h"

#include <stdexcept>
#include <utility>

#include "platform/memory/large_pages.h"

namespace morvessa {

ProgressEntries::ProgressEntries(std::initializer_list<ProgressEntryView> entries) {
  for (const ProgressEntryView& entry : entries) Append(entry);
}

void ProgressEntries::clear() {
  texts_.clear();
  ends_.clear();
  firstEntry_ = 0;
  earlier_.clear();
  earlierTextBytes_ = 0;
}

void ProgressEntries::Append(ProgressEntries&& more) {
  if (more.empty()) return;
  if (empty()) {
    *this = std::move(more);
    return;
  }
  // Example: with 3 entries here, and more holding 2 in an earlier part and 4 in its current
  // buffer, base is 3, that part starts at entry 3 and firstEntry_ becomes 5.
  const std::size_t base = size();
  if (!ends_.empty()) {
    earlierTextBytes_ += texts_.size();
    earlier_.push_back({std::move(texts_), std::move(ends_), firstEntry_});
  }
  for (Part& part : more.earlier_) {
    earlierTextBytes_ += part.texts.size();
    earlier_.push_back({std::move(part.texts), std::move(part.ends), base + part.firstEntry});
  }
  texts_ = std::move(more.texts_);
  ends_ = std::move(more.ends_);
  firstEntry_ = base + more.firstEntry_;
  more.clear();
}

ProgressEntryView ProgressEntries::EarlierEntry(std::size_t index) const {
  // The last part that starts at or before `index`; there are few parts.
  auto part = earlier_.end();
  // operator[] calls this only for an index below firstEntry_, so some part starts at or before it
  // and the backward walk stops.
  do --part; while (part->firstEntry > index);
  return EntryOf(part->texts, part->ends, index - part->firstEntry);
}

bool operator==(const ProgressEntries& a, const ProgressEntries& b) {
  if (a.earlier_.empty() && b.earlier_.empty()) return a.texts_ == b.texts_ && a.ends_ == b.ends_;
  // Equal entries may be split differently across parts, so they are compared one by one.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

void ProgressEntries::Reserve(std::size_t entries, std::size_t textBytes) {
  texts_.reserve(texts_.size() + textBytes);
  ends_.reserve(ends_.size() + 2 * entries);
  platform::PreferLargePages(texts_.data(), texts_.capacity());
  platform::PreferLargePages(ends_.data(), ends_.capacity() * sizeof(std::uint32_t));
}

void ProgressEntries::ThrowTooLong() { throw std::length_error("progress entries of more than 4 GiB of text"); }

}  // namespace morvessa
