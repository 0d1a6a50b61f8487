#include "tools/query_client/row_printer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/threads/side_thread.h"
#include "tools/query_client/json_text.h"

namespace morvessa::tools {
namespace {

// A piece is small enough to stay in the cache while it is made and written.
constexpr std::size_t kPieceBytes = std::size_t{64} << 10;
// Pieces claimed but not yet handed on, at most: a helper this far ahead of
// the output waits, so memory stays bounded.
constexpr std::size_t kPiecesAhead = 8;

constexpr std::string_view kJsonFirstRowStart = "{\"date\": \"";
constexpr std::string_view kJsonRowStart = ", {\"date\": \"";
constexpr std::string_view kJsonProgress = "\", \"progress\": \"";
constexpr std::string_view kJsonRowEnd = "\"}";

// Output bytes of a piece, written in place: room is made before a row is
// written, for the longest form the row can take, and never zero-filled.
class PieceBuffer {
 public:
  PieceBuffer() : data_(std::make_unique_for_overwrite<char[]>(kInitialCapacity)), capacity_(kInitialCapacity) {}

  // Where the next `bytes` bytes (at most) may be written.
  char* Room(std::size_t bytes) {
    if (bytes > capacity_ - used_) {
      const std::size_t capacity = std::max(2 * capacity_, used_ + bytes);
      auto data = std::make_unique_for_overwrite<char[]>(capacity);
      std::memcpy(data.get(), data_.get(), used_);
      data_ = std::move(data);
      capacity_ = capacity;
    }
    return data_.get() + used_;
  }
  // Records that the output now ends at `end`, inside the last Room().
  void WroteUpTo(const char* end) { used_ = static_cast<std::size_t>(end - data_.get()); }
  void Append(std::string_view text) {
    std::memcpy(Room(text.size()), text.data(), text.size());
    used_ += text.size();
  }
  std::string_view Text() const { return {data_.get(), used_}; }
  void Clear() { used_ = 0; }

 private:
  static constexpr std::size_t kInitialCapacity = kPieceBytes + (std::size_t{8} << 10);
  std::unique_ptr<char[]> data_;
  std::size_t capacity_;
  std::size_t used_ = 0;
};

char* WriteText(std::string_view text, char* out) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// A cell's text inside a JSON string literal. The UTF-8 is written in place
// first; only a text with something to escape is written once more from
// `scratch`.
char* WriteJsonCell(std::string_view gbk, char* out, std::string& scratch) {
  char* const end = platform::WriteGbkAsUtf8(gbk, out);
  const std::string_view utf8(out, static_cast<std::size_t>(end - out));
  const std::size_t plain = JsonPlainPrefix(utf8);
  if (plain == utf8.size()) return end;
  scratch.assign(utf8.substr(plain));
  return WriteJsonEscaped(scratch, out + plain);
}

// The most bytes `row` takes in `form`. A GBK byte gives at most one
// character, so a cell of n bytes takes at most MaxJsonEscapedBytes(n).
std::size_t MaxRowBytes(ProgressEntryView row, RowForm form) {
  const std::size_t gbk = row.date.size() + row.progress.size();
  if (form == RowForm::Plain) return platform::MaxUtf8BytesOfGbk(gbk) + 2;
  return std::max(platform::MaxUtf8BytesOfGbk(gbk), MaxJsonEscapedBytes(gbk)) + kJsonRowStart.size() +
         kJsonProgress.size() + kJsonRowEnd.size();
}

// Fewest bytes `row` takes in `form`, about: its GBK texts and the markup
// (a GBK text never gets shorter in UTF-8).
std::size_t LeastRowBytes(ProgressEntryView row, RowForm form) {
  const std::size_t markup = form == RowForm::Plain ? 2 : kJsonRowStart.size() + kJsonProgress.size() + kJsonRowEnd.size();
  return row.date.size() + row.progress.size() + markup;
}

// How often a piece's making asks whether to go on.
constexpr std::size_t kRowsBetweenChecks = 64;

// Writes rows[begin, end) of `rows` in `form` to `buffer`, after what it
// holds. Every kRowsBetweenChecks rows, `goOn()` may end the work early
// (false); returns whether it got to the end.
template <typename GoOn>
bool WriteRows(const ProgressEntries& rows, std::size_t begin, std::size_t end, RowForm form,
               PieceBuffer& buffer, GoOn goOn) {
  std::string scratch;
  for (std::size_t i = begin; i < end; ++i) {
    if ((i - begin) % kRowsBetweenChecks == kRowsBetweenChecks - 1 && !goOn()) return false;
    const ProgressEntryView row = rows[i];
    char* out = buffer.Room(MaxRowBytes(row, form));
    if (form == RowForm::Plain) {
      out = platform::WriteGbkAsUtf8(row.date, out);
      *out++ = '\t';
      out = platform::WriteGbkAsUtf8(row.progress, out);
      *out++ = '\n';
    } else {
      out = WriteText(i == 0 ? kJsonFirstRowStart : kJsonRowStart, out);
      out = WriteJsonCell(row.date, out, scratch);
      out = WriteText(kJsonProgress, out);
      out = WriteJsonCell(row.progress, out, scratch);
      out = WriteText(kJsonRowEnd, out);
    }
    buffer.WroteUpTo(out);
  }
  return true;
}

// A run of rows that goes out as one piece.
struct Piece {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool head = false;  // the piece starts with the head
  bool tail = false;  // the piece ends with the tail
  std::unique_ptr<PieceBuffer> buffer;  // when made
};

// The printing of one result. Pieces are claimed in row order and handed on
// in that order by the calling thread, which never waits for the helper: a
// helper's piece that the output has reached, and that the calling thread
// cannot work around (nothing left to claim, or too many pieces waiting),
// is made once more by the calling thread, and the helper drops its own
// copy. Converting is a pure function of the rows, so either copy is right;
// a helper that a busy machine holds back thus costs at most one piece of
// work twice, never a wait.
class RowPrinting {
 public:
  RowPrinting(ClientOutput& output, std::string_view head, const ProgressEntries& rows, RowForm form,
              std::string_view tail, const std::function<void()>& helperPause)
      : output_(output), head_(head), rows_(rows), form_(form), tail_(tail), helperPause_(helperPause) {}

