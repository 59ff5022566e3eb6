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

#include "GuiFixture.h"
#include "MainWindow.h"
#include "QuerySettings.h"
#include "TestAgent.h"
#include "query/QueryThread.h"
#include "results/ResultModel.h"
#include "results/ResultView.h"
#include "store/RegStore.h"
#include "widgets/StatusLine.h"

using orv::MainWindow;
using orv::RegStore;
using orv::RegValue;
using orv::test::findByName;
using orv::test::GuiFixture;
using orv::test::MessageCatcher;
using orv::test::TestAgent;

namespace {

// Key paths for RegStore start and end with a backslash and leave out the root. The section
// headers further down name the same keys with HKEY_CURRENT_USER and no trailing backslash, so a
// renamed key must be changed in both notations.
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
// Like the other section constants, this begins with a newline and ends with one. Values can be
// appended directly, and the blank line before the header counts as a line of the file.
const QByteArray kAgentSection =
    "\n[HKEY_CURRENT_USER\\Software\\Tessarow\\Orvane\\History Lists\\hlAgent]\n";
const QByteArray kCommunitySection =
    "\n[HKEY_CURRENT_USER\\Software\\Tessarow\\Orvane\\History Lists\\hlCommunity]\n";
const QByteArray kOidSection =
    "\n[HKEY_CURRENT_USER\\Software\\Tessarow\\Orvane\\History Lists\\hlOid]\n";

// The cast to unsigned gives negative numbers their two's complement form, so -1 becomes ffffffff.
// The padding keeps eight digits, so 6000 becomes 00001770.
QByteArray dword(const char* name, qint32 value) {
    return '"' + QByteArray(name) + "\"=dword:" +
           QByteArray::number(static_cast<quint32>(value), 16).rightJustified(8, '0') + '\n';
}

// `text` goes between the quotes as it is (escapes included).
QByteArray sz(const char* name, const QByteArray& text) {
    return '"' + QByteArray(name) + "\"=\"" + text + "\"\n";
}

// The parameters follow the order of the settings, not that of QRect: placementValues(1, 50, 60,
// 300, 400) describes QRect(60, 50, 400, 300).
QByteArray placementValues(int state, int top, int left, int height, int width) {
    return dword("WindowState", state) + dword("Top", top) + dword("Left", left) +
           dword("Height", height) + dword("Width", width);
}

// Asked anew at each use instead of being kept in a constant, so that the path is not worked out
// before initTestCase() has run gui.setUp().
QString storePath() {
    return RegStore::defaultPath();
}

// Creates the missing parent folders first. The result of mkpath() is not looked at because a
// missing folder makes open() fail, which returns false just as a short write does.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Writes the settings file: the header line and the given sections.
bool writeStore(const QByteArray& body) {
    return writeFile(storePath(), "REGEDIT4\n" + body);
}

// The marker keeps a file that cannot be opened apart from an empty one, so a comparison with
// expected bytes shows which of the two happened.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Permission bits without the file type. A failed stat() gives -1, which equals no real mode. A
// failing QCOMPARE prints the number in decimal, so 0600 appears as 384 and 0644 as 420.
int mode(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return -1;
    }
    return static_cast<int>(st.st_mode & 07777);
}

// Parts of a main window by object name.
QComboBox* box(const MainWindow& form, const char* name) {
    // Callers dereference the result at once, here and in the helpers below, so the name has to be
    // one the window really uses.
    return findByName<QComboBox>(&form, name);
}

QAction* command(const MainWindow& form, const char* name) {
    return findByName<QAction>(&form, name);
}

QToolBar* band(const MainWindow& form, const char* name) {
    return findByName<QToolBar>(&form, name);
}

orv::StatusLine* statusLine(const MainWindow& form) {
    return findByName<orv::StatusLine>(&form, "StatusBar");
}

orv::ResultModel* results(const MainWindow& form) {
    // The view's model is reached through the base class pointer, and qobject_cast gives null if
    // it is of another class.
    return qobject_cast<orv::ResultModel*>(findByName<orv::ResultView>(&form, "ListView")->model());
}

// What the three input boxes show.
QStringList boxTexts(const MainWindow& form) {
    // The order is agent, community, OID, and the expected lists in the tests rely on it.
    return {box(form, "cboAgent")->currentText(), box(form, "cboCommunity")->currentText(),
            box(form, "cboOid")->currentText()};
}

QStringList items(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) {
        out << box->itemText(i);
    }
    return out;
}

// The settings file as written at exit, read back through the store.
class Stored {
public:
    // The file is read once, here. Create a Stored only after exitProgram(), and a new one after
    // each further exit, or the checks look at old contents.
    Stored() { m_ok = m_store.load(&m_error); }
    bool ok() const { return m_ok; }
    const QString& error() const { return m_error; }

    bool hasKey(const QString& key) const { return m_store.keyExists(key); }

    // The marker for a missing key differs from the empty list of a key without values. Comparing
    // with an empty QStringList therefore also proves that the key exists.
    QStringList names(const QString& key) {
        if (!m_store.openKey(key, false)) {
            return {QStringLiteral("<no key>")};
        }
        const QStringList names = m_store.valueNames();
        // The key is closed again before returning, so that the next call starts without a current
        // key.
        m_store.closeKey();
        return names;
    }

    // A value in a form that compares well: "dword:N", "sz:text", "type T:hex" or "<missing>".
    QString value(const QString& key, const QString& name) {
        if (!m_store.openKey(key, false)) {
            return QStringLiteral("<no key>");
        }
        // Read raw, with type and bytes, so that a value stored under the wrong type shows up as
        // such instead of being converted.
        const std::optional<RegValue> v = m_store.readRaw(name);
        m_store.closeKey();
        if (!v) {
            return QStringLiteral("<missing>");
        }
        // A number needs both the type and exactly four bytes. It is copied into a signed integer,
        // so stored ffffffff reads as "dword:-1", matching what dwordText(-1) gives.
        if (v->type == orv::kRegDword && v->data.size() == 4) {
            qint32 n = 0;
            std::memcpy(&n, v->data.constData(), 4);
            return QStringLiteral("dword:%1").arg(n);
        }
        // Text counts as "sz:" only when its single zero byte is the last one. The bytes 61 62
        // without a terminator give "type 1:6162", so each comparison with an "sz:" form also
        // checks the terminator.
        if (v->type == orv::kRegSz && v->data.endsWith('\0') &&
            v->data.indexOf('\0') == v->data.size() - 1) {
            return QStringLiteral("sz:") + QString::fromUtf8(v->data.chopped(1));
        }
        return QStringLiteral("type %1:%2").arg(v->type).arg(QString::fromLatin1(v->data.toHex()));
    }

