// From the creation of the window to the exit code, with stand-in handlers:
// the start-up query, the worker thread of a query, the busy window, cancel
// and close.
#include <QGuiApplication>
#include <QMessageBox>
#include <QLabel>
#include <QScreen>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "gui/run_qt_window.h"
#include "query/query_form_layout.h"
#include "gui/startup_progress.h"
#include "modal_watcher.h"
#include "textops/gbk.h"

using morvessa::CancelToken;
using morvessa::EditBox;
using morvessa::Gbk;
using morvessa::QueryView;
using morvessa::QueryOutcome;
using morvessa::QueryStart;
using morvessa::RepairRecord;
using morvessa::Text;
using morvessa::WindowHandlers;
using morvessa::gui::QueryForm;
using morvessa::gui::RunQtWindow;
using morvessa::gui::StartupProgress;

namespace {

// Runs `step` once `ready` holds, polled from the event loop.
void When(std::function<bool()> ready, std::function<void()> step) {
  auto* poll = new QTimer(qApp);
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, qApp, [poll, ready = std::move(ready), step = std::move(step)] {
    if (!ready()) return;
    poll->stop();
    poll->deleteLater();
    step();
  });
  poll->start();
}

// Runs `step` on the visible main window once the event loop runs.
void WhenShown(QueryForm*& form, std::function<void(QueryForm&)> step) {
  When([&form] { return form != nullptr && form->isVisible() && QApplication::activeModalWidget() == nullptr; },
       [&form, step = std::move(step)] { step(*form); });
}

// A factory that keeps a pointer to the form it makes.
morvessa::gui::FormFactory Keeping(QueryForm*& form) {
  return [&form] {
    auto made = std::make_unique<QueryForm>();
    form = made.get();
    return made;
  };
}

RepairRecord FoundOneRow() {
  RepairRecord record;
  record.outcome = QueryOutcome::Found;
  record.content.summary = {"R1", "K", "S"};
  record.content.entries = {{"2026-11-02", Gbk("已收到机器。")}};
  return record;
}

// A fetch that takes `duration` unless cancelled first, then gives `record`;
// it notes whether it saw the cancel and on which thread it ran.
struct SlowFetch {
  std::chrono::milliseconds duration{0};
  RepairRecord record = FoundOneRow();
  std::atomic<bool> sawCancel{false};
  std::atomic<bool> onGuiThread{false};
  std::atomic<int> calls{0};
  std::atomic<bool> release{false};  // ends the wait early, as an answer would

  RepairRecord operator()(const Text&, const CancelToken& cancel) {
    ++calls;
    onGuiThread = QThread::currentThread() == qApp->thread();
    const auto until = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < until && !cancel.Cancelled() && !release) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    sawCancel = cancel.Cancelled();
    return record;
  }
};

// The program's own first steps of a query (inputs checked, the summary line
// saying that the query runs), with `fetch` in place of the network.
WindowHandlers WithFetch(SlowFetch& fetch) {
  WindowHandlers handlers;
  handlers.startQuery = [](QueryView& window) { return morvessa::StartQuery(window, "127.0.0.1:9"); };
  handlers.fetchRecord = [&fetch](const Text& url, const CancelToken& cancel) { return fetch(url, cancel); };
  return handlers;
}

