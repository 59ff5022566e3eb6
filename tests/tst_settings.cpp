// The main window's start and exit against the settings file: placement, bars,
// action, timeout, retries and the three input histories.
#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolBar>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <memory>

#include <sys/resource.h>
#include <sys/stat.h>

#include "Application.h"
#include "MainWindow.h"
#include "ModalHelpers.h"
#include "QuerySettings.h"
#include "QueryThread.h"
#include "ResultModel.h"
#include "StatusLine.h"
#include "TestAgent.h"
#include "store/RegStore.h"

using orv::MainWindow;
using orv::RegStore;
using orv::RegValue;
using orv::test::MessageCatcher;
using orv::test::TestAgent;

namespace {

const QString kProgramKey = QStringLiteral("\\Software\\Tessarow\\Orvane\\");
const QString kAgentKey = QStringLiteral("\\Software\\Tessarow\\Orvane\\History Lists\\hlAgent\\");
const QString kCommunityKey =
    QStringLiteral("\\Software\\Tessarow\\Orvane\\History Lists\\hlCommunity\\");
const QString kOidKey = QStringLiteral("\\Software\\Tessarow\\Orvane\\History Lists\\hlOid\\");

// The ten values of the program key in the order of a first exit.
const QStringList kProgramValues = {"Top",         "Left",        "Height",        "Width",
                                    "WindowState", "ShowToolBar", "ShowStatusBar", "ActionIndex",
                                    "TimeOut",     "Retries"};

// Pieces of a settings file as a person would write them.
const QByteArray kProgramSection = "\n[HKEY_CURRENT_USER\\Software\\Tessarow\\Orvane]\n";
const QByteArray kAgentSection =
    "\n[HKEY_CURRENT_USER\\Software\\Tessarow\\Orvane\\History Lists\\hlAgent]\n";
const QByteArray kCommunitySection =
    "\n[HKEY_CURRENT_USER\\Software\\Tessarow\\Orvane\\History Lists\\hlCommunity]\n";
const QByteArray kOidSection =
    "\n[HKEY_CURRENT_USER\\Software\\Tessarow\\Orvane\\History Lists\\hlOid]\n";

QByteArray Dword(const char* name, qint32 value) {
    return '"' + QByteArray(name) + "\"=dword:" +
           QByteArray::number(static_cast<quint32>(value), 16).rightJustified(8, '0') + '\n';
}

// `text` goes between the quotes as it is (escapes included).
QByteArray Sz(const char* name, const QByteArray& text) {
    return '"' + QByteArray(name) + "\"=\"" + text + "\"\n";
}

QByteArray Placement(int state, int top, int left, int height, int width) {
    return Dword("WindowState", state) + Dword("Top", top) + Dword("Left", left) +
           Dword("Height", height) + Dword("Width", width);
}

QString StorePath() {
    return RegStore::defaultPath();
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Writes the settings file: the header line and the given sections.
bool WriteStore(const QByteArray& body) {
    return WriteFile(StorePath(), "REGEDIT4\n" + body);
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

int Mode(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return -1;
    }
    return static_cast<int>(st.st_mode & 07777);
}

// What the three input boxes show.
QStringList BoxTexts(const MainWindow& form) {
    return {form.cboAgent->currentText(), form.cboCommunity->currentText(),
            form.cboOid->currentText()};
}

QStringList Items(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) {
        out << box->itemText(i);
    }
    return out;
}

// The settings file as written at exit, read back through the store.
class Stored {
public:
    Stored() { ok_ = store_.load(&error_); }
    bool Ok() const { return ok_; }
    const QString& Error() const { return error_; }

    bool HasKey(const QString& key) const { return store_.keyExists(key); }

    QStringList Names(const QString& key) {
        if (!store_.openKey(key, false)) {
            return {QStringLiteral("<no key>")};
        }
        const QStringList names = store_.valueNames();
        store_.closeKey();
        return names;
    }

    // A value in a form that compares well: "dword:N", "sz:text", "type T:hex" or "<missing>".
    QString Value(const QString& key, const QString& name) {
        if (!store_.openKey(key, false)) {
            return QStringLiteral("<no key>");
        }
        const std::optional<RegValue> v = store_.readRaw(name);
        store_.closeKey();
        if (!v) {
            return QStringLiteral("<missing>");
        }
        if (v->type == orv::kRegDword && v->data.size() == 4) {
            qint32 n = 0;
            std::memcpy(&n, v->data.constData(), 4);
            return QStringLiteral("dword:%1").arg(n);
        }
        if (v->type == orv::kRegSz && v->data.endsWith('\0') &&
            v->data.indexOf('\0') == v->data.size() - 1) {
            return QStringLiteral("sz:") + QString::fromUtf8(v->data.chopped(1));
        }
        return QStringLiteral("type %1:%2").arg(v->type).arg(QString::fromLatin1(v->data.toHex()));
    }

