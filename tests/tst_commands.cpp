// The command state rule and the status line.
#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStatusTipEvent>
#include <QTableView>
#include <QToolBar>

#include "GuiFixture.h"
#include "MainWindow.h"
#include "TestAgent.h"
#include "query/QueryThread.h"
#include "results/ResultModel.h"
#include "results/ResultView.h"
#include "widgets/BandGrip.h"
#include "widgets/StatusLine.h"

using orv::test::GuiFixture;
using orv::test::TestAgent;

// Drives a real main window through its actions, menus, keys and synthetic events, then checks
// which commands are enabled, which are checked and what the status line shows. QtTest calls
// init() and cleanup() around every test function and every data row, so each one gets a newly
// opened window. The status line's simple text is state shared with the window: writing
// "Updating..." there is enough to make the commands count as busy, with no query running. Enabled
// states and check marks follow an evaluation, so tests call updateCommandState(), emit a menu's
// aboutToShow or let an event loop go idle before they read an action.
class TestCommands : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void stateTable_data();
    void stateTable();
    void checkMarks_data();
    void checkMarks();
    void barMarksFollowBars();
    void disabledCommandsDoNothing();
    void menuBarByKeyboard();
    void bandsResize();
    void hints();
    void hiddenStatusBarIgnoresHints();
    void busyQueryHidesHintsAndKeysAreDisabled();
    void queryEndingUnderModalDialog();

private:
    void addRows(int n);

    GuiFixture gui;
    // Owned by the test object, not by the function that starts it, so the agent lives on until it
    // is reset explicitly or the test object is destroyed.
    std::unique_ptr<TestAgent> m_slow;
};

void TestCommands::initTestCase() {
    // A failure in initTestCase() makes QtTest skip all the test functions, so none runs without
    // the fixture.
    QVERIFY(gui.setUp());
}

void TestCommands::init() {
    QVERIFY(gui.openWindow());
}

void TestCommands::cleanup() {
    gui.closeWindow();
}

// Appends n rows named .1.0, .1.1 and so on directly to the model, so a test can have results
// without any query. With n = 0 the loop does nothing and the list stays empty.
void TestCommands::addRows(int n) {
    for (int i = 0; i < n; ++i) {
        gui.results()->append({QStringLiteral(".1.%1").arg(i), QString(), "INTEGER", "1"});
    }
}

// The six flags are matched by position with the action names listed in stateTable(), so both
// lists must change together.
void TestCommands::stateTable_data() {
    QTest::addColumn<bool>("busy");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("selected");
    // Save, SaveAs, Run, Stop, Clear, Detail
    QTest::addColumn<QList<bool>>("enabled");
    QTest::newRow("idle, empty") << false << 0 << false
                                 << QList<bool>{true, true, true, false, false, false};
    QTest::newRow("idle, rows") << false << 3 << false
                                << QList<bool>{true, true, true, false, true, false};
    QTest::newRow("idle, selected")
        << false << 3 << true << QList<bool>{true, true, true, false, true, true};
    // Detail depends on the selection alone and stays enabled while busy, whereas Clear needs both
    // rows and an idle window.
    QTest::newRow("busy, rows, selected")
        << true << 3 << true << QList<bool>{false, false, false, true, false, true};
    QTest::newRow("busy, empty") << true << 0 << false
                                 << QList<bool>{false, false, false, true, false, false};
}

void TestCommands::stateTable() {
    QFETCH(bool, busy);
    QFETCH(int, rows);
    QFETCH(bool, selected);
    QFETCH(QList<bool>, enabled);
    addRows(rows);
    if (selected) {
        // Index 1 is the second row, so a data row with selected set needs at least two result
        // rows; those above use three.
        gui.list()->setCurrentIndex(gui.results()->index(1, 0));
    }
    // The text itself is the busy switch: changing it must turn Run off and Stop on, although no
    // query thread exists here.
    gui.statusLine()->setSimpleText(busy ? QStringLiteral("Updating...") : QStringLiteral("Ready"));
    // One evaluation, for any command, brings every enabled state up to date.
    gui.window()->updateCommandState(gui.action("actAbout"));
    QList<QAction*> commands;
    for (const char* name :
         {"actSave", "actSaveAs", "actRun", "actStop", "actClear", "actDetail"}) {
        commands << gui.action(name);
    }
    for (int i = 0; i < commands.size(); ++i) {
        // The message carries the action's object name, since the loop index alone would not tell
        // which command failed.
        QVERIFY2(commands[i]->isEnabled() == enabled[i], qPrintable(commands[i]->objectName()));
    }
    // These eight are checked in every data row, so neither a busy window nor an empty list may
    // disable them.
    for (const char* always : {"actGet", "actGetNext", "actWalk", "actOptions", "actAbout",
                               "actExit", "actToolBar", "actStatusBar"}) {
        QVERIFY(gui.action(always)->isEnabled());
    }
    gui.statusLine()->setSimpleText(QStringLiteral("Ready"));
}

