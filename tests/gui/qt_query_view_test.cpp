// The window operations the handlers use, on the real Qt form.
#include <QHeaderView>
#include <QMessageBox>
#include <QtTest>

#include "gui/qt_query_view.h"
#include "gui/qt_translations.h"
#include "modal_watcher.h"
#include "textops/gbk.h"

using morvessa::EditBox;
using morvessa::Gbk;
using morvessa::Text;
using morvessa::gui::QueryForm;
using morvessa::gui::QtQueryView;

class QtQueryViewTest : public QObject {
  Q_OBJECT

 private slots:
  // SetEditText takes GBK bytes, and the box shows them decoded; EditText encodes the box contents
  // back to GBK. This includes text typed into a box directly, as with the phone box here. The "&"
  // stays a literal character.
  void editTextsRoundTripAsGbk() {
    QueryForm form;
    QtQueryView window(form);
    window.SetEditText(EditBox::Lot, Gbk("R26 维修&1"));
    QCOMPARE(form.lotEdit()->text(), u"R26 维修&1"_qs);
    QCOMPARE(window.EditText(EditBox::Lot), Gbk("R26 维修&1"));
    form.phoneEdit()->setText(u"12电话"_qs);
    QCOMPARE(window.EditText(EditBox::Phone), Gbk("12电话"));
  }

  // Neither box's limit applies to text set by the program.
  void programTextIsNotLimited() {
    QueryForm form;
    QtQueryView window(form);
    window.SetEditText(EditBox::Phone, "13579246");
    QCOMPARE(window.EditText(EditBox::Phone), Text("13579246"));
    const Text longLot(100000, 'L');
    window.SetEditText(EditBox::Lot, longLot);
    QCOMPARE(window.EditText(EditBox::Lot).size(), longLot.size());
    // The lot box keeps its place and size, even holding 100000 characters.
    QCOMPARE(form.lotBox()->geometry(), QRect(86, 16, 144, 20));
  }