    // The texts of a history key, in the order of its values.
    QStringList texts(const QString& key) {
        QStringList out;
        for (const QString& name : Names(key)) {
            QString v = Value(key, name);
            out << (v.startsWith(QLatin1String("sz:")) ? v.mid(3) : v);
        }
        return out;
    }

private:
    RegStore store_{RegStore::defaultPath()};
    bool ok_ = false;
    QString error_;
};

QString Int(int n) {
    return QStringLiteral("dword:%1").arg(n);
}

}  // namespace

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstStart();
    void secondStartHasNoDefaults_data();
    void secondStartHasNoDefaults();
    void placement_data();
    void placement();
    void maximizedExit();
    void firstExitMaximized();
    void minimizedExit_data();
    void minimizedExit();
    void bars_data();
    void bars();
    void valuesTakenUnchanged_data();
    void valuesTakenUnchanged();
    void wrongTimeOut_data();
    void wrongTimeOut();
    void twelveEntries();
    void foreignValueBetweenItems();
    void historyValueOfWrongType();
    void historyTexts_data();
    void historyTexts();
    void corruptFile_data();
    void corruptFile();
    void unwritableAtExit_data();
    void unwritableAtExit();
    void roundTripKeepsWhatAPersonWrote();

private:
    std::unique_ptr<MainWindow> start();
    void Exit(std::unique_ptr<MainWindow>& form);
    QStringList TakeReports();

    QTemporaryDir config_;
    std::unique_ptr<MessageCatcher> catcher_;
    // The main window's placement from its layout, as a first start shows it.
    QRect layoutFrame_;
    QRect layoutGeometry_;
};

void TestSettings::initTestCase() {
    QVERIFY(config_.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
    orv::initialiseApplication();
    QCOMPARE(StorePath(), config_.path() + QStringLiteral("/Tessarow/Orvane.reg"));

    catcher_ = std::make_unique<MessageCatcher>();
    std::unique_ptr<MainWindow> form = start();
    layoutFrame_ = form->frameGeometry();
    layoutGeometry_ = form->geometry();
    // The layout's placement is the outer frame's.
    QCOMPARE(layoutFrame_, QRect(189, 104, 571, 375));
    Exit(form);
    QCOMPARE(TakeReports(), QStringList());
    catcher_.reset();
}

void TestSettings::init() {
    QDir(config_.path() + QStringLiteral("/Tessarow")).removeRecursively();
    QFile::remove(config_.path() + QStringLiteral("/Tessarow"));
    orv::TimeOut = orv::kDefaultTimeOut;
    orv::Retries = orv::kDefaultRetries;
    catcher_ = std::make_unique<MessageCatcher>();
}

void TestSettings::cleanup() {
    catcher_.reset();
    QFile::remove(config_.path() + QStringLiteral("/Tessarow"));
}

std::unique_ptr<MainWindow> TestSettings::start() {
    auto form = std::make_unique<MainWindow>();
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) {
        qWarning("main window was not exposed");
    }
    // A failed start is reported once the window is up.
    QCoreApplication::processEvents();
    return form;
}

void TestSettings::Exit(std::unique_ptr<MainWindow>& form) {
    // As the program ends: hidden first, then destroyed.
    form->close();
    form.reset();
    QCoreApplication::processEvents();
}

QStringList TestSettings::TakeReports() {
    QStringList out;
    for (const MessageCatcher::Message& m : catcher_->messages) {
        // Every report is the default exception report.
        out << (m.isErrorBox() ? m.text
                               : QStringLiteral("<not the exception report: '%1'>").arg(m.caption));
    }
    catcher_->messages.clear();
    return out;
}

void TestSettings::firstStart() {
    std::unique_ptr<MainWindow> form = start();
    QCOMPARE(TakeReports(), QStringList());

    QCOMPARE(Items(form->cboAgent), QStringList());
    QCOMPARE(Items(form->cboCommunity), QStringList{"harbor"});
    QCOMPARE(Items(form->cboOid), (QStringList{".1.3.6.1.2.1.1.1.0", "ALL"}));
    // The boxes show no text; the defaults are only offered in the lists.
    QCOMPARE(BoxTexts(*form), (QStringList{"", "", ""}));
    QCOMPARE(form->ActionIndex.load(), 1);
    QCOMPARE(orv::TimeOut.load(), 6000);
    QCOMPARE(orv::Retries.load(), 3);
    QVERIFY(form->ToolBar->isVisible());
    QVERIFY(form->StatusBar->isVisible());
    QVERIFY(!form->isMaximized());
    QCOMPARE(form->frameGeometry(), layoutFrame_);
    QCOMPARE(form->StatusBar->simpleText(), QStringLiteral("Ready"));
    // Nothing is left open between the start and the exit.
    QVERIFY(!form->Registry->hasCurrentKey());
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QCOMPARE(QApplication::focusWidget(), form->cboAgent);

    const QRect frame = form->frameGeometry();
    Exit(form);
    QCOMPARE(TakeReports(), QStringList());

    Stored s;
    QVERIFY2(s.Ok(), qPrintable(s.Error()));
    QCOMPARE(s.Names(kProgramKey), kProgramValues);
    QCOMPARE(s.Value(kProgramKey, "Top"), Int(frame.top()));
    QCOMPARE(s.Value(kProgramKey, "Left"), Int(frame.left()));
    QCOMPARE(s.Value(kProgramKey, "Height"), Int(frame.height()));
    QCOMPARE(s.Value(kProgramKey, "Width"), Int(frame.width()));
    QCOMPARE(s.Value(kProgramKey, "WindowState"), Int(1));
    QCOMPARE(s.Value(kProgramKey, "ShowToolBar"), Int(1));
    QCOMPARE(s.Value(kProgramKey, "ShowStatusBar"), Int(1));
    QCOMPARE(s.Value(kProgramKey, "ActionIndex"), Int(1));
    QCOMPARE(s.Value(kProgramKey, "TimeOut"), Int(6000));
    QCOMPARE(s.Value(kProgramKey, "Retries"), Int(3));
    QVERIFY(s.HasKey(kAgentKey));
    QCOMPARE(s.Names(kAgentKey), QStringList());
    QCOMPARE(s.Names(kCommunityKey), QStringList{"Item0"});
    QCOMPARE(s.Value(kCommunityKey, "Item0"), QStringLiteral("sz:harbor"));
    QCOMPARE(s.Names(kOidKey), (QStringList{"Item0", "Item1"}));
    QCOMPARE(s.texts(kOidKey), (QStringList{".1.3.6.1.2.1.1.1.0", "ALL"}));
    // "History Lists" holds no values of its own.
    QCOMPARE(s.Names(QStringLiteral("\\Software\\Tessarow\\Orvane\\History Lists\\")),
             QStringList());
    // Community strings are passwords: the file is its owner's alone.
    QCOMPARE(Mode(StorePath()), 0600);
}

