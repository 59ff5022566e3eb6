// The MIB tree panel of the main window: hidden at first start and shown by
// View > MIB Tree, the tree equal to net-snmp's own view of the same
// folders, the kinds as a screen reader hears them, the search (cases as a
// table, F3, Shift+F3, Enter and Esc), the node's facts, a reload that keeps
// the selected node, and what the store remembers of the panel.
#include <QtTest>

#include <QAccessible>
#include <QDockWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTreeView>

#include "GuiFixture.h"
#include "MainWindow.h"
#include "NetSnmpView.h"
#include "Strings.h"
#include "mib/ApplicationMib.h"
#include "mib/MibFolders.h"
#include "mib/MibLoader.h"
#include "mib/MibNodeIndex.h"
#include "mib/MibTree.h"
#include "mib/MibTreeModel.h"
#include "mib/MibTreePanel.h"
#include "store/RegStore.h"

using orv::MibTreeModel;
using orv::MibTreePanel;
using orv::snmp::Oid;

namespace {

const QString kGood = QStringLiteral(ORVANE_TEST_DATA "/mibs/good");

QString dotted(const Oid& id) {
    return QString::fromStdString(orv::snmp::oidToA(id));
}

// Every node of the model below `parent`, read as a user opening every node
// would, as "numeric OID label".
void collect(MibTreeModel* model, const QModelIndex& parent, QStringList& out) {
    if (model->canFetchMore(parent)) {
        model->fetchMore(parent);
    }
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, MibTreeModel::NameColumn, parent);
        const orv::mib::MibNode* node = model->node(index);
        QVERIFY(node);
        // What the row shows: "name (number)" and the module beside it.
        QCOMPARE(index.data().toString(),
                 QStringLiteral("%1 (%2)").arg(node->label).arg(node->oid.back()));
        QCOMPARE(model->index(row, MibTreeModel::ModuleColumn, parent).data().toString(),
                 node->module);
        QCOMPARE(model->parent(index), parent);
        if (node->oid.size() > 1) {
            out << orv::test::comparableNode(dotted(node->oid) + QLatin1Char(' ') + node->label);
        }
        collect(model, index, out);
    }
}

}  // namespace

class TestMibTreePanel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void hiddenAtFirstStart();
    void treeEqualsNetSnmp();
    void kindsHeard_data();
    void kindsHeard();
    void search_data();
    void search();
    void matchOrderByKeys();
    void escClearsAndKeepsNode();
    void facts_data();
    void facts();
    void nodeToOidBox_data();
    void nodeToOidBox();
    void reloadKeepsNode();
    void indexKeepsWhatIsOpen();
    void manyMatchesOpenWhenReached();
    void searchFollowsReload();
    void remembered();
    void rememberedNodeGone();
    void notWrittenUntilShown();
    void screenReaderFocus_data();
    void screenReaderFocus();

private:
    MibTreePanel* panel() const { return gui.child<MibTreePanel>("MibTreePanel"); }
    // Loads the build's modules and the test module, and waits for the load.
    bool loadFolders(const QStringList& folders);
    Oid oidOf(const char* name) const;
    QString currentLabel() const;

    orv::test::GuiFixture gui;
};

bool TestMibTreePanel::loadFolders(const QStringList& folders) {
    QSignalSpy finished(&gui.mibLoader(), &orv::mib::MibLoader::finished);
    gui.window()->setMibFolders(folders);
    return QTest::qWaitFor([&] { return !finished.isEmpty() && !gui.mibLoader().isLoading(); },
                           120000);
}

Oid TestMibTreePanel::oidOf(const char* name) const {
    Oid id;
    if (!gui.mibTree().toOid(name, id)) {
        qWarning("no OID for %s", name);
    }
    return id;
}

QString TestMibTreePanel::currentLabel() const {
    const orv::mib::MibNode* node = panel()->model()->node(panel()->treeView()->currentIndex());
    return node ? node->module + QStringLiteral("::") + node->label : QString();
}

