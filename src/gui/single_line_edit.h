// A one-line edit box whose pastes end at the first line break of the pasted
// text, as a single-line box on Windows does: a LOT copied with a trailing
// newline arrives without it. Ctrl+V (and the other paste keys), the context
// menu's Paste entry and the X11 middle-button paste all go through
// insertPasted, which a box with its own limit overrides.
#pragma once

#include <QClipboard>
#include <QLineEdit>

namespace morvessa::gui {

// `text` up to its first CR or LF.
QString FirstLine(const QString& text);

class SingleLineEdit : public QLineEdit {
 public:
  explicit SingleLineEdit(QWidget* parent = nullptr);

  // Inserts the first line of the clipboard text (of `mode`) in place of the
  // selection, through insertPasted. Nothing in a read-only box.
  void pasteFirstLine(QClipboard::Mode mode = QClipboard::Clipboard);

 protected:
  // Puts pasted text, already cut at its first line break, into the box.
  virtual void insertPasted(const QString& line);

  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace morvessa::gui