void TestSettings::secondStartHasNoDefaults_data() {
    QTest::addColumn<QByteArray>("histories");
    QTest::addColumn<QStringList>("agent");
    QTest::addColumn<QStringList>("community");
    QTest::addColumn<QStringList>("oid");

    QTest::newRow("no history keys")
        << QByteArray() << QStringList() << QStringList() << QStringList();
    QTest::newRow("empty history keys")
        << QByteArray(kAgentSection + kCommunitySection + kOidSection) << QStringList()
        << QStringList() << QStringList();
    QTest::newRow("community key missing")
        << QByteArray(kAgentSection + Sz("Item0", "10.0.0.1") + kOidSection +
                      Sz("Item0", ".1.3.6.1.2.1.1.5.0"))
        << QStringList{"10.0.0.1"} << QStringList() << QStringList{".1.3.6.1.2.1.1.5.0"};
    QTest::newRow("oid key empty")
        << QByteArray(kAgentSection + kCommunitySection + Sz("Item0", "private") + kOidSection)
        << QStringList() << QStringList{"private"} << QStringList();
}

void TestSettings::secondStartHasNoDefaults() {
    QFETCH(QByteArray, histories);
    QFETCH(QStringList, agent);
    QFETCH(QStringList, community);
    QFETCH(QStringList, oid);
    QVERIFY(WriteStore(kProgramSection + Dword("ActionIndex", 2) + histories));

    std::unique_ptr<MainWindow> form = start();
    QCOMPARE(TakeReports(), QStringList());
    QCOMPARE(Items(form->cboAgent), agent);
    QCOMPARE(Items(form->cboCommunity), community);
    QCOMPARE(Items(form->cboOid), oid);
    QCOMPARE(form->ActionIndex.load(), 2);
    QCOMPARE(form->StatusBar->simpleText(), QStringLiteral("Ready"));
    QVERIFY(!form->Registry->hasCurrentKey());
    Exit(form);
    QCOMPARE(TakeReports(), QStringList());

    // A missing history key is created at exit, empty when its list is.
    Stored s;
    QVERIFY2(s.Ok(), qPrintable(s.Error()));
    QCOMPARE(s.texts(kAgentKey), agent);
    QCOMPARE(s.texts(kCommunityKey), community);
    QCOMPARE(s.texts(kOidKey), oid);
    QCOMPARE(s.Value(kProgramKey, "ActionIndex"), Int(2));
}

// A placement value that the file does not hold.
constexpr int kNone = std::numeric_limits<int>::min();

void TestSettings::placement_data() {
    QTest::addColumn<int>("state");  // kNone: "WindowState" missing
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("applied");

    QTest::newRow("normal") << 1 << 40 << 30 << 250 << 350 << true;
    QTest::newRow("stored minimized opens normal") << 2 << 70 << 90 << 300 << 420 << true;
    QTest::newRow("unknown state") << 0 << 20 << 10 << 280 << 400 << true;
    // The screen is 800 by 600 pixels.
    QTest::newRow("off-screen, unchecked") << 1 << 3000 << 5000 << 260 << 380 << true;
    QTest::newRow("partly off-screen") << 1 << 500 << 700 << 260 << 380 << true;
    QTest::newRow("only Left and Height") << 1 << kNone << 33 << 222 << kNone << true;
    QTest::newRow("WindowState missing") << kNone << 5 << 6 << 200 << 300 << false;
}

