#include "tools/row_printer.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/codepage/codepage.h"
#include "tools/json_text.h"

namespace morvessa::tools {
namespace {

// A piece is small enough to stay in the cache while it is made and written.
constexpr std::size_t kPieceBytes = std::size_t{64} << 10;
// Pieces made but not yet handed on, at most: a converting thread that is
// this far ahead of the output waits.
constexpr std::size_t kPiecesAhead = 4;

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
std::size_t MaxRowBytes(const ProgressEntry& row, RowForm form) {
  const std::size_t gbk = row.date.size() + row.progress.size();
  if (form == RowForm::Plain) return platform::MaxUtf8BytesOfGbk(gbk) + 2;
  return std::max(platform::MaxUtf8BytesOfGbk(gbk), MaxJsonEscapedBytes(gbk)) + kJsonRowStart.size() +
         kJsonProgress.size() + kJsonRowEnd.size();
}

// Fewest bytes `row` takes in `form`, about: its GBK texts and the markup
// (a GBK text never gets shorter in UTF-8).
std::size_t LeastRowBytes(const ProgressEntry& row, RowForm form) {
  const std::size_t markup = form == RowForm::Plain ? 2 : kJsonRowStart.size() + kJsonProgress.size() + kJsonRowEnd.size();
  return row.date.size() + row.progress.size() + markup;
}

// A run of rows that goes out as one piece, and the state of its making.
struct Piece {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool head = false;  // the piece starts with the head
  bool tail = false;  // the piece ends with the tail
  std::unique_ptr<PieceBuffer> buffer;
  bool made = false;
};

// The printing of one result: pieces are claimed in row order by the
// converting threads, made outside the lock, and handed on in that order by
// the calling thread.
class RowPrinting {
 public:
  RowPrinting(ClientOutput& output, std::string_view head, std::span<const ProgressEntry> rows, RowForm form,
              std::string_view tail)
      : output_(output), head_(head), rows_(rows), form_(form), tail_(tail) {}

  void Run(int threads) {
    std::unique_lock lock(mutex_);
    std::thread helper;
    try {
      HandOnPieces(lock, threads, helper);
    } catch (...) {
      EndHelper(lock, helper);
      throw;
    }
    EndHelper(lock, helper);
    if (helperFailure_) std::rethrow_exception(helperFailure_);
  }

 private:
  // The calling thread's part: hands on each piece when it is made, and
  // makes pieces itself while there are some to claim.
  void HandOnPieces(std::unique_lock<std::mutex>& lock, int threads, std::thread& helper) {
    for (;;) {
      if (!pieces_.empty() && pieces_.front().made) {
        Piece piece = std::move(pieces_.front());
        pieces_.pop_front();
        lock.unlock();
        output_.Out(piece.buffer->Text());
        lock.lock();
        spare_.push_back(std::move(piece.buffer));
        changed_.notify_all();
      } else if (helperFailure_ || (allClaimed_ && pieces_.empty())) {
        return;
      } else if (CanClaim()) {
        Piece& piece = Claim();
        if (threads > 1 && !helper.joinable() && !allClaimed_) StartHelper(helper);
        Make(piece, lock);
      } else {
        changed_.wait(lock);
      }
    }
  }

  // A process that cannot start a thread prints on the calling one alone.
  void StartHelper(std::thread& helper) {
    try {
      helper = std::thread([this] { Help(); });
    } catch (const std::system_error&) {
    }
  }

  // Tells the helper to end and waits for it; the helper finishes the piece
  // it is making first.
  void EndHelper(std::unique_lock<std::mutex>& lock, std::thread& helper) {
    if (!lock.owns_lock()) lock.lock();
    stop_ = true;
    changed_.notify_all();
    lock.unlock();
    if (helper.joinable()) helper.join();
  }

  // The second converting thread: claims and makes pieces until all are
  // claimed, never more than kPiecesAhead ahead of the output.
  void Help() {
    std::unique_lock lock(mutex_);
    try {
      for (;;) {
        changed_.wait(lock, [this] { return stop_ || allClaimed_ || CanClaim(); });
        if (stop_ || allClaimed_) return;
        Make(Claim(), lock);
      }
    } catch (...) {
      helperFailure_ = std::current_exception();
      changed_.notify_all();
    }
  }

  bool CanClaim() const { return !allClaimed_ && pieces_.size() < kPiecesAhead; }

  // The next rows, up to about a piece's worth, as a new piece. Under the lock.
  Piece& Claim() {
    Piece piece;
    piece.begin = nextRow_;
    piece.head = nextRow_ == 0;
    std::size_t bytes = piece.head ? head_.size() : 0;
    std::size_t row = nextRow_;
    while (row < rows_.size() && bytes < kPieceBytes) bytes += LeastRowBytes(rows_[row++], form_);
    piece.end = nextRow_ = row;
    piece.tail = allClaimed_ = row == rows_.size();
    if (spare_.empty()) {
      piece.buffer = std::make_unique<PieceBuffer>();
    } else {
      piece.buffer = std::move(spare_.back());
      spare_.pop_back();
    }
    pieces_.push_back(std::move(piece));
    return pieces_.back();
  }

  // Makes a claimed piece outside the lock. The deque keeps `piece` where it
  // is while other pieces are added behind it; it leaves the deque only once
  // made.
  void Make(Piece& piece, std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    PieceBuffer& buffer = *piece.buffer;
    buffer.Clear();
    if (piece.head) buffer.Append(head_);
    std::string scratch;
    for (std::size_t i = piece.begin; i < piece.end; ++i) {
      const ProgressEntry& row = rows_[i];
      char* out = buffer.Room(MaxRowBytes(row, form_));
      if (form_ == RowForm::Plain) {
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
    if (piece.tail) buffer.Append(tail_);
    lock.lock();
    piece.made = true;
    changed_.notify_all();
  }

  ClientOutput& output_;
  const std::string_view head_;
  const std::span<const ProgressEntry> rows_;
  const RowForm form_;
  const std::string_view tail_;

  std::mutex mutex_;
  std::condition_variable changed_;   // a piece claimed, made or handed on; or the end
  std::deque<Piece> pieces_;          // claimed and not yet handed on, in row order
  std::vector<std::unique_ptr<PieceBuffer>> spare_;
  std::size_t nextRow_ = 0;
  bool allClaimed_ = false;
  bool stop_ = false;
  std::exception_ptr helperFailure_;
};

}  // namespace

void PrintRows(ClientOutput& output, std::string_view head, std::span<const ProgressEntry> rows, RowForm form,
               std::string_view tail, int threads) {
  RowPrinting(output, head, rows, form, tail).Run(threads);
}

int RowPrintingThreads() { return std::thread::hardware_concurrency() > 1 ? 2 : 1; }

}  // namespace morvessa::tools
