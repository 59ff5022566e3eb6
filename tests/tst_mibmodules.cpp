// MIB modules in the program: the MIB Modules and MIB Folders commands, a
// folder added without a restart naming the rows of the next query, the
// MIB Modules window with the parser's reasons, search and copy, the load's
// progress and outcome in the status line, and the folders in the settings
// store.
#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include <memory>

#include "GuiFixture.h"
#include "MainWindow.h"
#include "ModalHelpers.h"
#include "Strings.h"
#include "TestAgent.h"
#include "mib/MibCatalog.h"
#include "mib/MibFoldersEditor.h"
#include "mib/MibLoader.h"
#include "mib/MibModulesWindow.h"
#include "results/ResultModel.h"
#include "results/ResultView.h"
#include "widgets/StatusLine.h"

using orv::MibFoldersEditor;
using orv::MibModulesWindow;
using orv::test::findByName;
using orv::test::GuiFixture;
using orv::test::ModalDriver;
using orv::test::TestAgent;

namespace {

// ORVANE_TEST_DATA has to expand to a string literal without a trailing slash, as the compiler
// joins it to the path here. The folder lists are later compared with this text exactly.
const QString kGood = QStringLiteral(ORVANE_TEST_DATA "/mibs/good");
const QString kProblems = QStringLiteral(ORVANE_TEST_DATA "/mibs/problems");
// The subtree both walks in addedFolderNamesNextQuery ask for; it answers with 19 rows.
const QString kTestMib = QStringLiteral("1.3.6.1.4.1.99999.40");

// The GUI fixture's loader, once the fixture is set up.
orv::mib::MibLoader* g_loader = nullptr;

// Null until initTestCase has run. The pointer is set once and used across windows that are closed
// and opened again, so the loader has to outlive each window.
orv::mib::MibLoader* loader() {
    return g_loader;
}

// The load asked for last has ended and the window has heard of it.
bool loadEnded() {
    // Runs the event loop until the condition holds, and gives false after 60 seconds. The catalog
    // is tested too, because before a first load nothing is loading either. The folders are not
    // compared, so a caller that has just changed them relies on setMibFolders having started the
    // load before it returns.
    return QTest::qWaitFor([] { return !loader()->isLoading() && loader()->catalog(); }, 60000);
}

}  // namespace

// Qt Test runs initTestCase once and init and cleanup around each test, so every test has a window
// of its own while the loader and the agent are shared.
class TestMibModules : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void commands();
    void addedFolderNamesNextQuery();
    void foldersKeptInStore();
    void foldersEditor();
    void progressInStatusLine();
    void modulesWindow();

private:
    GuiFixture gui;
    std::unique_ptr<TestAgent> m_agent;
};

// A failure here makes Qt Test skip the tests, so they can use the loader and the agent without
// checking them for null.
void TestMibModules::initTestCase() {
    QVERIFY(gui.setUp());
    g_loader = &gui.mibLoader();
    m_agent = TestAgent::startSnmpsim(QStringLiteral("orvtest"));
    QVERIFY2(m_agent, qPrintable(TestAgent::lastStartError()));
}

// Opened without the true that foldersKeptInStore passes, the window starts with no user folders,
// even when the test before has added some.
void TestMibModules::init() {
    QVERIFY(gui.openWindow());
}

void TestMibModules::cleanup() {
    gui.closeWindow();
}

