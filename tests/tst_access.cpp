// Keyboard and screen readers: the Tab cycle with rows in the list, Enter and
// the double-click that open the detail dialog, the history rule's letter
// case, what Qt's accessibility interface says of every control, and the
// whole program driven by keys alone.
#include <QtTest>

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QAccessibleValueInterface>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>

#include "GuiFixture.h"
#include "MainWindow.h"
#include "ModalHelpers.h"
#include "TestAgent.h"
#include "detail/DetailDialog.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/OptionsDialog.h"
#include "results/ResultModel.h"
#include "results/ResultView.h"
#include "widgets/StatusLine.h"

using orv::ResultView;
using orv::test::GuiFixture;
using orv::test::ModalDriver;
using orv::test::TestAgent;

namespace {

// Returns a marker text instead of an empty string when Qt has no accessible interface for the
// object, or the object is null because a lookup by name found nothing. A failed comparison then
// tells a control that is missing from one that merely has no text.
QString accessibleText(QObject* object, QAccessible::Text kind) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(kind) : QStringLiteral("<no accessible interface>");
}

// The widget that has the keyboard, seen from the window: an editable
// combo box counts with its edit field.
// The controls of `root`'s accessible tree that are shown and have no name,
// as "Role(objectName)" texts.
QStringList unnamedControls(QAccessibleInterface* root) {
    // Only these roles are reported. Nodes of other roles, such as plain text or list entries, may
    // be nameless, but their children are still visited.
    static const QSet<QAccessible::Role> controls = {
        QAccessible::PushButton,   QAccessible::ComboBox,    QAccessible::EditableText,
        QAccessible::Table,        QAccessible::ToolBar,     QAccessible::MenuBar,
        QAccessible::MenuItem,     QAccessible::StatusBar,   QAccessible::SpinBox,
        QAccessible::CheckBox,     QAccessible::RadioButton, QAccessible::ButtonMenu,
        QAccessible::ColumnHeader, QAccessible::Dialog,      QAccessible::Window,
        QAccessible::Grouping};
    QStringList missing;
    // A std::function rather than plain auto, because the lambda has to call itself by name to go
    // down the tree.
    std::function<void(QAccessibleInterface*)> visit = [&](QAccessibleInterface* node) {
        // An invisible node ends the walk for everything below it, so controls on a hidden part of
        // the window are not checked. The null test has to come first, since child() may return no
        // interface.
        if (!node || node->state().invisible) {
            return;
        }
        // The trim makes a name of nothing but spaces count as missing.
        if (controls.contains(node->role()) && node->text(QAccessible::Name).trimmed().isEmpty()) {
            // The role appears as its number: a nameless push button btnRun gives "43(btnRun)".
            // Some accessible nodes have no QObject behind them, and for these the parentheses
            // stay empty.
            missing << QStringLiteral("%1(%2)")
                           .arg(int(node->role()))
                           .arg(node->object() ? node->object()->objectName() : QString());
        }
        for (int i = 0; i < node->childCount(); ++i) {
            visit(node->child(i));
        }
    };
    visit(root);
    return missing;
}

// Returns the combo box when its edit field holds the focus, and otherwise the focus widget
// itself, so tests can compare the result with control("cboAgent"). The result is null while no
// widget of the program has the focus.
QWidget* focusOwner() {
    QWidget* focus = QApplication::focusWidget();
    if (focus && qobject_cast<QComboBox*>(focus->parentWidget()) &&
        qobject_cast<QLineEdit*>(focus)) {
        return focus->parentWidget();
    }
    return focus;
}

}  // namespace

// Qt Test runs the private slots in the order of their declaration, and a slot with a _data
// partner once per data row. init() and cleanup() surround every such run, so each row starts with
// a newly opened window, and the row counts below rely on its list being empty. The two agents are
// started once and serve keyboardOnlyPath(); the other tests fill the list through addRows() or
// need no rows.
class TestAccess : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tabCycle_data();
    void tabCycle();
    void arrowsMoveWholeRows();
    void enterOpensDetail_data();
    void enterOpensDetail();
    void detailKeyIsNamedEnter();
    void doubleClickAnywhere_data();
    void doubleClickAnywhere();
    void historyLetterCase_data();
    void historyLetterCase();
    void boxesNamedByLabel();
    void historyListReadable_data();
    void historyListReadable();
    void resultTableReadable();
    void toolButtonsAndStatusLine();
    void dialogControlsNamed();
    void messageBoxReadable();
    void everyControlNamed();
    void keyboardOnlyPath();

