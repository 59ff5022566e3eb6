// Taking results elsewhere: several rows selected with Detail on the current
// one, Copy and Select All (and the boxes keeping their own Ctrl+C and
// Ctrl+A), the CSV export read back by a CSV reader, the find bar with its
// "not found" state for screen readers, the new commands' keys, menus and
// hints, their states, and the table view's setting.
#include <QtTest>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

#include "GuiFixture.h"
#include "MainWindow.h"
#include "TestAgent.h"
#include "detail/DetailDialog.h"
#include "results/FindBar.h"
#include "results/ResultModel.h"
#include "results/ResultTools.h"
#include "results/ResultView.h"
#include "store/RegStore.h"
#include "widgets/StatusLine.h"

using orv::test::chooseFile;
using orv::test::findByName;
using orv::test::GuiFixture;
using orv::test::ModalDriver;
using orv::test::TestAgent;

namespace {

// Every field of the row is built from i, so a test can work out afterwards what row i must hold:
// for i = 3 the OID ends in ".5.3.0" and the value is "value 3".
orv::ResultRow numberedRow(int i) {
    return {QStringLiteral(".1.3.6.1.4.1.99999.5.%1.0").arg(i),
            QStringLiteral("SNMPv2-SMI::enterprises.99999.5.%1.0").arg(i),
            QStringLiteral("OCTET STRING"), QStringLiteral("value %1").arg(i)};
}

// The text Copy has to put on the clipboard for one row: four fields parted by tabs, closed by a
// line feed. The last row has its line feed too, so the lines of several rows can simply be
// joined.
QString line(const orv::ResultRow& r) {
    return r.oid + '\t' + r.name + '\t' + r.type + '\t' + r.value + '\n';
}

}  // namespace

// Qt Test calls init() before and cleanup() after each test function and each of its data rows, so
// every case starts with a window of its own. The fixture and the temporary folder, by contrast,
// live as long as the whole run.
class TestResults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void commandsKeysMenusHints_data();
    void commandsKeysMenusHints();
    void commandStates_data();
    void commandStates();
    void severalRowsDetailFollowsCurrent();
    void copySelection_data();
    void copySelection();
    void boxesKeepTheirKeys();
    void exportReadBackByCsvReader();
    void exportFailure();
    void find();
    void findNotFoundForScreenReaders();
    void escStopsQueryAndClosesFindBar();
    void tableViewRemembered();

private:
    void addRows(int n);
    // Looked up anew at each call and not kept, because the window and its children are replaced
    // between cases.
    orv::FindBar* findBar() const { return gui.child<orv::FindBar>("FindBar"); }
    // The tests compare this with lists in ascending order, so the order of the result counts as
    // well as its content.
    QList<int> selectedRows() const { return gui.tools()->selectedRows(); }

    GuiFixture gui;
    // Holds the exported files. The folder and what is in it go when the test object is destroyed.
    QTemporaryDir m_dir;
};

// A failure here makes Qt Test skip all the test functions, so none of them has to check the
// fixture or the folder again.
void TestResults::initTestCase() {
    QVERIFY(gui.setUp());
    QVERIFY(m_dir.isValid());
}

void TestResults::init() {
    QVERIFY(gui.openWindow());
}

void TestResults::cleanup() {
    gui.closeWindow();
}

// In a list that was empty before, row i of the model is numberedRow(i). The tests that work out
// their expected text from a row number rely on this.
void TestResults::addRows(int n) {
    for (int i = 0; i < n; ++i) {
        gui.results()->append(numberedRow(i));
    }
}

// One row per command: its object name, the menu it belongs to and its main key. A case failing
// later is reported under the row's name.
void TestResults::commandsKeysMenusHints_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QKeySequence>("key");
    QTest::newRow("Export") << "actExport"
                            << "miFile" << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E);
    QTest::newRow("Copy") << "actCopy"
                          << "miEdit" << QKeySequence(Qt::CTRL | Qt::Key_C);
    QTest::newRow("Select All") << "actSelectAll"
                                << "miEdit" << QKeySequence(Qt::CTRL | Qt::Key_A);
    QTest::newRow("Find") << "actFind"
                          << "miEdit" << QKeySequence(Qt::CTRL | Qt::Key_F);
    QTest::newRow("Find Next") << "actFindNext"
                               << "miEdit" << QKeySequence(Qt::Key_F3);
    QTest::newRow("Find Previous") << "actFindPrevious"
                                   << "miEdit" << QKeySequence(Qt::SHIFT | Qt::Key_F3);
    QTest::newRow("As Table") << "actTableView"
                              << "miView" << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T);
}