    // The texts of a history key, in the order of its values.
    QStringList texts(const QString& key) {
        // A missing key comes out as one "<no key>" entry, because names() returns that marker and
        // value() then fails on the same key. Values other than plain text keep their prefix, such
        // as "dword:2", and so cannot pass for a text.
        QStringList out;
        for (const QString& name : names(key)) {
            QString v = value(key, name);
            out << (v.startsWith(QLatin1String("sz:")) ? v.mid(3) : v);
        }
        return out;
    }

private:
    RegStore m_store{RegStore::defaultPath()};
    bool m_ok = false;
    QString m_error;
};

// Builds the same form as Stored::value() does for a number; the two have to change together.
QString dwordText(int n) {
    return QStringLiteral("dword:%1").arg(n);
}

}  // namespace

// Qt Test runs the private slots in their order here: initTestCase() once, then init() and
// cleanup() around each test or data row, with a "_data" slot supplying the rows of the test of
// the same name. Most tests write a settings file, start the window, compare it with the file,
// exit, and read the result back through Stored. The messages shown on the way are collected by
// the catcher and checked through takeReports().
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
    // The window belongs to the caller. The settings file has to be in place before this call.
    std::unique_ptr<MainWindow> start();
    void exitProgram(std::unique_ptr<MainWindow>& form);
    QStringList takeReports();

    // Declared before the catcher and so destroyed after it. It supplies the MIB tree, the loader
    // and the configuration folder that the tests write to.
    GuiFixture gui;
    // Lives from init() to cleanup(), so that each row starts with an empty list of messages. It
    // has to exist before start(), whose reports it collects.
    std::unique_ptr<MessageCatcher> m_catcher;
    // The main window's placement from its layout, as a first start shows it.
    QRect m_layoutFrame;
    // The inner area without the frame, needed besides m_layoutFrame because maximizedExit()
    // compares the restored window by geometry().
    QRect m_layoutGeometry;
};

// Learns the layout's placement from a real first start, which the later tests use as the fallback
// for values that are not stored. It runs before the first init(), so it makes and drops its own
// catcher.
void TestSettings::initTestCase() {
    QVERIFY(gui.setUp());
    // Guards what follows: the tests write to storePath() while init() clears the folder under
    // gui.configPath(), so the two have to agree.
    QCOMPARE(storePath(), gui.configPath() + QStringLiteral("/Tessarow/Orvane.reg"));

    m_catcher = std::make_unique<MessageCatcher>();
    std::unique_ptr<MainWindow> form = start();
    m_layoutFrame = form->frameGeometry();
    m_layoutGeometry = form->geometry();
    // The layout's placement is the outer frame's.
    QCOMPARE(m_layoutFrame, QRect(189, 104, 571, 375));
    // This exit leaves a settings file behind; init() removes it before the first test.
    exitProgram(form);
    QCOMPARE(takeReports(), QStringList());
    m_catcher.reset();
}

// Gives each row the state of a program that has not run yet: no settings folder and no messages.
void TestSettings::init() {
    QDir(gui.configPath() + QStringLiteral("/Tessarow")).removeRecursively();
    // The same name can also be a plain file, as one row of unwritableAtExit() makes it. Removing
    // the folder does not cover that case, and the file would block the settings folder of the
    // next row.
    QFile::remove(gui.configPath() + QStringLiteral("/Tessarow"));
    m_catcher = std::make_unique<MessageCatcher>();
}

// Runs after a failed row too, so a plain file in place of the settings folder does not outlive
// its test. A real folder is not affected by QFile::remove().
void TestSettings::cleanup() {
    m_catcher.reset();
    QFile::remove(gui.configPath() + QStringLiteral("/Tessarow"));
}

std::unique_ptr<MainWindow> TestSettings::start() {
    auto form = std::make_unique<MainWindow>(gui.mibTree(), gui.mibLoader());
    form->show();
    // A window that is not exposed in time only gives a warning here; the caller's own checks then
    // decide whether the test fails.
    if (!QTest::qWaitForWindowExposed(form.get())) {
        qWarning("main window was not exposed");
    }
    // A failed start is reported once the window is up.
    QCoreApplication::processEvents();
    return form;
}

// Takes the caller's pointer by reference and leaves it null, so that the same variable can hold
// the next start. Anything needed from the window, such as its frame, has to be read before this
// call.
void TestSettings::exitProgram(std::unique_ptr<MainWindow>& form) {
    // As the program ends: hidden first, then destroyed.
    form->close();
    form.reset();
    QCoreApplication::processEvents();
}

// Empties the list as it reads it. A call after start() and another after exitProgram() therefore
// tell reports of the start from reports of the exit.
QStringList TestSettings::takeReports() {
    QStringList out;
    for (const MessageCatcher::Message& m : m_catcher->messages) {
        // Every report is the default exception report.
        out << (m.isErrorBox() ? m.text
                               : QStringLiteral("<not the exception report: '%1'>").arg(m.caption));
    }
    m_catcher->messages.clear();
    return out;
}

