// Watching in the Qt window with a stand-in fetch, a clock the test moves
// and a recording notifier: bold new rows, "更新于", periodic runs that
// leave the edit boxes alone, failures in the status label, the one timer
// and how it is armed, a watch restored at start-up, the drop-down list of
// remembered repairs in 编辑框1.
#include <QMessageBox>
#include <QtTest>
#include <filesystem>
#include <mutex>

#include "query/failure_text.h"
#include "query/query_command.h"
#include "watch/watch_history.h"
#include "gui/qt_query_view.h"
#include "gui/qt_text.h"
#include "gui/watch_controller.h"
#include "support/temp_directory.h"
#include "support/watch_records.h"
#include "textops/gbk.h"

using morvessa::CancelToken;
using morvessa::Failure;
using morvessa::FailureKind;
using morvessa::Gbk;
using morvessa::ProgressEntry;
using morvessa::QueryOutcome;
using morvessa::RepairRecord;
using morvessa::Text;
using morvessa::WatchNotifier;
using morvessa::WatchSchedule;
using morvessa::gui::QueryForm;
using morvessa::gui::QtQueryView;
using morvessa::gui::WatchController;
using morvessa::gui::WatchSetup;

namespace {

using morvessa::testing::FoundRecord;
using morvessa::testing::kChecked;
using morvessa::testing::kReceived;
using morvessa::testing::kRepaired;

class RecordingNotifier : public WatchNotifier {
 public:
  bool Connect(Text&) override {
    ++connects;
    return true;
  }
  void NotifyNewEntries(const Text& lot, const ProgressEntry& newest, std::size_t count) override {
    calls.push_back({lot, newest, count});
  }
  void SetClickHandler(std::function<void()> handler) override { click = std::move(handler); }
  std::function<void()> click;
  struct Call {
    Text lot;
    ProgressEntry newest;
    std::size_t count;
  };
  int connects = 0;
  std::vector<Call> calls;
};

// What the stand-in fetch answers, and the URLs it was asked for.
struct Server {
  std::mutex mutex;
  RepairRecord answer;
  std::vector<Text> urls;
  RepairRecord Fetch(const Text& url) {
    std::lock_guard lock(mutex);
    urls.push_back(url);
    return answer;
  }
};

struct Rig {
  morvessa::testing::TestDirectory directory;
  QueryForm form;
  QtQueryView window{form};
  Server server;
  RecordingNotifier notifier;
  WatchSchedule::TimePoint now{};
  std::unique_ptr<WatchController> controller;

  Rig() {
    WatchSetup setup;
    setup.statePath = directory.Path() / "watch-state";
    setup.url = [](const Text& lot, const Text& phone) { return lot + "/" + phone; };
    setup.fetch = [this](const Text& url, const CancelToken&) { return server.Fetch(url); };
    setup.notifier = &notifier;
    setup.clock = [this] { return now; };
    setup.spread = [] { return 0.0; };
    // The time of day moves with the test's clock, as it does with a real one.
    setup.checkTime = [this] {
      return 1765500000 + std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    };
    controller = std::make_unique<WatchController>(setup, form, window, [] { return false; });
  }

  // Shows `record` as a query from the button would, then tells the controller.
  void ButtonQuery(const Text& lot, const Text& phone, const RepairRecord& record) {
    window.DeleteAllRows();
    morvessa::ShowRepairRecord(window, record);
    controller->QueryShown(lot, phone, record);
  }

  std::vector<bool> BoldRows() const {
    std::vector<bool> bold;
    for (int row = 0; row < form.reportList()->rowCount(); ++row) bold.push_back(form.reportList()->rowBold(row));
    return bold;
  }

  // Moves the clock on by `wait` and lets the armed timer fire at once.
  void Pass(std::chrono::minutes wait) {
    now += wait;
    QVERIFY(controller->timer().isActive());
    controller->timer().start(0);
  }

  // Lets the interval pass and waits for the periodic run to be shown.
  void NextPeriodicRun() {
    const std::size_t asked = server.urls.size();
    Pass(std::chrono::minutes(31));
    QTRY_VERIFY_WITH_TIMEOUT(server.urls.size() > asked && !controller->periodicRunning(), 5000);
    QCoreApplication::processEvents();
  }
};

}  // namespace