void TestResults::commandsKeysMenusHints() {
    QFETCH(QString, command);
    QFETCH(QString, menu);
    QFETCH(QKeySequence, key);
    // The byte array made by toLatin1() lives until the end of this statement, which is long
    // enough for the lookup; its pointer must not be kept for later.
    QAction* action = gui.action(command.toLatin1().constData());
    QVERIFY(action);
    QCOMPARE(action->shortcut(), key);
    // The key belongs to no other command of the window.
    for (QAction* other : gui.window()->actions()) {
        // The other commands are asked for all their keys, not just the first one. Two commands
        // sharing a key would make the shortcut ambiguous, and Qt then triggers neither of them.
        if (other != action) {
            QVERIFY2(!other->shortcuts().contains(key), qPrintable(other->objectName()));
        }
    }
    auto* owner = gui.child<QMenu>(menu.toLatin1().constData());
    QVERIFY(owner);
    QVERIFY(owner->actions().contains(action));
    // The menu's item is named by the caption, with its access letter.
    QVERIFY(action->text().contains(QLatin1Char('&')));
    // Its hint goes to the status line when the item is highlighted.
    QVERIFY(!action->statusTip().isEmpty());
    // Calling the signal directly stands for highlighting the item without opening the menu.
    // Everything is in one thread, so the status line is already up to date when the next line
    // reads it.
    QMetaObject::invokeMethod(owner, "hovered", Q_ARG(QAction*, action));
    QCOMPARE(gui.statusLine()->panelText(0), action->statusTip());
    // The Edit menu stands between File and View.
    const QList<QAction*> bar = gui.child<QMenuBar>("MenuBar")->actions();
    // Positions count from 0, so File is at 0, Edit at 1 and View at 2. A menu missing from the
    // bar would give -1 and fail.
    QCOMPARE(bar.indexOf(gui.menu("miEdit")->menuAction()), 1);
    QCOMPARE(bar.indexOf(gui.menu("miView")->menuAction()), 2);
    // Export follows Save As.
    const QList<QAction*> file = gui.menu("miFile")->actions();
    // Separators are actions as well, so the difference of one also says that no separator stands
    // between the two.
    QCOMPARE(file.indexOf(gui.action("actExport")), file.indexOf(gui.action("actSaveAs")) + 1);
}

// The booleans in the last column stand in the same order as the names array in commandStates(); a
// command added to one must be added at the same place in the other.
void TestResults::commandStates_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("findText");
    QTest::addColumn<bool>("busy");
    // Copy, Select All, Export, Find Next, Find Previous, Find, As Table
    QTest::addColumn<QList<bool>>("enabled");
    // Export is enabled even with no rows, while Select All needs at least one. Find Next and Find
    // Previous wait for a text, but Find itself does not.
    QTest::newRow("empty") << 0 << QList<int>{} << "" << false
                           << QList<bool>{false, false, true, false, false, true, true};
    QTest::newRow("rows, none selected")
        << 3 << QList<int>{} << "" << false
        << QList<bool>{false, true, true, false, false, true, true};
    QTest::newRow("rows selected, a text to find")
        << 3 << QList<int>{0, 2} << "value" << false
        << QList<bool>{true, true, true, true, true, true, true};
    // Compared with the row before, Export alone changes to disabled. Copy and the find commands
    // stay usable while the window is busy.
    QTest::newRow("busy") << 3 << QList<int>{1} << "value" << true
                          << QList<bool>{true, true, false, true, true, true, true};
}