void TestCommands::checkMarks_data() {
    QTest::addColumn<int>("actionIndex");
    QTest::addColumn<QString>("checkedRadio");  // empty: none
    QTest::addColumn<bool>("othersChecked");
    QTest::newRow("get") << 1 << "actGet" << false;
    QTest::newRow("walk") << 3 << "actWalk" << false;
    QTest::newRow("zero checks every tag-0 command") << 0 << "" << true;
    QTest::newRow("five checks nothing") << 5 << "" << false;
}

void TestCommands::checkMarks() {
    QFETCH(int, actionIndex);
    QFETCH(QString, checkedRadio);
    QFETCH(bool, othersChecked);
    // The expected marks fit a comparison of each command's tag with this index: 1 marks actGet
    // and 3 marks actWalk, 0 marks the commands that have no tag of their own, and 5 matches none.
    gui.window()->setActionIndex(actionIndex);
    // Opening the menus evaluates each item's command.
    for (const char* menu : {"miFile", "miView", "miAction", "miHelp"}) {
        // Invoking the signal by name emits it without opening a popup, which would take the
        // keyboard and mouse.
        QMetaObject::invokeMethod(gui.menu(menu), "aboutToShow");
    }
    for (const char* name : {"actGet", "actGetNext", "actWalk"}) {
        QAction* radio = gui.action(name);
        QCOMPARE(radio->isChecked(), radio->objectName() == checkedRadio);
    }
    for (const char* name : {"actSave", "actSaveAs", "actExit", "actDetail", "actOptions", "actRun",
                             "actStop", "actClear", "actAbout"}) {
        QAction* other = gui.action(name);
        QVERIFY2(other->isChecked() == othersChecked, qPrintable(other->objectName()));
    }
    // The two bar marks stand apart from the action index: both bars are visible in a new window,
    // so both stay checked in all four data rows.
    QVERIFY(gui.action("actToolBar")->isChecked());
    QVERIFY(gui.action("actStatusBar")->isChecked());
}

void TestCommands::barMarksFollowBars() {
    // execute() returns true when the command ran, and running it again undoes it. The mark is
    // read only after aboutToShow, which brings it in line with the bar's visibility.
    QVERIFY(gui.window()->execute(gui.action("actToolBar")));
    QVERIFY(!gui.band("ToolBar")->isVisible());
    QMetaObject::invokeMethod(gui.menu("miView"), "aboutToShow");
    QVERIFY(!gui.action("actToolBar")->isChecked());
    // Run still works by its shortcut while the tool bar is hidden.
    QVERIFY(gui.action("actRun")->isEnabled());
    QVERIFY(gui.window()->execute(gui.action("actToolBar")));
    QVERIFY(gui.band("ToolBar")->isVisible());
    QMetaObject::invokeMethod(gui.menu("miView"), "aboutToShow");
    QVERIFY(gui.action("actToolBar")->isChecked());

    QVERIFY(gui.window()->execute(gui.action("actStatusBar")));
    QVERIFY(!gui.statusLine()->isVisible());
    QMetaObject::invokeMethod(gui.menu("miView"), "aboutToShow");
    QVERIFY(!gui.action("actStatusBar")->isChecked());
    QVERIFY(gui.window()->execute(gui.action("actStatusBar")));
    QVERIFY(gui.statusLine()->isVisible());
    // Hiding and showing the bar must leave its simple text alone, because the busy state is read
    // from that text.
    QCOMPARE(gui.statusLine()->simpleText(), QStringLiteral("Ready"));
}

void TestCommands::disabledCommandsDoNothing() {
    QComboBox* agent = gui.box("cboAgent");
    // Enter with no selected row: Detail is disabled and opens nothing.
    agent->setFocus();
    // For a disabled command execute() returns false. The key press below tests the same rule by
    // the other route, through the keyboard.
    QVERIFY(!gui.window()->execute(gui.action("actDetail")));
    QTest::keyClick(agent, Qt::Key_Return);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    // Esc with no query: Stop is disabled; the key reaches the box.
    QVERIFY(!gui.window()->execute(gui.action("actStop")));
    bool escReachedBox = false;
    // A local struct cannot use the enclosing function's local variables, hence the pointer to the
    // flag. The filter returns false so that the key still goes on to the line edit, and Qt drops
    // the filter when spy is destroyed at the end of the function.
    struct Spy : QObject {
        bool* seen;
        explicit Spy(bool* s) : seen(s) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress &&
                static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
                *seen = true;
            }
            return false;
        }
    } spy(&escReachedBox);
    agent->lineEdit()->installEventFilter(&spy);
    QTest::keyClick(agent->lineEdit(), Qt::Key_Escape);
    QVERIFY(escReachedBox);
    // Clear results with no rows is disabled.
    QVERIFY(!gui.window()->execute(gui.action("actClear")));
}

