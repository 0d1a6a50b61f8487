#include "gui/phone_digits_edit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <limits>

#include "query/phone_input.h"
#include "gui/qt_text.h"

namespace morvessa::gui {
namespace {

// Control characters reach this only from an input method's commit: none is
// inserted.
bool IsAcceptedCharacter(QChar c) { return c.unicode() >= 32 && PhoneBoxAcceptsTyped(c.unicode()); }

// A key press that produces a character of code 32 or above, other than DEL
// (which some platforms attach to the Delete key). Control characters, and
// so Backspace and the Ctrl shortcuts, are not typed characters here.
bool IsTypedCharacter(const QString& text) {
  return !text.isEmpty() && text.front().unicode() >= 32 && text.front().unicode() != 127;
}

// The longest start of `text` that takes at most `room` bytes of GBK, never
// ending inside a surrogate pair.
QString PrefixWithin(const QString& text, int room) {
  qsizetype end = 0;
  while (end < text.size()) {
    qsizetype next = end + 1;
    if (text.at(end).isHighSurrogate() && next < text.size() && text.at(next).isLowSurrogate()) {
      ++next;
    }
    if (GbkLength(text.left(next)) > room) {
      break;
    }
    end = next;
  }
  return text.left(end);
}

}  // namespace

PhoneDigitsEdit::PhoneDigitsEdit(QWidget* parent) : SingleLineEdit(parent) {
  // The six-byte limit is applied here, in bytes; Qt's own limit counts
  // characters and would also cut text set by the program.
  setMaxLength(std::numeric_limits<int>::max());
}

int PhoneDigitsEdit::roomForInsertion() const {
  return kMaxBytes - (GbkLength(text()) - GbkLength(selectedText()));
}

void PhoneDigitsEdit::insertTyped(const QString& typed) {
  QString accepted;
  for (const QChar c : typed) {
    if (IsAcceptedCharacter(c)) {
      accepted += c;
    }
  }
  if (!accepted.isEmpty() && GbkLength(accepted) <= roomForInsertion()) {
    insert(accepted);
  }
}

void PhoneDigitsEdit::insertPasted(const QString& line) {
  const QString fitting = PrefixWithin(line, roomForInsertion());
  if (!fitting.isEmpty()) {
    insert(fitting);
  }
}

void PhoneDigitsEdit::keyPressEvent(QKeyEvent* event) {
  if (IsTypedCharacter(event->text()) &&
      !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
    insertTyped(event->text());
    event->accept();
    return;
  }
  SingleLineEdit::keyPressEvent(event);
}

void PhoneDigitsEdit::inputMethodEvent(QInputMethodEvent* event) {
  // Characters composed by an input method are typed characters too: only
  // the committed digits and minus signs that fit are kept.
  const QString committed = event->commitString();
  QInputMethodEvent withoutCommit(event->preeditString(), event->attributes());
  QLineEdit::inputMethodEvent(&withoutCommit);
  if (!committed.isEmpty()) {
    insertTyped(committed);
  }
  event->accept();
}

}  // namespace morvessa::gui