void TestMibTreePanel::initTestCase() {
    QVERIFY(gui.setUp());
    if (!QDir(orv::programMibDir()).exists(QStringLiteral("IF-MIB.mib"))) {
        QSKIP("the build has no MIB modules (scripts/setup fetches them)");
    }
}

void TestMibTreePanel::init() {
    QVERIFY(gui.openWindow());
    QVERIFY(loadFolders({kGood}));
}

void TestMibTreePanel::cleanup() {
    gui.closeWindow();
}

void TestMibTreePanel::hiddenAtFirstStart() {
    QVERIFY(panel());
    QVERIFY(!panel()->isVisible());
    QCOMPARE(gui.window()->dockWidgetArea(panel()), Qt::LeftDockWidgetArea);
    QAction* command = gui.action("actMibTree");
    QVERIFY(command);
    QCOMPARE(command->text(), QStringLiteral("MIB T&ree"));
    QVERIFY(gui.menu("miView")->actions().contains(command));
    QVERIFY(!command->statusTip().isEmpty());
    // A key of its own: no other command of the window answers to it.
    QCOMPARE(command->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));
    for (QAction* other : gui.window()->findChildren<QAction*>()) {
        if (other != command) {
            QVERIFY2(!other->shortcuts().contains(command->shortcut()),
                     qPrintable(other->objectName()));
        }
    }
    // What a screen reader calls its parts.
    for (const auto& [widget, name] :
         {std::pair<QWidget*, const char*>{panel()->treeView(), "MIB Tree"},
          {panel()->searchField(), "Search"}}) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), QLatin1String(name));
    }
    // The key shows the panel, with the search field holding the keyboard,
    // and hides it again.
    QTest::keyClick(gui.box("cboAgent"), Qt::Key_B, Qt::ControlModifier);
    QTRY_VERIFY(panel()->isVisible());
    QTRY_VERIFY(panel()->searchField()->hasFocus());
    gui.window()->updateCommandState(command);
    QVERIFY(command->isChecked());
    QVERIFY(gui.triggerAction("actMibTree"));
    QVERIFY(!panel()->isVisible());
    gui.window()->updateCommandState(command);
    QVERIFY(!command->isChecked());
}

void TestMibTreePanel::treeEqualsNetSnmp() {
    QStringList expected;
    QString error;
    if (!orv::test::netSnmpNodes(orv::mib::searchFolders(orv::programMibDir(), {kGood}), expected,
                                 &error)) {
        QSKIP(qPrintable(error));
    }
    MibTreeModel* model = panel()->model();
    QStringList roots;
    for (int row = 0; row < model->rowCount(); ++row) {
        roots << model->index(row, 0).data().toString();
    }
    QVERIFY(roots.contains(QStringLiteral("iso (1)")));
    QStringList ours;
    collect(model, QModelIndex(), ours);
    ours.sort();
    QVERIFY(expected.contains(QStringLiteral("1.3.6.1.4.1 enterprises")));
    for (int i = 0; i < std::min(ours.size(), expected.size()); ++i) {
        QCOMPARE(ours.at(i), expected.at(i));
    }
    QCOMPARE(ours.size(), expected.size());
}

void TestMibTreePanel::kindsHeard_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("heard");
    QTest::newRow("group") << "SNMPv2-MIB::system"
                           << "system (1), group";
    QTest::newRow("scalar") << "SNMPv2-MIB::sysDescr"
                            << "sysDescr (1), scalar";
    QTest::newRow("table") << "IF-MIB::ifTable"
                           << "ifTable (2), table";
    QTest::newRow("row") << "IF-MIB::ifEntry"
                         << "ifEntry (1), row";
    QTest::newRow("column") << "IF-MIB::ifDescr"
                            << "ifDescr (2), column";
    QTest::newRow("notification") << "IF-MIB::linkDown"
                                  << "linkDown (3), notification";
    QTest::newRow("other") << "IF-MIB::ifCompliance3"
                           << "ifCompliance3 (3), other";
}

