// The window interface for the command-line client: it keeps what a window
// would show (edit texts, the caption, the number of rows) so that the client
// can print it when the run is over, and writes each message box to standard
// error at the moment it is shown, as "TITLE: TEXT" in UTF-8.
//
// The texts of the rows are not kept: a big answer has hundreds of thousands
// of them, and the record that the run showed holds each one already (row i
// shows entry i), so the client prints them from there.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "query/query_view.h"

namespace morvessa::tools {

struct ShownMessage {
  Text text;   // GBK
  Text title;  // GBK; DefaultMessageTitle() when shown without one
};

class ConsoleQueryView : public QueryView {
 public:
  ConsoleQueryView() = default;
  // `messagePrefix` (UTF-8) goes before each message written to standard
  // error, so that a run of several repairs says whose it is; with
  // `echoMessages` false messages are only kept (LastMessage).
  explicit ConsoleQueryView(std::string messagePrefix, bool echoMessages = true)
      : messagePrefix_(std::move(messagePrefix)), echoMessages_(echoMessages) {}

  Text EditText(EditBox box) const override;
  void SetEditText(EditBox box, const Text& text) override;
  void SetSummaryCaption(const Text& caption) override;
  int AutoQueryTicked() const override;
  void SetAutoQueryTicked(int state) override;
  void DeleteAllRows() override;
  int AppendRow() override;
  void SetCellText(int row, int column, std::string_view text) override;
  void ShowMessage(const Text& text, const Text& title) override;

  // The last caption written, unless it was empty (a cleared label).
  const std::optional<Text>& Caption() const { return caption_; }
  // The last message shown, if any.
  const std::optional<ShownMessage>& LastMessage() const { return message_; }

 private:
  Text lot_;
  Text phone_;
  int ticked_ = 0;
  std::optional<Text> caption_;
  std::size_t rowCount_ = 0;  // rows appended since the list was emptied
  std::optional<ShownMessage> message_;
  std::string messagePrefix_;
  bool echoMessages_ = true;
};

}  // namespace morvessa::tools