private:
    void addRows(int n);
    QWidget* control(const QString& name) const;

    // Declared before the agents, so it is destroyed after them.
    GuiFixture gui;
    std::unique_ptr<TestAgent> m_snmpd;
    std::unique_ptr<TestAgent> m_slow;
};

// A failed check here makes Qt Test skip all test functions, so none of them meets a null agent
// pointer.
void TestAccess::initTestCase() {
    QVERIFY(gui.setUp());
    m_snmpd = TestAgent::startSnmpd();
    QVERIFY2(m_snmpd, qPrintable(TestAgent::lastStartError()));
    m_slow = TestAgent::startSnmpsim(QStringLiteral("slow"));
    QVERIFY2(m_slow, qPrintable(TestAgent::lastStartError()));
}

void TestAccess::init() {
    QVERIFY(gui.openWindow());
}

// Runs even when a test function returned early at a failed check, so a failure leaves no window
// open for the next test.
void TestAccess::cleanup() {
    gui.closeWindow();
}

// Row i gets the identifier .1.3.6.1.4.1.i, the name "name" plus i, and the value i * 10: row 2 is
// .1.3.6.1.4.1.2, name2, INTEGER, 20. Tests use the last number to tell which row a dialog shows.
// Counting starts at 0 on each call, so a second call in the same test would repeat the
// identifiers.
void TestAccess::addRows(int n) {
    for (int i = 0; i < n; ++i) {
        gui.results()->append({QStringLiteral(".1.3.6.1.4.1.%1").arg(i),
                               QStringLiteral("name%1").arg(i), QStringLiteral("INTEGER"),
                               QString::number(i * 10)});
    }
}

QWidget* TestAccess::control(const QString& name) const {
    // The byte array from toLatin1() is a temporary that lives until the end of this statement.
    // The pointer into it is therefore valid during the call, but must not be kept in a variable
    // of its own.
    return gui.child<QWidget>(name.toLatin1().constData());
}

// The cycle has four stops: Agent, Community, Oid, the list, and back to Agent. The eight rows
// cover each of its four steps once in each direction, including the two that wrap around.
void TestAccess::tabCycle_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<QString>("next");
    QTest::newRow("Agent, Tab") << "cboAgent" << false << "cboCommunity";
    QTest::newRow("Community, Tab") << "cboCommunity" << false << "cboOid";
    QTest::newRow("Oid, Tab") << "cboOid" << false << "ListView";
    QTest::newRow("list, Tab") << "ListView" << false << "cboAgent";
    QTest::newRow("Agent, Shift+Tab") << "cboAgent" << true << "ListView";
    QTest::newRow("list, Shift+Tab") << "ListView" << true << "cboOid";
    QTest::newRow("Oid, Shift+Tab") << "cboOid" << true << "cboCommunity";
    QTest::newRow("Community, Shift+Tab") << "cboCommunity" << true << "cboAgent";
}