// There is no settings file at this point because init() has removed the folder. The test fixes
// the defaults shown in the window and then the complete contents of the file that the first exit
// writes.
void TestSettings::firstStart() {
    std::unique_ptr<MainWindow> form = start();
    QCOMPARE(takeReports(), QStringList());

    QCOMPARE(items(box(*form, "cboAgent")), QStringList());
    QCOMPARE(items(box(*form, "cboCommunity")), QStringList{"harbor"});
    QCOMPARE(items(box(*form, "cboOid")), (QStringList{".1.3.6.1.2.1.1.1.0", "ALL"}));
    // The boxes show no text; the defaults are only offered in the lists.
    QCOMPARE(boxTexts(*form), (QStringList{"", "", ""}));
    // Index 1 stands for the Get command; valuesTakenUnchanged() checks how the numbers match the
    // commands.
    QCOMPARE(form->actionIndex(), 1);
    QCOMPARE(form->querySettings().timeOut, 6000);
    QCOMPARE(form->querySettings().retries, 3);
    QVERIFY(band(*form, "ToolBar")->isVisible());
    QVERIFY(statusLine(*form)->isVisible());
    QVERIFY(!form->isMaximized());
    QCOMPARE(form->frameGeometry(), m_layoutFrame);
    QCOMPARE(statusLine(*form)->simpleText(), QStringLiteral("Ready"));
    // Nothing is left open between the start and the exit.
    QVERIFY(!form->store()->hasCurrentKey());
    // QApplication::focusWidget() is null while no window of the program is active, so the window
    // has to be active before the focus is checked.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QCOMPARE(QApplication::focusWidget(), box(*form, "cboAgent"));

    // Taken while the window still exists, to be compared with the stored numbers after it is
    // gone.
    const QRect frame = form->frameGeometry();
    exitProgram(form);
    QCOMPARE(takeReports(), QStringList());

    Stored s;
    QVERIFY2(s.ok(), qPrintable(s.error()));
    // Compares the order of the values as well as their names, so a change in the order of writing
    // fails here.
    QCOMPARE(s.names(kProgramKey), kProgramValues);
    QCOMPARE(s.value(kProgramKey, "Top"), dwordText(frame.top()));
    QCOMPARE(s.value(kProgramKey, "Left"), dwordText(frame.left()));
    QCOMPARE(s.value(kProgramKey, "Height"), dwordText(frame.height()));
    QCOMPARE(s.value(kProgramKey, "Width"), dwordText(frame.width()));
    // The stored states are 1 for normal, 2 for minimized and 3 for maximized; minimizedExit() and
    // maximizedExit() cover the other two.
    QCOMPARE(s.value(kProgramKey, "WindowState"), dwordText(1));
    QCOMPARE(s.value(kProgramKey, "ShowToolBar"), dwordText(1));
    QCOMPARE(s.value(kProgramKey, "ShowStatusBar"), dwordText(1));
    QCOMPARE(s.value(kProgramKey, "ActionIndex"), dwordText(1));
    QCOMPARE(s.value(kProgramKey, "TimeOut"), dwordText(6000));
    QCOMPARE(s.value(kProgramKey, "Retries"), dwordText(3));
    QVERIFY(s.hasKey(kAgentKey));
    QCOMPARE(s.names(kAgentKey), QStringList());
    QCOMPARE(s.names(kCommunityKey), QStringList{"Item0"});
    QCOMPARE(s.value(kCommunityKey, "Item0"), QStringLiteral("sz:harbor"));
    // The defaults that were only offered in the lists are saved as ordinary entries, numbered
    // from Item0.
    QCOMPARE(s.names(kOidKey), (QStringList{"Item0", "Item1"}));
    QCOMPARE(s.texts(kOidKey), (QStringList{".1.3.6.1.2.1.1.1.0", "ALL"}));
    // "History Lists" holds no values of its own.
    QCOMPARE(s.names(QStringLiteral("\\Software\\Tessarow\\Orvane\\History Lists\\")),
             QStringList());
    // Community strings are passwords: the file is its owner's alone.
    QCOMPARE(mode(storePath()), 0600);
}

// The rows differ only in the history sections. The program section is added by the test itself,
// so each row counts as a later start.
void TestSettings::secondStartHasNoDefaults_data() {
    QTest::addColumn<QByteArray>("histories");
    QTest::addColumn<QStringList>("agent");
    QTest::addColumn<QStringList>("community");
    QTest::addColumn<QStringList>("oid");

    QTest::newRow("no history keys")
        << QByteArray() << QStringList() << QStringList() << QStringList();
    // The explicit QByteArray gives the row the exact type of its column, also where "+" yields a
    // string builder expression instead of a byte array.
    QTest::newRow("empty history keys")
        << QByteArray(kAgentSection + kCommunitySection + kOidSection) << QStringList()
        << QStringList() << QStringList();
    QTest::newRow("community key missing")
        << QByteArray(kAgentSection + sz("Item0", "10.0.0.1") + kOidSection +
                      sz("Item0", ".1.3.6.1.2.1.1.5.0"))
        << QStringList{"10.0.0.1"} << QStringList() << QStringList{".1.3.6.1.2.1.1.5.0"};
    QTest::newRow("oid key empty")
        << QByteArray(kAgentSection + kCommunitySection + sz("Item0", "private") + kOidSection)
        << QStringList() << QStringList{"private"} << QStringList();
}

// With a settings file present, missing or empty histories give empty lists, in contrast to
// firstStart(), where "harbor" and two OID entries are offered.
void TestSettings::secondStartHasNoDefaults() {
    QFETCH(QByteArray, histories);
    QFETCH(QStringList, agent);
    QFETCH(QStringList, community);
    QFETCH(QStringList, oid);
    // Index 2 differs from the default of 1, so finding it in the window proves that the file was
    // read.
    QVERIFY(writeStore(kProgramSection + dword("ActionIndex", 2) + histories));

    std::unique_ptr<MainWindow> form = start();
    QCOMPARE(takeReports(), QStringList());
    QCOMPARE(items(box(*form, "cboAgent")), agent);
    QCOMPARE(items(box(*form, "cboCommunity")), community);
    QCOMPARE(items(box(*form, "cboOid")), oid);
    QCOMPARE(form->actionIndex(), 2);
    QCOMPARE(statusLine(*form)->simpleText(), QStringLiteral("Ready"));
    QVERIFY(!form->store()->hasCurrentKey());
    exitProgram(form);
    QCOMPARE(takeReports(), QStringList());

    // A missing history key is created at exit, empty when its list is.
    Stored s;
    QVERIFY2(s.ok(), qPrintable(s.error()));
    QCOMPARE(s.texts(kAgentKey), agent);
    QCOMPARE(s.texts(kCommunityKey), community);
    QCOMPARE(s.texts(kOidKey), oid);
    QCOMPARE(s.value(kProgramKey, "ActionIndex"), dwordText(2));
}

// A placement value that the file does not hold.
constexpr int kNone = std::numeric_limits<int>::min();

