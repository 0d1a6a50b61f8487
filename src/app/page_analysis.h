// Reading a result page: the three summary cells and the progress entries.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "app/repair_record.h"
#include "textops/text.h"
#include "web/fetch_bounds.h"

namespace morvessa {

// The regular expression that finds one progress entry: group 1 is the date,
// group 2 the progress text up to and including the first "。".
const Text& ProgressPattern();

// The summary cells (each searched from the start of the page, ASCII case
// ignored; empty when its markers are missing) and every match of
// ProgressPattern (case ignored, multiline), in page order. No entries when
// no regular-expression engine could be made.
//
// The entries are found on the parts of the page that can hold one
// (app/entry_slices.h) and are those the pattern finds in the whole page.
PageContent AnalysePage(const Text& page);

// The same for a page the caller hands over: a page of kReleasedPageBytes or
// more is let go as soon as the entries' texts are taken from it, before the
// entries are made, so that a big page and its entries never take memory at
// the same time. Below that size the memory saved does not pay for
// gathering the texts first.
inline constexpr std::size_t kReleasedPageBytes = std::size_t{4} << 20;
PageContent AnalysePage(Text&& page);

// AnalysePage for a page read while it arrives: the body watcher of the
// fetch whose page is then handed to Finish. Big answers have most of their
// entries read before the last byte is in; what Finish returns is what
// AnalysePage(std::move(page)) returns.
//
// Watch one fetch at a time, and call Finish on the thread that fetched.
class ArrivingPage final : public BodyWatcher {
 public:
  ArrivingPage();
  ~ArrivingPage() override;
  ArrivingPage(const ArrivingPage&) = delete;
  ArrivingPage& operator=(const ArrivingPage&) = delete;

  void AnswerStarted(std::size_t declaredBytes) override;
  void BodyArrived(std::string_view body) override;

  // The content of `page`, the page the fetch returned. What was read while
  // it arrived counts only when `pageIsBody` (FetchReport::pageIsBody) says
  // it is the body watched; otherwise the page is read from its start. The
  // object is then ready for another fetch.
  PageContent Finish(Text&& page, bool pageIsBody);

 private:
  struct Progress;
  std::unique_ptr<Progress> progress_;
};

// The entries as ProgressPattern finds them running over the whole page:
// what AnalysePage falls back to for a page its pre-filter does not fit.
std::vector<ProgressEntry> WholePageEntries(const Text& page);

}  // namespace morvessa