void TestAccess::tabCycle() {
    QFETCH(QString, start);
    QFETCH(bool, backward);
    QFETCH(QString, next);
    // The list holds rows, one of them current: Tab must still leave it.
    addRows(5);
    ResultView* list = gui.list();
    // Row 2 of 5 lies in the middle, so a key that the list took as a move up or down would show
    // in the row checks at the end.
    list->setCurrentIndex(gui.results()->index(2, 0));
    control(start)->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(focusOwner(), control(start));

    // Qt delivers Shift+Tab as Key_Backtab together with the Shift modifier, not as Key_Tab.
    const Qt::Key key = backward ? Qt::Key_Backtab : Qt::Key_Tab;
    const Qt::KeyboardModifiers mods = backward ? Qt::ShiftModifier : Qt::NoModifier;
    // The key goes to the widget that really has the focus, which may be an inner part of the
    // control. The wait above also ensures that this pointer is not null.
    QTest::keyClick(QApplication::focusWidget(), key, mods);
    QTRY_COMPARE(focusOwner(), control(next));

    // A whole round comes back to the start, and the list's row stays the same.
    for (int i = 0; i < 3; ++i) {
        // One key press above and three here make four, the length of the cycle. From Agent
        // forward: Community, then Oid, the list and Agent again. A control added to the cycle or
        // dropped from it makes the comparison after the loop fail, so this count must change with
        // it.
        QTest::keyClick(QApplication::focusWidget(), key, mods);
    }
    QTRY_COMPARE(focusOwner(), control(start));
    QCOMPARE(list->currentIndex().row(), 2);
    QCOMPARE(list->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(list->selectionModel()->selectedRows().first().row(), 2);
}

void TestAccess::arrowsMoveWholeRows() {
    addRows(4);
    ResultView* list = gui.list();
    list->setFocus();
    list->setCurrentIndex(gui.results()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentIndex().row(), 1);
    QCOMPARE(list->selectionModel()->selectedRows().first().row(), 1);
    // Right and Left move no cell cursor: the current row, first column, stays.
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_End}) {
        // The position is checked after every key, not once at the end, because a Right followed
        // by a Left could cancel out and hide a moving cell cursor.
        QTest::keyClick(list, key);
        QCOMPARE(list->currentIndex().row(), 1);
        QCOMPARE(list->currentIndex().column(), 0);
    }
    // A click on a cell of another column makes its row current, at the first column.
    const QRect cell = list->visualRect(gui.results()->index(3, 2));
    // visualRect() gives viewport coordinates, and an item view takes its mouse events on the
    // viewport, so the click must go there and not to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(list->currentIndex().row(), 3);
    QCOMPARE(list->currentIndex().column(), 0);
    // Up from the clicked row 3 must reach row 2, which shows that the keyboard goes on from the
    // clicked row and not from row 1, where the arrow keys had left it.
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(list->currentIndex().row(), 2);
}

// Qt::Key_Return is the main key and Qt::Key_Enter the one on the keypad, whose events also carry
// KeypadModifier. Both values are stored as int and cast back to their Qt types when the key is
// sent.
void TestAccess::enterOpensDetail_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier);
    QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier);
    QTest::newRow("Alt+Enter") << int(Qt::Key_Return) << int(Qt::AltModifier);
    QTest::newRow("Ctrl+Shift+Enter")
        << int(Qt::Key_Return) << int(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("Shift+keypad Enter")
        << int(Qt::Key_Enter) << int(Qt::KeypadModifier | Qt::ShiftModifier);
}

void TestAccess::enterOpensDetail() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    addRows(3);
    ResultView* list = gui.list();
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    list->setCurrentIndex(gui.results()->index(1, 0));

    QString shown;
    ModalDriver driver;
    // The handler is added before the key is sent, because the dialog may open while keyClick() is
    // still running. A failed QVERIFY inside the lambda returns from the lambda only; the test
    // function goes on, though the test is marked as failed.
    driver.add([&](QWidget* w) {
        auto* dialog = qobject_cast<orv::DetailDialog*>(w);
        QVERIFY(dialog);
        shown = dialog->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->toPlainText();
    });
    QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_COMPARE(driver.seen(), 1);
    // Row 1 was made current, and addRows() gave it the identifier that ends in 1.
    QCOMPARE(shown, QStringLiteral(".1.3.6.1.4.1.1"));
    QVERIFY(driver.unexpected.isEmpty());
}

void TestAccess::detailKeyIsNamedEnter() {
    QAction* detail = gui.action("actDetail");
    // shortcut() returns the first entry of shortcuts(). Without a translation Qt writes
    // Key_Return as "Return" and Key_Enter as "Enter", so the keypad key has to stay first in the
    // action's list for the menu to say "Enter".
    QCOMPARE(detail->shortcut().toString(QKeySequence::NativeText), QStringLiteral("Enter"));
    // Both Enter keys stay shortcuts of the command.
    QVERIFY(detail->shortcuts().contains(QKeySequence(Qt::Key_Return)));
    QVERIFY(detail->shortcuts().contains(QKeySequence(Qt::Key_Enter)));
}

// Row 1 is the selected one where there is a selection, and the click on a row hits row 0. A
// double-click on the empty part must therefore open row 1, and one on another row must open the
// row under the mouse rather than the one selected before.
void TestAccess::doubleClickAnywhere_data() {
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("onEmptyPart");
    QTest::addColumn<QString>("opened");  // Memo1 of the dialog, empty when none opened
    QTest::newRow("row selected, empty part") << true << true << ".1.3.6.1.4.1.1";
    QTest::newRow("row selected, on another row") << true << false << ".1.3.6.1.4.1.0";
    QTest::newRow("nothing selected, empty part") << false << true << "";
}

