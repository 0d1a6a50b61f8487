#include "gui/repair_combo_box.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QSignalBlocker>

namespace morvessa::gui {

RepairComboBox::RepairComboBox(QWidget* parent) : QComboBox(parent), edit_(new SingleLineEdit(this)) {
  setEditable(true);
  setLineEdit(edit_);
  // Typing stays plain typing: no completion from the list, and nothing the
  // user types becomes a row.
  setCompleter(nullptr);
  setInsertPolicy(QComboBox::NoInsert);
  // The drop-down box turns its edit's menu off; the edit's own menu pastes
  // by the single-line rules.
  edit_->setContextMenuPolicy(Qt::DefaultContextMenu);
  view()->installEventFilter(this);

  connect(this, qOverload<int>(&QComboBox::activated), this, [this](int row) {
    const QString lot = lotAt(row);
    if (!lot.isEmpty() && onChosen_) onChosen_(lot);
  });
}

QString RepairComboBox::lotAt(int row) const { return itemData(row).toString(); }

void RepairComboBox::setRows(const std::vector<Row>& rows) {
  const QString text = edit_->text();
  const int cursor = edit_->cursorPosition();
  const int selectionStart = edit_->selectionStart();
  const int selectionLength = edit_->selectedText().size();
  const bool cursorAtStart = selectionStart >= 0 && cursor == selectionStart;
  {
    const QSignalBlocker quiet(this);
    const QSignalBlocker quietEdit(edit_);
    clear();
    for (const Row& row : rows) addItem(row.text, row.lot);
    setCurrentIndex(-1);
    // A marked row is wider than the box: the open list grows to show it
    // whole instead of cutting the LOT short.
    view()->setMinimumWidth(view()->sizeHintForColumn(0) + 2 * view()->frameWidth());
    if (edit_->text() != text) edit_->setText(text);
  }
  if (selectionStart >= 0 && selectionLength > 0) {
    // Selecting from the far end leaves the cursor where it was.
    if (cursorAtStart) {
      edit_->setSelection(selectionStart + selectionLength, -selectionLength);
    } else {
      edit_->setSelection(selectionStart, selectionLength);
    }
  } else {
    edit_->setCursorPosition(cursor);
  }
}

bool RepairComboBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view() && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    const QString lot = lotAt(view()->currentIndex().row());
    if (!lot.isEmpty()) {
      hidePopup();
      if (onForget_) onForget_(lot);
    }
    return true;
  }
  return QComboBox::eventFilter(watched, event);
}

}  // namespace morvessa::gui