// The columns run state, top, left, height, width. The first row, 40, 30, 250, 350, thus means a
// window at x 30 and y 40 that is 350 wide and 250 high.
void TestSettings::placement_data() {
    QTest::addColumn<int>("state");  // kNone: "WindowState" missing
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("applied");

    QTest::newRow("normal") << 1 << 40 << 30 << 250 << 350 << true;
    QTest::newRow("stored minimized opens normal") << 2 << 70 << 90 << 300 << 420 << true;
    // State 0 is none of the three states written at exit. The window opens as normal, and the
    // placement still applies.
    QTest::newRow("unknown state") << 0 << 20 << 10 << 280 << 400 << true;
    // The screen is 800 by 600 pixels.
    QTest::newRow("off-screen, unchecked") << 1 << 3000 << 5000 << 260 << 380 << true;
    QTest::newRow("partly off-screen") << 1 << 500 << 700 << 260 << 380 << true;
    // Stored and layout values mix one by one: with the layout at (189, 104), 571 by 375, the
    // window is expected at (33, 104), 571 by 222.
    QTest::newRow("only Left and Height") << 1 << kNone << 33 << 222 << kNone << true;
    // Without "WindowState" the four stored numbers are ignored as a whole, so the layout's frame
    // is expected although Top, Left, Height and Width are in the file.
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
    // A value of kNone is left out of the file rather than written as a number; the loop below
    // does the same for the placement.
    if (state != kNone) {
        values += dword("WindowState", state);
    }
    const std::pair<const char*, int> placement[] = {
        {"Top", top}, {"Left", left}, {"Height", height}, {"Width", width}};
    for (const auto& [name, value] : placement) {
        if (value != kNone) {
            values += dword(name, value);
        }
    }
    QVERIFY(writeStore(kProgramSection + values));
    // Each stored value applied as it is; what is not stored keeps the layout's.
    QRect expected = m_layoutFrame;
    // QRect takes left, top, width, height, so the order here differs from that of the data
    // columns.
    if (applied) {
        expected = QRect(left != kNone ? left : m_layoutFrame.left(),
                         top != kNone ? top : m_layoutFrame.top(),
                         width != kNone ? width : m_layoutFrame.width(),
                         height != kNone ? height : m_layoutFrame.height());
    }

    std::unique_ptr<MainWindow> form = start();
    QCOMPARE(takeReports(), QStringList());
    // For the row stored as minimized this is the point of the test: state 2 must not open the
    // window minimized.
    QVERIFY(!form->isMaximized());
    QVERIFY(!form->isMinimized());
    QCOMPARE(form->frameGeometry(), expected);
    exitProgram(form);
    QCOMPARE(takeReports(), QStringList());

    // Written back as the window had them, and the state as normal.
    Stored s;
    QVERIFY2(s.ok(), qPrintable(s.error()));
    // States 0 and 2 and the missing one all end up as 1 here. In the last row the layout's
    // placement replaces the numbers that were ignored at the start.
    QCOMPARE(s.value(kProgramKey, "WindowState"), dwordText(1));
    QCOMPARE(s.value(kProgramKey, "Top"), dwordText(expected.top()));
    QCOMPARE(s.value(kProgramKey, "Left"), dwordText(expected.left()));
    QCOMPARE(s.value(kProgramKey, "Height"), dwordText(expected.height()));
    QCOMPARE(s.value(kProgramKey, "Width"), dwordText(expected.width()));
}

// Follows a stored placement through two maximized exits. The numbers 50, 60, 300 and 400 differ
// from the layout's, so it shows whether the file or the layout supplied a value.
void TestSettings::maximizedExit() {
    QVERIFY(writeStore(kProgramSection + placementValues(1, 50, 60, 300, 400)));
    std::unique_ptr<MainWindow> form = start();
    // Makes sure that the stored placement was in effect before maximizing; otherwise the later
    // checks would say nothing about keeping it.
    QCOMPARE(form->frameGeometry(), QRect(60, 50, 400, 300));
    form->showMaximized();
    QCoreApplication::processEvents();
    QVERIFY(form->isMaximized());
    exitProgram(form);
    QCOMPARE(takeReports(), QStringList());
    {
        // The block ends this snapshot before the next start, and the second exit is then checked
        // through a new one.
        Stored s;
        QVERIFY2(s.ok(), qPrintable(s.error()));
        QCOMPARE(s.value(kProgramKey, "WindowState"), dwordText(3));
        // The placement values keep what they held.
        QCOMPARE(s.value(kProgramKey, "Top"), dwordText(50));
        QCOMPARE(s.value(kProgramKey, "Left"), dwordText(60));
        QCOMPARE(s.value(kProgramKey, "Height"), dwordText(300));
        QCOMPARE(s.value(kProgramKey, "Width"), dwordText(400));
    }

    // The next start opens maximized; restored, it has the layout's placement.
    form = start();
    QCOMPARE(takeReports(), QStringList());
    QVERIFY(form->isMaximized());
    QCOMPARE(statusLine(*form)->simpleText(), QStringLiteral("Ready"));
    form->showNormal();
    QCoreApplication::processEvents();
    QVERIFY(!form->isMaximized());
    // The restored window is at the layout's place, not at the (60, 50) that the file still holds.
    QCOMPARE(form->geometry(), m_layoutGeometry);
    form->showMaximized();
    QCoreApplication::processEvents();
    exitProgram(form);
    Stored s;
    // The second maximized exit does not touch the placement either: Top is still 50 and Width
    // still 400, not the layout's 104 and 571.
    QCOMPARE(s.value(kProgramKey, "WindowState"), dwordText(3));
    QCOMPARE(s.value(kProgramKey, "Top"), dwordText(50));
    QCOMPARE(s.value(kProgramKey, "Width"), dwordText(400));
}

// The counterpart to maximizedExit() without a file: there are no earlier placement values that
// could be kept.
void TestSettings::firstExitMaximized() {
    std::unique_ptr<MainWindow> form = start();
    form->showMaximized();
    QCoreApplication::processEvents();
    QVERIFY(form->isMaximized());
    exitProgram(form);
    QCOMPARE(takeReports(), QStringList());

    // No placement is written for a window that is not in its normal state.
    Stored s;
    QVERIFY2(s.ok(), qPrintable(s.error()));
    // The first four names are Top, Left, Height and Width; mid(4) leaves the six from
    // "WindowState" to "Retries" in their usual order.
    QCOMPARE(s.names(kProgramKey), kProgramValues.mid(4));
    QCOMPARE(s.value(kProgramKey, "WindowState"), dwordText(3));

    // Without placement values the window is restored to its layout's.
    form = start();
    QVERIFY(form->isMaximized());
    form->showNormal();
    QCoreApplication::processEvents();
    QCOMPARE(form->frameGeometry(), m_layoutFrame);
    exitProgram(form);
    QCOMPARE(takeReports(), QStringList());
}

void TestSettings::minimizedExit_data() {
    QTest::addColumn<bool>("fromMaximized");
    QTest::newRow("from normal") << false;
    QTest::newRow("from maximized") << true;
}

// Both rows have to end alike: state 2 with the placement untouched, and a normal window at the
// next start.
void TestSettings::minimizedExit() {
    QFETCH(bool, fromMaximized);
    QVERIFY(writeStore(kProgramSection + placementValues(1, 50, 60, 300, 400)));
    std::unique_ptr<MainWindow> form = start();
    // The detour through maximized checks that the earlier maximized state is not what gets stored
    // or restored.
    if (fromMaximized) {
        form->showMaximized();
        QCoreApplication::processEvents();
        QVERIFY(form->isMaximized());
    }
    form->showMinimized();
    QCoreApplication::processEvents();
    // QSKIP returns from the function, so the window is ended in the usual way first.
    if (!form->isMinimized()) {
        exitProgram(form);
        QSKIP("the platform does not minimize windows");
    }
    exitProgram(form);
    QCOMPARE(takeReports(), QStringList());
    {
        Stored s;
        QVERIFY2(s.ok(), qPrintable(s.error()));
        QCOMPARE(s.value(kProgramKey, "WindowState"), dwordText(2));
        // The window was not moved: the stored placement is still the one it had.
        QCOMPARE(s.value(kProgramKey, "Top"), dwordText(50));
        QCOMPARE(s.value(kProgramKey, "Left"), dwordText(60));
        QCOMPARE(s.value(kProgramKey, "Height"), dwordText(300));
        QCOMPARE(s.value(kProgramKey, "Width"), dwordText(400));
    }

    // The next start is in the normal state at the stored placement, also
    // after a window minimized from maximized.
    form = start();
    QCOMPARE(takeReports(), QStringList());
    QVERIFY(!form->isMaximized());
    QVERIFY(!form->isMinimized());
    QCOMPARE(form->frameGeometry(), QRect(60, 50, 400, 300));
    exitProgram(form);
}