StartupProgress* VisibleProgress() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* progress = dynamic_cast<StartupProgress*>(widget); progress != nullptr && progress->isVisible()) {
      return progress;
    }
  }
  return nullptr;
}

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  // The start-up query runs to its end, message box included, while the
  // window is hidden; the window then shows what it set, centred, and Esc
  // ends the run with 0.
  void startupQueryRunsBeforeTheWindowShows() {
    QueryForm* form = nullptr;
    bool hiddenDuringMessage = false;
    WindowHandlers handlers;
    handlers.windowCreated = [&](QueryView& window) {
      window.SetAutoQueryTicked(1);
      window.SetEditText(EditBox::Lot, "R2611020137");
      window.SetEditText(EditBox::Phone, "13579");
      return true;
    };
    handlers.startQuery = [&](QueryView&) {
      QueryStart refused;
      refused.refused.outcome = QueryOutcome::RefusedInput;
      refused.refused.inputFault = morvessa::InputFault::PhoneTooShort;
      return refused;
    };
    morvessa::gui::testing::HandleNextModal([&](QMessageBox&) { hiddenDuringMessage = !form->isVisible(); });
    bool shownAsSet = false;
    QPoint shownAt;
    WhenShown(form, [&](QueryForm& shown) {
      shownAsSet = shown.autoQueryBox()->isChecked() && shown.lotEdit()->text() == "R2611020137" &&
                   shown.phoneEdit()->text() == "13579";
      shownAt = shown.frameGeometry().topLeft();
      QTest::keyClick(shown.lotEdit(), Qt::Key_Escape);
    });

    QCOMPARE(RunQtWindow(handlers, nullptr, Keeping(form)), 0);
    QVERIFY(hiddenDuringMessage);
    QVERIFY(shownAsSet);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(shownAt, QPoint(screen.x() + (screen.width() - 552) / 2, screen.y() + (screen.height() - 361) / 2));
  }

  // The fetch runs on a worker thread; meanwhile the window keeps handling
  // events and takes no second query; the record is shown when it arrives.
  void queryFetchesOnAWorkerWhileTheWindowStaysBusy() {
    QueryForm* form = nullptr;
    SlowFetch fetch;
    fetch.duration = std::chrono::seconds(20);
    WindowHandlers handlers = WithFetch(fetch);
    int autoClicks = 0;
    handlers.autoQueryClicked = [&](QueryView&) { ++autoClicks; };
    int ticksWhileBusy = 0;
    bool busySeen = false;
    int rowsShown = -1;
    QString summaryShown;
    bool enabledAfter = false;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ticksWhileBusy += form != nullptr && form->isBusy(); });
    ticker.start(10);
    QString summaryWhileBusy;
    WhenShown(form, [&](QueryForm& shown) {
      shown.lotEdit()->setText("R1");
      shown.phoneEdit()->setText("135790");
      QTest::mouseClick(shown.queryButton(), Qt::LeftButton);
      summaryWhileBusy = shown.summaryLabel()->text();
      busySeen = shown.isBusy() && !shown.queryButton()->isEnabled() && !shown.autoQueryBox()->isEnabled() &&
                 !shown.lotEdit()->isEnabled() && shown.cursor().shape() == Qt::BusyCursor;
      QTest::mouseClick(shown.queryButton(), Qt::LeftButton);
      QTest::mouseClick(shown.autoQueryBox(), Qt::LeftButton);
      When([&] { return ticksWhileBusy >= 10; }, [&] { fetch.release = true; });
      When([&] { return !shown.isBusy(); }, [&] {
        rowsShown = shown.reportList()->rowCount();
        summaryShown = shown.summaryLabel()->text();
        enabledAfter = shown.queryButton()->isEnabled();
        shown.close();
      });
    });
    QCOMPARE(RunQtWindow(handlers, nullptr, Keeping(form)), 0);
    QVERIFY(busySeen);
    QCOMPARE(summaryWhileBusy, u"正在查询…"_qs);
    QVERIFY(ticksWhileBusy >= 10);
    QCOMPARE(fetch.calls.load(), 1);
    QCOMPARE(autoClicks, 0);
    QVERIFY(!fetch.onGuiThread);
    QCOMPARE(rowsShown, 1);
    QCOMPARE(summaryShown, u"R1    K    S    目前共有1条记录"_qs);
    QVERIFY(enabledAfter);
  }

  // Esc during a query ends the program at once: the transfer is cancelled,
  // the worker is waited for, nothing is shown.
  void escDuringAQueryCancelsAndEnds() {
    QueryForm* form = nullptr;
    SlowFetch fetch;
    fetch.duration = std::chrono::seconds(20);
    WindowHandlers handlers = WithFetch(fetch);
    WhenShown(form, [&](QueryForm& shown) {
      shown.lotEdit()->setText("R1");
      shown.phoneEdit()->setText("135790");
      QTest::mouseClick(shown.queryButton(), Qt::LeftButton);
      QTest::keyClick(shown.focusWidget(), Qt::Key_Escape);
    });
    const auto started = std::chrono::steady_clock::now();
    QCOMPARE(RunQtWindow(handlers, nullptr, Keeping(form)), 0);
    QVERIFY(std::chrono::steady_clock::now() - started < std::chrono::seconds(15));
    QVERIFY(fetch.sawCancel);
  }

  // A start-up query that takes its time shows the progress window after
  // half a second, with the main window still hidden; "取消", Esc or its
  // Close button stops the query without a message and shows the main window
  // filled and ticked.
  void slowStartupQueryShowsProgressAndCanBeCancelled_data() {
    QTest::addColumn<QString>("how");
    for (const char* how : {"取消", "Esc", "Close"}) QTest::newRow(how) << QString::fromUtf8(how);
  }
  void slowStartupQueryShowsProgressAndCanBeCancelled() {
    QFETCH(QString, how);
    QueryForm* form = nullptr;
    SlowFetch fetch;
    fetch.duration = std::chrono::seconds(20);
    WindowHandlers handlers = WithFetch(fetch);
    handlers.windowCreated = [](QueryView& window) {
      window.SetAutoQueryTicked(1);
      window.SetEditText(EditBox::Lot, "R1");
      window.SetEditText(EditBox::Phone, "135790");
      return true;
    };
    bool mainHiddenWithProgress = false;
    QString progressText;
    When([] { return VisibleProgress() != nullptr; }, [&] {
      StartupProgress* progress = VisibleProgress();
      mainHiddenWithProgress = form != nullptr && !form->isVisible();
      progressText = progress->findChild<QLabel*>()->text();
      if (how == "Esc") {
        QTest::keyClick(progress, Qt::Key_Escape);
      } else if (how == "Close") {
        progress->close();
      } else {
        progress->cancelButton()->click();
      }
    });
    bool shownFilled = false;
    bool somethingShown = false;
    QString summaryAfterCancel = u"(not shown)"_qs;
    WhenShown(form, [&](QueryForm& shown) {
      shownFilled = shown.autoQueryBox()->isChecked() && shown.lotEdit()->text() == "R1" &&
                    shown.phoneEdit()->text() == "135790" && shown.queryButton()->isEnabled() &&
                    VisibleProgress() == nullptr;
      summaryAfterCancel = shown.summaryLabel()->text();
      // Give a stray record time to arrive, if any would.
      QTimer::singleShot(200, &shown, [&] {
        somethingShown = QApplication::activeModalWidget() != nullptr || shown.reportList()->rowCount() != 0;
        shown.close();
      });
    });
    QCOMPARE(RunQtWindow(handlers, nullptr, Keeping(form)), 0);
    QVERIFY(mainHiddenWithProgress);
    QCOMPARE(progressText, u"正在查询…"_qs);
    QVERIFY(shownFilled);
    QCOMPARE(summaryAfterCancel, QString());  // no longer "正在查询…"
    QVERIFY(!somethingShown);
    QVERIFY(fetch.sawCancel);
  }

  // A quick start-up query shows no progress window, and its record is on
  // the window when it first shows, with the focus in the LOT box.
  void quickStartupQueryShowsNoProgressWindow() {
    QueryForm* form = nullptr;
    SlowFetch fetch;
    WindowHandlers handlers = WithFetch(fetch);
    handlers.windowCreated = [](QueryView& window) {
      window.SetEditText(EditBox::Lot, "R1");
      window.SetEditText(EditBox::Phone, "135790");
      return true;
    };
    bool progressSeen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { progressSeen |= VisibleProgress() != nullptr; });
    watch.start(5);
    int rowsWhenShown = -1;
    bool focusOnLot = false;
    WhenShown(form, [&](QueryForm& shown) {
      rowsWhenShown = shown.reportList()->rowCount();
      focusOnLot = shown.focusWidget() == shown.lotBox();
      QTimer::singleShot(static_cast<int>(morvessa::layout::kProgressDelay.count()) + 200, &shown, [&shown] { shown.close(); });
    });
    QCOMPARE(RunQtWindow(handlers, nullptr, Keeping(form)), 0);
    QCOMPARE(rowsWhenShown, 1);
    QVERIFY(focusOnLot);
    QVERIFY(!progressSeen);
  }

  void windowThatCannotBeCreatedEndsWithMinusOne() {
    bool createdRan = false;
    bool messageShown = false;
    WindowHandlers handlers;
    handlers.windowCreated = [&](QueryView&) {
      createdRan = true;
      return false;
    };
    morvessa::gui::testing::HandleNextModal([&](QMessageBox&) { messageShown = true; });
    const int exitCode =
        RunQtWindow(handlers, nullptr, []() -> std::unique_ptr<QueryForm> { throw std::runtime_error("no window"); });
    QCOMPARE(exitCode, -1);
    QVERIFY(messageShown);
    QVERIFY(!createdRan);
  }
};

QTEST_MAIN(StartupTest)
#include "run_qt_window_test.moc"