void TestMibTreePanel::kindsHeard() {
    QFETCH(QString, name);
    QFETCH(QString, heard);
    QVERIFY(gui.triggerAction("actMibTree"));
    QVERIFY(panel()->selectNode(oidOf(name.toLatin1().constData())));
    QTreeView* view = panel()->treeView();
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    QCOMPARE(view->currentIndex().data(Qt::AccessibleTextRole).toString(), heard);
    QVERIFY(!view->currentIndex().data(Qt::DecorationRole).value<QIcon>().isNull());
    // The screen reader's own view of the focused row.
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(view);
    QVERIFY(tree);
    QAccessibleInterface* focused = tree->focusChild();
    QVERIFY(focused);
    QCOMPARE(focused->text(QAccessible::Name), heard);
}

void TestMibTreePanel::search_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("first");  // the match selected first; "MODULE::": one of it
    QTest::addColumn<int>("count");      // -1: any number above 0
    QTest::newRow("name part") << "orvportsta"
                               << "ORVANE-TEST-MIB::orvPortStatus" << 1;
    QTest::newRow("numeric OID with the leading dot") << ".1.3.6.1.2.1.1.1"
                                                      << "SNMPv2-MIB::sysDescr" << -1;
    QTest::newRow("numeric OID without it") << "1.3.6.1.2.1.2.2.1.2"
                                            << "IF-MIB::ifDescr" << -1;
    QTest::newRow("module") << "ORVANE-test"
                            << "ORVANE-TEST-MIB::" << -1;
    QTest::newRow("description word") << "temperature inside"
                                      << "ORVANE-TEST-MIB::orvTemperature" << 1;
    QTest::newRow("MODULE::name") << "IF-MIB::ifDescr"
                                  << "IF-MIB::ifDescr" << 1;
    QTest::newRow("no match") << "zzqqxx-nothing"
                              << "" << 0;
}

void TestMibTreePanel::search() {
    QFETCH(QString, text);
    QFETCH(QString, first);
    QFETCH(int, count);
    QVERIFY(gui.triggerAction("actMibTree"));
    QLineEdit* field = panel()->searchField();
    QTRY_VERIFY(field->hasFocus());
    // Typed before the index is made or after: the search applies when it is.
    QTest::keyClicks(field, text);
    QTRY_VERIFY(panel()->isSearchReady());
    if (count >= 0) {
        QCOMPARE(panel()->matchCount(), count);
    } else {
        QVERIFY(panel()->matchCount() > 0);
    }
    if (first.endsWith(QStringLiteral("::"))) {
        // The first node of the module in tree order.
        QVERIFY(currentLabel().startsWith(first));
    } else {
        QCOMPARE(currentLabel(), first);
    }
    // The field keeps the keyboard while the tree follows.
    QVERIFY(field->hasFocus());
    MibTreeModel* model = panel()->model();
    if (count == 0) {
        QCOMPARE(model->rowCount(), 0);
        return;
    }
    // Only the matches and their ancestors are in view, from the root down.
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("iso (1)"));
    const QModelIndex current = panel()->treeView()->currentIndex();
    for (QModelIndex up = current.parent(); up.isValid(); up = up.parent()) {
        QVERIFY(panel()->treeView()->isExpanded(up));
    }
}