void TestAccess::doubleClickAnywhere() {
    QFETCH(bool, selected);
    QFETCH(bool, onEmptyPart);
    QFETCH(QString, opened);
    addRows(3);
    ResultView* list = gui.list();
    if (selected) {
        list->setCurrentIndex(gui.results()->index(1, 0));
    }
    // The empty point lies 5 pixels above the lower edge of the viewport, which is below the three
    // rows only if the window is tall enough.
    const QPoint where = onEmptyPart ? QPoint(20, list->viewport()->height() - 5)
                                     : list->visualRect(gui.results()->index(0, 1)).center();
    // Reads as (!isValid()) == onEmptyPart. It confirms that the point hits a row exactly when the
    // case wants one, so an unsuitable window size or row height fails here and not as a puzzling
    // dialog result.
    QVERIFY(!list->indexAt(where).isValid() == onEmptyPart);

    QString shown;
    ModalDriver driver;
    driver.add([&](QWidget* w) {
        shown = w->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->toPlainText();
    });
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, where);
    if (opened.isEmpty()) {
        // That no dialog opens cannot be waited for as a condition, so the event loop gets 100 ms
        // in which a wrong one could appear.
        QTest::qWait(100);
        QCOMPARE(driver.seen(), 0);
    } else {
        QTRY_COMPARE(driver.seen(), 1);
        QCOMPARE(shown, opened);
    }
}

// A selectedIndex of -1 means that no entry is selected. Matching ignores letter case, and a
// matching entry keeps its own spelling: "ABC" typed over def, ghi, abc gives abc, def, ghi. The
// typed spelling survives only if the top entry is already the selected one, or if nothing matches
// and the text becomes a new top entry.
void TestAccess::historyLetterCase_data() {
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("selectedIndex");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("itemsAfter");
    QTest::addColumn<QString>("textAfter");
    // The top entry is the selected one already: the typed text stays as it is.
    QTest::newRow("top entry selected, other case")
        << QStringList{"abc", "def"} << 0 << "ABC" << QStringList{"abc", "def"} << "ABC";
    QTest::newRow("top entry selected, same text")
        << QStringList{"abc", "def"} << 0 << "abc" << QStringList{"abc", "def"} << "abc";
    // The top entry matches but is not selected: selecting it shows its text.
    QTest::newRow("top entry not selected")
        << QStringList{"abc", "def"} << -1 << "ABC" << QStringList{"abc", "def"} << "abc";
    // A lower entry matches: it moves to the top and the box shows its text.
    QTest::newRow("lower entry, other case") << QStringList{"def", "ghi", "abc"} << 0 << "ABC"
                                             << QStringList{"abc", "def", "ghi"} << "abc";
    QTest::newRow("lower entry was the selected one")
        << QStringList{"def", "abc"} << 1 << "ABC" << QStringList{"abc", "def"} << "abc";
    QTest::newRow("no match") << QStringList{"abc", "def"} << 0 << "xyz"
                              << QStringList{"xyz", "abc", "def"} << "xyz";
}

void TestAccess::historyLetterCase() {
    QFETCH(QStringList, items);
    QFETCH(int, selectedIndex);
    QFETCH(QString, typed);
    QFETCH(QStringList, itemsAfter);
    QFETCH(QString, textAfter);
    QComboBox* box = gui.box("cboCommunity");
    box->clear();
    box->addItems(items);
    // Needed even for the rows with -1, because a combo box that was empty selects its first entry
    // by itself when items are added.
    box->setCurrentIndex(selectedIndex);
    // The user types over the box's text.
    box->setFocus();
    // With the old text selected, the first key replaces it; otherwise the typed letters would be
    // added to it.
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), typed);
    QCOMPARE(box->currentText(), typed);
    // Typing changes the text but not the selected index. The rule under test depends on this
    // difference between the two, so it is confirmed before updateHistory() is called.
    QCOMPARE(box->currentIndex(), selectedIndex);

    gui.window()->updateHistory(box);
    QStringList after;
    for (int i = 0; i < box->count(); ++i) {
        after << box->itemText(i);
    }
    QCOMPARE(after, itemsAfter);
    QCOMPARE(box->currentText(), textAfter);
}