// A bar whose value is not in the row is expected to be visible, as "tool bar 0" shows for the
// status bar.
void TestSettings::bars_data() {
    QTest::addColumn<QByteArray>("values");
    QTest::addColumn<bool>("toolBar");
    QTest::addColumn<bool>("statusBar");

    QTest::newRow("tool bar 0") << dword("ShowToolBar", 0) << false << true;
    QTest::newRow("tool bar 7 reads as visible") << dword("ShowToolBar", 7) << true << true;
    QTest::newRow("status bar 0") << dword("ShowStatusBar", 0) << true << false;
    // -1 is stored as ffffffff; like 7, it counts as visible because it is not zero.
    QTest::newRow("status bar -1, tool bar 0")
        << QByteArray(dword("ShowToolBar", 0) + dword("ShowStatusBar", -1)) << false << true;
    QTest::newRow("both 1") << QByteArray(dword("ShowToolBar", 1) + dword("ShowStatusBar", 1))
                            << true << true;
}

void TestSettings::bars() {
    QFETCH(QByteArray, values);
    QFETCH(bool, toolBar);
    QFETCH(bool, statusBar);
    QVERIFY(writeStore(kProgramSection + values));

    std::unique_ptr<MainWindow> form = start();
    QCOMPARE(takeReports(), QStringList());
    QCOMPARE(band(*form, "ToolBar")->isVisible(), toolBar);
    QCOMPARE(statusLine(*form)->isVisible(), statusBar);
    // The View menu's marks follow the bars.
    form->updateCommandState(command(*form, "actToolBar"));
    form->updateCommandState(command(*form, "actStatusBar"));
    QCOMPARE(command(*form, "actToolBar")->isChecked(), toolBar);
    QCOMPARE(command(*form, "actStatusBar")->isChecked(), statusBar);
    // The other bands stay.
    QVERIFY(band(*form, "AgentBand")->isVisible());
    QVERIFY(band(*form, "OidBand")->isVisible());
    exitProgram(form);
    QCOMPARE(takeReports(), QStringList());

    Stored s;
    // The exit writes plain 0 or 1, so a 7 or -1 from the file comes back as 1.
    QCOMPARE(s.value(kProgramKey, "ShowToolBar"), dwordText(toolBar ? 1 : 0));
    QCOMPARE(s.value(kProgramKey, "ShowStatusBar"), dwordText(statusBar ? 1 : 0));
}

// Numbers outside the usual range are included on purpose: they have to pass through the window
// and back to the file without being limited or replaced by defaults.
void TestSettings::valuesTakenUnchanged_data() {
    QTest::addColumn<int>("actionIndex");
    QTest::addColumn<int>("timeOut");
    QTest::addColumn<int>("retries");

    QTest::newRow("action 0") << 0 << 6000 << 3;
    QTest::newRow("action 5") << 5 << 6000 << 3;
    QTest::newRow("walk, timeout 40000, retries 0") << 3 << 40000 << 0;
    // The smallest int is written as a subtraction because 2147483648 does not fit an int, and the
    // column needs that type. In the file it is 80000000.
    QTest::newRow("negative numbers") << -7 << -1 << -2147483647 - 1;
}

void TestSettings::valuesTakenUnchanged() {
    QFETCH(int, actionIndex);
    QFETCH(int, timeOut);
    QFETCH(int, retries);
    QVERIFY(writeStore(kProgramSection + dword("ActionIndex", actionIndex) +
                       dword("TimeOut", timeOut) + dword("Retries", retries)));

    std::unique_ptr<MainWindow> form = start();
    QCOMPARE(takeReports(), QStringList());
    QCOMPARE(form->actionIndex(), actionIndex);
    QCOMPARE(form->querySettings().timeOut, timeOut);
    QCOMPARE(form->querySettings().retries, retries);
    // Only an index of 1 to 3 marks one of the action commands.
    QAction* commands[] = {command(*form, "actGet"), command(*form, "actGetNext"),
                           command(*form, "actWalk")};
    // The commands stand in index order, so index 3 marks only actWalk, while 0, 5 and -7 mark
    // none.
    for (int i = 0; i < 3; ++i) {
        form->updateCommandState(commands[i]);
        QCOMPARE(commands[i]->isChecked(), actionIndex == i + 1);
    }
    exitProgram(form);
    QCOMPARE(takeReports(), QStringList());

    Stored s;
    QCOMPARE(s.value(kProgramKey, "ActionIndex"), dwordText(actionIndex));
    QCOMPARE(s.value(kProgramKey, "TimeOut"), dwordText(timeOut));
    QCOMPARE(s.value(kProgramKey, "Retries"), dwordText(retries));
}

// Two lengths of text where a number belongs, because the report depends on the length.
void TestSettings::wrongTimeOut_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("report");
    // The report adds no "." here: "'" sorts before ".".
    // "6000" and its zero byte are five bytes, more than a number holds.
    QTest::newRow("five bytes") << QByteArray("6000")
                                << QStringLiteral("Failed to get data for 'TimeOut'");
    // "12" and its zero byte are three bytes, which would fit in a number, so here the wrong type
    // is what gets reported.
    QTest::newRow("three bytes") << QByteArray("12")
                                 << QStringLiteral("Invalid data type for 'TimeOut'");
}