void TestMibTreePanel::matchOrderByKeys() {
    QVERIFY(gui.triggerAction("actMibTree"));
    QLineEdit* field = panel()->searchField();
    QTRY_VERIFY(field->hasFocus());
    QTRY_VERIFY(panel()->isSearchReady());
    QTest::keyClicks(field, QStringLiteral("orvPortAddr"));
    QCOMPARE(panel()->matchCount(), 2);
    QCOMPARE(currentLabel(), QStringLiteral("ORVANE-TEST-MIB::orvPortAddress"));
    // Enter and F3 go on (and round), Shift+F3 back; the list's Find Next
    // does not take F3 from the field.
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(currentLabel(), QStringLiteral("ORVANE-TEST-MIB::orvPortAddress6"));
    QTest::keyClick(field, Qt::Key_F3);
    QCOMPARE(currentLabel(), QStringLiteral("ORVANE-TEST-MIB::orvPortAddress"));
    QTest::keyClick(field, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(currentLabel(), QStringLiteral("ORVANE-TEST-MIB::orvPortAddress6"));
    // The same keys in the tree.
    panel()->treeView()->setFocus();
    QTRY_VERIFY(panel()->treeView()->hasFocus());
    QTest::keyClick(panel()->treeView(), Qt::Key_F3);
    QCOMPARE(currentLabel(), QStringLiteral("ORVANE-TEST-MIB::orvPortAddress"));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void TestMibTreePanel::escClearsAndKeepsNode() {
    QVERIFY(gui.triggerAction("actMibTree"));
    QLineEdit* field = panel()->searchField();
    QTRY_VERIFY(field->hasFocus());
    QTRY_VERIFY(panel()->isSearchReady());
    QTest::keyClicks(field, QStringLiteral("ifInErrors"));
    QCOMPARE(currentLabel(), QStringLiteral("IF-MIB::ifInErrors"));
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(field->text().isEmpty());
    QVERIFY(!panel()->model()->isFiltered());
    QVERIFY(panel()->model()->rowCount() > 1);  // ccitt, iso, joint-iso-ccitt
    QCOMPARE(currentLabel(), QStringLiteral("IF-MIB::ifInErrors"));
}

void TestMibTreePanel::facts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("scalar") << "SNMPv2-MIB::sysDescr"
                            << QStringList{"OID: .1.3.6.1.2.1.1.1", "Kind: scalar",
                                           "Name: sysDescr",        "Module: SNMPv2-MIB",
                                           "Access: read-only",     "Description:"};
    QTest::newRow("column with an enumeration")
        << "ORVANE-TEST-MIB::orvPortStatus"
        << QStringList{"Kind: column", "Syntax: INTEGER { up(1), down(2), testing(3) }"};
    QTest::newRow("row with its INDEX")
        << "ORVANE-TEST-MIB::orvPortEntry" << QStringList{"Kind: row", "Index: orvPortIndex"};
}

void TestMibTreePanel::facts() {
    QFETCH(QString, name);
    QFETCH(QStringList, lines);
    QVERIFY(gui.triggerAction("actMibTree"));
    QVERIFY(panel()->selectNode(oidOf(name.toLatin1().constData())));
    QPlainTextEdit* facts = panel()->factsView();
    QCOMPARE(QAccessible::queryAccessibleInterface(facts)->text(QAccessible::Name),
             QStringLiteral("Node"));
    const QStringList text = facts->toPlainText().split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        QVERIFY2(text.contains(line), qPrintable(line));
    }
}

void TestMibTreePanel::nodeToOidBox_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("byMouse");
    QTest::addColumn<QString>("text");
    QTest::newRow("Enter on a scalar")
        << "SNMPv2-MIB::sysDescr" << false << "SNMPv2-MIB::sysDescr.0";
    QTest::newRow("double-click on a table") << "IF-MIB::ifTable" << true << "IF-MIB::ifTable";
    QTest::newRow("Enter on a table") << "IF-MIB::ifTable" << false << "IF-MIB::ifTable";
    QTest::newRow("double-click on a column")
        << "ORVANE-TEST-MIB::orvPortSpeed" << true << "ORVANE-TEST-MIB::orvPortSpeed";
}

void TestMibTreePanel::nodeToOidBox() {
    QFETCH(QString, name);
    QFETCH(bool, byMouse);
    QFETCH(QString, text);
    QVERIFY(gui.triggerAction("actMibTree"));
    QVERIFY(panel()->selectNode(oidOf(name.toLatin1().constData())));
    QTreeView* view = panel()->treeView();
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    const bool expanded = view->isExpanded(view->currentIndex());
    if (byMouse) {
        view->scrollTo(view->currentIndex());
        // On the node's name, near its left end (a deep node's row may reach
        // past a narrow panel's right edge).
        const auto target = [view] {
            const QRect place = view->visualRect(view->currentIndex());
            const int x = qMin(place.left() + 20, view->viewport()->width() - 3);
            return QPoint(qMax(x, place.left() + 1), place.center().y());
        };
        QTRY_VERIFY(view->viewport()->rect().contains(target()));
        // A double-click is a click and then the second press.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, target());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, target());
    } else {
        QTest::keyClick(view, Qt::Key_Return);
    }
    QCOMPARE(gui.box("cboOid")->currentText(), text);
    // Nothing else happened: no dialog, the node neither opened nor closed.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(view->isExpanded(view->currentIndex()), expanded);
    QVERIFY(view->hasFocus());
}