void TestAccess::boxesNamedByLabel() {
    const std::pair<const char*, QString> boxes[] = {
        {"cboAgent", "Agent"}, {"cboCommunity", "Community"}, {"cboOid", "Oid"}};
    for (const auto& [name, label] : boxes) {
        QComboBox* box = gui.box(name);
        box->setEditText(QStringLiteral("127.0.0.1:161"));
        // The name has to stay the label whatever the box contains, and the content is reported as
        // the value. The check after clearEditText() covers the empty box as well.
        QCOMPARE(accessibleText(box, QAccessible::Name), label);
        QCOMPARE(accessibleText(box, QAccessible::Value), QStringLiteral("127.0.0.1:161"));
        // The edit field has the keyboard while the user types: it says the same.
        QCOMPARE(accessibleText(box->lineEdit(), QAccessible::Name), label);
        QCOMPARE(accessibleText(box->lineEdit(), QAccessible::Value),
                 QStringLiteral("127.0.0.1:161"));
        box->clearEditText();
        QCOMPARE(accessibleText(box, QAccessible::Name), label);
    }
}

void TestAccess::historyListReadable_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("Agent") << "cboAgent"
                           << "Agent"
                           << QStringList{"10.0.0.1", "router.example.net", "127.0.0.1:1161"};
    QTest::newRow("Community") << "cboCommunity"
                               << "Community" << QStringList{"public"};
    QTest::newRow("Oid") << "cboOid"
                         << "Oid" << QStringList{"sysDescr.0", ".1.3.6.1.2.1.1"};
    // With no entries the list child must still be there, with no children of its own, so the box
    // keeps its two children.
    QTest::newRow("no history") << "cboOid"
                                << "Oid" << QStringList();
}

// The history under a box, as Qt's own combo box shows it to a screen
// reader: the drop-down list is the box's first child, its entries are the
// list's children; the edit field follows. The box keeps its label as name.
void TestAccess::historyListReadable() {
    QFETCH(QString, box);
    QFETCH(QString, label);
    QFETCH(QStringList, entries);
    QComboBox* combo = gui.box(box.toLatin1().constData());
    combo->clear();
    combo->addItems(entries);
    // Set after the entries, since adding the first one to an empty box also puts its text into
    // the edit field. The typed text matches no entry, so the value read later can only come from
    // the edit field.
    combo->setEditText(QStringLiteral("typed text"));

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(combo);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::ComboBox);
    QCOMPARE(iface->text(QAccessible::Name), label);
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("typed text"));
    QCOMPARE(iface->childCount(), 2);

    QAccessibleInterface* list = iface->child(0);
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->object(), combo->view());
    // child() and indexOfChild() must agree in both directions, and parent() must lead back to the
    // box, because a screen reader moves through the tree both downwards and upwards.
    QCOMPARE(iface->indexOfChild(list), 0);
    QVERIFY(list->parent());
    QCOMPARE(list->parent()->object(), combo);
    QStringList read;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* entry = list->child(i);
        QVERIFY(entry);
        QCOMPARE(entry->role(), QAccessible::ListItem);
        read << entry->text(QAccessible::Name);
    }
    QCOMPARE(read, entries);

    QAccessibleInterface* edit = iface->child(1);
    QVERIFY(edit);
    QCOMPARE(edit->object(), combo->lineEdit());
    QCOMPARE(iface->indexOfChild(edit), 1);
    // An index past the last child must give no interface.
    QVERIFY(!iface->child(2));
    // The name is still the label, with the list in the tree.
    QCOMPARE(iface->text(QAccessible::Name), label);
}

void TestAccess::resultTableReadable() {
    addRows(3);
    ResultView* list = gui.list();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Results"));
    QAccessibleTableInterface* table = iface->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->columnCount(), 4);
    const QStringList titles = {"Object Identifier", "Name", "Type", "Value"};
    for (int c = 0; c < 4; ++c) {
        QCOMPARE(table->columnDescription(c), titles[c]);
    }
    const orv::ResultRow row = gui.results()->row(2);
    // The order must be that of the column titles above. Row 2 reads .1.3.6.1.4.1.2, name2,
    // INTEGER, 20.
    const QStringList texts = {row.oid, row.name, row.type, row.value};
    for (int c = 0; c < 4; ++c) {
        QAccessibleInterface* cell = table->cellAt(2, c);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), texts[c]);
    }
    // The selected row is what the table reports as selected.
    list->setCurrentIndex(gui.results()->index(1, 0));
    // Making one cell current has to select its row, and the table interface must report that row
    // alone.
    QCOMPARE(table->selectedRows(), QList<int>{1});
}