void TestSettings::placement() {
    QFETCH(int, state);
    QFETCH(int, top);
    QFETCH(int, left);
    QFETCH(int, height);
    QFETCH(int, width);
    QFETCH(bool, applied);
    QByteArray values;
    if (state != kNone) {
        values += Dword("WindowState", state);
    }
    const std::pair<const char*, int> placement[] = {
        {"Top", top}, {"Left", left}, {"Height", height}, {"Width", width}};
    for (const auto& [name, value] : placement) {
        if (value != kNone) {
            values += Dword(name, value);
        }
    }
    QVERIFY(WriteStore(kProgramSection + values));
    // Each stored value applied as it is; what is not stored keeps the layout's.
    QRect expected = layoutFrame_;
    if (applied) {
        expected = QRect(left != kNone ? left : layoutFrame_.left(),
                         top != kNone ? top : layoutFrame_.top(),
                         width != kNone ? width : layoutFrame_.width(),
                         height != kNone ? height : layoutFrame_.height());
    }

    std::unique_ptr<MainWindow> form = start();
    QCOMPARE(TakeReports(), QStringList());
    QVERIFY(!form->isMaximized());
    QVERIFY(!form->isMinimized());
    QCOMPARE(form->frameGeometry(), expected);
    Exit(form);
    QCOMPARE(TakeReports(), QStringList());

    // Written back as the window had them, and the state as normal.
    Stored s;
    QVERIFY2(s.Ok(), qPrintable(s.Error()));
    QCOMPARE(s.Value(kProgramKey, "WindowState"), Int(1));
    QCOMPARE(s.Value(kProgramKey, "Top"), Int(expected.top()));
    QCOMPARE(s.Value(kProgramKey, "Left"), Int(expected.left()));
    QCOMPARE(s.Value(kProgramKey, "Height"), Int(expected.height()));
    QCOMPARE(s.Value(kProgramKey, "Width"), Int(expected.width()));
}

void TestSettings::maximizedExit() {
    QVERIFY(WriteStore(kProgramSection + Placement(1, 50, 60, 300, 400)));
    std::unique_ptr<MainWindow> form = start();
    QCOMPARE(form->frameGeometry(), QRect(60, 50, 400, 300));
    form->showMaximized();
    QCoreApplication::processEvents();
    QVERIFY(form->isMaximized());
    Exit(form);
    QCOMPARE(TakeReports(), QStringList());
    {
        Stored s;
        QVERIFY2(s.Ok(), qPrintable(s.Error()));
        QCOMPARE(s.Value(kProgramKey, "WindowState"), Int(3));
        // The placement values keep what they held.
        QCOMPARE(s.Value(kProgramKey, "Top"), Int(50));
        QCOMPARE(s.Value(kProgramKey, "Left"), Int(60));
        QCOMPARE(s.Value(kProgramKey, "Height"), Int(300));
        QCOMPARE(s.Value(kProgramKey, "Width"), Int(400));
    }

    // The next start opens maximized; restored, it has the layout's placement.
    form = start();
    QCOMPARE(TakeReports(), QStringList());
    QVERIFY(form->isMaximized());
    QCOMPARE(form->StatusBar->simpleText(), QStringLiteral("Ready"));
    form->showNormal();
    QCoreApplication::processEvents();
    QVERIFY(!form->isMaximized());
    QCOMPARE(form->geometry(), layoutGeometry_);
    form->showMaximized();
    QCoreApplication::processEvents();
    Exit(form);
    Stored s;
    QCOMPARE(s.Value(kProgramKey, "WindowState"), Int(3));
    QCOMPARE(s.Value(kProgramKey, "Top"), Int(50));
    QCOMPARE(s.Value(kProgramKey, "Width"), Int(400));
}

void TestSettings::firstExitMaximized() {
    std::unique_ptr<MainWindow> form = start();
    form->showMaximized();
    QCoreApplication::processEvents();
    QVERIFY(form->isMaximized());
    Exit(form);
    QCOMPARE(TakeReports(), QStringList());

    // No placement is written for a window that is not in its normal state.
    Stored s;
    QVERIFY2(s.Ok(), qPrintable(s.Error()));
    QCOMPARE(s.Names(kProgramKey), kProgramValues.mid(4));
    QCOMPARE(s.Value(kProgramKey, "WindowState"), Int(3));

    // Without placement values the window is restored to its layout's.
    form = start();
    QVERIFY(form->isMaximized());
    form->showNormal();
    QCoreApplication::processEvents();
    QCOMPARE(form->frameGeometry(), layoutFrame_);
    Exit(form);
    QCOMPARE(TakeReports(), QStringList());
}

void TestSettings::minimizedExit_data() {
    QTest::addColumn<bool>("fromMaximized");
    QTest::newRow("from normal") << false;
    QTest::newRow("from maximized") << true;
}

void TestSettings::minimizedExit() {
    QFETCH(bool, fromMaximized);
    QVERIFY(WriteStore(kProgramSection + Placement(1, 50, 60, 300, 400)));
    std::unique_ptr<MainWindow> form = start();
    if (fromMaximized) {
        form->showMaximized();
        QCoreApplication::processEvents();
        QVERIFY(form->isMaximized());
    }
    form->showMinimized();
    QCoreApplication::processEvents();
    if (!form->isMinimized()) {
        Exit(form);
        QSKIP("the platform does not minimize windows");
    }
    Exit(form);
    QCOMPARE(TakeReports(), QStringList());
    {
        Stored s;
        QVERIFY2(s.Ok(), qPrintable(s.Error()));
        QCOMPARE(s.Value(kProgramKey, "WindowState"), Int(2));
        // The window was not moved: the stored placement is still the one it had.
        QCOMPARE(s.Value(kProgramKey, "Top"), Int(50));
        QCOMPARE(s.Value(kProgramKey, "Left"), Int(60));
        QCOMPARE(s.Value(kProgramKey, "Height"), Int(300));
        QCOMPARE(s.Value(kProgramKey, "Width"), Int(400));
    }

    // The next start is in the normal state at the stored placement, also
    // after a window minimized from maximized.
    form = start();
    QCOMPARE(TakeReports(), QStringList());
    QVERIFY(!form->isMaximized());
    QVERIFY(!form->isMinimized());
    QCOMPARE(form->frameGeometry(), QRect(60, 50, 400, 300));
    Exit(form);
}

