#include "tools/row_printer.h"

#include <string>

#include "textops/gbk.h"
#include "tools/json_text.h"

namespace morvessa::tools {
namespace {

// Output made in pieces and handed on a piece at a time, so that a big
// result costs a few writes and never a copy of the whole of it. A piece is
// small enough to stay in the cache and is reused, so the output takes no
// fresh memory however long it is.
class PieceWriter {
 public:
  explicit PieceWriter(ClientOutput& output) : output_(output) { piece_.reserve(kPieceBytes + kRowRoom); }
  // Where the next output is appended; call Wrote() after each row.
  std::string& Piece() { return piece_; }
  void Wrote() {
    if (piece_.size() >= kPieceBytes) Flush();
  }
  void Flush() {
    if (!piece_.empty()) output_.Out(piece_);
    piece_.clear();
  }

 private:
  static constexpr std::size_t kPieceBytes = std::size_t{64} << 10;
  static constexpr std::size_t kRowRoom = std::size_t{4} << 10;  // a row seldom takes more
  ClientOutput& output_;
  std::string piece_;
};

}  // namespace

void PrintRows(ClientOutput& output, std::string_view head, std::span<const ProgressEntry> rows, RowForm form,
               std::string_view tail) {
  PieceWriter writer(output);
  std::string& out = writer.Piece();
  out += head;
  std::string cell;  // one cell in UTF-8, reused
  bool first = true;
  for (const ProgressEntry& row : rows) {
    if (form == RowForm::Plain) {
      AppendGbkAsUtf8(out, row.date);
      out += '\t';
      AppendGbkAsUtf8(out, row.progress);
      out += '\n';
    } else {
      out += first ? "{\"date\": " : ", {\"date\": ";
      first = false;
      cell.clear();
      AppendGbkAsUtf8(cell, row.date);
      AppendJsonString(out, cell);
      out += ", \"progress\": ";
      cell.clear();
      AppendGbkAsUtf8(cell, row.progress);
      AppendJsonString(out, cell);
      out += '}';
    }
    writer.Wrote();
  }
  out += tail;
  writer.Flush();
}

}  // namespace morvessa::tools
