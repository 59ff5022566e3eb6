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

#include "Application.h"
#include "BandGrip.h"
#include "MainWindow.h"
#include "QueryThread.h"
#include "ResultModel.h"
#include "StatusLine.h"
#include "TestAgent.h"
#include "store/RegStore.h"

using orv::MainWindow;
using orv::test::TestAgent;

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
    void AddRows(int n);
    std::unique_ptr<MainWindow> form_;
    std::unique_ptr<TestAgent> slow_;
    QTemporaryDir config_;
};

void TestCommands::initTestCase() {
    qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    orv::initialiseApplication();
}

void TestCommands::init() {
    QFile::remove(orv::RegStore::defaultPath());
    form_ = std::make_unique<MainWindow>();
    form_->show();
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

void TestCommands::cleanup() {
    form_.reset();
}

void TestCommands::AddRows(int n) {
    for (int i = 0; i < n; ++i) {
        form_->Results->append({QStringLiteral(".1.%1").arg(i), QString(), "INTEGER", "1"});
    }
}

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
    AddRows(rows);
    if (selected) {
        form_->ListView->setCurrentIndex(form_->Results->index(1, 0));
    }
    form_->StatusBar->setSimpleText(busy ? QStringLiteral("Updating...") : QStringLiteral("Ready"));
    // One evaluation, for any command, brings every enabled state up to date.
    form_->updateCommandState(form_->actAbout);
    const QList<QAction*> commands = {form_->actSave, form_->actSaveAs, form_->actRun,
                                      form_->actStop, form_->actClear,  form_->actDetail};
    for (int i = 0; i < commands.size(); ++i) {
        QVERIFY2(commands[i]->isEnabled() == enabled[i], qPrintable(commands[i]->objectName()));
    }
    for (QAction* always :
         {form_->actGet, form_->actGetNext, form_->actWalk, form_->actOptions, form_->actAbout,
          form_->actExit, form_->actToolBar, form_->actStatusBar}) {
        QVERIFY(always->isEnabled());
    }
    form_->StatusBar->setSimpleText(QStringLiteral("Ready"));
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
    form_->ActionIndex = actionIndex;
    // Opening the menus evaluates each item's command.
    for (QMenu* menu : {form_->miFile, form_->miView, form_->miAction, form_->miHelp}) {
        QMetaObject::invokeMethod(menu, "aboutToShow");
    }
    for (QAction* radio : {form_->actGet, form_->actGetNext, form_->actWalk}) {
        QCOMPARE(radio->isChecked(), radio->objectName() == checkedRadio);
    }
    for (QAction* other :
         {form_->actSave, form_->actSaveAs, form_->actExit, form_->actDetail, form_->actOptions,
          form_->actRun, form_->actStop, form_->actClear, form_->actAbout}) {
        QVERIFY2(other->isChecked() == othersChecked, qPrintable(other->objectName()));
    }
    QVERIFY(form_->actToolBar->isChecked());
    QVERIFY(form_->actStatusBar->isChecked());
}

void TestCommands::barMarksFollowBars() {
    QVERIFY(form_->execute(form_->actToolBar));
    QVERIFY(!form_->ToolBar->isVisible());
    QMetaObject::invokeMethod(form_->miView, "aboutToShow");
    QVERIFY(!form_->actToolBar->isChecked());
    // Run still works by its shortcut while the tool bar is hidden.
    QVERIFY(form_->actRun->isEnabled());
    QVERIFY(form_->execute(form_->actToolBar));
    QVERIFY(form_->ToolBar->isVisible());
    QMetaObject::invokeMethod(form_->miView, "aboutToShow");
    QVERIFY(form_->actToolBar->isChecked());

    QVERIFY(form_->execute(form_->actStatusBar));
    QVERIFY(!form_->StatusBar->isVisible());
    QMetaObject::invokeMethod(form_->miView, "aboutToShow");
    QVERIFY(!form_->actStatusBar->isChecked());
    QVERIFY(form_->execute(form_->actStatusBar));
    QVERIFY(form_->StatusBar->isVisible());
    QCOMPARE(form_->StatusBar->simpleText(), QStringLiteral("Ready"));
}