void TestSettings::bars_data() {
    QTest::addColumn<QByteArray>("values");
    QTest::addColumn<bool>("toolBar");
    QTest::addColumn<bool>("statusBar");

    QTest::newRow("tool bar 0") << Dword("ShowToolBar", 0) << false << true;
    QTest::newRow("tool bar 7 reads as visible") << Dword("ShowToolBar", 7) << true << true;
    QTest::newRow("status bar 0") << Dword("ShowStatusBar", 0) << true << false;
    QTest::newRow("status bar -1, tool bar 0")
        << QByteArray(Dword("ShowToolBar", 0) + Dword("ShowStatusBar", -1)) << false << true;
    QTest::newRow("both 1") << QByteArray(Dword("ShowToolBar", 1) + Dword("ShowStatusBar", 1))
                            << true << true;
}

void TestSettings::bars() {
    QFETCH(QByteArray, values);
    QFETCH(bool, toolBar);
    QFETCH(bool, statusBar);
    QVERIFY(WriteStore(kProgramSection + values));

    std::unique_ptr<MainWindow> form = start();
    QCOMPARE(TakeReports(), QStringList());
    QCOMPARE(form->ToolBar->isVisible(), toolBar);
    QCOMPARE(form->StatusBar->isVisible(), statusBar);
    // The View menu's marks follow the bars.
    form->updateCommandState(form->actToolBar);
    form->updateCommandState(form->actStatusBar);
    QCOMPARE(form->actToolBar->isChecked(), toolBar);
    QCOMPARE(form->actStatusBar->isChecked(), statusBar);
    // The other bands stay.
    QVERIFY(form->AgentBand->isVisible());
    QVERIFY(form->OidBand->isVisible());
    Exit(form);
    QCOMPARE(TakeReports(), QStringList());

    Stored s;
    QCOMPARE(s.Value(kProgramKey, "ShowToolBar"), Int(toolBar ? 1 : 0));
    QCOMPARE(s.Value(kProgramKey, "ShowStatusBar"), Int(statusBar ? 1 : 0));
}

void TestSettings::valuesTakenUnchanged_data() {
    QTest::addColumn<int>("actionIndex");
    QTest::addColumn<int>("timeOut");
    QTest::addColumn<int>("retries");

    QTest::newRow("action 0") << 0 << 6000 << 3;
    QTest::newRow("action 5") << 5 << 6000 << 3;
    QTest::newRow("walk, timeout 40000, retries 0") << 3 << 40000 << 0;
    QTest::newRow("negative numbers") << -7 << -1 << -2147483647 - 1;
}

void TestSettings::valuesTakenUnchanged() {
    QFETCH(int, actionIndex);
    QFETCH(int, timeOut);
    QFETCH(int, retries);
    QVERIFY(WriteStore(kProgramSection + Dword("ActionIndex", actionIndex) +
                       Dword("TimeOut", timeOut) + Dword("Retries", retries)));

    std::unique_ptr<MainWindow> form = start();
    QCOMPARE(TakeReports(), QStringList());
    QCOMPARE(form->ActionIndex.load(), actionIndex);
    QCOMPARE(orv::TimeOut.load(), timeOut);
    QCOMPARE(orv::Retries.load(), retries);
    // Only an index of 1 to 3 marks one of the action commands.
    QAction* commands[] = {form->actGet, form->actGetNext, form->actWalk};
    for (int i = 0; i < 3; ++i) {
        form->updateCommandState(commands[i]);
        QCOMPARE(commands[i]->isChecked(), actionIndex == i + 1);
    }
    Exit(form);
    QCOMPARE(TakeReports(), QStringList());

    Stored s;
    QCOMPARE(s.Value(kProgramKey, "ActionIndex"), Int(actionIndex));
    QCOMPARE(s.Value(kProgramKey, "TimeOut"), Int(timeOut));
    QCOMPARE(s.Value(kProgramKey, "Retries"), Int(retries));
}

void TestSettings::wrongTimeOut_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("report");
    // The report adds no "." here: "'" sorts before ".".
    // "6000" and its zero byte are five bytes, more than a number holds.
    QTest::newRow("five bytes") << QByteArray("6000")
                                << QStringLiteral("Failed to get data for 'TimeOut'");
    QTest::newRow("three bytes") << QByteArray("12")
                                 << QStringLiteral("Invalid data type for 'TimeOut'");
}

