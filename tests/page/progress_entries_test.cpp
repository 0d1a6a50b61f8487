// The entries of a page kept in shared buffers: however they were put
// together (one by one, whole lists joined on, or as places in a page), they
// read the same.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "page/progress_entries.h"

namespace morvessa {
namespace {

// Entry i of the lists below; some texts are empty, as cells can be.
ProgressEntry Nth(int i) {
  return {i % 3 == 0 ? Text() : "2026-12-" + std::to_string(i), i % 4 == 1 ? Text() : "step " + std::to_string(i)};
}

ProgressEntries EntriesFrom(int begin, int end) {
  ProgressEntries entries;
  for (int i = begin; i < end; ++i) entries.Append(Nth(i));
  return entries;
}

TEST(ProgressEntriesTest, ReadTheSameHoweverTheyWereJoined) {
  constexpr int kCount = 10;
  const ProgressEntries oneByOne = EntriesFrom(0, kCount);

  ProgressEntries halves = EntriesFrom(0, 4);
  halves.Append(EntriesFrom(4, kCount));

  // A list that is itself joined, then joined on, then appended to.
  ProgressEntries nested = EntriesFrom(2, 5);
  nested.Append(EntriesFrom(5, 7));
  ProgressEntries mixed = EntriesFrom(0, 2);
  mixed.Append(ProgressEntries());
  mixed.Append(std::move(nested));
  mixed.Append(EntriesFrom(7, 8));
  for (int i = 8; i < kCount; ++i) mixed.Append(Nth(i));

  ProgressEntries intoEmpty;
  intoEmpty.Append(EntriesFrom(0, kCount));

  // Entries kept as places in a page, but for those whose texts lie
  // elsewhere; the page outlives the list it was given to, in a copy.
  ProgressEntries inPage;
  {
    auto page = std::make_shared<Text>("<page>");
    std::vector<std::pair<std::size_t, std::size_t>> at;  // where each date and progress text starts
    for (int i = 0; i < kCount; ++i) {
      const ProgressEntry entry = Nth(i);
      at.emplace_back(page->size(), page->size() + entry.date.size() + 1);
      *page += entry.date + "|" + entry.progress + "|";
    }
    ProgressEntries built(page);
    const std::string_view bytes(*page);
    for (int i = 0; i < kCount; ++i) {
      const ProgressEntry entry = Nth(i);
      if (i == 5) {
        built.Append(entry);  // texts outside the page
      } else {
        const auto [date, progress] = at[static_cast<std::size_t>(i)];
        built.Append({bytes.substr(date, entry.date.size()), bytes.substr(progress, entry.progress.size())});
      }
    }
    ProgressEntries joined = EntriesFrom(kCount, kCount);
    joined.Append(std::move(built));
    inPage = joined;
  }

  const std::pair<const char*, const ProgressEntries*> cases[] = {
      {"halves", &halves}, {"mixed", &mixed}, {"into an empty list", &intoEmpty}, {"kept in a page", &inPage}};
  for (const auto& [name, entries] : cases) {
    SCOPED_TRACE(name);
    ASSERT_EQ(entries->size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i) EXPECT_EQ((*entries)[static_cast<std::size_t>(i)], ProgressEntryView(Nth(i)));
    std::vector<ProgressEntry> iterated;
    for (const ProgressEntryView entry : *entries) iterated.push_back(entry.Copy());
    EXPECT_EQ(iterated.size(), static_cast<std::size_t>(kCount));
    EXPECT_EQ(iterated.back(), Nth(kCount - 1));
    EXPECT_EQ(*entries, oneByOne);
  }
  EXPECT_EQ(halves.TextBytes(), oneByOne.TextBytes());
  EXPECT_LT(inPage.TextBytes(), Nth(5).date.size() + Nth(5).progress.size() + 1);  // only entry 5 is copied
  EXPECT_NE(halves, EntriesFrom(0, kCount - 1));
  ProgressEntries changed = EntriesFrom(0, kCount - 1);
  changed.Append({"2026-12-99", "other"});
  EXPECT_NE(halves, changed);
}

}  // namespace
}  // namespace morvessa