void TestMibTreePanel::reloadKeepsNode() {
    QVERIFY(gui.triggerAction("actMibTree"));
    const Oid descr = oidOf("IF-MIB::ifDescr");
    QVERIFY(panel()->selectNode(descr));
    // Without the test module: IF-MIB is still there, and so is the node.
    QVERIFY(loadFolders({}));
    QCOMPARE(dotted(panel()->currentNode()), dotted(descr));
    QVERIFY(panel()->factsView()->toPlainText().contains(QStringLiteral("Name: ifDescr")));
    // A node of the test module goes with it.
    QVERIFY(loadFolders({kGood}));
    const Oid speed = oidOf("ORVANE-TEST-MIB::orvPortSpeed");
    QVERIFY(panel()->selectNode(speed));
    QVERIFY(loadFolders({}));
    QVERIFY(panel()->currentNode().empty());
    QVERIFY(!panel()->factsView()->toPlainText().contains(QStringLiteral("orvPortSpeed")));
}

void TestMibTreePanel::indexKeepsWhatIsOpen() {
    // A model read node by node, as the panel's is until its index is made;
    // a view opened on it and a node selected; then the index arrives.
    MibTreeModel model(gui.mibTree());
    QTreeView view;
    view.setModel(&model);
    const QModelIndex ifTable = model.indexOf(oidOf("IF-MIB::ifTable"));
    QVERIFY(ifTable.isValid());
    view.expand(ifTable);
    const QModelIndex descr = model.indexOf(oidOf("IF-MIB::ifDescr"));
    view.expand(descr.parent());
    view.setCurrentIndex(descr);

    auto index = std::make_shared<orv::mib::MibNodeIndex>();
    QCOMPARE(index->build(gui.mibTree(), true), orv::mib::Lookup::Known);
    model.adopt(index);
    QVERIFY(model.hasIndex());
    const orv::mib::MibNode* current = model.node(view.currentIndex());
    QVERIFY(current);
    QCOMPARE(current->label, QStringLiteral("ifDescr"));
    // The node and the index's entry are the same node.
    QCOMPARE(view.currentIndex(), model.indexOfEntry(index->find(oidOf("IF-MIB::ifDescr"))));
    QVERIFY(view.isExpanded(model.indexOf(oidOf("IF-MIB::ifTable"))));
    QVERIFY(view.isExpanded(model.indexOf(oidOf("IF-MIB::ifEntry"))));
    // Every node of the index is in the model, each under its parent.
    QStringList fromModel;
    collect(&model, {}, fromModel);
    QCOMPARE(fromModel.size(), index->size() - 3);  // the three roots are not listed
}

void TestMibTreePanel::manyMatchesOpenWhenReached() {
    QVERIFY(gui.triggerAction("actMibTree"));
    QTRY_VERIFY(panel()->isSearchReady());
    // A text in most descriptions: far more matches than are opened at once.
    panel()->search(QStringLiteral("the"));
    const int count = panel()->matchCount();
    QVERIFY2(count > 450, qPrintable(QString::number(count)));
    QTreeView* view = panel()->treeView();
    for (int i = 1; i < 450; ++i) {
        panel()->nextMatch();
    }
    // The 450th match: selected, its ancestors open, in view.
    const QModelIndex current = view->currentIndex();
    QVERIFY(current.isValid());
    for (QModelIndex up = current.parent(); up.isValid(); up = up.parent()) {
        QVERIFY(view->isExpanded(up));
    }
    // In view from top to bottom (a deep node may lie right of a narrow panel).
    const QRect place = view->visualRect(current);
    QVERIFY(place.height() > 0);
    QVERIFY(place.top() >= 0 && place.bottom() <= view->viewport()->height());
}