void TestSettings::wrongTimeOut() {
    QFETCH(QByteArray, text);
    QFETCH(QString, report);
    QVERIFY(WriteStore(kProgramSection + Dword("ShowToolBar", 0) + Dword("ActionIndex", 2) +
                       Sz("TimeOut", text) + Dword("Retries", 9) + kAgentSection +
                       Sz("Item0", "10.1.1.1") + kCommunitySection + Sz("Item0", "secret")));

    std::unique_ptr<MainWindow> form = start();
    QCOMPARE(TakeReports(), QStringList{report});
    // What came before the failure is in effect, nothing after it.
    QVERIFY(!form->ToolBar->isVisible());
    QCOMPARE(form->ActionIndex.load(), 2);
    QCOMPARE(orv::TimeOut.load(), 6000);
    QCOMPARE(orv::Retries.load(), 3);
    QCOMPARE(Items(form->cboAgent), QStringList());
    QCOMPARE(Items(form->cboCommunity), QStringList());
    QCOMPARE(Items(form->cboOid), QStringList());
    QVERIFY(form->StatusBar->simpleText() != QLatin1String("Ready"));
    QVERIFY(form->isVisible());
    Exit(form);
    QCOMPARE(TakeReports(), QStringList());

    // The exit writes every value anew with its proper type.
    Stored s;
    QVERIFY2(s.Ok(), qPrintable(s.Error()));
    QCOMPARE(s.Value(kProgramKey, "TimeOut"), Int(6000));
    QCOMPARE(s.Value(kProgramKey, "Retries"), Int(3));
    QCOMPARE(s.Value(kProgramKey, "ActionIndex"), Int(2));
    QCOMPARE(s.Value(kProgramKey, "ShowToolBar"), Int(0));
    // The histories that were not read are still there.
    QCOMPARE(s.texts(kAgentKey), QStringList{"10.1.1.1"});
    QCOMPARE(s.texts(kCommunityKey), QStringList{"secret"});

    form = start();
    QCOMPARE(TakeReports(), QStringList());
    QCOMPARE(orv::TimeOut.load(), 6000);
    QCOMPARE(orv::Retries.load(), 3);
    QCOMPARE(Items(form->cboAgent), QStringList{"10.1.1.1"});
    Exit(form);
}

void TestSettings::twelveEntries() {
    QByteArray values;
    QStringList texts;
    for (int i = 0; i < 12; ++i) {
        const QByteArray text = "1.3.6.1.2.1.1." + QByteArray::number(i + 1) + ".0";
        values += Sz(QByteArray("Item" + QByteArray::number(i)).constData(), text);
        texts << QString::fromLatin1(text);
    }
    QVERIFY(WriteStore(kProgramSection + kOidSection + values));

    std::unique_ptr<MainWindow> form = start();
    QCOMPARE(TakeReports(), QStringList());
    QCOMPARE(Items(form->cboOid), texts);
    QCOMPARE(BoxTexts(*form), (QStringList{"", "", ""}));
    Exit(form);

    Stored s;
    QCOMPARE(s.texts(kOidKey), texts);
    QCOMPARE(s.Names(kOidKey).last(), QStringLiteral("Item11"));
}

void TestSettings::foreignValueBetweenItems() {
    QVERIFY(WriteStore(kProgramSection + kCommunitySection + Sz("Item0", "one") +
                       Sz("Note", "by hand") + Sz("Item1", "two")));

    std::unique_ptr<MainWindow> form = start();
    QCOMPARE(TakeReports(), QStringList());
    QCOMPARE(Items(form->cboCommunity), (QStringList{"one", "by hand", "two"}));
    Exit(form);
    {
        Stored s;
        QCOMPARE(s.Names(kCommunityKey), (QStringList{"Item0", "Note", "Item1", "Item2"}));
        QCOMPARE(s.Value(kCommunityKey, "Note"), QStringLiteral("sz:by hand"));
        QCOMPARE(s.Value(kCommunityKey, "Item0"), QStringLiteral("sz:one"));
        QCOMPARE(s.Value(kCommunityKey, "Item1"), QStringLiteral("sz:by hand"));
        QCOMPARE(s.Value(kCommunityKey, "Item2"), QStringLiteral("sz:two"));
    }

    // Each start takes the foreign value once more.
    form = start();
    QCOMPARE(Items(form->cboCommunity), (QStringList{"one", "by hand", "by hand", "two"}));
    Exit(form);
    Stored s;
    QCOMPARE(s.Value(kCommunityKey, "Note"), QStringLiteral("sz:by hand"));
    QCOMPARE(s.Names(kCommunityKey).size(), 5);
}

void TestSettings::historyValueOfWrongType() {
    QVERIFY(WriteStore(kProgramSection + kAgentSection + Sz("Item0", "agent") + kCommunitySection +
                       Sz("Item0", "c0") + Sz("Item1", "c1") + Dword("Item2", 2) +
                       Sz("Item3", "c3") + kOidSection + Sz("Item0", ".1")));

    std::unique_ptr<MainWindow> form = start();
    QCOMPARE(TakeReports(), QStringList{"Invalid data type for 'Item2'"});
    QCOMPARE(Items(form->cboAgent), QStringList{"agent"});
    QCOMPARE(Items(form->cboCommunity), (QStringList{"c0", "c1"}));
    QCOMPARE(Items(form->cboOid), QStringList());
    QCOMPARE(BoxTexts(*form), (QStringList{"", "", ""}));
    QVERIFY(form->StatusBar->simpleText() != QLatin1String("Ready"));
    Exit(form);
    QCOMPARE(TakeReports(), QStringList());

    // No value is deleted: what was not loaded stays as it was.
    Stored s;
    QVERIFY2(s.Ok(), qPrintable(s.Error()));
    QCOMPARE(s.texts(kAgentKey), QStringList{"agent"});
    QCOMPARE(s.Names(kCommunityKey), (QStringList{"Item0", "Item1", "Item2", "Item3"}));
    QCOMPARE(s.Value(kCommunityKey, "Item1"), QStringLiteral("sz:c1"));
    QCOMPARE(s.Value(kCommunityKey, "Item2"), Int(2));
    QCOMPARE(s.texts(kOidKey), QStringList{".1"});
}

