/*
 * Builds the fixed-size start-up progress dialog from the layout constants and reports when the
 * user cancels it. Every way of closing the dialog ends in reject, which closes it first and then
 * calls the cancel handler.
 */
#include "gui/startup_progress.h"

#include <QLabel>
#include <utility>

#include "query/query_form_layout.h"

namespace morvessa::gui {

StartupProgress::StartupProgress(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  // Not the main window's title, which scripts look windows up by.
  setWindowTitle(QString::fromUtf8(layout::kProgramName));
  setObjectName(QStringLiteral("startupProgress"));
  setFixedSize(layout::kProgressClientWidth, layout::kProgressClientHeight);
  const auto place = [](QWidget* widget, const layout::Rect& rect) {
    widget->setGeometry(rect.left, rect.top, rect.width, rect.height);
  };
  place(new QLabel(QString::fromUtf8(layout::kProgressText.caption), this), layout::kProgressText.place);
  cancelButton_ = new QPushButton(QString::fromUtf8(layout::kProgressCancel.caption), this);
  place(cancelButton_, layout::kProgressCancel.place);
  cancelButton_->setAutoDefault(false);
  connect(cancelButton_, &QPushButton::clicked, this, &StartupProgress::reject);
}

void StartupProgress::reject() {
  QDialog::reject();
  // std::exchange clears the handler before calling it, so the handler runs once and a second
  // reject runs nothing.
  if (auto handler = std::exchange(onCancel_, nullptr)) handler();
}

}  // namespace morvessa::gui