void TestMibModules::commands() {
    orv::MainWindow* w = gui.window();
    // One row for each command: what the window has, then the menu, key and caption it must have.
    struct Command {
        QAction* action;
        QMenu* menu;
        QKeySequence key;
        const char* caption;
    };
    const Command commands[] = {
        {gui.action("actMibModules"), gui.menu("miHelp"), QKeySequence(Qt::CTRL | Qt::Key_M),
         "MIB &Modules..."},
        {gui.action("actMibFolders"), gui.menu("miView"),
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M), "MIB &Folders..."},
    };
    for (const Command& s : commands) {
        QVERIFY(s.action);
        QCOMPARE(s.action->text(), QLatin1String(s.caption));
        QVERIFY(s.menu->actions().contains(s.action));
        QCOMPARE(s.action->shortcut(), s.key);
        QVERIFY(!s.action->statusTip().isEmpty());
        // No other command answers to the same key.
        for (QAction* other : w->findChildren<QAction*>()) {
            // shortcut() gives only the first key of an action, so the comparison goes through
            // shortcuts(), which also holds the alternatives.
            if (other != s.action && !other->shortcut().isEmpty()) {
                QVERIFY2(!other->shortcuts().contains(s.key), qPrintable(other->objectName()));
            }
        }
        // Enabled whether a query is busy or not.
        for (bool busy : {false, true}) {
            // No query runs: the status text alone stands for the busy state, and
            // updateCommandState is called directly to bring the action up to date. The last pass
            // leaves the updating text in place for the key presses below.
            gui.statusLine()->setSimpleText(busy ? orv::str::updating() : orv::str::ready());
            w->updateCommandState(s.action);
            QVERIFY(s.action->isEnabled());
        }
    }
    QCOMPARE(gui.child<QLabel>("MibStatus")->accessibleName(), QStringLiteral("MIB modules"));

    // Ctrl+M opens the window, titled "MIB Modules"; it is not modal.
    QVERIFY(orv::test::giveKeyboard(w));
    QTest::keyClick(w, Qt::Key_M, Qt::ControlModifier);
    // The window is looked up as a child of the main window straight after the key press, so it
    // must have been created by then; only its becoming visible is waited for.
    auto* modules = w->findChild<MibModulesWindow*>();
    QVERIFY(modules);
    QTRY_VERIFY(modules->isVisible());
    QCOMPARE(modules->windowTitle(), QStringLiteral("MIB Modules"));
    QVERIFY(!modules->isModal());
    QCOMPARE(findByName<QTableView>(modules, "lstModules")->accessibleName(),
             QStringLiteral("MIB modules"));
    QCOMPARE(findByName<QLineEdit>(modules, "edtSearch")->accessibleName(),
             QStringLiteral("Search"));
    modules->close();

    // Ctrl+Shift+M opens the folders, a modal dialog titled "MIB Folders".
    ModalDriver driver;
    QString title;
    // The title is copied while the dialog is there, for the comparison after it. This handler
    // does not close the dialog itself, unlike those in addedFolderNamesNextQuery, whose driver is
    // made with false.
    driver.add([&](QWidget* d) { title = d->windowTitle(); });
    QVERIFY(orv::test::giveKeyboard(w));
    QTest::keyClick(w, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(driver.seen(), 1);
    QCOMPARE(title, QStringLiteral("MIB Folders"));
}

