#include "tools/query_client/console_query_view.h"

#include <cstdio>

#include "textops/gbk.h"

namespace morvessa::tools {

Text ConsoleQueryView::EditText(EditBox box) const { return box == EditBox::Lot ? lot_ : phone_; }

void ConsoleQueryView::SetEditText(EditBox box, const Text& text) { (box == EditBox::Lot ? lot_ : phone_) = text; }

// An empty caption is a cleared label: nothing to print.
void ConsoleQueryView::SetSummaryCaption(const Text& caption) {
  if (caption.empty()) {
    caption_.reset();
  } else {
    caption_ = caption;
  }
}

int ConsoleQueryView::AutoQueryTicked() const { return ticked_; }

void ConsoleQueryView::SetAutoQueryTicked(int state) { ticked_ = state == 1 ? 1 : 0; }

void ConsoleQueryView::DeleteAllRows() { rowCount_ = 0; }

int ConsoleQueryView::AppendRow() { return static_cast<int>(rowCount_++); }

// The row's texts are in the record the client prints (see the header).
void ConsoleQueryView::SetCellText(int, int, std::string_view) {}

void ConsoleQueryView::ShowMessage(const Text& text, const Text& title) {
  message_ = ShownMessage{text, title.empty() ? DefaultMessageTitle() : title};
  if (!echoMessages_) return;
  const std::string line = messagePrefix_ + GbkToUtf8(message_->title) + ": " + GbkToUtf8(message_->text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace morvessa::tools
