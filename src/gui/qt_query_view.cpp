#include "gui/qt_query_view.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyle>

#include "gui/qt_text.h"

namespace morvessa::gui {
namespace {

// A window manager draws the caption in the width the box asks for, and a
// box with a short text would cut its title to "…". The box's layout gets a
// row as wide as the title needs, with room for the caption's buttons.
void KeepCaptionWhole(QMessageBox& box) {
  auto* layout = qobject_cast<QGridLayout*>(box.layout());
  if (layout == nullptr) return;
  const int titleWidth = box.fontMetrics().horizontalAdvance(box.windowTitle());
  const int captionButtons = 4 * box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
  layout->addItem(new QSpacerItem(titleWidth + captionButtons, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  layout->rowCount(), 0, 1, layout->columnCount());
}

}  // namespace

QLineEdit* QtQueryView::editBox(EditBox box) const {
  return box == EditBox::Lot ? form_.lotEdit() : form_.phoneEdit();
}

Text QtQueryView::EditText(EditBox box) const { return ToText(editBox(box)->text()); }

void QtQueryView::SetEditText(EditBox box, const Text& text) {
  // QLineEdit::setText runs no validation; the phone box applies its limit
  // and filter to key presses and pastes only.
  editBox(box)->setText(ToQString(text));
}

void QtQueryView::SetSummaryCaption(const Text& caption) { form_.summaryLabel()->setText(ToQString(caption)); }

int QtQueryView::AutoQueryTicked() const { return form_.autoQueryBox()->isChecked() ? 1 : 0; }

void QtQueryView::SetAutoQueryTicked(int state) {
  // setChecked emits toggled, never clicked: no handler runs.
  form_.autoQueryBox()->setChecked(state == 1);
}

void QtQueryView::DeleteAllRows() { form_.reportList()->deleteAllRows(); }

int QtQueryView::AppendRow() { return form_.reportList()->appendRow(); }

void QtQueryView::SetCellText(int row, int column, std::string_view text) {
  form_.reportList()->setCellText(row, column, ToQString(text));
}

void QtQueryView::ShowMessage(const Text& text, const Text& title) {
  QMessageBox box(QMessageBox::NoIcon, ToQString(title.empty() ? DefaultMessageTitle() : title), ToQString(text),
                  QMessageBox::Ok, nullptr);
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  KeepCaptionWhole(box);
  box.exec();
}

}  // namespace morvessa::gui