void TestMibTreePanel::searchFollowsReload() {
    QVERIFY(gui.triggerAction("actMibTree"));
    QLineEdit* field = panel()->searchField();
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("orvPortSpeed"));
    QTRY_VERIFY(panel()->isSearchReady());
    QCOMPARE(panel()->matchCount(), 1);
    // The text stays; the matches are those of the modules loaded now.
    QVERIFY(loadFolders({}));
    QTRY_VERIFY(panel()->isSearchReady());
    QCOMPARE(panel()->matchCount(), 0);
    QCOMPARE(panel()->model()->rowCount(), 0);
    QVERIFY(loadFolders({kGood}));
    QTRY_VERIFY(panel()->isSearchReady());
    QCOMPARE(panel()->matchCount(), 1);
    QCOMPARE(currentLabel(), QStringLiteral("ORVANE-TEST-MIB::orvPortSpeed"));
    QCOMPARE(field->text(), QStringLiteral("orvPortSpeed"));
}

void TestMibTreePanel::remembered() {
    QVERIFY(gui.triggerAction("actMibTree"));
    const Oid descr = oidOf("SNMPv2-MIB::sysDescr");
    QVERIFY(panel()->selectNode(descr));
    gui.window()->resizeDocks({panel()}, {300}, Qt::Horizontal);
    QTRY_COMPARE(panel()->width(), 300);
    QVERIFY(gui.openWindow(true));
    QTRY_VERIFY(panel()->isVisible());
    QTRY_COMPARE(dotted(panel()->currentNode()), dotted(descr));
    QTRY_COMPARE(panel()->width(), 300);
    // Hidden, it stays hidden at the next start.
    QVERIFY(gui.triggerAction("actMibTree"));
    QVERIFY(gui.openWindow(true));
    QVERIFY(!panel()->isVisible());
}

void TestMibTreePanel::rememberedNodeGone() {
    QVERIFY(gui.triggerAction("actMibTree"));
    const Oid speed = oidOf("ORVANE-TEST-MIB::orvPortSpeed");
    QVERIFY(panel()->selectNode(speed));
    // The next start reads the stored node while a load is announced: the
    // node waits for the modules.
    gui.mibTree().expectLoad();
    QVERIFY(gui.openWindow(true));
    QVERIFY(panel()->model()->isLoading());
    QCOMPARE(dotted(panel()->currentNode()), dotted(speed));
    gui.mibTree().loadDone();
    // The modules that come next do not have it: no node is selected.
    QVERIFY(loadFolders({}));
    QVERIFY(panel()->model()->rowCount() > 0);
    QVERIFY(panel()->currentNode().empty());
    QVERIFY(panel()->factsView()->toPlainText().isEmpty());
}

void TestMibTreePanel::notWrittenUntilShown() {
    gui.closeWindow();
    orv::RegStore store(gui.storePath());
    QVERIFY(store.load());
    QVERIFY(store.openKey(orv::str::programKey(), false));
    for (const QString& name :
         {orv::str::showMibTree(), orv::str::mibTreeWidth(), orv::str::mibTreeNode()}) {
        QVERIFY2(!store.valueExists(name), qPrintable(name));
    }
}

void TestMibTreePanel::screenReaderFocus_data() {
    QTest::addColumn<QString>("control");
    for (const char* name : {"edtMibSearch", "MibTreeView", "memMibNode"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

// A screen reader or voice control asks for a part of the panel
// (QAccessibleActionInterface's setFocusAction, AT-SPI's grabFocus): the
// part takes the keyboard, from wherever it was.
void TestMibTreePanel::screenReaderFocus() {
    QFETCH(QString, control);
    QVERIFY(gui.triggerAction("actMibTree"));
    QTRY_VERIFY(panel()->isVisible());
    QVERIFY(orv::test::giveKeyboard(gui.window()));
    auto* widget = gui.child<QWidget>(control.toLatin1().constData());
    QVERIFY(widget);
    QWidget* away = gui.child<QWidget>("ListView");
    QVERIFY(away);
    orv::test::checkFocusWhenAsked(widget, away);
}

QTEST_MAIN(TestMibTreePanel)
#include "tst_mibtreepanel.moc"