  void Run(int threads) {
    std::unique_lock lock(mutex_);
    platform::SideThread helper;
    try {
      HandOnPieces(lock, threads, helper);
    } catch (...) {
      EndHelper(lock, helper);
      throw;
    }
    EndHelper(lock, helper);
  }

 private:
  // The calling thread's part. Under the lock, except while making a piece
  // or handing one on.
  void HandOnPieces(std::unique_lock<std::mutex>& lock, int threads, platform::SideThread& helper) {
    for (;;) {
      if (!pieces_.empty() && pieces_.front().buffer) {
        std::unique_ptr<PieceBuffer> buffer = std::move(pieces_.front().buffer);
        pieces_.pop_front();
        ++firstPiece_;
        lock.unlock();
        output_.Out(buffer->Text());
        lock.lock();
        buffer->Clear();
        spare_.push_back(std::move(buffer));
        changed_.notify_all();
      } else if (allClaimed_ && pieces_.empty()) {
        return;
      } else if (CanClaim()) {
        const std::size_t number = Claim();
        if (threads > 1 && !helper.Joinable() && !allClaimed_) StartHelper(helper);
        MakeHere(number, lock);
      } else {
        // The front piece is the helper's and not made yet.
        takenOver_.store(firstPiece_ + 1, std::memory_order_relaxed);
        MakeHere(firstPiece_, lock);
      }
    }
  }

  // Makes piece `number` on the calling thread.
  void MakeHere(std::size_t number, std::unique_lock<std::mutex>& lock) {
    const Piece piece = Rows(number);
    std::unique_ptr<PieceBuffer> buffer = SpareBuffer();
    lock.unlock();
    Write(piece, *buffer, [] { return true; });
    lock.lock();
    pieces_[number - firstPiece_].buffer = std::move(buffer);
  }