void TestResults::commandStates() {
    QFETCH(int, rows);
    QFETCH(QList<int>, selected);
    QFETCH(QString, findText);
    QFETCH(bool, busy);
    QFETCH(QList<bool>, enabled);
    addRows(rows);
    for (int row : selected) {
        // Select adds the row to those already selected instead of replacing them, so {0, 2} ends
        // with both. The current row is not moved by this.
        gui.list()->selectionModel()->select(
            gui.results()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Cases without a text never open the find bar, so they also cover the states before its first
    // use.
    if (!findText.isEmpty()) {
        findBar()->open();
        findByName<QLineEdit>(findBar(), "edtFind")->setText(findText);
    }
    // The busy case is made by the status text alone; no query runs in this test.
    gui.statusLine()->setSimpleText(busy ? QStringLiteral("Updating...") : QStringLiteral("Ready"));
    // The update is asked for with a command that is none of the seven tested, and the states
    // below are read after this single call.
    gui.window()->updateCommandState(gui.action("actAbout"));
    const char* names[] = {"actCopy",         "actSelectAll", "actExport",   "actFindNext",
                           "actFindPrevious", "actFind",      "actTableView"};
    for (int i = 0; i < enabled.size(); ++i) {
        // The command's name is the failure message, since the row's name alone would not tell
        // which of the seven is wrong.
        QVERIFY2(gui.action(names[i])->isEnabled() == enabled[i], names[i]);
    }
    // Set back so that cleanup() closes a window that is no longer busy.
    gui.statusLine()->setSimpleText(QStringLiteral("Ready"));
}

void TestResults::severalRowsDetailFollowsCurrent() {
    addRows(6);
    orv::ResultView* list = gui.list();
    list->setFocus();
    // Keyboard focus may arrive only after some events are handled, so it is waited for; a key
    // sent earlier could miss the list.
    QTRY_VERIFY(list->hasFocus());
    list->setCurrentIndex(gui.results()->index(1, 0));
    // Shift+Down extends the selection from row 1, where it began: first to rows 1 and 2, then to
    // 1, 2 and 3, with the current row at the moving end.
    QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(selectedRows(), (QList<int>{1, 2, 3}));
    QCOMPARE(list->currentIndex().row(), 3);
    // Detail shows the current row.
    QString shown;
    ModalDriver driver;
    // The step is added before the key is pressed, because it has to be waiting when the modal
    // dialog appears.
    driver.add([&](QWidget* w) {
        auto* dialog = qobject_cast<orv::DetailDialog*>(w);
        QVERIFY(dialog);
        shown = findByName<QPlainTextEdit>(dialog, "Memo1")->toPlainText();
    });
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_COMPARE(driver.seen(), 1);
    // The main window takes no input while a modal dialog is up. The test therefore waits until it
    // has gone and gives the window the keyboard back before the clicks below.
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(orv::test::giveKeyboard(gui.window()));
    // Three rows are selected, and Detail has to take row 3, the current one, not row 1 where the
    // selection started.
    QCOMPARE(shown, numberedRow(3).oid);
    // A click with Ctrl adds a row; the current row follows it.
    const QRect fifth = list->visualRect(gui.results()->index(5, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, fifth.center());
    QCOMPARE(selectedRows(), (QList<int>{1, 2, 3, 5}));
    QCOMPARE(list->currentIndex().row(), 5);
    // The click landed in column 1, yet the current index has to be in column 0.
    QCOMPARE(list->currentIndex().column(), 0);
    // Ctrl+Up moves the current row without selecting it: no Detail then.
    QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(list->currentIndex().row(), 4);
    QCOMPARE(selectedRows(), (QList<int>{1, 2, 3, 5}));
    // Row 4 is current but not selected, so execute() must answer false although four other rows
    // are selected.
    QVERIFY(!gui.window()->execute(gui.action("actDetail")));
    // A plain click selects one row again.
    const QRect first = list->visualRect(gui.results()->index(0, 2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    QCOMPARE(selectedRows(), QList<int>{0});
}

// The rows column serves twice: it says where to click and which rows must be selected and copied
// afterwards.
void TestResults::copySelection_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QList<int>>("rows");
    QTest::newRow("one") << "click" << QList<int>{2};
    QTest::newRow("several") << "ctrl-click" << QList<int>{0, 3, 4};
    QTest::newRow("all") << "ctrl+a" << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("none") << "" << QList<int>{};
}

void TestResults::copySelection() {
    QFETCH(QString, how);
    QFETCH(QList<int>, rows);
    addRows(5);
    orv::ResultView* list = gui.list();
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    if (how == QLatin1String("ctrl+a")) {
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    } else {
        // A single plain click covers "one", and Ctrl on each click gathers the rows of "several".
        // For "none" the loop does nothing, so giving the list the focus must not select a row by
        // itself.
        for (int row : rows) {
            const QRect place = list->visualRect(gui.results()->index(row, 0));
            QTest::mouseClick(
                list->viewport(), Qt::LeftButton,
                how == QLatin1String("ctrl-click") ? Qt::ControlModifier : Qt::KeyboardModifiers(),
                place.center());
        }
    }
    // Checked before copying, so that a wrong selection is not reported as a wrong clipboard text.
    QCOMPARE(selectedRows(), rows);
    // A known text is put there first; without it, a Copy that did nothing could not be told from
    // one that wrote an empty text.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QString expected;
    for (int row : rows) {
        expected += line(numberedRow(row));
    }
    // With nothing selected Copy is disabled and the clipboard keeps its text.
    QCOMPARE(QApplication::clipboard()->text(),
             rows.isEmpty() ? QStringLiteral("before") : expected);
}

void TestResults::boxesKeepTheirKeys() {
    addRows(3);
    // Making row 1 current also selects it. This is the selection that the keys typed in the box
    // must leave alone.
    gui.list()->setCurrentIndex(gui.results()->index(1, 0));
    QComboBox* agent = gui.box("cboAgent");
    agent->setEditText(QStringLiteral("router.example"));
    agent->setFocus();
    // An editable combo box passes its focus on to the line edit inside, so that is the widget to
    // wait for and to send keys to.
    QTRY_VERIFY(agent->lineEdit()->hasFocus());
    // Getting the focus may select the text already. Without this line the check after Ctrl+A
    // could pass although the key did nothing.
    agent->lineEdit()->deselect();
    // Ctrl+A selects the box's text, Ctrl+C copies it; the rows stay as they were.
    QTest::keyClick(agent->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(agent->lineEdit()->selectedText(), QStringLiteral("router.example"));
    // Had the window's Select All taken the key, this would be {0, 1, 2}.
    QCOMPARE(selectedRows(), QList<int>{1});
    QTest::keyClick(agent->lineEdit(), Qt::Key_C, Qt::ControlModifier);
    // Had the window's Copy taken the key, the clipboard would hold the tab-separated line of row
    // 1 instead.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("router.example"));
}

void TestResults::exportReadBackByCsvReader() {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        QSKIP("python3 (the CSV reader) is not installed");
    }
    // Each value tests one difficulty of CSV: a comma, quotes, line breaks of both kinds,
    // characters outside ASCII, and an empty field at the end of a record.
    const QList<orv::ResultRow> rows = {
        {".1.3.6.1.2.1.1.1.0", "SNMPv2-MIB::sysDescr.0", "OCTET STRING", "Linux, 6.1"},
        {".1.3.6.1.2.1.1.4.0", "SNMPv2-MIB::sysContact.0", "OCTET STRING", "say \"hi\""},
        {".1.3.6.1.2.1.1.5.0", "SNMPv2-MIB::sysName.0", "OCTET STRING", "two\r\nlines\nhere"},
        {".1.3.6.1.2.1.1.6.0", "SNMPv2-MIB::sysLocation.0", "OCTET STRING",
         QStringLiteral("K\u00f6ln \u2013 Rack 3")},
        {".1.3.6.1.2.1.1.7.0", "SNMPv2-MIB::sysServices.0", "INTEGER", ""}};
    for (const orv::ResultRow& row : rows) {
        gui.results()->append(row);
    }
    // Chosen without an extension on purpose, so that the export has to add one.
    const QString path = m_dir.filePath(QStringLiteral("export"));
    ModalDriver driver(false);
    // Queued before the command, so the answer is ready when the file dialog opens.
    driver.add(chooseFile(path));
    QVERIFY(gui.triggerAction("actExport"));
    QTRY_COMPARE(driver.pending(), 0);
    QVERIFY(driver.unexpected.isEmpty());
    // The name gets ".csv"; Save's file is not touched.
    QCOMPARE(gui.tools()->exportFileName(), path + QStringLiteral(".csv"));
    QCOMPARE(gui.window()->fileName(), QString());
    QFile file(path + QStringLiteral(".csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("Object Identifier,Name,Type,Value\r\n"));
    // An empty value is written as nothing at all after its comma, not as a pair of quotes.
    QVERIFY(bytes.endsWith(",INTEGER,\r\n"));
    // The lone line feed in the same value must stay as it is; turned into CR LF it would make
    // this count 8.
    QCOMPARE(bytes.count("\r\n"), 7);  // six records and the CR LF inside a value

    QProcess reader;
    // newline='' keeps Python from translating line ends, so the breaks inside a value reach the
    // CSV reader unchanged. json.dumps writes pure ASCII by default, so the umlaut and the dash do
    // not depend on the encoding of the output.
    reader.start(python, {"-c",
                          "import csv, json, sys\n"
                          "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                          "    print(json.dumps(list(csv.reader(f))))\n",
                          file.fileName()});
    QVERIFY(reader.waitForFinished(30000));
    QCOMPARE(reader.exitCode(), 0);
    // Output that is not JSON gives an empty array here. The size check then fails before any
    // record is accessed.
    const QJsonArray records = QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
    QCOMPARE(records.size(), rows.size() + 1);
    QCOMPARE(records[0].toVariant().toStringList(),
             (QStringList{"Object Identifier", "Name", "Type", "Value"}));
    for (int i = 0; i < rows.size(); ++i) {
        // Record 0 is the heading, so row i is found in record i + 1.
        QCOMPARE(records[i + 1].toVariant().toStringList(),
                 (QStringList{rows[i].oid, rows[i].name, rows[i].type, rows[i].value}));
    }
}

void TestResults::exportFailure() {
    addRows(2);
    // The name already ends in ".csv" and the folder does not exist, so opening the file is what
    // fails.
    const QString path = m_dir.filePath(QStringLiteral("no such folder/out.csv"));
    QString text;
    QString caption;
    ModalDriver driver(false);
    driver.add(chooseFile(path));
    // The second step gets the next dialog, which has to be the message box. If it is another kind
    // of window, the class name in the failure tells which.
    driver.add([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY2(box, w->metaObject()->className());
        text = box->text();
        caption = box->windowTitle();
        // Queued, so the step has returned before the box is closed.
        QMetaObject::invokeMethod(box, "accept", Qt::QueuedConnection);
    });
    QVERIFY(gui.triggerAction("actExport"));
    QTRY_COMPARE(driver.pending(), 0);
    // The results file's text for it, as the default report shows it.
    QCOMPARE(text, QStringLiteral("Invalid filename."));
    QCOMPARE(caption, QStringLiteral("Orvane"));
    // The wait cursor must be gone on the way out through an error as well.
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestResults::find() {
    // "eth" occurs in rows 0, 2 and 4 when case is ignored, but just in rows 0 and 4 when it
    // counts. The other fields do not contain it, so the value decides.
    for (const char* value : {"eth0", "lo", "ETH1", "wlan0", "eth2"}) {
        gui.results()->append({".1.3.6.1.2.1.2.2.1.2.1", "IF-MIB::ifDescr.1", "OCTET STRING",
                               QString::fromLatin1(value)});
    }
    orv::ResultView* list = gui.list();
    list->setCurrentIndex(gui.results()->index(1, 0));
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key_F, Qt::ControlModifier);
    QLineEdit* field = findByName<QLineEdit>(findBar(), "edtFind");
    QVERIFY(findBar()->isVisible());
    QTRY_VERIFY(field->hasFocus());
    // Typing finds from the current row on, in any letter case.
    QTest::keyClicks(field, QStringLiteral("eth"));
    // The search starts at row 1, "lo", which does not match. The hit on "ETH1" in row 2 shows
    // that case is ignored.
    QCOMPARE(list->currentIndex().row(), 2);
    QCOMPARE(selectedRows(), QList<int>{2});
    // F3 and Enter go on, wrapping round at the end; Enter opens no Detail.
    QTest::keyClick(field, Qt::Key_F3);
    QCOMPARE(list->currentIndex().row(), 4);
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(list->currentIndex().row(), 0);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    // Shift+F3 and Shift+Enter go back, wrapping round at the start.
    QTest::keyClick(field, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(list->currentIndex().row(), 4);
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(list->currentIndex().row(), 2);
    // Match case.
    findByName<QCheckBox>(findBar(), "chkMatchCase")->setChecked(true);
    QCOMPARE(list->currentIndex().row(), 4);
    QTest::keyClick(field, Qt::Key_F3);
    QCOMPARE(list->currentIndex().row(), 0);
    // From the list too: F3 is the window's.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_F3);
    // From row 0 with Match case still set, row 2 is passed over; with case ignored, the result
    // would be 2.
    QCOMPARE(list->currentIndex().row(), 4);
}

void TestResults::findNotFoundForScreenReaders() {
    addRows(3);
    QVERIFY(gui.triggerAction("actFind"));
    QLineEdit* field = findByName<QLineEdit>(findBar(), "edtFind");
    QTRY_VERIFY(field->hasFocus());
    // The interface belongs to Qt's accessibility cache and must not be deleted here. It is
    // fetched once and asked again later, as a screen reader would do.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(field);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Find"));
    // Empty at first, so that the text found later is known to come from the failed search.
    QCOMPARE(iface->text(QAccessible::Description), QString());
    // The values end at "value 2", so the last character typed is the one that leaves the search
    // without a hit.
    QTest::keyClicks(field, QStringLiteral("value 9"));
    // Seen and heard: the line beside the field, and the field's description.
    QVERIFY(findByName<QLabel>(findBar(), "lblFindStatus")->isVisible());
    QCOMPARE(findByName<QLabel>(findBar(), "lblFindStatus")->text(), QStringLiteral("Not found"));
    QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("Not found"));
    QCOMPARE(QAccessible::queryAccessibleInterface(findByName<QLabel>(findBar(), "lblFindStatus"))
                 ->text(QAccessible::Name),
             QStringLiteral("Not found"));
    // This leaves "value ", and the 2 typed next completes "value 2", which row 2 holds. A hit has
    // to clear the label and the description again.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, QStringLiteral("2"));
    QCOMPARE(gui.list()->currentIndex().row(), 2);
    QCOMPARE(iface->text(QAccessible::Description), QString());
    QCOMPARE(findByName<QLabel>(findBar(), "lblFindStatus")->text(), QString());
    // The buttons and the close button are named.
    QCOMPARE(findByName<QToolButton>(findBar(), "btnFindNext")->accessibleName(),
             QStringLiteral("Find next"));
    QCOMPARE(findByName<QToolButton>(findBar(), "btnFindPrevious")->accessibleName(),
             QStringLiteral("Find previous"));
    QCOMPARE(findByName<QToolButton>(findBar(), "btnFindClose")->accessibleName(),
             QStringLiteral("Close find bar"));
}

void TestResults::escStopsQueryAndClosesFindBar() {
    // The slow agent keeps the walk going long enough for the find bar to be opened and Esc
    // pressed while the query runs.
    auto slow = TestAgent::startSnmpsim(QStringLiteral("slow"));
    // A null result means that the agent did not start; the reason is shown as the failure text.
    QVERIFY2(slow, qPrintable(TestAgent::lastStartError()));
    QVERIFY(gui.triggerAction("actWalk"));
    gui.fill(slow->address(), slow->community(), QStringLiteral(".1.3.6.1.4.1.99999.2"));
    QVERIFY(gui.triggerAction("actRun"));
    QTRY_VERIFY_WITH_TIMEOUT(gui.window()->isBusy(), 10000);
    QVERIFY(gui.triggerAction("actFind"));
    QLineEdit* field = findByName<QLineEdit>(findBar(), "edtFind");
    QTRY_VERIFY(field->hasFocus());
    // Busy: Esc is Stop, and the bar stays.
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!gui.window()->isQueryRunning());
    QVERIFY(findBar()->isVisible());
    // Nothing runs: Esc closes the bar and the list has the keyboard.
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!findBar()->isVisible());
    QTRY_VERIFY(gui.list()->hasFocus());
}

void TestResults::tableViewRemembered() {
    auto value = [this]() {
        // The store is loaded anew at each call, so the lambda reports what has been written, not
        // what the window holds in memory. A missing key and a missing value give different texts,
        // which a failed comparison then shows.
        orv::RegStore store(gui.storePath());
        if (!store.load() ||
            !store.openKey(QStringLiteral("\\Software\\Tessarow\\Orvane\\"), false)) {
            return QStringLiteral("<no key>");
        }
        if (!store.valueExists(QStringLiteral("ShowTableView"))) {
            return QStringLiteral("<missing>");
        }
        return QString::number(store.readBool(QStringLiteral("ShowTableView")));
    };
    // Not used: nothing of it is written.
    gui.closeWindow();
    QCOMPARE(value(), QStringLiteral("<missing>"));
    // Each round closes the window before reading the store and then opens the next one with true,
    // the form used here where an earlier window's setting has to be found again.
    QVERIFY(gui.openWindow(true));
    QVERIFY(gui.triggerAction("actTableView"));
    gui.closeWindow();
    QCOMPARE(value(), QStringLiteral("1"));
    QVERIFY(gui.openWindow(true));
    QVERIFY(gui.tools()->isTableViewShown());
    // The check mark is read after a state update, once the view itself is known to be shown.
    gui.window()->updateCommandState(gui.action("actTableView"));
    QVERIFY(gui.action("actTableView")->isChecked());
    QVERIFY(gui.triggerAction("actTableView"));
    gui.closeWindow();
    // Switching the view off writes 0 and does not remove the value; "<missing>" would be wrong
    // here.
    QCOMPARE(value(), QStringLiteral("0"));
    QVERIFY(gui.openWindow(true));
    // This last window stays open, and cleanup() closes it.
    QVERIFY(!gui.tools()->isTableViewShown());
}

// The tests need widgets, focus and a clipboard, so this main function creates a QApplication
// first.
QTEST_MAIN(TestResults)
#include "tst_results.moc"
