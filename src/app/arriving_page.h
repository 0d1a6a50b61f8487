// Reading a big answer's entries while it is still arriving.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "app/repair_record.h"
#include "textops/text.h"
#include "web/fetch_bounds.h"

namespace morvessa {

// AnalysePage for a page read while it arrives: the body watcher of the
// fetch whose page is then handed to Finish. Once a megabyte has arrived,
// the part up to the last place where no entry is cut (SafeCut) is copied
// and read on a thread of the object's own while the fetch goes on reading;
// Finish waits for that thread and reads what is left. What Finish returns
// is what AnalysePage(std::move(page)) returns.
//
// Watch one fetch at a time, and call Finish on the thread that fetched.
class ArrivingPage final : public BodyWatcher {
 public:
  ArrivingPage();
  ~ArrivingPage() override;  // waits for its reading thread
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
  class Reader;
  std::unique_ptr<Reader> reader_;  // the current answer's
};

}  // namespace morvessa