  // The second converting thread: claims and makes pieces while there are
  // some and the output is not too far behind. A failure (no memory) ends
  // it; the calling thread then makes its piece.
  void Help() {
    std::unique_lock lock(mutex_);
    try {
      for (;;) {
        changed_.wait(lock, [this] { return stop_ || allClaimed_ || CanClaim(); });
        if (stop_ || allClaimed_) return;
        const std::size_t number = Claim();
        const Piece piece = Rows(number);
        std::unique_ptr<PieceBuffer> buffer = SpareBuffer();
        lock.unlock();
        if (helperPause_) helperPause_();
        const auto mine = [this, number] { return takenOver_.load(std::memory_order_relaxed) <= number; };
        const bool made = Write(piece, *buffer, mine);
        lock.lock();
        if (made && mine()) {
          pieces_[number - firstPiece_].buffer = std::move(buffer);
        } else {
          buffer->Clear();
          spare_.push_back(std::move(buffer));
        }
      }
    } catch (...) {
    }
  }

  // A process that cannot start a thread prints on the calling one alone.
  void StartHelper(platform::SideThread& helper) {
    try {
      (void)helper.Start([this] { Help(); });
    } catch (const std::bad_alloc&) {
    }
  }

  // Tells the helper to end and waits for it; it ends after the piece it is
  // making, if any.
  void EndHelper(std::unique_lock<std::mutex>& lock, platform::SideThread& helper) {
    if (!lock.owns_lock()) lock.lock();
    stop_ = true;
    takenOver_.store(SIZE_MAX, std::memory_order_relaxed);  // it may drop that piece at once
    changed_.notify_all();
    lock.unlock();
    helper.Join();
  }

  bool CanClaim() const { return !allClaimed_ && pieces_.size() < kPiecesAhead; }

  // Claims the next rows, up to about a piece's worth, as a new piece and
  // returns its number. Under the lock.
  std::size_t Claim() {
    Piece piece;
    piece.begin = nextRow_;
    piece.head = nextRow_ == 0;
    std::size_t bytes = piece.head ? head_.size() : 0;
    std::size_t row = nextRow_;
    while (row < rows_.size() && bytes < kPieceBytes) bytes += LeastRowBytes(rows_[row++], form_);
    piece.end = nextRow_ = row;
    piece.tail = allClaimed_ = row == rows_.size();
    pieces_.push_back(std::move(piece));
    return firstPiece_ + pieces_.size() - 1;
  }

  // The rows of claimed piece `number`, without its buffer. Under the lock.
  Piece Rows(std::size_t number) const {
    const Piece& piece = pieces_[number - firstPiece_];
    return {piece.begin, piece.end, piece.head, piece.tail, nullptr};
  }

  std::unique_ptr<PieceBuffer> SpareBuffer() {
    if (spare_.empty()) return std::make_unique<PieceBuffer>();
    std::unique_ptr<PieceBuffer> buffer = std::move(spare_.back());
    spare_.pop_back();
    return buffer;
  }

  // Writes `piece` to the empty `buffer`; false when `goOn` ended it early.
  template <typename GoOn>
  bool Write(const Piece& piece, PieceBuffer& buffer, GoOn goOn) const {
    if (piece.head) buffer.Append(head_);
    if (!WriteRows(rows_, piece.begin, piece.end, form_, buffer, goOn)) return false;
    if (piece.tail) buffer.Append(tail_);
    return true;
  }

  ClientOutput& output_;
  const std::string_view head_;
  const ProgressEntries& rows_;
  const RowForm form_;
  const std::string_view tail_;
  const std::function<void()>& helperPause_;

  std::mutex mutex_;
  std::condition_variable changed_;  // room to claim, or the end; for the helper
  std::deque<Piece> pieces_;         // claimed and not handed on, in row order
  std::size_t firstPiece_ = 0;       // the number of pieces_.front()
  std::vector<std::unique_ptr<PieceBuffer>> spare_;
  std::size_t nextRow_ = 0;
  bool allClaimed_ = false;
  bool stop_ = false;
  // Pieces numbered below this are made by the calling thread: the helper
  // drops its copy. Read by the helper without the lock.
  std::atomic<std::size_t> takenOver_{0};
};

}  // namespace

void PrintRows(ClientOutput& output, std::string_view head, const ProgressEntries& rows, RowForm form,
               std::string_view tail, int threads, const std::function<void()>& helperPause) {
  RowPrinting(output, head, rows, form, tail, helperPause).Run(threads);
}

int RowPrintingThreads() { return std::thread::hardware_concurrency() > 1 ? 2 : 1; }

}  // namespace morvessa::tools
