#include "gui/single_line_edit.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <memory>

namespace morvessa::gui {

QString FirstLine(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text.at(i) == u'\r' || text.at(i) == u'\n') return text.left(i);
  }
  return text;
}

SingleLineEdit::SingleLineEdit(QWidget* parent) : QLineEdit(parent) {
  // Dropped text would bypass the paste rules.
  setAcceptDrops(false);
}

void SingleLineEdit::pasteFirstLine(QClipboard::Mode mode) {
  if (isReadOnly()) return;
  const QString line = FirstLine(QGuiApplication::clipboard()->text(mode));
  if (!line.isEmpty() || hasSelectedText()) insertPasted(line);
}

void SingleLineEdit::insertPasted(const QString& line) { insert(line); }

void SingleLineEdit::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste)) {
    pasteFirstLine();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void SingleLineEdit::contextMenuEvent(QContextMenuEvent* event) {
  // The menu's Paste entry goes through the same rules as Ctrl+V. Qt names
  // the entry with the same translated text as here, followed by a tab and
  // the shortcut where shortcuts are shown.
  const QString pasteText = QCoreApplication::translate("QLineEdit", "&Paste");
  const std::unique_ptr<QMenu> menu(createStandardContextMenu());
  for (QAction* action : menu->actions()) {
    if (action->text().section(u'\t', 0, 0) == pasteText) {
      disconnect(action, &QAction::triggered, nullptr, nullptr);
      connect(action, &QAction::triggered, this, [this] { pasteFirstLine(); });
    }
  }
  menu->exec(event->globalPos());
}

void SingleLineEdit::mouseReleaseEvent(QMouseEvent* event) {
  // The X11 middle-button paste of the primary selection.
  if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
    pasteFirstLine(QClipboard::Selection);
    event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

}  // namespace morvessa::gui
