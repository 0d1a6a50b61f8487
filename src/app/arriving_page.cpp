#include "app/arriving_page.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "app/entry_slices.h"
#include "app/page_analysis.h"
#include "app/page_parts.h"
#include "extract/regex_object.h"

namespace morvessa {
namespace {

// A part is handed to the reading thread once at least this much more has
// arrived: enough that a part's set-up does not count, little enough that
// the reading keeps pace with the arrival. At most kLargestPartBytes go in
// one part, so that the copy handed over stays small beside the page. The
// cut that ends a part is looked for in the kCutSearchBytes before that.
constexpr std::size_t kSmallestPartBytes = std::size_t{1} << 20;
constexpr std::size_t kLargestPartBytes = std::size_t{4} << 20;
constexpr std::size_t kCutSearchBytes = std::size_t{64} << 10;

}  // namespace

// The reading of one answer's body: the parts handed over so far, read in
// order on a thread of its own, started with the first part.
class ArrivingPage::Reader {
 public:
  explicit Reader(std::size_t declaredBytes) : declaredBytes_(declaredBytes) {}
  ~Reader() { Stop(); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Hands over the next part of the body, if the thread is free and enough
  // has arrived since the last one.
  void Offer(std::string_view body) {
    if (gaveUp_ || body.size() - handedUpTo_ < kSmallestPartBytes) return;
    {
      const std::lock_guard lock(mutex_);
      if (part_) return;  // the thread has not taken the last one yet
    }
    const std::size_t searchEnd = std::min(body.size(), handedUpTo_ + kLargestPartBytes);
    const std::size_t cut = SafeCut(body.substr(0, searchEnd), std::max(handedUpTo_, searchEnd - kCutSearchBytes));
    if (cut == std::string_view::npos) return;
    Text part(body.substr(handedUpTo_, cut - handedUpTo_));
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread([this] { ReadParts(); });
      } catch (const std::system_error&) {
        gaveUp_ = true;  // Finish reads the whole page
        return;
      }
    }
    {
      const std::lock_guard lock(mutex_);
      part_ = std::move(part);
    }
    partChanged_.notify_one();
    handedUpTo_ = cut;
  }

  // Waits until every part handed over is read; true when all of them could
  // be, and then the texts of the first `*readUpTo` bytes are in Texts().
  bool Stop() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    partChanged_.notify_one();
    if (thread_.joinable()) thread_.join();
    return !gaveUp_ && !failed_;
  }
  std::size_t HandedUpTo() const { return handedUpTo_; }
  const EntryTexts& Texts() const { return texts_; }

 private:
  // The thread: reads each part as it comes, until stopped.
  void ReadParts() {
    RegexObject regex;  // the engine is this thread's own
    for (;;) {
      std::optional<Text> part;
      {
        std::unique_lock lock(mutex_);
        partChanged_.wait(lock, [this] { return part_.has_value() || stopping_; });
        if (!part_) return;  // stopped, and nothing left
        part = std::move(part_);
        part_.reset();
      }
      if (failed_) continue;
      try {
        failed_ = !ReadPart(regex, *part, texts_);
      } catch (...) {
        failed_ = true;  // Finish reads the whole page again, and meets the failure itself
      }
      ReserveOnce(part->size());
    }
  }

  // After the first part the body's density of entries is known: room for
  // the texts of the whole body at once, so that they are not moved again
  // and again as they grow.
  void ReserveOnce(std::size_t firstPartBytes) {
    if (reserved_ || declaredBytes_ <= firstPartBytes || texts_.Count() == 0) return;
    const double perByte = static_cast<double>(texts_.Count()) / static_cast<double>(firstPartBytes);
    texts_.ReserveFor(static_cast<std::size_t>(perByte * static_cast<double>(declaredBytes_)));
    reserved_ = true;
  }

  const std::size_t declaredBytes_;  // the body's declared length, 0 if unknown

  // The fetching thread's own.
  std::size_t handedUpTo_ = 0;  // the body's bytes handed over so far
  bool gaveUp_ = false;         // no thread could be started

  // Shared, under mutex_.
  std::mutex mutex_;
  std::condition_variable partChanged_;
  std::optional<Text> part_;  // handed over, not yet taken
  bool stopping_ = false;

  // The reading thread's own until it ends.
  EntryTexts texts_;
  bool failed_ = false;  // a part needs the whole-page scan
  bool reserved_ = false;

  std::thread thread_;  // last: started after everything it reads is made
};

ArrivingPage::ArrivingPage() : reader_(std::make_unique<Reader>(0)) {}
ArrivingPage::~ArrivingPage() = default;

void ArrivingPage::AnswerStarted(std::size_t declaredBytes) { reader_ = std::make_unique<Reader>(declaredBytes); }

void ArrivingPage::BodyArrived(std::string_view body) { reader_->Offer(body); }

PageContent ArrivingPage::Finish(Text&& page, bool pageIsBody) {
  const std::unique_ptr<Reader> reader = std::exchange(reader_, std::make_unique<Reader>(0));
  const bool read = reader->Stop();
  const std::size_t readUpTo = reader->HandedUpTo();
  if (!read || !pageIsBody || readUpTo == 0 || page.size() < readUpTo) return AnalysePage(std::move(page));
  PageContent content;
  content.summary = PageSummary(page);
  std::array<EntryTexts, 2> rest;
  if (!ReadSideBySide(std::string_view(page).substr(readUpTo), rest)) {
    content.entries = WholePageEntries(page);
    return content;
  }
  Text().swap(page);
  content.entries = EntriesOfParts({&reader->Texts(), &rest[0], &rest[1]});
  return content;
}

}  // namespace morvessa