void TestCommands::menuBarByKeyboard() {
    QComboBox* agent = gui.box("cboAgent");
    auto* menuBar = gui.child<QMenuBar>("MenuBar");
    QMenu* file = gui.menu("miFile");
    QMenu* view = gui.menu("miView");
    agent->setFocus();
    // Focus may arrive only after the window system has activated the window, so this polls
    // instead of checking once.
    QTRY_VERIFY(agent->hasFocus());
    // Alt alone highlights the first caption; Esc gives the focus back.
    QTest::keyPress(agent, Qt::Key_Alt, Qt::AltModifier);
    // Press and release are sent separately with no other key between them, which is what makes it
    // Alt alone and not a shortcut.
    QTest::keyRelease(agent, Qt::Key_Alt, Qt::NoModifier);
    QCOMPARE(menuBar->activeAction(), file->menuAction());
    QVERIFY(!file->isVisible());
    QTest::keyClick(menuBar, Qt::Key_Escape);
    QVERIFY(menuBar->activeAction() == nullptr);
    // F10 does the same.
    agent->setFocus();
    QTest::keyClick(agent, Qt::Key_F10);
    QCOMPARE(menuBar->activeAction(), file->menuAction());
    QTest::keyClick(menuBar, Qt::Key_Escape);
    // Alt with a caption's letter opens that menu.
    agent->setFocus();
    QTest::keyClick(agent, Qt::Key_V, Qt::AltModifier);
    QTRY_VERIFY(view->isVisible());
    // An open popup would go on grabbing input, so it is closed before the test ends.
    view->close();
}

void TestCommands::bandsResize() {
    auto* grip = gui.band("OidBand")->findChild<orv::BandGrip*>();
    QVERIFY(grip);
    QComboBox* oid = gui.box("cboOid");
    const int before = oid->width();
    // Only the global position carries dx while the local one stays at (3, 5), so the drag
    // distance has to be taken from global coordinates. sendEvent() delivers synchronously, so the
    // width can be read right after each call.
    auto send = [grip](QEvent::Type type, int dx, Qt::MouseButtons buttons) {
        const QPointF local(3, 5);
        QMouseEvent e(type, local, grip->mapToGlobal(local) + QPointF(dx, 0), Qt::LeftButton,
                      buttons, Qt::NoModifier);
        QApplication::sendEvent(grip, &e);
    };
    send(QEvent::MouseButtonPress, 0, Qt::LeftButton);
    send(QEvent::MouseMove, 60, Qt::LeftButton);
    QCOMPARE(oid->width(), before + 60);
    send(QEvent::MouseMove, -1000, Qt::LeftButton);
    // The drag goes far past the left limit, and the width must stop at kMinWidth instead of
    // following the pointer.
    QCOMPARE(oid->width(), orv::BandGrip::kMinWidth);
    send(QEvent::MouseButtonRelease, -1000, Qt::NoButton);
    // The other boxes keep their widths.
    QVERIFY(gui.box("cboAgent")->width() > orv::BandGrip::kMinWidth);
}

void TestCommands::hints() {
    QCOMPARE(gui.statusLine()->shownText(), QStringLiteral("Ready"));
    // The pointer comes to rest on the Agent box.
    QStatusTipEvent tip(gui.box("cboAgent")->statusTip());
    QApplication::sendEvent(gui.box("cboAgent"), &tip);
    QVERIFY(!gui.statusLine()->simplePanel());
    QCOMPARE(gui.statusLine()->panelCount(), 1);
    QCOMPARE(gui.statusLine()->panelText(0), QStringLiteral("IP Address or IP Hostname."));
    // The hint sits in a panel of its own and leaves the simple text untouched, which is how
    // "Ready" can come back later.
    QCOMPARE(gui.statusLine()->simpleText(), QStringLiteral("Ready"));
    // The About hint: only the part after the first "|".
    QCOMPARE(gui.action("actAbout")->toolTip(), QStringLiteral("About"));
    // The Help menu highlights About.
    QMetaObject::invokeMethod(gui.menu("miHelp"), "hovered",
                              Q_ARG(QAction*, gui.action("actAbout")));
    QCOMPARE(gui.statusLine()->panelText(0),
             QStringLiteral("Displays program information, version number, and copyright."));
    // The Run button's hint "Run|" has an empty long form: back to "Ready".
    QStatusTipEvent empty(QString{});
    QApplication::sendEvent(gui.band("ToolBar"), &empty);
    QVERIFY(gui.statusLine()->simplePanel());
    QCOMPARE(gui.statusLine()->shownText(), QStringLiteral("Ready"));
}