class WatchControllerTest : public QObject {
  Q_OBJECT
 private slots:
  void firstQueryMarksNothingAndALaterOneMarksWhatIsNew() {
    Rig rig;
    rig.ButtonQuery("R1", "135790", FoundRecord({kReceived, kChecked}));
    QCOMPARE(rig.BoldRows(), (std::vector<bool>{false, false}));
    QCOMPARE(rig.form.lastCheckLabel()->text(), QString());

    rig.ButtonQuery("R1", "135790", FoundRecord({kReceived, kRepaired, kChecked}));
    QCOMPARE(rig.BoldRows(), (std::vector<bool>{false, true, false}));
    QCOMPARE(rig.form.lastCheckLabel()->text(), QString());  // just fetched: no time until watched

    // Another LOT has its own history: its first query marks nothing.
    rig.ButtonQuery("R2", "135790", FoundRecord({kReceived}));
    QCOMPARE(rig.BoldRows(), std::vector<bool>{false});
    QVERIFY(rig.notifier.calls.empty());  // only periodic runs notify
  }

  void periodicRunsTheLastSuccessfulQueryAndNotifiesOncePerChange() {
    Rig rig;
    rig.form.show();
    rig.form.autoRefreshBox()->click();
    QCOMPARE(rig.notifier.connects, 1);  // connected when first switched on
    rig.ButtonQuery("R1", "135790", FoundRecord({kReceived}));
    // Half-typed inputs are never what a periodic run asks for.
    rig.form.lotEdit()->setText(QStringLiteral("R9"));
    rig.form.lotEdit()->setFocus();

    rig.server.answer = FoundRecord({kReceived, kChecked, kRepaired});
    rig.NextPeriodicRun();
    QCOMPARE(rig.server.urls.back(), Text("R1/135790"));
    QCOMPARE(rig.BoldRows(), (std::vector<bool>{false, true, true}));
    QCOMPARE(rig.form.lotEdit()->text(), QStringLiteral("R9"));
    QVERIFY(rig.form.lotEdit()->isEnabled());
    QCOMPARE(rig.notifier.calls.size(), 1u);
    QCOMPARE(rig.notifier.calls[0].lot, Text("R1"));
    QCOMPARE(rig.notifier.calls[0].newest, kRepaired);
    QCOMPARE(rig.notifier.calls[0].count, 2u);

    // Nothing new: no notification, and the rows found new stay bold until
    // the user queries again.
    rig.NextPeriodicRun();
    QCOMPARE(rig.BoldRows(), (std::vector<bool>{false, true, true}));
    QCOMPARE(rig.notifier.calls.size(), 1u);
    rig.ButtonQuery("R1", "135790", FoundRecord({kReceived, kChecked, kRepaired}));
    QCOMPARE(rig.BoldRows(), (std::vector<bool>{false, false, false}));

    // Unticked: no more runs, and the choice is kept in the state file.
    rig.form.autoRefreshBox()->click();
    QVERIFY(!morvessa::LoadWatchState(rig.directory.Path() / "watch-state").state.repairs.back().watched);
    QVERIFY(!rig.controller->timer().isActive());
  }

  void aFailedPeriodicRunShowsItsSentenceInTheStatusLabelAndBacksOff() {
    Rig rig;
    rig.form.autoRefreshBox()->click();
    rig.ButtonQuery("R1", "135790", FoundRecord({kReceived}));
    rig.server.answer.outcome = QueryOutcome::Failed;
    rig.server.answer.failure = Failure{FailureKind::Refused, 7, "Connection refused"};
    rig.NextPeriodicRun();
    QCOMPARE(rig.form.statusLabel()->text(), morvessa::gui::ToQString(morvessa::FailureSentence(FailureKind::Refused)) +
                                                 QStringLiteral("显示的进展可能不是最新的。"));
    QCOMPARE(rig.form.reportList()->rowCount(), 1);  // the last good rows stay
    // The wait has doubled: 31 minutes later nothing is asked yet.
    const std::size_t asked = rig.server.urls.size();
    rig.Pass(std::chrono::minutes(31));
    QTest::qWait(50);
    QCOMPARE(rig.server.urls.size(), asked);

    rig.server.answer = FoundRecord({kReceived});
    rig.Pass(std::chrono::minutes(30));
    QTRY_VERIFY_WITH_TIMEOUT(rig.server.urls.size() > asked && !rig.controller->periodicRunning(), 5000);
    QCoreApplication::processEvents();
    QCOMPARE(rig.form.statusLabel()->text(), QString());
  }