// The bad value stands in the middle of the file. Non-default values before and after it show how
// far the start got.
void TestSettings::wrongTimeOut() {
    QFETCH(QByteArray, text);
    QFETCH(QString, report);
    QVERIFY(writeStore(kProgramSection + dword("ShowToolBar", 0) + dword("ActionIndex", 2) +
                       sz("TimeOut", text) + dword("Retries", 9) + kAgentSection +
                       sz("Item0", "10.1.1.1") + kCommunitySection + sz("Item0", "secret")));

    std::unique_ptr<MainWindow> form = start();
    QCOMPARE(takeReports(), QStringList{report});
    // What came before the failure is in effect, nothing after it.
    QVERIFY(!band(*form, "ToolBar")->isVisible());
    QCOMPARE(form->actionIndex(), 2);
    // TimeOut and Retries keep their defaults of 6000 and 3; the stored 9 comes after the failure
    // and is not taken.
    QCOMPARE(form->querySettings().timeOut, 6000);
    QCOMPARE(form->querySettings().retries, 3);
    // The lists stay empty although the file holds an agent and a community, and the first start's
    // defaults are not offered either.
    QCOMPARE(items(box(*form, "cboAgent")), QStringList());
    QCOMPARE(items(box(*form, "cboCommunity")), QStringList());
    QCOMPARE(items(box(*form, "cboOid")), QStringList());
    // The text "Ready" belongs to a start that ran to its end. The window nevertheless stays up
    // and usable, as the next check shows.
    QVERIFY(statusLine(*form)->simpleText() != QLatin1String("Ready"));
    QVERIFY(form->isVisible());
    exitProgram(form);
    QCOMPARE(takeReports(), QStringList());

    // The exit writes every value anew with its proper type.
    Stored s;
    QVERIFY2(s.ok(), qPrintable(s.error()));
    // The text value has become a proper number, so the report does not come back at the next
    // start.
    QCOMPARE(s.value(kProgramKey, "TimeOut"), dwordText(6000));
    QCOMPARE(s.value(kProgramKey, "Retries"), dwordText(3));
    QCOMPARE(s.value(kProgramKey, "ActionIndex"), dwordText(2));
    QCOMPARE(s.value(kProgramKey, "ShowToolBar"), dwordText(0));
    // The histories that were not read are still there.
    QCOMPARE(s.texts(kAgentKey), QStringList{"10.1.1.1"});
    QCOMPARE(s.texts(kCommunityKey), QStringList{"secret"});

    // The second start goes through to the end and picks up the agent that the first one did not
    // reach.
    form = start();
    QCOMPARE(takeReports(), QStringList());
    QCOMPARE(form->querySettings().timeOut, 6000);
    QCOMPARE(form->querySettings().retries, 3);
    QCOMPARE(items(box(*form, "cboAgent")), QStringList{"10.1.1.1"});
    exitProgram(form);
}

// More than ten entries, so that the item numbers reach two digits. Sorted by name, Item10 would
// come before Item2; the expected list requires the order of the file instead.
void TestSettings::twelveEntries() {
    QByteArray values;
    QStringList texts;
    for (int i = 0; i < 12; ++i) {
        const QByteArray text = "1.3.6.1.2.1.1." + QByteArray::number(i + 1) + ".0";
        values += sz(QByteArray("Item" + QByteArray::number(i)).constData(), text);
        texts << QString::fromLatin1(text);
    }
    QVERIFY(writeStore(kProgramSection + kOidSection + values));

    std::unique_ptr<MainWindow> form = start();
    QCOMPARE(takeReports(), QStringList());
    QCOMPARE(items(box(*form, "cboOid")), texts);
    QCOMPARE(boxTexts(*form), (QStringList{"", "", ""}));
    exitProgram(form);

    Stored s;
    QCOMPARE(s.texts(kOidKey), texts);
    QCOMPARE(s.names(kOidKey).last(), QStringLiteral("Item11"));
}

// A value with another name is loaded as an entry at its place among the items, and the exit then
// numbers the whole list from Item0.
void TestSettings::foreignValueBetweenItems() {
    QVERIFY(writeStore(kProgramSection + kCommunitySection + sz("Item0", "one") +
                       sz("Note", "by hand") + sz("Item1", "two")));

    std::unique_ptr<MainWindow> form = start();
    QCOMPARE(takeReports(), QStringList());
    QCOMPARE(items(box(*form, "cboCommunity")), (QStringList{"one", "by hand", "two"}));
    exitProgram(form);
    {
        Stored s;
        // Three entries were written as Item0 to Item2. "Note" keeps its place, Item1 changes from
        // "two" to "by hand", and Item2 is new and therefore comes last.
        QCOMPARE(s.names(kCommunityKey), (QStringList{"Item0", "Note", "Item1", "Item2"}));
        QCOMPARE(s.value(kCommunityKey, "Note"), QStringLiteral("sz:by hand"));
        QCOMPARE(s.value(kCommunityKey, "Item0"), QStringLiteral("sz:one"));
        QCOMPARE(s.value(kCommunityKey, "Item1"), QStringLiteral("sz:by hand"));
        QCOMPARE(s.value(kCommunityKey, "Item2"), QStringLiteral("sz:two"));
    }

    // Each start takes the foreign value once more.
    form = start();
    // The text now comes once from "Note" and once from the rewritten Item1, which makes four
    // entries.
    QCOMPARE(items(box(*form, "cboCommunity")), (QStringList{"one", "by hand", "by hand", "two"}));
    exitProgram(form);
    Stored s;
    QCOMPARE(s.value(kCommunityKey, "Note"), QStringLiteral("sz:by hand"));
    // Four entries give Item0 to Item3, and "Note" is the fifth name.
    QCOMPARE(s.names(kCommunityKey).size(), 5);
}

// The histories are read in the order agent, community, OID, and the first value of a wrong type
// ends the start. The bad value is the third community, so each list shows a different stage.
void TestSettings::historyValueOfWrongType() {
    QVERIFY(writeStore(kProgramSection + kAgentSection + sz("Item0", "agent") + kCommunitySection +
                       sz("Item0", "c0") + sz("Item1", "c1") + dword("Item2", 2) +
                       sz("Item3", "c3") + kOidSection + sz("Item0", ".1")));

    std::unique_ptr<MainWindow> form = start();
    QCOMPARE(takeReports(), QStringList{"Invalid data type for 'Item2'"});
    QCOMPARE(items(box(*form, "cboAgent")), QStringList{"agent"});
    // The two entries before the bad value stay in the list; "c3" behind it is not read.
    QCOMPARE(items(box(*form, "cboCommunity")), (QStringList{"c0", "c1"}));
    QCOMPARE(items(box(*form, "cboOid")), QStringList());
    QCOMPARE(boxTexts(*form), (QStringList{"", "", ""}));
    QVERIFY(statusLine(*form)->simpleText() != QLatin1String("Ready"));
    exitProgram(form);
    QCOMPARE(takeReports(), QStringList());

    // No value is deleted: what was not loaded stays as it was.
    Stored s;
    QVERIFY2(s.ok(), qPrintable(s.error()));
    QCOMPARE(s.texts(kAgentKey), QStringList{"agent"});
    // The exit writes Item0 and Item1 from the two loaded entries and does not touch Item2 and
    // Item3.
    QCOMPARE(s.names(kCommunityKey), (QStringList{"Item0", "Item1", "Item2", "Item3"}));
    QCOMPARE(s.value(kCommunityKey, "Item1"), QStringLiteral("sz:c1"));
    QCOMPARE(s.value(kCommunityKey, "Item2"), dwordText(2));
    QCOMPARE(s.texts(kOidKey), QStringList{".1"});
}

