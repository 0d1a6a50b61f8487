#include "gui/query_form.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QScreen>
#include <limits>

#include "gui/accessible_controls.h"

namespace morvessa::gui {
namespace {

// The program's icon in every size it is drawn in.
QIcon ProgramIcon() {
  QIcon icon;
  for (const int size : {16, 32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/morvessa/morvessa-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

QString Caption(const layout::Control& control) { return QString::fromUtf8(control.caption); }

template <typename Widget>
Widget* Place(Widget* widget, const layout::Control& control) {
  widget->setObjectName(QString::fromUtf8(control.name));
  widget->setGeometry(control.place.left, control.place.top, control.place.width, control.place.height);
  return widget;
}

}  // namespace

QueryForm::QueryForm(QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                  Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
  InstallAccessibleControls();
  setWindowTitle(QString::fromUtf8(layout::kWindowTitle));
  setWindowIcon(ProgramIcon());
  setFixedSize(kClientSize);

  // Creation order is also the stacking order; the focus order is set below.
  lotCaption_ = Place(new SingleLineLabel(Caption(layout::kLotCaption), this), layout::kLotCaption);
  lotBox_ = Place(new RepairComboBox(this), layout::kLotEdit);
  queryButton_ = Place(new QPushButton(Caption(layout::kQueryButton), this), layout::kQueryButton);
  phoneCaption_ = Place(new SingleLineLabel(Caption(layout::kPhoneCaption), this), layout::kPhoneCaption);
  phoneEdit_ = Place(new PhoneDigitsEdit(this), layout::kPhoneEdit);
  autoQueryBox_ = Place(new QCheckBox(Caption(layout::kAutoQueryBox), this), layout::kAutoQueryBox);
  resultGroup_ = Place(new QGroupBox(Caption(layout::kResultGroup), this), layout::kResultGroup);
  summaryLabel_ = Place(new SingleLineLabel(QString(), resultGroup_), layout::kSummaryLabel);
  reportList_ = Place(new ReportList(resultGroup_), layout::kReportList);
  autoRefreshBox_ = Place(new QCheckBox(Caption(layout::kAutoRefreshBox), this), layout::kAutoRefreshBox);
  // Two lines, broken where the caption has its line feed: when the shown
  // data was fetched, and while it is watched the next check.
  lastCheckLabel_ = Place(new QLabel(this), layout::kLastCheckLabel);
  lastCheckLabel_->setTextFormat(Qt::PlainText);
  lastCheckLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  statusLabel_ = Place(new QLabel(this), layout::kStatusLabel);
  statusLabel_->setTextFormat(Qt::PlainText);
  statusLabel_->setWordWrap(true);
  statusLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  // Screen readers name each edit box by its caption (the caption is its
  // label, the box is labelled by it), and the list by what it holds.
  lotCaption_->setBuddy(lotBox_);
  // Qt on Linux names a drop-down box by its text and tells its caption
  // through the labelled-by relation; the edit part inside is named by the
  // caption, as the plain LOT box was.
  lotEdit()->setAccessibleName(Caption(layout::kLotCaption));
  phoneCaption_->setBuddy(phoneEdit_);
  reportList_->setAccessibleName(QString::fromUtf8(layout::kReportListAccessibleName));

  // The LOT box takes text of any length, from the user and the program.
  lotEdit()->setMaxLength(std::numeric_limits<int>::max());
  // Not a default button: Enter must not click it.
  queryButton_->setAutoDefault(false);
  queryButton_->setDefault(false);
  resultGroup_->setAlignment(Qt::AlignLeft);

  setTabOrder(lotBox_, phoneEdit_);
  setTabOrder(phoneEdit_, queryButton_);
  setTabOrder(queryButton_, reportList_);
  setTabOrder(reportList_, autoQueryBox_);
  setTabOrder(autoQueryBox_, autoRefreshBox_);
  for (QWidget* control : {static_cast<QWidget*>(lotBox_), static_cast<QWidget*>(phoneEdit_),
                           static_cast<QWidget*>(queryButton_), static_cast<QWidget*>(reportList_),
                           static_cast<QWidget*>(autoQueryBox_), static_cast<QWidget*>(autoRefreshBox_)}) {
    control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(this);
  }
  lotBox_->setFocus();
  // "复制全部" starts with the summary line.
  reportList_->setHeadLineSource([this] { return summaryLabel_->text(); });

  // `clicked` comes from the user only, after the box has toggled.
  connect(queryButton_, &QPushButton::clicked, this, [this] {
    if (onQuery_) onQuery_();
  });
  connect(autoQueryBox_, &QCheckBox::clicked, this, [this] {
    if (onAutoQuery_) onAutoQuery_();
  });
  connect(autoRefreshBox_, &QCheckBox::clicked, this, [this] {
    if (onAutoRefresh_) onAutoRefresh_();
  });
}

void QueryForm::centreOnPrimaryScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    return;
  }
  const QRect area = screen->geometry();
  move(area.x() + (area.width() - kOuterSize.width()) / 2, area.y() + (area.height() - kOuterSize.height()) / 2);
}

void QueryForm::setBusy(bool busy) {
  if (busy == busy_) {
    return;
  }
  busy_ = busy;
  if (busy) {
    focusBeforeBusy_ = focusWidget();
  }
  for (QWidget* control : {static_cast<QWidget*>(lotBox_), static_cast<QWidget*>(phoneEdit_),
                           static_cast<QWidget*>(queryButton_), static_cast<QWidget*>(autoQueryBox_)}) {
    control->setEnabled(!busy);
  }
  if (busy) {
    setCursor(Qt::BusyCursor);
    // The disabled control's focus goes to the list, where Esc still works.
    if (focusWidget() == nullptr || !focusWidget()->isEnabled()) {
      reportList_->setFocus();
    }
    return;
  }
  unsetCursor();
  if (focusBeforeBusy_ != nullptr) {
    focusBeforeBusy_->setFocus();
  }
}

bool QueryForm::handleWindowKey(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      close();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return true;
    default:
      return false;
  }
}

bool QueryForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && handleWindowKey(static_cast<QKeyEvent*>(event))) {
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void QueryForm::keyPressEvent(QKeyEvent* event) {
  if (!handleWindowKey(event)) {
    QWidget::keyPressEvent(event);
  }
}

void QueryForm::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (event->isAccepted() && onClosed_) {
    onClosed_();
  }
}

}  // namespace morvessa::gui