void TestSettings::historyTexts_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("entry");

    QTest::newRow("empty string") << QByteArray("\"Item0\"=\"\"\n") << QString();
    QTest::newRow("REG_SZ without data") << QByteArray("\"Item0\"=hex(1):\n") << QString();
    QTest::newRow("REG_EXPAND_SZ as stored")
        << QByteArray("\"Item0\"=hex(2):25,48,4f,4d,45,25,00\n") << QStringLiteral("%HOME%");
    QTest::newRow("up to the first zero byte")
        << QByteArray("\"Item0\"=hex(1):61,62,00,63,00\n") << QStringLiteral("ab");
    QTest::newRow("no zero byte") << QByteArray("\"Item0\"=hex(1):61,62\n") << QStringLiteral("ab");
    QTest::newRow("escapes") << QByteArray("\"Item0\"=\"a \\\"b\\\" \\\\c\"\n")
                             << QStringLiteral("a \"b\" \\c");
    QTest::newRow("non-ASCII") << QByteArray("\"Item0\"=\"Gemeinde \xc3\xbc\"\n")
                               << QStringLiteral("Gemeinde \u00fc");
}

void TestSettings::historyTexts() {
    QFETCH(QByteArray, value);
    QFETCH(QString, entry);
    QVERIFY(WriteStore(kProgramSection + kAgentSection + value + Sz("Item1", "next")));

    std::unique_ptr<MainWindow> form = start();
    QCOMPARE(TakeReports(), QStringList());
    QCOMPARE(Items(form->cboAgent), (QStringList{entry, "next"}));
    QCOMPARE(BoxTexts(*form), (QStringList{"", "", ""}));
    Exit(form);
    QCOMPARE(TakeReports(), QStringList());

    // Written back as plain text values.
    Stored s;
    QCOMPARE(s.Value(kAgentKey, "Item0"), QStringLiteral("sz:") + entry);
    QCOMPARE(s.Value(kAgentKey, "Item1"), QStringLiteral("sz:next"));
}

void TestSettings::corruptFile_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason");

    QTest::newRow("not REGEDIT4") << QByteArray("Windows Registry Editor Version 5.00\n" +
                                                kProgramSection + Dword("ActionIndex", 2))
                                  << 1 << "the first line is not REGEDIT4";
    QTest::newRow("bad line") << QByteArray("REGEDIT4\n" + kProgramSection +
                                            Dword("ActionIndex", 2) + "\"Top\"=dword:zz\n")
                              << 5 << "bad dword data";
    QTest::newRow("not text") << QByteArray("REGEDIT4\n\n\x01\x02\x00\x03", 14) << 3
                              << "not a text file";
}

void TestSettings::corruptFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    QFETCH(QString, reason);
    QVERIFY(WriteFile(StorePath(), bytes));

    std::unique_ptr<MainWindow> form = start();
    const QString bad = StorePath() + QStringLiteral(".bad");
    QCOMPARE(TakeReports(),
             QStringList{QStringLiteral("Cannot read the settings file '%1', line %2: %3. It has "
                                        "been kept as '%4'.")
                             .arg(StorePath())
                             .arg(line)
                             .arg(reason, bad)});
    // As a first start.
    QCOMPARE(Items(form->cboCommunity), QStringList{"harbor"});
    QCOMPARE(Items(form->cboOid), (QStringList{".1.3.6.1.2.1.1.1.0", "ALL"}));
    QCOMPARE(form->ActionIndex.load(), 1);
    QCOMPARE(form->StatusBar->simpleText(), QStringLiteral("Ready"));
    QCOMPARE(ReadFile(bad), bytes);
    Exit(form);
    QCOMPARE(TakeReports(), QStringList());

    // A new, valid file; what the user wrote is kept beside it.
    Stored s;
    QVERIFY2(s.Ok(), qPrintable(s.Error()));
    QCOMPARE(s.Names(kProgramKey), kProgramValues);
    QCOMPARE(s.texts(kCommunityKey), QStringList{"harbor"});
    QCOMPARE(ReadFile(bad), bytes);
    QCOMPARE(Mode(StorePath()), 0600);
}

void TestSettings::unwritableAtExit_data() {
    QTest::addColumn<bool>("folderIsFile");
    QTest::newRow("folder is a file, query running") << true;
    QTest::newRow("file size limit") << false;
}