  // Idle watching costs one timer armed for the next check (at most a
  // minute ahead, so that a check that fell due during a suspend is not put
  // off); nothing at all while not watching.
  void theTimerIsArmedOnlyForTheNextCheck() {
    Rig rig;
    QVERIFY(!rig.controller->timer().isActive());
    rig.ButtonQuery("R1", "135790", FoundRecord({kReceived}));
    QVERIFY(!rig.controller->timer().isActive());
    rig.form.autoRefreshBox()->click();
    QVERIFY(rig.controller->timer().isActive());
    QVERIFY(rig.controller->timer().isSingleShot());
    QCOMPARE(rig.controller->timer().interval(), 60000);
    // Fired early (the test's clock stands still): armed again, nothing run.
    rig.controller->timer().start(0);
    QTest::qWait(20);
    QVERIFY(rig.server.urls.empty());
    QCOMPARE(rig.controller->timer().interval(), 60000);
    rig.now += std::chrono::minutes(29) + std::chrono::seconds(59);
    rig.controller->timer().start(0);
    QTRY_COMPARE(rig.controller->timer().interval(), 1000);
    QVERIFY(rig.server.urls.empty());
  }

  // A check that falls due while a message box is open waits for it, and
  // runs as soon as it is closed, without a timer.
  void aCheckHeldBackByAMessageBoxRunsWhenItCloses() {
    Rig rig;
    rig.form.autoRefreshBox()->click();
    rig.ButtonQuery("R1", "135790", FoundRecord({kReceived}));
    rig.now += std::chrono::minutes(31);
    bool askedWhileOpen = true;
    bool armedWhileOpen = true;
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("信息："), QStringLiteral("x"), QMessageBox::Ok);
    QTimer::singleShot(0, &box, [&] {
      rig.controller->timer().start(0);  // falls due now, in the box's loop
      QTimer::singleShot(100, &box, [&] {
        askedWhileOpen = !rig.server.urls.empty();
        armedWhileOpen = rig.controller->timer().isActive();
        box.accept();
      });
    });
    box.exec();
    QVERIFY(!askedWhileOpen);
    QVERIFY(!armedWhileOpen);
    // The program's own loop waits for events (QTest's waits do not).
    QEventLoop loop;
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, &loop, &QEventLoop::quit);
    watchdog.start(5000);
    QTimer ended;
    QObject::connect(&ended, &QTimer::timeout, &loop, [&] {
      if (!rig.server.urls.empty() && !rig.controller->periodicRunning()) loop.quit();
    });
    ended.start(10);
    loop.exec();
    QCOMPARE(rig.server.urls.size(), std::size_t{1});
    QCOMPARE(rig.server.urls[0], Text("R1/135790"));
  }

  // Started again, the window watches what it watched: the boxes, the rows
  // and "更新于" of the last check, 自动刷新 ticked, and the check when due.
  void aRestoredWatchShowsItsRepairAndChecksIt() {
    Rig before;
    before.form.autoRefreshBox()->click();
    before.ButtonQuery("R1", "135790", FoundRecord({kReceived, kChecked}));
    Rig after;
    std::filesystem::copy_file(before.directory.Path() / "watch-state", after.directory.Path() / "watch-state");
    after.controller->restore();
    QVERIFY(after.form.autoRefreshBox()->isChecked());
    QCOMPARE(after.form.lotEdit()->text(), QStringLiteral("R1"));
    QCOMPARE(after.form.phoneEdit()->text(), QStringLiteral("135790"));
    QCOMPARE(after.form.reportList()->rowCount(), 2);
    QVERIFY(after.form.lastCheckLabel()->text().startsWith(u"更新于 "));
    QVERIFY(after.form.summaryLabel()->text().contains(QStringLiteral("R1")));
    QVERIFY(after.server.urls.empty());
    after.server.answer = FoundRecord({kReceived, kChecked, kRepaired});
    after.NextPeriodicRun();
    QCOMPARE(after.server.urls, std::vector<Text>{"R1/135790"});
    QCOMPARE(after.BoldRows(), (std::vector<bool>{false, false, true}));
  }

  // The list holds the remembered repairs newest first and is refilled
  // under the user's typing without touching it; picking a row shows the
  // stored repair without a request.
  void theDropDownListsRepairsAndChoosingShowsTheStoredOne() {
    Rig rig;
    rig.form.show();
    QVERIFY(QTest::qWaitForWindowActive(&rig.form));
    rig.ButtonQuery("R1", "111111", FoundRecord({kReceived, kChecked}));
    rig.form.lotEdit()->setText(QStringLiteral("R1-half"));
    rig.form.lotEdit()->setCursorPosition(2);
    rig.ButtonQuery("R2", "222222", FoundRecord({kReceived}));
    auto* box = rig.form.lotBox();
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->itemText(0), QStringLiteral("R2"));
    QCOMPARE(box->itemText(1), QStringLiteral("R1"));
    QCOMPARE(rig.form.lotEdit()->text(), QStringLiteral("R1-half"));
    QCOMPARE(rig.form.lotEdit()->cursorPosition(), 2);

    rig.form.lotBox()->setFocus();
    QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);  // opens the list
    QTRY_VERIFY(box->view()->isVisible());
    QTest::keyClick(box->view(), Qt::Key_Home);
    QTest::keyClick(box->view(), Qt::Key_Down);
    QTest::keyClick(box->view(), Qt::Key_Return);
    QTRY_VERIFY(!box->view()->isVisible());
    QCOMPARE(rig.form.lotEdit()->text(), QStringLiteral("R1"));
    QCOMPARE(rig.form.phoneEdit()->text(), QStringLiteral("111111"));
    QCOMPARE(rig.form.reportList()->rowCount(), 2);
    QVERIFY(rig.form.lastCheckLabel()->text().startsWith(u"更新于 "));
    QVERIFY(rig.server.urls.empty());
  }

  // Delete on a row of the open list asks first; only Yes forgets.
  void deleteInTheOpenListForgetsAfterAYes_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("No keeps it") << false;
    QTest::newRow("Yes forgets it") << true;
  }
  void deleteInTheOpenListForgetsAfterAYes() {
    QFETCH(bool, yes);
    Rig rig;
    rig.form.show();
    QVERIFY(QTest::qWaitForWindowActive(&rig.form));
    rig.ButtonQuery("R1", "111111", FoundRecord({kReceived}));
    rig.ButtonQuery("R2", "222222", FoundRecord({kReceived}));
    auto* box = rig.form.lotBox();
    box->setFocus();
    box->showPopup();
    QTRY_VERIFY(box->view()->isVisible());
    QTest::keyClick(box->view(), Qt::Key_Home);
    QTest::keyClick(box->view(), Qt::Key_Down);  // on R1
    QString question, title;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* asked = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (asked == nullptr || !asked->isVisible()) return;
      poll.stop();
      question = asked->text();
      title = asked->windowTitle();
      asked->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    poll.start(10);
    QTest::keyClick(box->view(), Qt::Key_Delete);
    QCOMPARE(question, QString::fromUtf8("忘记 R1 及其查询记录？"));
    QCOMPARE(title, QStringLiteral("Morvessa"));
    QCOMPARE(box->count(), yes ? 1 : 2);
    QCOMPARE(box->itemText(0), QStringLiteral("R2"));
  }

  void aStateFileThatCannotBeKeptIsToldInTheStatusLabel() {
    Rig rig;
    std::filesystem::create_directories(rig.directory.Path() / "watch-state");
    rig.ButtonQuery("R1", "135790", FoundRecord({kReceived}));
    QVERIFY(!rig.form.statusLabel()->text().isEmpty());
    QCOMPARE(rig.BoldRows(), std::vector<bool>{false});
  }
};

QTEST_MAIN(WatchControllerTest)
#include "watch_controller_test.moc"
