/*
 * Holds progress entries as places in a shared page when both texts lie in it, and otherwise as
 * copies written into the current part. Appends go to current_. Merging another list moves its
 * parts into earlier_, shifting each part's firstEntry by the entries already held, so
 * EarlierEntry finds an index's part by first entry.
 */
#include "page/progress_entries.h"

#include <functional>
#include <stdexcept>
#include <utility>

#include "platform/memory/large_pages.h"

namespace morvessa {
namespace {

// True when `text` is a part of `page`; an empty text is anywhere.
bool LiesIn(std::string_view text, std::string_view page) {
  // std::less_equal gives a total order on pointers, so comparing pointers into unrelated buffers
  // is well defined where the built-in <= need not be.
  const std::less_equal<const char*> notAfter;
  return text.empty() ||
         (notAfter(page.data(), text.data()) && notAfter(text.data() + text.size(), page.data() + page.size()));
}

// The place of `text` in `page`, where LiesIn: [begin, end).
std::pair<std::uint32_t, std::uint32_t> PlaceIn(std::string_view text, std::string_view page) {
  if (text.empty()) return {0, 0};
  const auto begin = static_cast<std::uint32_t>(text.data() - page.data());
  return {begin, static_cast<std::uint32_t>(begin + text.size())};
}

}  // namespace

ProgressEntries::ProgressEntries(std::initializer_list<ProgressEntryView> entries) {
  for (const ProgressEntryView& entry : entries) Append(entry);
}

ProgressEntries::ProgressEntries(std::shared_ptr<const Text> page) {
  // A page too large for a Place (far beyond any answer's bound) is not
  // kept: its entries' texts are copied.
  if (page && page->size() <= kMostOffset) current_.page = std::move(page);
}

void ProgressEntries::clear() { *this = ProgressEntries(); }

void ProgressEntries::Append(ProgressEntryView entry) {
  if (current_.page) {
    const std::string_view page(*current_.page);
    // Both texts must lie in the page to store a place. An entry with an empty date and a progress
    // text at bytes 10..40 of the page gives the place {0, 0, 10, 40}.
    if (LiesIn(entry.date, page) && LiesIn(entry.progress, page)) {
      const auto [dateBegin, dateEnd] = PlaceIn(entry.date, page);
      const auto [progressBegin, progressEnd] = PlaceIn(entry.progress, page);
      current_.places.push_back({dateBegin, dateEnd, progressBegin, progressEnd});
      return;
    }
  }
  AppendWritten([&entry](Text& text) { text.append(entry.date); }, [&entry](Text& text) { text.append(entry.progress); });
}

void ProgressEntries::Append(ProgressEntries&& more) {
  if (more.empty()) return;
  // An empty list takes the other's parts whole, page included, with no firstEntry shifted.
  if (empty()) {
    *this = std::move(more);
    return;
  }
  const std::size_t base = size();
  if (!current_.places.empty()) {
    earlierTextBytes_ += current_.texts.size();
    earlier_.push_back(std::move(current_));
  }
  for (Part& part : more.earlier_) {
    // With 5 entries held here, a part of the other list starting at its entry 2 now starts at
    // entry 7.
    part.firstEntry += base;
    earlierTextBytes_ += part.texts.size();
    earlier_.push_back(std::move(part));
  }
  current_ = std::move(more.current_);
  current_.firstEntry += base;
  more = ProgressEntries();
}

void ProgressEntries::Reserve(std::size_t entries, std::size_t textBytes) {
  current_.texts.reserve(current_.texts.size() + textBytes);
  current_.places.reserve(current_.places.size() + entries);
  platform::PreferLargePages(current_.texts.data(), current_.texts.capacity());
  platform::PreferLargePages(current_.places.data(), current_.places.capacity() * sizeof(Place));
}

ProgressEntryView ProgressEntries::EarlierEntry(std::size_t index) const {
  // The last part that starts at or before `index`; there are few parts.
  auto part = earlier_.end();
  // Walks back from the last earlier part until one starts at or before index, so index must fall
  // within the earlier parts.
  do --part; while (part->firstEntry > index);
  return part->Entry(index - part->firstEntry);
}

bool operator==(const ProgressEntries& a, const ProgressEntries& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

void ProgressEntries::ThrowTooLong() { throw std::length_error("progress entries of more than 4 GiB of text"); }

}  // namespace morvessa