// Each "value" is a complete line of the file with name and escapes, so that forms sz() cannot
// build are covered as well.
void TestSettings::historyTexts_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("entry");

    // An empty text is still an entry of the list. The null QString expected here compares equal
    // to an empty one.
    QTest::newRow("empty string") << QByteArray("\"Item0\"=\"\"\n") << QString();
    QTest::newRow("REG_SZ without data") << QByteArray("\"Item0\"=hex(1):\n") << QString();
    // The bytes spell %HOME% with a zero byte. The name is taken literally and not replaced by the
    // environment variable.
    QTest::newRow("REG_EXPAND_SZ as stored")
        << QByteArray("\"Item0\"=hex(2):25,48,4f,4d,45,25,00\n") << QStringLiteral("%HOME%");
    // The bytes are "ab", a zero, "c" and a zero; what follows the first zero is dropped.
    QTest::newRow("up to the first zero byte")
        << QByteArray("\"Item0\"=hex(1):61,62,00,63,00\n") << QStringLiteral("ab");
    QTest::newRow("no zero byte") << QByteArray("\"Item0\"=hex(1):61,62\n") << QStringLiteral("ab");
    QTest::newRow("escapes") << QByteArray("\"Item0\"=\"a \\\"b\\\" \\\\c\"\n")
                             << QStringLiteral("a \"b\" \\c");
    // The two bytes c3 bc are the UTF-8 form of one character, so the file is read as UTF-8.
    QTest::newRow("non-ASCII") << QByteArray("\"Item0\"=\"Gemeinde \xc3\xbc\"\n")
                               << QStringLiteral("Gemeinde \u00fc");
}

void TestSettings::historyTexts() {
    QFETCH(QByteArray, value);
    QFETCH(QString, entry);
    // The plain second item shows that reading goes on after the special one.
    QVERIFY(writeStore(kProgramSection + kAgentSection + value + sz("Item1", "next")));

    std::unique_ptr<MainWindow> form = start();
    QCOMPARE(takeReports(), QStringList());
    QCOMPARE(items(box(*form, "cboAgent")), (QStringList{entry, "next"}));
    QCOMPARE(boxTexts(*form), (QStringList{"", "", ""}));
    exitProgram(form);
    QCOMPARE(takeReports(), QStringList());

    // Written back as plain text values.
    Stored s;
    // The other types and the missing or extra zero bytes are gone after one round: Stored reports
    // "sz:" only for text with a single terminator at its end.
    QCOMPARE(s.value(kAgentKey, "Item0"), QStringLiteral("sz:") + entry);
    QCOMPARE(s.value(kAgentKey, "Item1"), QStringLiteral("sz:next"));
}

// The line numbers count from 1 and include blank lines, since they appear in the report.
void TestSettings::corruptFile_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason");

    QTest::newRow("not REGEDIT4") << QByteArray("Windows Registry Editor Version 5.00\n" +
                                                kProgramSection + dword("ActionIndex", 2))
                                  << 1 << "the first line is not REGEDIT4";
    QTest::newRow("bad line") << QByteArray("REGEDIT4\n" + kProgramSection +
                                            dword("ActionIndex", 2) + "\"Top\"=dword:zz\n")
                              << 5 << "bad dword data";
    // The length is given because the data contains a zero byte, at which the constructor would
    // otherwise stop: ten bytes of header and blank line plus four more make 14.
    QTest::newRow("not text") << QByteArray("REGEDIT4\n\n\x01\x02\x00\x03", 14) << 3
                              << "not a text file";
}

// Unlike a single wrong value, a file that cannot be read is set aside as a whole, and the program
// goes on as if there were none.
void TestSettings::corruptFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    QFETCH(QString, reason);
    QVERIFY(writeFile(storePath(), bytes));

    std::unique_ptr<MainWindow> form = start();
    const QString bad = storePath() + QStringLiteral(".bad");
    QCOMPARE(takeReports(),
             QStringList{QStringLiteral("Cannot read the settings file '%1', line %2: %3. It has "
                                        "been kept as '%4'.")
                             .arg(storePath())
                             .arg(line)
                             .arg(reason, bad)});
    // As a first start.
    QCOMPARE(items(box(*form, "cboCommunity")), QStringList{"harbor"});
    QCOMPARE(items(box(*form, "cboOid")), (QStringList{".1.3.6.1.2.1.1.1.0", "ALL"}));
    // The default index, not the 2 that two of the broken files hold: nothing from such a file is
    // used.
    QCOMPARE(form->actionIndex(), 1);
    QCOMPARE(statusLine(*form)->simpleText(), QStringLiteral("Ready"));
    // The file set aside must hold exactly the bytes that were written. This is checked again
    // after the exit, which saves under the original name.
    QCOMPARE(readFile(bad), bytes);
    exitProgram(form);
    QCOMPARE(takeReports(), QStringList());

    // A new, valid file; what the user wrote is kept beside it.
    Stored s;
    QVERIFY2(s.ok(), qPrintable(s.error()));
    QCOMPARE(s.names(kProgramKey), kProgramValues);
    QCOMPARE(s.texts(kCommunityKey), QStringList{"harbor"});
    QCOMPARE(readFile(bad), bytes);
    QCOMPARE(mode(storePath()), 0600);
}

void TestSettings::unwritableAtExit_data() {
    QTest::addColumn<bool>("folderIsFile");
    QTest::newRow("folder is a file, query running") << true;
    QTest::newRow("file size limit") << false;
}

