#include "tools/query_client/row_printer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "textops/gbk.h"
#include "tools/query_client/json_text.h"

namespace morvessa::tools {
namespace {

class RecordingOutput : public ClientOutput {
 public:
  void Out(std::string_view utf8) override { pieces.emplace_back(utf8); }
  void Err(std::string_view utf8) override { ADD_FAILURE() << utf8; }

  std::string Whole() const {
    std::string whole;
    for (const std::string& piece : pieces) whole += piece;
    return whole;
  }

  std::vector<std::string> pieces;
};

// What a row looks like, converted one cell at a time.
std::string RowByRow(std::string_view head, const ProgressEntries& rows, RowForm form,
                     std::string_view tail) {
  std::string out(head);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string date = GbkToUtf8(rows[i].date);
    const std::string progress = GbkToUtf8(rows[i].progress);
    if (form == RowForm::Plain) {
      out += date + "\t" + progress + "\n";
    } else {
      out += (i == 0 ? "" : ", ") + std::string("{\"date\": ") + JsonString(date) + ", \"progress\": " +
             JsonString(progress) + "}";
    }
  }
  return out + std::string(tail);
}

// Cells that a conversion in place could get wrong: empty ones, ones to
// escape in JSON, a pair with "\" as its trail byte (nothing to escape),
// undefined pairs, an invalid trail byte and a lone lead byte at the end.
const ProgressEntries kAwkwardRows = {
    {"", ""},
    {"2026-11-02 09:41", Gbk("已收到机器。")},
    {"\"q\"", "a\\b\n\t\x01"},
    {"\x81\x5C\xB0", "\xA2\xA0\x81\x30x\x81"},
    {"2026-11-03 14:05:00 and some more ASCII", Gbk("检测完成：\"主板\"\\电源 需要更换。")},
};

// Enough rows for ten pieces and more, each row telling its place.
ProgressEntries ManyRows() {
  ProgressEntries rows;
  for (int i = 0; i < 30'000; ++i) {
    ProgressEntry row = kAwkwardRows[static_cast<std::size_t>(i) % kAwkwardRows.size()];
    row.date += " #" + std::to_string(i);
    rows.Append(row);
  }
  return rows;
}

TEST(RowPrinterTest, PrintsWhatConvertingRowByRowGivesInFewLargePieces) {
  const ProgressEntries none;
  const ProgressEntries many = ManyRows();
  for (const RowForm form : {RowForm::Plain, RowForm::Json}) {
    for (const ProgressEntries* rows : {&none, &kAwkwardRows, &many}) {
      SCOPED_TRACE(testing::Message() << "form " << static_cast<int>(form) << ", " << rows->size() << " rows");
      RecordingOutput output;
      PrintRows(output, "head\n", *rows, form, "tail\n");
      EXPECT_EQ(output.Whole(), RowByRow("head\n", *rows, form, "tail\n"));
      ASSERT_FALSE(output.pieces.empty());
      for (std::size_t i = 0; i + 1 < output.pieces.size(); ++i) EXPECT_GE(output.pieces[i].size(), 64u << 10) << i;
      if (rows == &many) {
        EXPECT_GE(output.pieces.size(), 10u);
      }
    }
  }
}

// An output that fails (a closed pipe, say) ends the printing with its
// error.
TEST(RowPrinterTest, AFailingOutputEndsThePrinting) {
  class FailingOutput : public ClientOutput {
   public:
    void Out(std::string_view) override {
      if (++pieces == 3) throw std::runtime_error("output closed");
    }
    void Err(std::string_view) override {}
    int pieces = 0;
  };
  const ProgressEntries many = ManyRows();
  FailingOutput output;
  EXPECT_THROW(PrintRows(output, "", many, RowForm::Json, ""), std::runtime_error);
  EXPECT_EQ(output.pieces, 3);
}

}  // namespace
}  // namespace morvessa::tools