void TestAccess::toolButtonsAndStatusLine() {
    const std::pair<const char*, QString> buttons[] = {
        {"btnRun", "Run"}, {"btnStop", "Stop"}, {"btnClear", "Clear results"}};
    for (const auto& [name, caption] : buttons) {
        QCOMPARE(accessibleText(gui.child<QToolButton>(name), QAccessible::Name), caption);
    }
    orv::StatusLine* status = gui.statusLine();
    QCOMPARE(accessibleText(status, QAccessible::Name), QStringLiteral("Status"));
    QCOMPARE(accessibleText(status, QAccessible::Description), QStringLiteral("Ready"));
    // A hint shown in the line is what it says then.
    gui.window()->setApplicationHint(QStringLiteral("IP Address or IP Hostname."));
    QCOMPARE(accessibleText(status, QAccessible::Description),
             QStringLiteral("IP Address or IP Hostname."));
    // An empty hint takes the hint away, and the description has to return to the status text.
    gui.window()->setApplicationHint(QString());
    QCOMPARE(accessibleText(status, QAccessible::Description), QStringLiteral("Ready"));
    // Every visible label of the line reads as its text.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(status);
    QStringList read;
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        // Hidden labels are left out, since only what can be seen in the line counts here.
        if (!child->state().invisible) {
            read << child->text(QAccessible::Name);
        }
    }
    QVERIFY2(read.contains(QStringLiteral("Ready")), qPrintable(read.join(QLatin1Char('|'))));
}

void TestAccess::dialogControlsNamed() {
    addRows(2);
    // The detail command shows the current row, so one is set before the action is triggered.
    gui.list()->setCurrentIndex(gui.results()->index(0, 0));
    QStringList detailNames;
    QStringList optionNames;
    ModalDriver driver;
    driver.add([&](QWidget* w) {
        for (const char* name : {"Memo1", "Memo2", "Memo3", "Memo4"}) {
            detailNames << accessibleText(w->findChild<QPlainTextEdit*>(QLatin1String(name)),
                                          QAccessible::Name);
        }
        for (const char* name : {"btnPrev", "btnNext", "btnClose"}) {
            detailNames << accessibleText(w->findChild<QPushButton*>(QLatin1String(name)),
                                          QAccessible::Name);
        }
    });
    QVERIFY(gui.triggerAction("actDetail"));
    QTRY_COMPARE(driver.seen(), 1);
    // The names arrive in the order of the two loops, first the four fields and then the buttons.
    // The extra parentheses are needed because the preprocessor does not treat braces as grouping
    // and would split the list at its commas into further macro arguments.
    QCOMPARE(detailNames, (QStringList{"Object identifier", "Name", "Type", "Value", "< Previos",
                                       "Next >", "Close"}));

    driver.add([&](QWidget* w) {
        for (const char* name : {"edtTimeOut", "edtRetries"}) {
            optionNames << accessibleText(w->findChild<QSpinBox*>(QLatin1String(name)),
                                          QAccessible::Name);
        }
        for (const char* name : {"btnOK", "btnCancel"}) {
            optionNames << accessibleText(w->findChild<QPushButton*>(QLatin1String(name)),
                                          QAccessible::Name);
        }
    });
    QVERIFY(gui.triggerAction("actOptions"));
    // seen() goes on counting over the life of the driver, so the second dialog makes it 2.
    QTRY_COMPARE(driver.seen(), 2);
    QCOMPARE(optionNames, (QStringList{"Communication timeout (ms)", "Communication retry count",
                                       "OK", "Cancel"}));
}

