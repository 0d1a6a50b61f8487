#include "tools/query_client/row_printer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/codepage/codepage.h"
#include "tools/query_client/json_text.h"

namespace morvessa::tools {
namespace {

// A piece is small enough to stay in the cache while it is made and written.
constexpr std::size_t kPieceBytes = std::size_t{64} << 10;

// The fixed texts around the two cells of a row in one style.
struct RowFrame {
  std::string firstStart;  // before the first row's date
  std::string start;       // before any other row's date
  std::string middle;      // between the date and the progress text
  std::string end;         // after the progress text
  bool json = false;       // the cells are escaped as in a JSON string
};

RowFrame FrameOf(RowStyle style) {
  RowFrame frame;
  if (style.form == RowForm::Plain) {
    frame.start = style.lot.empty() ? std::string() : std::string(style.lot) + "\t";
    frame.firstStart = frame.start;
    frame.middle = "\t";
    frame.end = "\n";
    return frame;
  }
  frame.json = true;
  std::string open = "{";
  if (!style.lot.empty()) open += "\"lot\": " + JsonString(style.lot) + ", ";
  open += "\"date\": \"";
  frame.firstStart = open;
  frame.start = style.form == RowForm::Json ? ", " + open : open;
  frame.middle = "\", \"progress\": \"";
  frame.end = style.form == RowForm::Json ? "\"}" : "\"}\n";
  return frame;
}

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

// The most bytes `row` takes in `frame`. A GBK byte gives at most one
// character, so a cell of n bytes takes at most MaxJsonEscapedBytes(n).
std::size_t MaxRowBytes(ProgressEntryView row, const RowFrame& frame) {
  const std::size_t gbk = row.date.size() + row.progress.size();
  const std::size_t cells =
      frame.json ? std::max(platform::MaxUtf8BytesOfGbk(gbk), MaxJsonEscapedBytes(gbk)) : platform::MaxUtf8BytesOfGbk(gbk);
  return cells + std::max(frame.firstStart.size(), frame.start.size()) + frame.middle.size() + frame.end.size();
}

}  // namespace

void PrintRows(ClientOutput& output, std::string_view head, const ProgressEntries& rows, RowStyle style,
               std::string_view tail) {
  const RowFrame frame = FrameOf(style);
  PieceBuffer piece;
  std::string scratch;
  piece.Append(head);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ProgressEntryView row = rows[i];
    char* out = piece.Room(MaxRowBytes(row, frame));
    out = WriteText(i == 0 ? frame.firstStart : frame.start, out);
    if (frame.json) {
      out = WriteJsonCell(row.date, out, scratch);
      out = WriteText(frame.middle, out);
      out = WriteJsonCell(row.progress, out, scratch);
    } else {
      out = platform::WriteGbkAsUtf8(row.date, out);
      out = WriteText(frame.middle, out);
      out = platform::WriteGbkAsUtf8(row.progress, out);
    }
    out = WriteText(frame.end, out);
    piece.WroteUpTo(out);
    if (piece.Text().size() >= kPieceBytes && i + 1 < rows.size()) {
      output.Out(piece.Text());
      piece.Clear();
    }
  }
  piece.Append(tail);
  output.Out(piece.Text());
}

}  // namespace morvessa::tools