  // Only state 1 ticks the box; 0, 2 and -1 all untick it.
  void tickedStateIsSetWithoutAClick_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("ticked");
    QTest::newRow("1 ticks") << 1 << 1;
    QTest::newRow("0 unticks") << 0 << 0;
    QTest::newRow("2 unticks") << 2 << 0;
    QTest::newRow("-1 unticks") << -1 << 0;
  }
  void tickedStateIsSetWithoutAClick() {
    QFETCH(int, state);
    QFETCH(int, ticked);
    QueryForm form;
    QtQueryView window(form);
    int clicks = 0;
    form.setAutoQueryHandler([&] { ++clicks; });
    // The box starts in the opposite state, so each row makes SetAutoQueryTicked actually change
    // it, and the click counter then shows that no click was raised.
    form.autoQueryBox()->setChecked(!ticked);
    window.SetAutoQueryTicked(state);
    QCOMPARE(window.AutoQueryTicked(), ticked);
    QCOMPARE(form.autoQueryBox()->isChecked(), ticked == 1);
    QCOMPARE(clicks, 0);
  }

  // Dates go under "日期" and texts under "过程" even after the user has
  // dragged "过程" in front of "日期".
  void cellsAddressColumnsAsCreatedWhateverTheirOrder() {
    QueryForm form;
    QtQueryView window(form);
    // Moving logical section 1 to visual position 0 puts "过程" first on screen. The cells below are
    // then read by logical column, showing that SetCellText addresses logical columns.
    form.reportList()->horizontalHeader()->moveSection(1, 0);
    QCOMPARE(form.reportList()->horizontalHeader()->visualIndex(1), 0);
    QCOMPARE(window.AppendRow(), 0);
    QCOMPARE(window.AppendRow(), 1);
    window.SetCellText(1, morvessa::kDateColumn, "2026-11-02");
    window.SetCellText(1, morvessa::kProgressColumn, Gbk("已寄出。"));
    QCOMPARE(form.reportList()->horizontalHeaderItem(0)->text(), u"日期"_qs);
    QCOMPARE(form.reportList()->cellText(1, 0), QString("2026-11-02"));
    QCOMPARE(form.reportList()->cellText(1, 1), u"已寄出。"_qs);
    QCOMPARE(form.reportList()->cellText(0, 0), QString());
  }

  void rowsAreReplacedAndStrayCellsIgnored() {
    QueryForm form;
    QtQueryView window(form);
    window.AppendRow();
    window.SetCellText(0, 0, "old");
    window.DeleteAllRows();
    QCOMPARE(form.reportList()->rowCount(), 0);
    QCOMPARE(window.AppendRow(), 0);
    QCOMPARE(form.reportList()->cellText(0, 0), QString());
    // Each pair lies one step outside the single row or the two columns, and none of them may add
    // a row or write any cell.
    for (const auto& [row, column] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 2}}) {
      window.SetCellText(row, column, "stray");
    }
    QCOMPARE(form.reportList()->rowCount(), 1);
    QCOMPARE(form.reportList()->cellText(0, 0), QString());
    QCOMPARE(form.reportList()->cellText(0, 1), QString());
  }

  // Thousands of rows and a caption far wider than the label change nothing
  // in the layout.
  void largeResultsKeepTheLayout() {
    QueryForm form;
    QtQueryView window(form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (int i = 0; i < 5000; ++i) {
      const int row = window.AppendRow();
      QCOMPARE(row, i);
      window.SetCellText(row, 0, "2026-11-02 09:41:17");
      window.SetCellText(row, 1, Gbk("维修站已收到您的机器，等待检测。"));
    }
    window.SetSummaryCaption(Text(20000, 'S'));
    // Lets the pending layout and paint events run, so the geometry checks see their effect.
    QCoreApplication::processEvents();
    QCOMPARE(form.reportList()->rowCount(), 5000);
    QCOMPARE(form.reportList()->geometry(), QRect(4, 46, 530, 162));
    QCOMPARE(form.summaryLabel()->geometry(), QRect(8, 15, 520, 24));
    QCOMPARE(form.size(), QueryForm::kClientSize);
  }

  void messageBoxesAreModalOwnerlessAndPlain_data() {
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QString>("shownTitle");
    QTest::newRow("own title") << QByteArray(Gbk("错误").c_str()) << u"错误"_qs;
    // With an empty title, ShowMessage falls back to "信息：".
    QTest::newRow("no title") << QByteArray() << u"信息："_qs;
  }
  void messageBoxesAreModalOwnerlessAndPlain() {
    QFETCH(QByteArray, title);
    QFETCH(QString, shownTitle);
    QueryForm form;
    QtQueryView window(form);
    form.show();
    QString seenTitle, seenText;
    // Each value starts at something other than the expected result, so the comparisons fail if
    // the handler never sees a box.
    QMessageBox::Icon seenIcon = QMessageBox::Critical;
    QMessageBox::StandardButtons seenButtons;
    Qt::WindowModality seenModality = Qt::NonModal;
    Qt::TextFormat seenFormat = Qt::RichText;
    QWidget* seenParent = &form;
    morvessa::gui::testing::HandleNextModal([&](QMessageBox& box) {
      seenTitle = box.windowTitle();
      seenText = box.text();
      seenIcon = box.icon();
      seenButtons = box.standardButtons();
      seenModality = box.windowModality();
      seenFormat = box.textFormat();
      seenParent = box.parentWidget();
    });
    // The markup must come back unchanged and be shown as plain text, not drawn in bold.
    window.ShowMessage(Gbk("<b>电话后6位长度错误</b>"), title.toStdString());
    QCOMPARE(seenTitle, shownTitle);
    QCOMPARE(seenText, u"<b>电话后6位长度错误</b>"_qs);
    QCOMPARE(seenIcon, QMessageBox::NoIcon);
    QCOMPARE(seenButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(seenModality, Qt::ApplicationModal);
    QCOMPARE(seenFormat, Qt::PlainText);
    QCOMPARE(seenParent, nullptr);
  }

  // The box is at least as wide as its title and the caption's icon and
  // buttons need (taken here as 80 pixels), so that a window manager need
  // not cut the caption to "…".
  void messageBoxIsWideEnoughForItsTitle() {
    const Text title = Gbk("查询失败：维修查询服务器没有及时回答");
    QueryForm form;
    QtQueryView window(form);
    int boxWidth = 0, titleWidth = 0;
    morvessa::gui::testing::HandleNextModal([&](QMessageBox& box) {
      boxWidth = box.width();
      titleWidth = box.fontMetrics().horizontalAdvance(box.windowTitle());
    });
    window.ShowMessage("x", title);
    // A title width above zero confirms that the handler ran and measured a real title.
    QVERIFY(titleWidth > 0);
    QVERIFY2(boxWidth >= titleWidth + 80, qPrintable(QString("box %1, title %2").arg(boxWidth).arg(titleWidth)));
  }

  // Qt's own texts (the OK button here) read in Chinese once its
  // translations are installed. Last, since they stay installed.
  void qtStandardButtonsReadInChinese() {
    QVERIFY(morvessa::gui::InstallQtTranslations());
    QueryForm form;
    QtQueryView window(form);
    QString okText;
    morvessa::gui::testing::HandleNextModal([&](QMessageBox& box) { okText = box.button(QMessageBox::Ok)->text(); });
    window.ShowMessage("x", Gbk("信息："));
    // Removing "&" drops any mnemonic marker the translated button text carries, leaving just the
    // words to compare.
    QCOMPARE(okText.remove(u'&'), u"确定"_qs);
  }
};

// QTEST_MAIN creates the application and runs the private slots in the order they are declared,
// which the final translation test relies on.
QTEST_MAIN(QtQueryViewTest)
#include "qt_query_view_test.moc"