// Walks the same subtree before and after a folder is added through the dialogs, and compares the
// two results row by row.
void TestMibModules::addedFolderNamesNextQuery() {
    QVERIFY(loadEnded());
    auto before = gui.runQuery("actWalk", m_agent->address(), m_agent->community(), kTestMib);
    QVERIFY(before.finished);
    QCOMPARE(before.rows.size(), 19);
    // Without the module, the name stops at enterprises and the rest stays numeric. This is the
    // row that must be orvPortStatus.1 in the second walk: both are at index 7.
    QCOMPARE(before.rows.at(7).name, QStringLiteral("SNMPv2-SMI::enterprises.99999.40.1.10.1.3.1"));

    // MIB Folders, Add, the folder chosen, OK.
    ModalDriver driver(false);
    QStringList listed;
    // Handlers are added in the order the dialogs appear: the editor first, then the chooser that
    // its Add button opens. A QVERIFY that fails in a handler leaves only the handler, not the
    // test.
    driver.add([&listed](QWidget* w) {
        auto* editor = qobject_cast<MibFoldersEditor*>(w);
        QVERIFY(editor);
        // Once the chosen folder is in the list, OK.
        connect(
            findByName<QListWidget>(editor, "lstFolders")->model(),
            &QAbstractItemModel::rowsInserted, editor,
            [editor, &listed] {
                listed = editor->folders();
                // Clicked from the event loop, not from within rowsInserted, so that the editor is
                // not closed while it is still inserting the row. The connection is single-shot,
                // so OK is pressed once.
                QTimer::singleShot(0, findByName<QPushButton>(editor, "btnOK"),
                                   &QPushButton::click);
            },
            Qt::SingleShotConnection);
        // Also delayed: Add opens a second modal dialog, and this handler has to return before the
        // driver deals with that one. The rowsInserted connection above must already exist by
        // then.
        QTimer::singleShot(0, findByName<QPushButton>(editor, "btnAdd"), &QPushButton::click);
    });
    driver.add([](QWidget* w) {
        auto* chooser = qobject_cast<QFileDialog*>(w);
        QVERIFY(chooser);
        QCOMPARE(chooser->objectName(), QStringLiteral("dlgChooseFolder"));
        // Opened in the folder with nothing selected, a folder chooser gives
        // that folder.
        chooser->setDirectory(kGood);
        QTimer::singleShot(0, chooser, &QDialog::accept);
    });
    QVERIFY(gui.triggerAction("actMibFolders"));
    // Compared without waiting, so triggering the command must return only once both dialogs have
    // ended.
    QCOMPARE(driver.seen(), 2);
    QCOMPARE(listed, QStringList{kGood});
    QVERIFY(!gui.window()->findChild<MibFoldersEditor*>());
    QCOMPARE(gui.window()->mibFolders(), QStringList{kGood});

    // The next query, at once: the rows have the module's names.
    gui.triggerAction("actClear");
    // No loadEnded() comes before this: the folders have only just changed, and the query must
    // give the new names even if their load is still under way.
    auto after = gui.runQuery("actWalk", m_agent->address(), m_agent->community(), kTestMib);
    QVERIFY(after.finished);
    QCOMPARE(after.rows.size(), 19);
    // In OID order, as a walk returns them: five scalars, then seven table columns with the
    // instances 1 and 2 of each, 5 + 7 * 2 = 19 rows.
    const QStringList expected = {
        "ORVANE-TEST-MIB::orvSystemName.0",   "ORVANE-TEST-MIB::orvUptime.0",
        "ORVANE-TEST-MIB::orvBootTime.0",     "ORVANE-TEST-MIB::orvTemperature.0",
        "ORVANE-TEST-MIB::orvOctetsSeen.0",   "ORVANE-TEST-MIB::orvPortName.1",
        "ORVANE-TEST-MIB::orvPortName.2",     "ORVANE-TEST-MIB::orvPortStatus.1",
        "ORVANE-TEST-MIB::orvPortStatus.2",   "ORVANE-TEST-MIB::orvPortMac.1",
        "ORVANE-TEST-MIB::orvPortMac.2",      "ORVANE-TEST-MIB::orvPortAddress.1",
        "ORVANE-TEST-MIB::orvPortAddress.2",  "ORVANE-TEST-MIB::orvPortAddress6.1",
        "ORVANE-TEST-MIB::orvPortAddress6.2", "ORVANE-TEST-MIB::orvPortFeatures.1",
        "ORVANE-TEST-MIB::orvPortFeatures.2", "ORVANE-TEST-MIB::orvPortSpeed.1",
        "ORVANE-TEST-MIB::orvPortSpeed.2"};
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(after.rows.at(i).name, expected.at(i));
        // Everything but the names is as before.
        QCOMPARE(after.rows.at(i).oid, before.rows.at(i).oid);
        QCOMPARE(after.rows.at(i).type, before.rows.at(i).type);
        // Equal values mean that a loaded module changes no value's text, not even that of
        // orvPortStatus, whose syntax is an enumeration.
        QCOMPARE(after.rows.at(i).value, before.rows.at(i).value);
    }
    QVERIFY(after.messages.isEmpty());
}

void TestMibModules::foldersKeptInStore() {
    QVERIFY(loadEnded());
    QCOMPARE(gui.window()->mibFolders(), QStringList());
    // The window is closed and opened again with true, which keeps the store, so the list read
    // afterwards comes from what was stored.
    gui.window()->setMibFolders({kGood, kProblems});
    gui.closeWindow();
    QVERIFY(gui.openWindow(true));
    QCOMPARE(gui.window()->mibFolders(), (QStringList{kGood, kProblems}));
    // The loader's list has the standard folders too, with the user's at the end in their own
    // order, so only the last two are compared.
    QCOMPARE(loader()->folders().mid(loader()->folders().size() - 2),
             (QStringList{kGood, kProblems}));
    // Emptied, the list is kept empty.
    gui.window()->setMibFolders({});
    gui.closeWindow();
    QVERIFY(gui.openWindow(true));
    QCOMPARE(gui.window()->mibFolders(), QStringList());
    // Lets the load started by the last window end before cleanup closes that window.
    QVERIFY(loadEnded());
}

