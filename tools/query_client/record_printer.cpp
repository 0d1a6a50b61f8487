/*
 * Turns what one query showed into UTF-8 output, as plain lines or as one JSON object. Each
 * printer builds the text that goes before the rows and, for JSON, the text after them, then hands
 * both with the rows to PrintRows. PrintRows converts the GBK row texts as it writes them. Only a
 * found record contributes rows.
 */
#include "tools/query_client/record_printer.h"

#include <algorithm>
#include <string>

#include "query/failure_text.h"
#include "textops/gbk.h"
#include "tools/query_client/json_text.h"
#include "tools/query_client/row_printer.h"

namespace morvessa::tools {
namespace {

// The rows the run put in the list: one per entry of a found record (the
// console window keeps no row texts of its own).
const ProgressEntries& ShownRows(const RepairRecord& record) {
  // A static empty list, so the returned reference stays valid for any outcome other than Found.
  static const ProgressEntries kNone;
  return record.outcome == QueryOutcome::Found ? record.content.entries : kNone;
}

}  // namespace

void PrintPlain(const ConsoleQueryView& window, const RepairRecord& record, ClientOutput& output, std::string_view lot) {
  std::string head;
  const std::string linePrefix = lot.empty() ? std::string() : std::string(lot) + "\t";
  if (window.Caption()) {
    head = linePrefix + GbkToUtf8(*window.Caption()) + "\n";
  } else if (const auto& message = window.LastMessage(); message && !lot.empty()) {
    // On one line: a failure's detail follows its sentence after a blank.
    std::string text = GbkToUtf8(message->title) + ": " + GbkToUtf8(message->text);
    // Tabs and line breaks become blanks, so "A\tB\nC" prints as "A B C" and cannot be read as a
    // row's column break.
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
    head = linePrefix + text + "\n";
  }
  // With no caption and no lot, head stays empty and only the rows are printed.
  PrintRows(output, head, ShownRows(record), RowStyle(RowForm::Plain, lot), "");
}

void PrintJson(const ConsoleQueryView& window, const RepairRecord& record, ClientOutput& output, std::string_view lot) {
  std::string head = "{";
  if (!lot.empty()) head += "\"lot\": " + JsonString(lot) + ", ";
  head += "\"summary\": ";
  head += window.Caption() ? JsonString(GbkToUtf8(*window.Caption())) : "null";
  head += ", \"rows\": [";
  std::string tail = "], \"message\": ";
  if (const auto& message = window.LastMessage()) {
    tail += "{\"title\": " + JsonString(GbkToUtf8(message->title)) + ", \"text\": " +
            JsonString(GbkToUtf8(message->text)) + "}";
  } else {
    tail += "null";
  }
  tail += ", \"error\": ";
  // A Failed record without a failure still prints "error": null.
  if (record.outcome == QueryOutcome::Failed && record.failure) {
    tail += "{\"kind\": " + JsonString(FailureKindName(record.failure->kind)) + ", \"detail\": " +
            JsonString(GbkToUtf8(record.failure->detail)) + "}";
  } else {
    tail += "null";
  }
  tail += "}\n";
  // Json form joins rows with ", " and passes no lot, so the rows fit between the brackets and
  // name no "lot" of their own.
  PrintRows(output, head, ShownRows(record), RowForm::Json, tail);
}

}  // namespace morvessa::tools
