// The main window as the user sees it and drives it with mouse and keyboard.
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolTip>
#include <QtTest>

#include "gui/query_form.h"

using morvessa::gui::QueryForm;
using morvessa::gui::SingleLineLabel;

namespace {

// The control of `form` with the given name.
QWidget* Control(const QueryForm& form, const QString& name) { return form.findChild<QWidget*>(name); }

// The label drawn on a white image.
QImage Render(SingleLineLabel& label) {
  // The image has no alpha and starts white, so any non-white pixel after render was drawn by the
  // label; HasInk relies on this.
  QImage image(label.size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  label.render(&image);
  return image;
}

// The kind of `control` and the text it shows, e.g. "button 查询".
QString KindAndText(QWidget* control) {
  // Casts are tried from specific to general, so a control that matches several kinds gets the
  // first name in this order. The strings are what the text column of
  // controlsHaveTheirNamesParentsPlacesAndTexts_data expects.
  if (auto* label = dynamic_cast<SingleLineLabel*>(control)) return "label " + label->text();
  if (auto* label = dynamic_cast<QLabel*>(control)) return (label->wordWrap() ? "wrapping label " : "label ") + label->text();
  if (auto* phone = dynamic_cast<morvessa::gui::PhoneDigitsEdit*>(control)) return "phone " + phone->text();
  if (auto* edit = dynamic_cast<QLineEdit*>(control)) return "edit " + edit->text();
  if (auto* check = dynamic_cast<QCheckBox*>(control)) return "check " + check->text();
  if (auto* box = dynamic_cast<QComboBox*>(control)) return (box->isEditable() ? "editable drop-down " : "drop-down ") + box->currentText();
  if (auto* button = dynamic_cast<QPushButton*>(control)) return "button " + button->text();
  if (auto* group = dynamic_cast<QGroupBox*>(control)) return "group " + group->title();
  // The trailing space keeps the "kind text" shape, with an empty text part.
  if (dynamic_cast<morvessa::gui::ReportList*>(control)) return "list ";
  return "unknown";
}

// Returns true at the first pixel that is not pure white.
bool HasInk(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != qRgb(255, 255, 255)) return true;
    }
  }
  return false;
}

// Fills the list with two rows and the summary line.
void FillResult(QueryForm& form) {
  // The first cell of each row uses the index appendRow returns. The literal rows 0 and 1 hold
  // only because the list starts empty.
  auto* list = form.reportList();
  list->setCellText(list->appendRow(), 0, "2026-11-02 09:41");
  list->setCellText(0, 1, u"已收到机器。"_qs);
  list->setCellText(list->appendRow(), 0, "2026-11-03 14:05");
  list->setCellText(1, 1, u"已寄出。"_qs);
  // This summary line leads the text copied by "复制全部".
  form.summaryLabel()->setText(u"R1    K    S    目前共有2条记录"_qs);
}

// Opens the list's context menu as `reason` would and returns the texts of
// its entries with their enabled state; triggers the entry `choose` (when
// not empty) or closes the menu.
QStringList OpenListMenu(QueryForm& form, QContextMenuEvent::Reason reason, const QString& choose) {
  QStringList entries;
  // The zero timer fires while the menu is open inside sendEvent, so `entries` is filled before it
  // is returned.
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // With no active popup, `entries` stays empty and the caller's comparison fails.
    if (menu == nullptr) return;
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions()) {
      entries << action->text() + (action->isEnabled() ? "" : " (off)");
      if (action->text() == choose) chosen = action;
    }
    if (chosen != nullptr) {
      chosen->trigger();
    }
    // The menu is closed even after an entry is triggered, so that sendEvent can return.
    menu->close();
  });
  auto* list = form.reportList();
  // A mouse request points inside the first row; a keyboard request carries no pointer position.
  const QPoint pos = reason == QContextMenuEvent::Mouse ? QPoint(10, 5) : QPoint();
  QContextMenuEvent event(reason, pos, list->viewport()->mapToGlobal(pos));
  QApplication::sendEvent(list->viewport(), &event);
  return entries;
}

}  // namespace

class QueryFormTest : public QObject {
  Q_OBJECT