void TestMibModules::foldersEditor() {
    const QStringList standard = {QStringLiteral("/p/mibs"), QStringLiteral("/home/u/.snmp/mibs")};
    // Built directly and never shown, so no ModalDriver is needed. Rows 0 and 1 are the standard
    // folders and rows 2 and 3 the user's; folders() gives only the user's.
    MibFoldersEditor editor(gui.window(), standard, {QStringLiteral("/a"), QStringLiteral("/b")});
    QCOMPARE(findByName<QListWidget>(&editor, "lstFolders")->count(), 4);
    QCOMPARE(editor.folders(), (QStringList{"/a", "/b"}));
    // The standard folders stay where they are.
    findByName<QListWidget>(&editor, "lstFolders")->setCurrentRow(0);
    QVERIFY(!findByName<QPushButton>(&editor, "btnRemove")->isEnabled());
    QVERIFY(!findByName<QPushButton>(&editor, "btnUp")->isEnabled());
    QVERIFY(!findByName<QPushButton>(&editor, "btnDown")->isEnabled());
    // The first of the user's folders cannot go above them.
    findByName<QListWidget>(&editor, "lstFolders")->setCurrentRow(2);
    QVERIFY(!findByName<QPushButton>(&editor, "btnUp")->isEnabled());
    QVERIFY(findByName<QPushButton>(&editor, "btnDown")->isEnabled());
    findByName<QPushButton>(&editor, "btnDown")->click();
    QCOMPARE(editor.folders(), (QStringList{"/b", "/a"}));
    // The selection moves with the folder: /a goes from row 2 to row 3 and stays current, so the
    // Up click below brings the same folder back.
    QCOMPARE(findByName<QListWidget>(&editor, "lstFolders")->currentRow(), 3);
    findByName<QPushButton>(&editor, "btnUp")->click();
    QCOMPARE(editor.folders(), (QStringList{"/a", "/b"}));
    // Stored as /c, without the trailing slash. Adding /a again makes no second entry but selects
    // the one in row 2, which is therefore the folder Remove takes away below.
    editor.addFolder(QStringLiteral("/c/"));
    editor.addFolder(QStringLiteral("/a"));
    QCOMPARE(editor.folders(), (QStringList{"/a", "/b", "/c"}));
    QCOMPARE(findByName<QListWidget>(&editor, "lstFolders")->currentRow(), 2);
    findByName<QPushButton>(&editor, "btnRemove")->click();
    QCOMPARE(editor.folders(), (QStringList{"/b", "/c"}));
}

void TestMibModules::progressInStatusLine() {
    QVERIFY(loadEnded());
    QLabel* status = gui.child<QLabel>("MibStatus");
    QStringList shown;
    // The window hears of each step before this does.
    QObject context;
    // Qt calls slots in the order they were connected, so the window's own, connected earlier, has
    // set the label by now. The context object is declared after the captured list and destroyed
    // before it, which ends the connection in time.
    connect(loader(), &orv::mib::MibLoader::progress, &context, [&](int done, int total) {
        if (status->text() == orv::str::loadingMibModules(done, total)) {
            shown << status->text();
        }
    });
    gui.window()->setMibFolders({kProblems});
    // Read before the event loop runs again: the load is announced at once, as 0 of 0 while the
    // total is not yet known.
    QCOMPARE(status->text(), orv::str::loadingMibModules(0, 0));
    QVERIFY(loadEnded());
    QVERIFY(!shown.isEmpty());
    const int total = loader()->catalog()->entries.size();
    // arg() replaces both %1 marks, so with 12 entries the last step reads "12 of 12": the
    // progress counts the same files that the catalog lists.
    QCOMPARE(shown.last(), QStringLiteral("Loading MIB modules... %1 of %1").arg(total));
    // Then the outcome: the count of problems.
    QCOMPARE(status->text(), loader()->catalog()->summary());
    QVERIFY(status->text().contains(
        QStringLiteral("%1 problems").arg(loader()->catalog()->problemCount())));
    // The status text itself stays "Ready".
    QCOMPARE(gui.statusLine()->simpleText(), orv::str::ready());
}