void TestSettings::unwritableAtExit() {
    QFETCH(bool, folderIsFile);
    const QString folder = config_.path() + QStringLiteral("/Tessarow");
    QByteArray old;
    if (folderIsFile) {
        QVERIFY(WriteFile(folder, "not a folder\n"));
    } else {
        old = "REGEDIT4\n" + kProgramSection + Dword("ActionIndex", 3) + kAgentSection +
              Sz("Item0", "kept");
        QVERIFY(WriteFile(StorePath(), old));
    }

    std::unique_ptr<MainWindow> form = start();
    QCOMPARE(TakeReports(), QStringList());
    QPointer<orv::QueryThread> worker;
    std::unique_ptr<TestAgent> agent;
    if (folderIsFile) {
        // A walk that is still running when the program ends.
        agent = TestAgent::StartSnmpsim(QStringLiteral("slow"));
        QVERIFY2(agent, qPrintable(TestAgent::LastStartError()));
        QVERIFY(form->execute(form->actWalk));
        form->cboAgent->setEditText(agent->Address());
        form->cboCommunity->setEditText(agent->Community());
        form->cboOid->setEditText(QStringLiteral(".1.3.6.1.4.1.99999.2"));
        QVERIFY(form->execute(form->actRun));
        QTRY_VERIFY_WITH_TIMEOUT(form->Results->count() >= 1, 10000);
        QVERIFY(form->isBusy());
        worker = form->RunThread;
        QVERIFY(!worker.isNull());
    }

    QString expected;
    if (folderIsFile) {
        expected = QStringLiteral(
                       "Cannot save the settings file '%1': cannot create the folder "
                       "'%2': %3.")
                       .arg(StorePath(), folder, qt_error_string(ENOTDIR));
        Exit(form);
    } else {
        expected = QStringLiteral(
                       "Cannot save the settings file '%1': cannot write the new "
                       "file: %2.")
                       .arg(StorePath(), qt_error_string(EFBIG));
        struct rlimit saved {};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
        struct rlimit small = saved;
        small.rlim_cur = 16;
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        form->close();
        form.reset();
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        QCoreApplication::processEvents();
    }
    QCOMPARE(TakeReports(), QStringList{expected});

    // The query was stopped all the same, and nothing was left behind.
    QVERIFY(worker.isNull() || worker->isFinished());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    if (folderIsFile) {
        QCOMPARE(ReadFile(folder), QByteArray("not a folder\n"));
    } else {
        QCOMPARE(ReadFile(StorePath()), old);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"Orvane.reg"});
    }
}

void TestSettings::roundTripKeepsWhatAPersonWrote() {
    // A file as the program itself writes it, with a person's own additions
    // in it: a start and an exit that change nothing give the same bytes.
    const QByteArray root = "\n[HKEY_CURRENT_USER\\Software";
    const QByteArray text =
        "REGEDIT4\n" + root + "]\n" + root + "\\Tessarow]\n" + kProgramSection + Dword("Top", 120) +
        Dword("Left", 140) + Dword("Height", 330) + Dword("Width", 480) + Dword("WindowState", 1) +
        Dword("ShowToolBar", 0) + Dword("ShowStatusBar", 1) + Dword("ActionIndex", 2) +
        Dword("TimeOut", 2500) + Dword("Retries", 1) +
        Sz("Comment", "set by \\\"hand\\\" in C:\\\\Temp") + "\"Blob\"=hex:00,ff,10\n" +
        "\n[HKEY_CURRENT_USER\\Software\\Tessarow\\Orvane\\Extra]\n" + "@=\"default\"\n" +
        "\"Path\"=hex(2):25,48,4f,4d,45,25,00\n" + "\"Odd\"=hex(7):61,00,00\n" +
        "\n[HKEY_CURRENT_USER\\Software\\Tessarow\\Orvane\\History Lists]\n" + kAgentSection +
        Sz("Item0", "127.0.0.1:1161") + Sz("Item1", "router") + kCommunitySection +
        Sz("Item0", "public") + kOidSection + Sz("Item0", "ALL") + Sz("Item1", ".1.3.6.1") + root +
        "\\Other Vendor]\n" + Dword("Level", -1) + Sz("Name", "theirs") + "\n";
    QVERIFY(WriteFile(StorePath(), text));
    QVERIFY(QFile::setPermissions(StorePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ReadGroup |
                                                   QFileDevice::ReadOther));
    QCOMPARE(Mode(StorePath()), 0644);

    std::unique_ptr<MainWindow> form = start();
    QCOMPARE(TakeReports(), QStringList());
    QCOMPARE(form->frameGeometry(), QRect(140, 120, 480, 330));
    QVERIFY(!form->ToolBar->isVisible());
    QCOMPARE(form->ActionIndex.load(), 2);
    QCOMPARE(orv::TimeOut.load(), 2500);
    QCOMPARE(orv::Retries.load(), 1);
    QCOMPARE(Items(form->cboAgent), (QStringList{"127.0.0.1:1161", "router"}));
    QCOMPARE(Items(form->cboCommunity), QStringList{"public"});
    QCOMPARE(Items(form->cboOid), (QStringList{"ALL", ".1.3.6.1"}));
    QCOMPARE(BoxTexts(*form), (QStringList{"", "", ""}));
    Exit(form);
    QCOMPARE(TakeReports(), QStringList());

    QCOMPARE(QString::fromUtf8(ReadFile(StorePath())), QString::fromUtf8(text));
    QCOMPARE(Mode(StorePath()), 0600);
    QCOMPARE(QDir(config_.path() + QStringLiteral("/Tessarow"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"Orvane.reg"});
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