void TestAccess::messageBoxReadable() {
    // The empty-input message: its text is what a screen reader reads of it.
    QString name;
    QString text;
    QStringList childTexts;
    ModalDriver driver;
    driver.add([&](QWidget* w) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        name = iface->text(QAccessible::Name);
        // The message may be reported as the description or value of the box itself or as the name
        // of a label inside it. The test collects all of these and accepts the message in either
        // place.
        text = iface->text(QAccessible::Description) + QLatin1Char('|') +
               iface->text(QAccessible::Value);
        // Everything inside the box, the buttons in their button box too.
        std::function<void(QAccessibleInterface*)> collect = [&](QAccessibleInterface* node) {
            for (int i = 0; i < node->childCount(); ++i) {
                childTexts << node->child(i)->text(QAccessible::Name);
                collect(node->child(i));
            }
        };
        collect(iface);
    });
    // The three boxes of the new window are empty, which is what brings up the message.
    QVERIFY(gui.triggerAction("actRun"));
    QTRY_COMPARE(driver.seen(), 1);
    QVERIFY(gui.waitForQueryEnd());
    const QString message =
        QStringLiteral("Input parameters (Agent, Community, Oid) cannot be empty.");
    QCOMPARE(name, QStringLiteral("Orvane"));
    QVERIFY2(text.contains(message) || childTexts.contains(message),
             qPrintable(text + QLatin1Char('/') + childTexts.join(QLatin1Char('|'))));
    QVERIFY2(childTexts.contains(QStringLiteral("OK")), qPrintable(childTexts.join('|')));
}

void TestAccess::everyControlNamed() {
    addRows(2);
    gui.list()->setCurrentIndex(gui.results()->index(0, 0));
    QStringList missing = unnamedControls(QAccessible::queryAccessibleInterface(gui.window()));
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
    // The dialogs too.
    ModalDriver driver;
    // Each round adds a handler for the one dialog that its command opens. The nameless controls
    // of all three gather in the same list, which the check above has shown to be empty so far.
    for (const char* command : {"actDetail", "actOptions", "actAbout"}) {
        driver.add([&](QWidget* w) {
            missing << unnamedControls(QAccessible::queryAccessibleInterface(w));
        });
        QVERIFY(gui.triggerAction(command));
    }
    QTRY_COMPARE(driver.seen(), 3);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
}