void TestCommands::disabledCommandsDoNothing() {
    // Enter with no selected row: Detail is disabled and opens nothing.
    form_->cboAgent->setFocus();
    QVERIFY(!form_->execute(form_->actDetail));
    QTest::keyClick(form_->cboAgent, Qt::Key_Return);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    // Esc with no query: Stop is disabled; the key reaches the box.
    QVERIFY(!form_->execute(form_->actStop));
    bool escReachedBox = false;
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
    form_->cboAgent->lineEdit()->installEventFilter(&spy);
    QTest::keyClick(form_->cboAgent->lineEdit(), Qt::Key_Escape);
    QVERIFY(escReachedBox);
    // Clear results with no rows is disabled.
    QVERIFY(!form_->execute(form_->actClear));
}

void TestCommands::menuBarByKeyboard() {
    form_->cboAgent->setFocus();
    QTRY_VERIFY(form_->cboAgent->hasFocus());
    // Alt alone highlights the first caption; Esc gives the focus back.
    QTest::keyPress(form_->cboAgent, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(form_->cboAgent, Qt::Key_Alt, Qt::NoModifier);
    QCOMPARE(form_->MenuBar->activeAction(), form_->miFile->menuAction());
    QVERIFY(!form_->miFile->isVisible());
    QTest::keyClick(form_->MenuBar, Qt::Key_Escape);
    QVERIFY(form_->MenuBar->activeAction() == nullptr);
    // F10 does the same.
    form_->cboAgent->setFocus();
    QTest::keyClick(form_->cboAgent, Qt::Key_F10);
    QCOMPARE(form_->MenuBar->activeAction(), form_->miFile->menuAction());
    QTest::keyClick(form_->MenuBar, Qt::Key_Escape);
    // Alt with a caption's letter opens that menu.
    form_->cboAgent->setFocus();
    QTest::keyClick(form_->cboAgent, Qt::Key_V, Qt::AltModifier);
    QTRY_VERIFY(form_->miView->isVisible());
    form_->miView->close();
}

void TestCommands::bandsResize() {
    auto* grip = form_->OidBand->findChild<orv::BandGrip*>();
    QVERIFY(grip);
    const int before = form_->cboOid->width();
    auto send = [grip](QEvent::Type type, int dx, Qt::MouseButtons buttons) {
        const QPointF local(3, 5);
        QMouseEvent e(type, local, grip->mapToGlobal(local) + QPointF(dx, 0), Qt::LeftButton,
                      buttons, Qt::NoModifier);
        QApplication::sendEvent(grip, &e);
    };
    send(QEvent::MouseButtonPress, 0, Qt::LeftButton);
    send(QEvent::MouseMove, 60, Qt::LeftButton);
    QCOMPARE(form_->cboOid->width(), before + 60);
    send(QEvent::MouseMove, -1000, Qt::LeftButton);
    QCOMPARE(form_->cboOid->width(), orv::BandGrip::kMinWidth);
    send(QEvent::MouseButtonRelease, -1000, Qt::NoButton);
    // The other boxes keep their widths.
    QVERIFY(form_->cboAgent->width() > orv::BandGrip::kMinWidth);
}

void TestCommands::hints() {
    QCOMPARE(form_->StatusBar->shownText(), QStringLiteral("Ready"));
    // The pointer comes to rest on the Agent box.
    QStatusTipEvent tip(form_->cboAgent->statusTip());
    QApplication::sendEvent(form_->cboAgent, &tip);
    QVERIFY(!form_->StatusBar->simplePanel());
    QCOMPARE(form_->StatusBar->panelCount(), 1);
    QCOMPARE(form_->StatusBar->panelText(0), QStringLiteral("IP Address or IP Hostname."));
    QCOMPARE(form_->StatusBar->simpleText(), QStringLiteral("Ready"));
    // The About hint: only the part after the first "|".
    QCOMPARE(form_->actAbout->toolTip(), QStringLiteral("About"));
    // The Help menu highlights About.
    QMetaObject::invokeMethod(form_->miHelp, "hovered", Q_ARG(QAction*, form_->actAbout));
    QCOMPARE(form_->StatusBar->panelText(0),
             QStringLiteral("Displays program information, version number, and copyright."));
    // The Run button's hint "Run|" has an empty long form: back to "Ready".
    QStatusTipEvent empty(QString{});
    QApplication::sendEvent(form_->ToolBar, &empty);
    QVERIFY(form_->StatusBar->simplePanel());
    QCOMPARE(form_->StatusBar->shownText(), QStringLiteral("Ready"));
}

void TestCommands::hiddenStatusBarIgnoresHints() {
    QVERIFY(form_->execute(form_->actStatusBar));
    form_->setApplicationHint(QStringLiteral("something"));
    QVERIFY(form_->StatusBar->simplePanel());
    QVERIFY(form_->execute(form_->actStatusBar));
    // Shown again, it shows what it showed when it was hidden.
    QCOMPARE(form_->StatusBar->shownText(), QStringLiteral("Ready"));
}

void TestCommands::busyQueryHidesHintsAndKeysAreDisabled() {
    slow_ = TestAgent::StartSnmpsim(QStringLiteral("slow"));
    QVERIFY2(slow_, qPrintable(TestAgent::LastStartError()));
    form_->setApplicationHint(QStringLiteral("a hint"));
    QVERIFY(!form_->StatusBar->simplePanel());
    QVERIFY(form_->execute(form_->actWalk));
    form_->cboAgent->setEditText(slow_->Address());
    form_->cboCommunity->setEditText(slow_->Community());
    form_->cboOid->setEditText(QStringLiteral(".1.3.6.1.4.1.99999.2"));
    QVERIFY(form_->execute(form_->actRun));
    QTRY_VERIFY_WITH_TIMEOUT(form_->isBusy(), 10000);
    QVERIFY(form_->StatusBar->simplePanel());
    QCOMPARE(form_->StatusBar->shownText(), QStringLiteral("Updating..."));
    // No hint reaches the bar while busy.
    form_->setApplicationHint(QStringLiteral("another hint"));
    QCOMPARE(form_->StatusBar->shownText(), QStringLiteral("Updating..."));
    // F9 during the query does nothing.
    QPointer<orv::QueryThread> worker = form_->RunThread;
    QTest::keyClick(form_->cboAgent, Qt::Key_F9);
    QVERIFY(form_->RunThread == worker);
    // Esc stops it.
    QTest::keyClick(form_->cboAgent, Qt::Key_Escape);
    QVERIFY(!form_->isQueryRunning());
    // "Ready" until the hint changes, even with the pointer still on a control.
    QCOMPARE(form_->StatusBar->shownText(), QStringLiteral("Ready"));
    form_->setApplicationHint(QStringLiteral("third hint"));
    QCOMPARE(form_->StatusBar->shownText(), QStringLiteral("third hint"));
    slow_.reset();
}

void TestCommands::queryEndingUnderModalDialog() {
    // While a modal dialog is open no idle evaluation happens: the tool bar's
    // Run and Stop keep their states until the dialog closes.
    form_->StatusBar->setSimpleText(QStringLiteral("Updating..."));
    form_->updateCommandState(form_->actRun);
    QVERIFY(!form_->actRun->isEnabled());
    QVERIFY(form_->actStop->isEnabled());
    bool stillDisabledInside = false;
    QTimer::singleShot(50, this, [&] {
        form_->StatusBar->setSimpleText(QStringLiteral("Ready"));  // the query ends
        QTimer::singleShot(100, this, [&] {
            stillDisabledInside = !form_->actRun->isEnabled();
            if (QWidget* modal = QApplication::activeModalWidget()) {
                static_cast<QDialog*>(modal)->accept();
            }
        });
    });
    QMessageBox box(QMessageBox::Information, "Orvane", "modal", QMessageBox::Ok, form_.get());
    box.exec();
    QVERIFY(stillDisabledInside);
    // The first idle moment afterwards: an event loop that waits for events.
    QEventLoop idle;
    QTimer::singleShot(100, &idle, &QEventLoop::quit);
    idle.exec();
    QVERIFY(form_->actRun->isEnabled());
    QVERIFY(!form_->actStop->isEnabled());
}

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