// Two ways to make the save fail: a plain file where the settings folder belongs, and a size limit
// that breaks off the writing. Both have to end in one report, with what was on the disk
// unchanged.
void TestSettings::unwritableAtExit() {
    QFETCH(bool, folderIsFile);
    const QString folder = gui.configPath() + QStringLiteral("/Tessarow");
    QByteArray old;
    if (folderIsFile) {
        // A regular file takes the folder's name, so the folder cannot be created below the
        // configuration path.
        QVERIFY(writeFile(folder, "not a folder\n"));
    } else {
        old = "REGEDIT4\n" + kProgramSection + dword("ActionIndex", 3) + kAgentSection +
              sz("Item0", "kept");
        QVERIFY(writeFile(storePath(), old));
    }

    std::unique_ptr<MainWindow> form = start();
    // The start has to be silent in both rows; the one expected report belongs to the exit.
    QCOMPARE(takeReports(), QStringList());
    // A QPointer turns null when the thread object is deleted, so the check after the exit works
    // whether the object is gone or only finished.
    QPointer<orv::QueryThread> worker;
    std::unique_ptr<TestAgent> agent;
    if (folderIsFile) {
        // A walk that is still running when the program ends.
        agent = TestAgent::startSnmpsim(QStringLiteral("slow"));
        QVERIFY2(agent, qPrintable(TestAgent::lastStartError()));
        QVERIFY(form->execute(command(*form, "actWalk")));
        box(*form, "cboAgent")->setEditText(agent->address());
        box(*form, "cboCommunity")->setEditText(agent->community());
        box(*form, "cboOid")->setEditText(QStringLiteral(".1.3.6.1.4.1.99999.2"));
        QVERIFY(form->execute(command(*form, "actRun")));
        // Waiting for the first result makes sure that the walk is really under way, and isBusy()
        // then confirms that it has not ended yet.
        QTRY_VERIFY_WITH_TIMEOUT(results(*form)->count() >= 1, 10000);
        QVERIFY(form->isBusy());
        worker = form->queryThread();
        QVERIFY(!worker.isNull());
    }

    QString expected;
    if (folderIsFile) {
        // The system's own text for the error number is used, so the comparison does not depend on
        // the wording or language of the machine.
        expected = QStringLiteral(
                       "Cannot save the settings file '%1': cannot create the folder "
                       "'%2': %3.")
                       .arg(storePath(), folder, qt_error_string(ENOTDIR));
        exitProgram(form);
    } else {
        expected = QStringLiteral(
                       "Cannot save the settings file '%1': cannot write the new "
                       "file: %2.")
                       .arg(storePath(), qt_error_string(EFBIG));
        struct rlimit saved {};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
        struct rlimit small = saved;
        // Only the soft limit is lowered. The hard limit stays, so the saved value can be set
        // again without special rights. With 16 bytes the header still fits, but the whole file
        // does not.
        small.rlim_cur = 16;
        // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
        // the write fail with EFBIG instead, so this has to be done before the limit is set.
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        // The steps of exitProgram() are written out so that the limit is lifted before events are
        // processed. It applies to each file the process writes, so no check that could return
        // early may stand before it is restored.
        form->close();
        form.reset();
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        QCoreApplication::processEvents();
    }
    QCOMPARE(takeReports(), QStringList{expected});

    // The query was stopped all the same, and nothing was left behind.
    QVERIFY(worker.isNull() || worker->isFinished());
    // An override cursor left from the running query would stay for the whole application.
    QVERIFY(QApplication::overrideCursor() == nullptr);
    if (folderIsFile) {
        QCOMPARE(readFile(folder), QByteArray("not a folder\n"));
    } else {
        // The failed save must leave the old file whole, with its ActionIndex of 3 and its agent
        // entry.
        QCOMPARE(readFile(storePath()), old);
        // Hidden entries are listed too, so a half-written new file left in the folder would be
        // found.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"Orvane.reg"});
    }
}

void TestSettings::roundTripKeepsWhatAPersonWrote() {
    // A file as the program itself writes it, with a person's own additions
    // in it: a start and an exit that change nothing give the same bytes.
    const QByteArray root = "\n[HKEY_CURRENT_USER\\Software";
    // The comparison is exact, so the layout matters: parent keys have sections of their own, the
    // program values stand in the order of kProgramValues, and the person's additions follow or
    // have keys of their own.
    const QByteArray text =
        "REGEDIT4\n" + root + "]\n" + root + "\\Tessarow]\n" + kProgramSection + dword("Top", 120) +
        dword("Left", 140) + dword("Height", 330) + dword("Width", 480) + dword("WindowState", 1) +
        dword("ShowToolBar", 0) + dword("ShowStatusBar", 1) + dword("ActionIndex", 2) +
        dword("TimeOut", 2500) + dword("Retries", 1) +
        sz("Comment", "set by \\\"hand\\\" in C:\\\\Temp") + "\"Blob\"=hex:00,ff,10\n" +
        "\n[HKEY_CURRENT_USER\\Software\\Tessarow\\Orvane\\Extra]\n" + "@=\"default\"\n" +
        "\"Path\"=hex(2):25,48,4f,4d,45,25,00\n" + "\"Odd\"=hex(7):61,00,00\n" +
        "\n[HKEY_CURRENT_USER\\Software\\Tessarow\\Orvane\\History Lists]\n" + kAgentSection +
        sz("Item0", "127.0.0.1:1161") + sz("Item1", "router") + kCommunitySection +
        sz("Item0", "public") + kOidSection + sz("Item0", "ALL") + sz("Item1", ".1.3.6.1") + root +
        "\\Other Vendor]\n" + dword("Level", -1) + sz("Name", "theirs") + "\n";
    // The text already has its header line, so writeFile() is used instead of writeStore().
    QVERIFY(writeFile(storePath(), text));
    // Others may read the file at first; the mode check after the exit expects that to be taken
    // away again.
    QVERIFY(QFile::setPermissions(storePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ReadGroup |
                                                   QFileDevice::ReadOther));
    QCOMPARE(mode(storePath()), 0644);

    std::unique_ptr<MainWindow> form = start();
    QCOMPARE(takeReports(), QStringList());
    // Top 120, Left 140, Height 330 and Width 480 from the file, in the order of QRect. Together
    // with the checks below this shows that the file was really loaded and not just left alone.
    QCOMPARE(form->frameGeometry(), QRect(140, 120, 480, 330));
    QVERIFY(!band(*form, "ToolBar")->isVisible());
    QCOMPARE(form->actionIndex(), 2);
    QCOMPARE(form->querySettings().timeOut, 2500);
    QCOMPARE(form->querySettings().retries, 1);
    QCOMPARE(items(box(*form, "cboAgent")), (QStringList{"127.0.0.1:1161", "router"}));
    QCOMPARE(items(box(*form, "cboCommunity")), QStringList{"public"});
    QCOMPARE(items(box(*form, "cboOid")), (QStringList{"ALL", ".1.3.6.1"}));
    QCOMPARE(boxTexts(*form), (QStringList{"", "", ""}));
    exitProgram(form);
    QCOMPARE(takeReports(), QStringList());

    // The text is plain ASCII, so comparing it as strings is as strict as comparing bytes, and a
    // difference is printed in readable form.
    QCOMPARE(QString::fromUtf8(readFile(storePath())), QString::fromUtf8(text));
    QCOMPARE(mode(storePath()), 0600);
    QCOMPARE(QDir(gui.configPath() + QStringLiteral("/Tessarow"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"Orvane.reg"});
}

// Supplies main() with the application object and runs the slots. The generated moc file is
// included below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