// One long pass in which each step builds on the one before: the rows of the second walk are
// needed for the list, the detail dialog and the count of saved lines. The order of the steps
// therefore cannot be changed freely.
void TestAccess::keyboardOnlyPath() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("walk.orv"));
    // Both helpers send to whatever has the focus at that moment and name no control, so a wrong
    // Tab stop puts the text into the wrong field and the path fails.
    auto type = [](const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); };
    auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, m);
    };

    // Start: the Agent box has the keyboard.
    QTRY_COMPARE(focusOwner(), control(QStringLiteral("cboAgent")));
    type(m_slow->address());
    key(Qt::Key_Tab);
    type(m_slow->community());
    key(Qt::Key_Tab);
    type(QStringLiteral("1.3.6"));

    // Walk, Run; Esc stops the slow walk after its current row.
    key(Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(gui.window()->actionIndex(), 3);
    key(Qt::Key_F9);
    QTRY_VERIFY_WITH_TIMEOUT(gui.window()->isBusy(), 10000);
    // At least one row must have arrived before Esc, so that the stop hits a walk that is under
    // way and has something to keep.
    QTRY_VERIFY_WITH_TIMEOUT(gui.results()->count() >= 1, 10000);
    key(Qt::Key_Escape);
    // Checked without waiting: the query must be over by the time the Esc key press returns.
    QVERIFY(!gui.window()->isQueryRunning());
    const int stoppedAt = gui.results()->count();
    QVERIFY(stoppedAt >= 1);

    // A walk of the system group of snmpd, every row in.
    gui.box("cboAgent")->setFocus();
    QTRY_COMPARE(focusOwner(), control(QStringLiteral("cboAgent")));
    // Selects the old text so that the new address replaces it. The first walk needed no such
    // step, because its boxes were empty.
    key(Qt::Key_A, Qt::ControlModifier);
    type(m_snmpd->address());
    key(Qt::Key_Tab);
    key(Qt::Key_A, Qt::ControlModifier);
    type(m_snmpd->community());
    key(Qt::Key_Tab);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral(".1.3.6.1.2.1.1"));
    key(Qt::Key_R, Qt::ControlModifier);  // Clear results
    // The list must be empty here, or rows left from the stopped walk would be counted in the
    // total that is later compared with the saved file.
    QCOMPARE(gui.results()->count(), 0);
    key(Qt::Key_F9);
    QVERIFY(gui.waitForQueryEnd());
    const int rows = gui.results()->count();
    // Three rows are the least the next steps need: the dialog opens on row 1 and moves on to row
    // 2.
    QVERIFY(rows >= 3);

    // Into the list, to the second row, the detail dialog, one step on by its
    // access key, and closed with Esc.
    key(Qt::Key_Tab);
    QTRY_COMPARE(focusOwner(), control(QStringLiteral("ListView")));
    // Clearing left no current row, so the first Down only enters the list at row 0 and the second
    // reaches row 1.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    QCOMPARE(gui.list()->currentIndex().row(), 1);
    QString stepped;
    // With this driver each handler itself closes its dialog with a key, since leaving the dialogs
    // by keyboard is part of what is tested.
    ModalDriver driver(false);
    driver.add([&](QWidget* w) {
        QVERIFY(orv::test::giveKeyboard(w));
        auto* memo = w->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
        const QString before = memo->toPlainText();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
        // An access key presses its button with a short animation.
        QTRY_VERIFY(memo->toPlainText() != before);
        stepped = memo->toPlainText();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    key(Qt::Key_Return);
    QTRY_COMPARE(driver.seen(), 1);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(stepped, gui.results()->row(2).oid);
    // The step made inside the dialog must also have moved the current row of the list behind it
    // from 1 to 2.
    QCOMPARE(gui.list()->currentIndex().row(), 2);

    // Save As from the File menu by its access keys: type the name, Enter.
    driver.add([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY(dialog);
        QVERIFY(orv::test::giveKeyboard(dialog));
        // Selects any name the dialog proposes, so that typing replaces it. The typed text is a
        // full path, so the folder in which the dialog opens does not matter.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), file);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    QVERIFY(orv::test::giveKeyboard(gui.window()));
    key(Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(gui.child<QMenu>("miFile")->isVisible());
    // Sent to the menu itself and not through the key helper, because an open popup menu need not
    // be the application's focus widget. The wait before it ensures that the menu is there to take
    // the letter.
    QTest::keyClick(gui.child<QMenu>("miFile"), Qt::Key_A);
    QTRY_COMPARE(driver.seen(), 2);
    QTRY_VERIFY(QFile::exists(file));
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The saved file has one line end per row and no heading line, so a walk of 7 rows gives 7.
    QCOMPARE(saved.readAll().count("\r\n"), rows);

    // Options from the View menu, left with Esc; About from the Help menu, left with Enter.
    driver.add([&](QWidget* w) {
        QVERIFY(qobject_cast<orv::OptionsDialog*>(w));
        QVERIFY(orv::test::giveKeyboard(w));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    QVERIFY(orv::test::giveKeyboard(gui.window()));
    key(Qt::Key_V, Qt::AltModifier);
    QTRY_VERIFY(gui.child<QMenu>("miView")->isVisible());
    QTest::keyClick(gui.child<QMenu>("miView"), Qt::Key_O);
    QTRY_COMPARE(driver.seen(), 3);
    QTRY_VERIFY(!QApplication::activeModalWidget());

    driver.add([&](QWidget* w) {
        QVERIFY(qobject_cast<orv::AboutDialog*>(w));
        QVERIFY(orv::test::giveKeyboard(w));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    QVERIFY(orv::test::giveKeyboard(gui.window()));
    key(Qt::Key_H, Qt::AltModifier);
    QTRY_VERIFY(gui.child<QMenu>("miHelp")->isVisible());
    QTest::keyClick(gui.child<QMenu>("miHelp"), Qt::Key_A);
    QTRY_COMPARE(driver.seen(), 4);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(driver.unexpected.isEmpty());

    // Exit from the File menu.
    QVERIFY(orv::test::giveKeyboard(gui.window()));
    key(Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(gui.child<QMenu>("miFile")->isVisible());
    QTest::keyClick(gui.child<QMenu>("miFile"), Qt::Key_X);
    QTRY_VERIFY(!gui.window()->isVisible());
}

// Supplies a main() that creates the application object and runs the class. The moc output is
// included after it because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestAccess)
#include "tst_access.moc"
