#include "gui/startup_progress.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace morvessa::gui {

StartupProgress::StartupProgress(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  // Not the main window's title, which scripts look windows up by.
  setWindowTitle(QStringLiteral("Morvessa"));
  setObjectName(QStringLiteral("startupProgress"));
  auto* text = new QLabel(QStringLiteral("正在查询…"), this);
  cancelButton_ = new QPushButton(QStringLiteral("取消"), this);
  cancelButton_->setAutoDefault(false);
  connect(cancelButton_, &QPushButton::clicked, this, &StartupProgress::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancelButton_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  setMinimumWidth(260);
}

void StartupProgress::reject() {
  QDialog::reject();
  if (auto handler = std::exchange(onCancel_, nullptr)) handler();
}

}  // namespace morvessa::gui