 private slots:
  // Names are object names. An empty parent means a direct child of the form, and geometry is in
  // the parent's coordinates.
  void controlsHaveTheirNamesParentsPlacesAndTexts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::newRow("标签2") << u"标签2"_qs << "" << QRect(20, 16, 56, 24) << u"label LOT编号："_qs;
    // The lot control is the editable drop-down, and its text is empty at start.
    QTest::newRow("编辑框1") << u"编辑框1"_qs << "" << QRect(86, 16, 144, 20) << "editable drop-down ";
    QTest::newRow("按钮1") << u"按钮1"_qs << "" << QRect(246, 25, 80, 32) << u"button 查询"_qs;
    QTest::newRow("标签3") << u"标签3"_qs << "" << QRect(14, 48, 72, 24) << u"label 电话后6位："_qs;
    QTest::newRow("编辑框2") << u"编辑框2"_qs << "" << QRect(86, 49, 144, 20) << "phone ";
    QTest::newRow("选择框1") << u"选择框1"_qs << "" << QRect(86, 80, 144, 24) << u"check 下次启动软件自动查询"_qs;
    QTest::newRow("分组框1") << u"分组框1"_qs << "" << QRect(6, 112, 538, 216) << "group Dunmarrow";
    QTest::newRow("标签1") << u"标签1"_qs << u"分组框1"_qs << QRect(8, 15, 520, 24) << "label ";
    QTest::newRow("超级列表框1") << u"超级列表框1"_qs << u"分组框1"_qs << QRect(4, 46, 530, 162) << "list ";
    QTest::newRow("选择框2") << u"选择框2"_qs << "" << QRect(246, 80, 100, 24) << u"check 自动刷新"_qs;
    QTest::newRow("标签4") << u"标签4"_qs << "" << QRect(340, 8, 196, 36) << "label ";
    QTest::newRow("标签5") << u"标签5"_qs << "" << QRect(340, 46, 196, 34) << "wrapping label ";
  }
  void controlsHaveTheirNamesParentsPlacesAndTexts() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QueryForm form;
    QWidget* control = Control(form, name);
    QVERIFY(control != nullptr);
    QCOMPARE(control->parentWidget(), parent.isEmpty() ? static_cast<QWidget*>(&form) : Control(form, parent));
    QCOMPARE(control->geometry(), geometry);
    // Every listed control must be enabled at start.
    QVERIFY(control->isEnabled());
    QCOMPARE(KindAndText(control), text);
  }

  // Only named direct children are compared, which leaves out unnamed widgets inside the controls.
  // Each named child must lie within its parent and overlap none of its siblings, on the form and
  // again in the result group.
  void controlsFitTheirParentsWithoutOverlapping() {
    QueryForm form;
    for (QWidget* parent : {static_cast<QWidget*>(&form), static_cast<QWidget*>(form.resultGroup())}) {
      QList<QWidget*> children;
      for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->objectName().isEmpty()) children.append(child);
      }
      for (QWidget* child : children) {
        QVERIFY2(parent->rect().contains(child->geometry()), qPrintable(child->objectName()));
        for (QWidget* other : children) {
          if (other != child) QVERIFY2(!child->geometry().intersects(other->geometry()), qPrintable(child->objectName()));
        }
      }
    }
  }

  void windowIsAFixedSizeWindowWithoutMaximize() {
    QueryForm form;
    QCOMPARE(form.windowTitle(), QString("Morvessa(Ostrelle ID:tervolin)"));
    // Minimum and maximum sizes are both kClientSize, so the user cannot resize the window.
    QCOMPARE(form.minimumSize(), QueryForm::kClientSize);
    QCOMPARE(form.maximumSize(), QueryForm::kClientSize);
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowStaysOnTopHint));
    QVERIFY(!form.windowIcon().isNull());
  }

  void reportListHasItsColumnsAndRules() {
    QueryForm form;
    const auto* list = form.reportList();
    QCOMPARE(list->columnCount(), 2);
    QCOMPARE(list->horizontalHeaderItem(0)->text(), u"日期"_qs);
    QCOMPARE(list->horizontalHeaderItem(1)->text(), u"过程"_qs);
    // 125 pixels, or wider where a bold date and time would not fit.
    QVERIFY(list->columnWidth(0) >= 125);
    QFont bold = list->font();
    bold.setBold(true);
    QVERIFY(QFontMetrics(bold).horizontalAdvance(u"2026-11-12 09:41:17"_qs) < list->columnWidth(0));
    // The two columns always add up to 525 pixels, so any widening of the date column comes out of
    // the progress column.
    QCOMPARE(list->columnWidth(0) + list->columnWidth(1), 525);
    QCOMPARE(list->rowCount(), 0);
    QVERIFY(list->showGrid());
    QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!list->isSortingEnabled());
    QVERIFY(list->horizontalHeader()->sectionsMovable());
    QVERIFY(!list->horizontalHeader()->sectionsClickable());
  }

  void selectedRowIsHighlightedOnlyWhileTheListHasTheFocus() {
    QueryForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* list = form.reportList();
    list->setCellText(list->appendRow(), 0, "2026-11-02");
    list->setFocus();
    list->selectRow(0);
    const QColor highlight = list->palette().color(QPalette::Active, QPalette::Highlight);
    // The point (300, 4) lies in row 0 within the progress column, which begins at 125 pixels or
    // more, and is compared with the active highlight colour.
    auto highlighted = [&] { return list->viewport()->grab().toImage().pixelColor(300, 4) == highlight; };
    QVERIFY(highlighted());
    // Row 0 stays selected, but the highlight must vanish while another control has the focus.
    form.lotEdit()->setFocus();
    QVERIFY(!highlighted());
    list->setFocus();
    QVERIFY(highlighted());
  }

  // Only a cell whose text does not fit shows a tooltip, with the whole text.
  void cutCellTextShowsAsTooltip() {
    QueryForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* list = form.reportList();
    const int row = list->appendRow();
    // Four copies of the date are far wider than the date column, so that cell is cut, while
    // "short" fits.
    const QString longDate = QString("2026-11-02 09:41:17 ").repeated(4);
    list->setCellText(row, 0, longDate);
    list->setCellText(row, 1, "short");
    auto tipAt = [&](int column) {
      const QPoint pos = list->visualRect(list->model()->index(row, column)).center();
      QHelpEvent help(QEvent::ToolTip, pos, list->viewport()->mapToGlobal(pos));
      QApplication::sendEvent(list->viewport(), &help);
      // Gives an empty string when no tooltip is shown.
      return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QCOMPARE(tipAt(1), QString());
    QCOMPARE(tipAt(0), longDate);
  }

  void tabAndShiftTabVisitTheControlsInOrderAndWrap() {
    QueryForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    const QStringList order{u"编辑框1"_qs, u"编辑框2"_qs, u"按钮1"_qs, u"超级列表框1"_qs, u"选择框1"_qs,
                            u"选择框2"_qs};
    // The focus starts on the lot box, which is order[0].
    QCOMPARE(form.focusWidget(), form.lotBox());
    for (int step = 1; step <= order.size(); ++step) {
      QTest::keyClick(form.focusWidget(), Qt::Key_Tab);
      // `step % order.size()` wraps around: after the sixth Tab the focus is back on order[0].
      QCOMPARE(form.focusWidget()->objectName(), order.at(step % order.size()));
    }
    // The first Shift+Tab from order[0] lands on the last control, and each further one steps back
    // down to order[0].
    for (int step = order.size() - 1; step >= 0; --step) {
      QTest::keyClick(form.focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
      QCOMPARE(form.focusWidget()->objectName(), order.at(step));
    }
  }

  void escapeClosesTheWindowFromAnyControl_data() {
    QTest::addColumn<QString>("name");
    for (const char* name : {"编辑框1", "编辑框2", "按钮1", "超级列表框1", "选择框1", "选择框2"}) QTest::newRow(name) << QString::fromUtf8(name);
  }
  void escapeClosesTheWindowFromAnyControl() {
    QFETCH(QString, name);
    QueryForm form;
    int closed = 0;
    form.setClosedHandler([&] { ++closed; });
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    Control(form, name)->setFocus();
    // The key goes to the control itself, so Esc must close the window whichever control has the
    // focus, calling the closed handler exactly once.
    QTest::keyClick(Control(form, name), Qt::Key_Escape);
    QCOMPARE(closed, 1);
    QVERIFY(!form.isVisible());
  }

  void enterNeitherQueriesNorMovesTheFocus_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("key");
    for (const char* name : {"编辑框1", "编辑框2", "按钮1"}) {
      // Return and the keypad's Enter are different keys, so each gets its own row.
      QTest::newRow((std::string(name) + " Return").c_str()) << QString::fromUtf8(name) << int(Qt::Key_Return);
      QTest::newRow((std::string(name) + " Enter").c_str()) << QString::fromUtf8(name) << int(Qt::Key_Enter);
    }
  }
  void enterNeitherQueriesNorMovesTheFocus() {
    QFETCH(QString, name);
    QFETCH(int, key);
    QueryForm form;
    int queries = 0;
    form.setQueryHandler([&] { ++queries; });
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QWidget* control = Control(form, name);
    control->setFocus();
    QTest::keyClick(control, Qt::Key(key));
    QCOMPARE(queries, 0);
    // The focus stays put and the window stays open, so Enter neither queries, nor acts like Tab,
    // nor closes the window.
    QCOMPARE(form.focusWidget(), control);
    QVERIFY(form.isVisible());
  }

  void spaceAndClickRunTheButtonHandler() {
    QueryForm form;
    int queries = 0;
    form.setQueryHandler([&] { ++queries; });
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.queryButton()->setFocus();
    // Space on the focused button and a left click must each call the query handler once.
    QTest::keyClick(form.queryButton(), Qt::Key_Space);
    QCOMPARE(queries, 1);
    QTest::mouseClick(form.queryButton(), Qt::LeftButton);
    QCOMPARE(queries, 2);
  }

  // The handler sees the state the click gave the box; unticking it from the
  // handler raises no second click.
  void checkBoxTogglesBeforeItsHandlerAndProgramChangesRaiseNoClick() {
    QueryForm form;
    QList<bool> seen;
    form.setAutoQueryHandler([&] {
      seen.append(form.autoQueryBox()->isChecked());
      form.autoQueryBox()->setChecked(false);
    });
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::mouseClick(form.autoQueryBox(), Qt::LeftButton);
    // The handler saw the box already ticked by the click. Its own setChecked(false) left it
    // unticked without calling the handler again.
    QCOMPARE(seen, QList<bool>{true});
    QVERIFY(!form.autoQueryBox()->isChecked());
    form.autoQueryBox()->setFocus();
    QTest::keyClick(form.autoQueryBox(), Qt::Key_Space);
    // Space ticks the box again, and the handler sees true a second time.
    QCOMPARE(seen, (QList<bool>{true, true}));
    form.autoQueryBox()->setChecked(true);
    // A change made by the program does not reach the handler.
    QCOMPARE(seen.size(), 2);
  }

  // Ctrl+C copies the selected row as "date<TAB>progress"; without a
  // selection it leaves the clipboard alone.
  void ctrlCCopiesTheSelectedRow() {
    QueryForm form;
    FillResult(form);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* list = form.reportList();
    list->setFocus();
    // Presetting the clipboard shows whether a copy with no selected row leaves it alone.
    QApplication::clipboard()->setText("before");
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QString("before"));
    list->selectRow(1);
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    // Gives row 1's date and progress, separated by a tab, with no line break at the end.
    QCOMPARE(QApplication::clipboard()->text(), u"2026-11-03 14:05\t已寄出。"_qs);
  }

  void contextMenuCopiesTheRowOrEverything_data() {
    QTest::addColumn<int>("reason");
    QTest::newRow("right button") << int(QContextMenuEvent::Mouse);
    QTest::newRow("Menu key") << int(QContextMenuEvent::Keyboard);
  }
  void contextMenuCopiesTheRowOrEverything() {
    QFETCH(int, reason);
    const auto why = QContextMenuEvent::Reason(reason);
    QueryForm form;
    FillResult(form);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.reportList()->setFocus();
    form.reportList()->selectRow(0);
    // The menu lists "复制" and then "复制全部", both enabled, and "复制" copies the selected row 0.
    QCOMPARE(OpenListMenu(form, why, u"复制"_qs), (QStringList{u"复制"_qs, u"复制全部"_qs}));
    QCOMPARE(QApplication::clipboard()->text(), u"2026-11-02 09:41\t已收到机器。"_qs);
    // "复制全部" copies the summary line and then every row, each line ending with "\n".
    OpenListMenu(form, why, u"复制全部"_qs);
    QCOMPARE(QApplication::clipboard()->text(),
             u"R1    K    S    目前共有2条记录\n2026-11-02 09:41\t已收到机器。\n2026-11-03 14:05\t已寄出。\n"_qs);
  }

  // An empty list still has the menu; "复制" is off, "复制全部" gives the
  // summary line alone.
  void contextMenuOnAnEmptyList() {
    QueryForm form;
    form.summaryLabel()->setText("summary");
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(OpenListMenu(form, QContextMenuEvent::Mouse, u"复制全部"_qs),
             (QStringList{u"复制 (off)"_qs, u"复制全部"_qs}));
    QCOMPARE(QApplication::clipboard()->text(), QString("summary\n"));
  }

  // A paste into the LOT box ends at the first line break of the pasted text.
  void pastedLineBreakEndsThePastedText_data() {
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("after");
    // Each row pairs the clipboard text with what the box must hold afterwards.
    QTest::newRow("trailing LF") << "R2611020137\n" << "R2611020137";
    QTest::newRow("CR LF inside") << "R26\r\n11" << "R26";
    QTest::newRow("no line break") << u"R26 维修&1"_qs << u"R26 维修&1"_qs;
    // When the first character is a line break, nothing is pasted.
    QTest::newRow("line break first") << "\nR26" << "";
  }
  void pastedLineBreakEndsThePastedText() {
    QFETCH(QString, clipboard);
    QFETCH(QString, after);
    QueryForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QApplication::clipboard()->setText(clipboard);
    // The paste goes to the line edit inside the lot drop-down.
    QTest::keyClick(form.lotEdit(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(form.lotEdit()->text(), after);
  }

  // While busy, the inputs, the button and the check box take nothing, the
  // pointer shows busy and Esc still closes; afterwards the focus returns.
  void busyStateTakesNoInputButEscStillCloses() {
    QueryForm form;
    int queries = 0, autoClicks = 0, closed = 0;
    form.setQueryHandler([&] { ++queries; });
    form.setAutoQueryHandler([&] { ++autoClicks; });
    form.setClosedHandler([&] { ++closed; });
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(form.focusWidget(), form.lotBox());

    form.setBusy(true);
    QCOMPARE(form.cursor().shape(), Qt::BusyCursor);
    // While busy, typed keys and clicks on the button and the check box change nothing and call no
    // handler.
    QTest::keyClicks(form.lotEdit(), "R1");
    QTest::mouseClick(form.queryButton(), Qt::LeftButton);
    QTest::mouseClick(form.autoQueryBox(), Qt::LeftButton);
    QCOMPARE(form.lotEdit()->text(), QString());
    QCOMPARE(queries + autoClicks, 0);
    QVERIFY(!form.autoQueryBox()->isChecked());
    // While busy, the focus moves to the report list, which is where the Esc at the end of this
    // test is sent.
    QCOMPARE(form.focusWidget(), form.reportList());

    form.setBusy(false);
    QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);
    // Leaving the busy state puts the focus back on the lot box, where it was before.
    QCOMPARE(form.focusWidget(), form.lotBox());
    QTest::mouseClick(form.queryButton(), Qt::LeftButton);
    QCOMPARE(queries, 1);

    form.setBusy(true);
    QTest::keyClick(form.focusWidget(), Qt::Key_Escape);
    QCOMPARE(closed, 1);
  }

  // A caption wider than the label is cut at the right edge: what shows is
  // exactly the left part of the caption drawn at full width, with no
  // ellipsis and no second line.
  void longCaptionIsCutAtTheRightEdge() {
    // Twelve copies of the caption are far wider than the 520-pixel label.
    const QString caption = u"维修完成 已通过烤机测试 "_qs.repeated(12);
    SingleLineLabel narrow(caption);
    narrow.resize(520, 24);
    SingleLineLabel wide(caption);
    wide.resize(4000, 24);
    const QImage shown = Render(narrow);
    // Ink in the rightmost 40 pixels shows that the text is drawn up to the edge and not stopped
    // short.
    QVERIFY(HasInk(shown.copy(shown.width() - 40, 0, 40, shown.height())));
    // Pixel equality with the left 520×24 of the wide rendering rules out an ellipsis, eliding or
    // a second line, since any of these would change some pixels.
    QCOMPARE(shown, Render(wide).copy(0, 0, 520, 24));
  }

  // A lone "&" must draw something, so it is not consumed as a mnemonic marker. "<b></b>" must
  // draw something too, so it is shown as text rather than as rich text that renders nothing.
  void ampersandIsDrawnLiterally() {
    SingleLineLabel label("&");
    label.resize(40, 24);
    QVERIFY(HasInk(Render(label)));
    SingleLineLabel markup("<b></b>");
    markup.resize(80, 24);
    QVERIFY(HasInk(Render(markup)));
  }
};

// QTEST_MAIN creates the application and runs each private slot as a test, in the order they are
// declared.
QTEST_MAIN(QueryFormTest)
#include "query_form_test.moc"