void TestCommands::hiddenStatusBarIgnoresHints() {
    QVERIFY(gui.window()->execute(gui.action("actStatusBar")));
    // With the bar hidden, the hint must not switch the line to panel mode; otherwise the old hint
    // would appear when the bar is shown again.
    gui.window()->setApplicationHint(QStringLiteral("something"));
    QVERIFY(gui.statusLine()->simplePanel());
    QVERIFY(gui.window()->execute(gui.action("actStatusBar")));
    // Shown again, it shows what it showed when it was hidden.
    QCOMPARE(gui.statusLine()->shownText(), QStringLiteral("Ready"));
}

void TestCommands::busyQueryHidesHintsAndKeysAreDisabled() {
    m_slow = TestAgent::startSnmpsim(QStringLiteral("slow"));
    QVERIFY2(m_slow, qPrintable(TestAgent::lastStartError()));
    gui.window()->setApplicationHint(QStringLiteral("a hint"));
    // The line must be in panel mode before the query starts, or the later check for simple mode
    // would pass without proving that the query switched it.
    QVERIFY(!gui.statusLine()->simplePanel());
    QVERIFY(gui.window()->execute(gui.action("actWalk")));
    gui.fill(m_slow->address(), m_slow->community(), QStringLiteral(".1.3.6.1.4.1.99999.2"));
    QVERIFY(gui.window()->execute(gui.action("actRun")));
    QTRY_VERIFY_WITH_TIMEOUT(gui.window()->isBusy(), 10000);
    QVERIFY(gui.statusLine()->simplePanel());
    QCOMPARE(gui.statusLine()->shownText(), QStringLiteral("Updating..."));
    // No hint reaches the bar while busy.
    gui.window()->setApplicationHint(QStringLiteral("another hint"));
    QCOMPARE(gui.statusLine()->shownText(), QStringLiteral("Updating..."));
    // F9 during the query does nothing.
    QPointer<orv::QueryThread> worker = gui.window()->queryThread();
    QTest::keyClick(gui.box("cboAgent"), Qt::Key_F9);
    // The window must still hold the same thread object, so F9 has not put a second query in place
    // of the first.
    QVERIFY(gui.window()->queryThread() == worker);
    // Esc stops it.
    QTest::keyClick(gui.box("cboAgent"), Qt::Key_Escape);
    // Checked without waiting: the query must have stopped by the time the key press returns.
    QVERIFY(!gui.window()->isQueryRunning());
    // "Ready" until the hint changes, even with the pointer still on a control.
    QCOMPARE(gui.statusLine()->shownText(), QStringLiteral("Ready"));
    gui.window()->setApplicationHint(QStringLiteral("third hint"));
    QCOMPARE(gui.statusLine()->shownText(), QStringLiteral("third hint"));
    m_slow.reset();
}

void TestCommands::queryEndingUnderModalDialog() {
    // While a modal dialog is open no idle evaluation happens: the tool bar's
    // Run and Stop keep their states until the dialog closes.
    gui.statusLine()->setSimpleText(QStringLiteral("Updating..."));
    gui.window()->updateCommandState(gui.action("actRun"));
    QVERIFY(!gui.action("actRun")->isEnabled());
    QVERIFY(gui.action("actStop")->isEnabled());
    bool stillDisabledInside = false;
    // Both timers have to be arranged before exec(), which blocks; they fire inside the dialog's
    // own event loop. The text turns to "Ready" after about 50 ms, and the further 100 ms give
    // that loop time to go idle before Run is read. accept() then ends exec(), so the captured
    // local variables are still alive whenever the lambdas use them.
    QTimer::singleShot(50, this, [&] {
        gui.statusLine()->setSimpleText(QStringLiteral("Ready"));  // the query ends
        QTimer::singleShot(100, this, [&] {
            stillDisabledInside = !gui.action("actRun")->isEnabled();
            if (QWidget* modal = QApplication::activeModalWidget()) {
                static_cast<QDialog*>(modal)->accept();
            }
        });
    });
    QMessageBox box(QMessageBox::Information, "Orvane", "modal", QMessageBox::Ok, gui.window());
    box.exec();
    QVERIFY(stillDisabledInside);
    // The first idle moment afterwards: an event loop that waits for events.
    QEventLoop idle;
    QTimer::singleShot(100, &idle, &QEventLoop::quit);
    // Nothing here calls updateCommandState(), so the new states can only come from the window's
    // own idle evaluation.
    idle.exec();
    QVERIFY(gui.action("actRun")->isEnabled());
    QVERIFY(!gui.action("actStop")->isEnabled());
}

// Supplies main() with a QApplication, which widgets need, and runs the private slots as tests.
QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