void TestMibModules::modulesWindow() {
    // The problem files are copied to a folder of the test's own, so that a binary file can be
    // added without touching the test data.
    QTemporaryDir hostile;
    for (const QString& name : QDir(kProblems).entryList(QDir::Files)) {
        QVERIFY(QFile::copy(kProblems + QLatin1Char('/') + name, hostile.filePath(name)));
    }
    {
        // The inner block closes the file, and so writes it out, before the folder is loaded.
        QFile binary(hostile.filePath(QStringLiteral("download.bin")));
        QVERIFY(binary.open(QIODevice::WriteOnly));
        binary.write(QByteArray::fromHex("00ff10ee7f8000"));
    }
    gui.window()->setMibFolders({kGood, hostile.path()});
    QVERIFY(loadEnded());
    QVERIFY(gui.triggerAction("actMibModules"));
    auto* window = gui.window()->findChild<MibModulesWindow*>();
    QVERIFY(window);
    QTRY_VERIFY(window->isVisible());
    const auto catalog = loader()->catalog();
    QCOMPARE(window->shownCount(), int(catalog->entries.size()));
    QCOMPARE(findByName<QLabel>(window, "lblSummary")->text(), catalog->summary());

    // Each problem with its reason, in one line naming the file (and the line).
    struct Expect {
        // The search text must leave exactly one row; the other members are that row's first three
        // columns. The module is empty for a file that is no MIB module, the reason for one
        // without a problem.
        const char* search;
        const char* module;
        const char* state;
        const char* reason;
    };
    const Expect expects[] = {
        {"ORVANE-MISSING-IMPORT", "ORVANE-MISSING-IMPORT-MIB", "Loaded with problems",
         "ORVANE-MISSING-IMPORT-MIB.mib, line 10: Cannot find module (ORVANE-ABSENT-MIB), needed "
         "for orvAbsentRoot, OrvAbsentCounter"},
        {"ORVANE-SYNTAX-ERROR", "ORVANE-SYNTAX-ERROR-MIB", "Not loaded",
         "ORVANE-SYNTAX-ERROR-MIB.mib, line 16: Bad format of optional clauses (=)"},
        {"saved-page", "", "Not a MIB module",
         "ORVANE-SAVED-PAGE.mib: an HTML page, not a MIB module"},
        {"download.bin", "", "Not a MIB module", "download.bin: binary data, not a MIB module"},
        {"orvane-test-mib.mib", "ORVANE-TEST-MIB", "Loaded", ""},
    };
    for (const Expect& e : expects) {
        // The filter applies at once, as the count is read with no wait. Searches in lower case,
        // such as saved-page, must find names written in capitals.
        findByName<QLineEdit>(window, "edtSearch")->setText(QLatin1String(e.search));
        QCOMPARE(window->shownCount(), 1);
        const QAbstractItemModel* model = findByName<QTableView>(window, "lstModules")->model();
        QCOMPARE(model->index(0, 0).data().toString(), QLatin1String(e.module));
        QCOMPARE(model->index(0, 1).data().toString(), QLatin1String(e.state));
        QCOMPARE(model->index(0, 2).data().toString(), QLatin1String(e.reason));
        // Selected, the parser's own messages show below the list.
        findByName<QTableView>(window, "lstModules")->setCurrentIndex(model->index(0, 0));
        QVERIFY(findByName<QPlainTextEdit>(window, "memMessages")
                    ->toPlainText()
                    .startsWith(model->index(0, 3).data().toString()));
        // Copied, the row is one line of tab-separated texts.
        findByName<QTableView>(window, "lstModules")->selectRow(0);
        findByName<QPushButton>(window, "btnCopy")->click();
        // An empty module name is copied as "-", while an empty reason stays empty, leaving two
        // tabs in a row. So download.bin gives "-", "Not a MIB module", its reason and the fourth
        // column, and each row ends with a newline.
        const QStringList cells = {QLatin1String(*e.module ? e.module : "-"),
                                   QLatin1String(e.state), QLatin1String(e.reason),
                                   model->index(0, 3).data().toString()};
        QCOMPARE(QApplication::clipboard()->text(), cells.join(QLatin1Char('\t')) + '\n');
    }
    // Problems only: every problem, nothing else.
    findByName<QLineEdit>(window, "edtSearch")->clear();
    // The search was cleared first; otherwise its last text would go on narrowing the rows and the
    // count could not match the catalog's.
    findByName<QCheckBox>(window, "chkProblems")->setChecked(true);
    QCOMPARE(window->shownCount(), catalog->problemCount());
    // Each row ends with a newline, so the split leaves an empty last part, which is skipped to
    // keep the line count equal to the row count.
    const QStringList lines = window->shownText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), catalog->problemCount());
    for (const QString& line : lines) {
        QVERIFY2(line.section(QLatin1Char('\t'), 1, 1) != QStringLiteral("Loaded"),
                 qPrintable(line));
        QVERIFY(!line.section(QLatin1Char('\t'), 2, 2).isEmpty());
    }
    // Ctrl+C in the list copies whole rows.
    findByName<QTableView>(window, "lstModules")->setFocus();
    findByName<QTableView>(window, "lstModules")->selectAll();
    // Sent to the list itself, which has the focus, with the platform's own copy key. The result
    // must equal shownText(), the same format the Copy button gives.
    QTest::keySequence(findByName<QTableView>(window, "lstModules"), QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), window->shownText());
    window->close();
}

// Makes the application object and runs the private slots in the order they are declared. The moc
// file is included after it because the Q_OBJECT class is defined in a source file, not in a
// header.
QTEST_MAIN(TestMibModules)
#include "tst_mibmodules.moc"
