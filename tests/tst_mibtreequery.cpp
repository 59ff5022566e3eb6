// From the MIB tree to a query and back: the commands on the selected node
// (Get, GetNext, Walk, Walk as Table, Copy Name, Copy OID) run through the
// window's Run against snmpd and give what snmpget, snmpgetnext and snmpwalk
// give; their states follow Run's; the tree's context menu holds them; Show in
// MIB Tree selects a row's object; the keyboard path from the panel to a walk
// and back to the list; what a screen reader hears of the panel.
#include <QtTest>

#include <QAccessible>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTableView>
#include <QTreeView>

#include <memory>

#include "GuiFixture.h"
#include "MainWindow.h"
#include "TestAgent.h"
#include "mib/ApplicationMib.h"
#include "mib/MibLoader.h"
#include "mib/MibTree.h"
#include "mib/MibTreeModel.h"
#include "mib/MibTreePanel.h"
#include "results/ResultModel.h"
#include "results/ResultTools.h"
#include "results/ResultView.h"
#include "results/TableModel.h"
#include "widgets/StatusLine.h"

using orv::MibTreePanel;
using orv::snmp::Oid;
using orv::test::TestAgent;

namespace {

// What one of net-snmp's tools prints for `args` against `agent`, numeric
// OIDs, one "OID = TYPE: value" per line; empty and a warning on failure.
QStringList toolLines(const QString& tool, const TestAgent& agent, const QStringList& args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MIBS"), QString());
    env.insert(QStringLiteral("MIBDIRS"), QStringLiteral("/nonexistent"));
    process.setProcessEnvironment(env);
    process.start(tool, QStringList{"-v2c", "-c", agent.community(), "-On", "-t", "2", "-r", "1",
                                    agent.address()} +
                            args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(tool), process.readAllStandardError().constData());
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The OIDs of a tool's lines, without their leading dot.
QStringList oidsOf(const QStringList& lines) {
    QStringList oids;
    for (const QString& line : lines) {
        QString oid = line.section(QLatin1Char(' '), 0, 0);
        if (oid.startsWith(QLatin1Char('.'))) {
            oid.remove(0, 1);
        }
        oids << oid;
    }
    return oids;
}

QStringList oidsOf(const QList<orv::ResultRow>& rows) {
    QStringList oids;
    for (const orv::ResultRow& row : rows) {
        oids << QString::fromStdString(orv::snmp::oidToA(row.binding.name));
    }
    return oids;
}

}  // namespace

class TestMibTreeQuery : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void nodeQueries_data();
    void nodeQueries();
    void walkAsTable();
    void commandStates();
    void copyNameAndOid_data();
    void copyNameAndOid();
    void contextMenu();
    void showInMibTree_data();
    void showInMibTree();
    void keyboardPath();
    void accessibleNames();

private:
    MibTreePanel* panel() const { return gui.child<MibTreePanel>("MibTreePanel"); }
    Oid oidOf(const char* name) const;
    // Shows the panel and selects the node `name`.
    bool selectNode(const char* name);
    QList<orv::ResultRow> rows() const;

    orv::test::GuiFixture gui;
    std::unique_ptr<TestAgent> m_agent;
};

Oid TestMibTreeQuery::oidOf(const char* name) const {
    Oid id;
    if (!gui.mibTree().toOid(name, id)) {
        qWarning("no OID for %s", name);
    }
    return id;
}

bool TestMibTreeQuery::selectNode(const char* name) {
    if (!panel()->isVisible() && !gui.triggerAction("actMibTree")) {
        return false;
    }
    return panel()->selectNode(oidOf(name));
}

QList<orv::ResultRow> TestMibTreeQuery::rows() const {
    QList<orv::ResultRow> out;
    for (int i = 0; i < gui.results()->count(); ++i) {
        out << gui.results()->row(i);
    }
    return out;
}

void TestMibTreeQuery::initTestCase() {
    QVERIFY(gui.setUp());
    if (!QDir(orv::programMibDir()).exists(QStringLiteral("IF-MIB.mib"))) {
        QSKIP("the build has no MIB modules (scripts/setup fetches them)");
    }
    m_agent = TestAgent::startSnmpd();
    QVERIFY2(m_agent, qPrintable(TestAgent::lastStartError()));
}

void TestMibTreeQuery::init() {
    QVERIFY(gui.openWindow());
    QTRY_VERIFY_WITH_TIMEOUT(!gui.mibLoader().isLoading() && gui.mibLoader().catalog(), 120000);
    gui.fill(m_agent->address(), m_agent->community(), QString());
}

void TestMibTreeQuery::cleanup() {
    gui.closeWindow();
}

void TestMibTreeQuery::nodeQueries_data() {
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("oidText");  // what the Oid box holds afterwards
    QTest::addColumn<QString>("action");   // the action chosen afterwards
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("toolOid");
    QTest::newRow("Get of a scalar asks for .0") << "SNMPv2-MIB::sysDescr"
                                                 << "actNodeGet"
                                                 << "SNMPv2-MIB::sysDescr.0"
                                                 << "actGet"
                                                 << "snmpget"
                                                 << ".1.3.6.1.2.1.1.1.0";
    QTest::newRow("GetNext of a scalar starts at the node") << "SNMPv2-MIB::sysContact"
                                                            << "actNodeGetNext"
                                                            << "SNMPv2-MIB::sysContact"
                                                            << "actGetNext"
                                                            << "snmpgetnext"
                                                            << ".1.3.6.1.2.1.1.4";
    QTest::newRow("Walk of a group") << "SNMPv2-MIB::system"
                                     << "actNodeWalk"
                                     << "SNMPv2-MIB::system"
                                     << "actWalk"
                                     << "snmpwalk"
                                     << ".1.3.6.1.2.1.1";
    QTest::newRow("Walk of a table") << "IF-MIB::ifTable"
                                     << "actNodeWalk"
                                     << "IF-MIB::ifTable"
                                     << "actWalk"
                                     << "snmpwalk"
                                     << ".1.3.6.1.2.1.2.2";
}

void TestMibTreeQuery::nodeQueries() {
    QFETCH(QString, node);
    QFETCH(QString, command);
    QFETCH(QString, oidText);
    QFETCH(QString, action);
    QFETCH(QString, tool);
    QFETCH(QString, toolOid);
    QVERIFY(selectNode(node.toLatin1().constData()));
    const QStringList expected = oidsOf(toolLines(tool, *m_agent, {toolOid}));
    QVERIFY(!expected.isEmpty());

    QVERIFY(gui.triggerAction(command.toLatin1().constData()));
    QVERIFY(gui.waitForQueryEnd());
    QCOMPARE(gui.box("cboOid")->currentText(), oidText);
    QAction* chosen = gui.action(action.toLatin1().constData());
    gui.window()->updateCommandState(chosen);
    QVERIFY(chosen->isChecked());
    // The same rows as the tool's, and the text went to the Oid box's history.
    QCOMPARE(oidsOf(rows()), expected);
    QCOMPARE(gui.box("cboOid")->itemText(0), oidText);
    // The values of what does not move are the tool's too.
    if (tool == QLatin1String("snmpget")) {
        QCOMPARE(rows().first().value, QStringLiteral("Orvane test agent: snmpd"));
    }
}

void TestMibTreeQuery::walkAsTable() {
    QVERIFY(selectNode("IF-MIB::ifTable"));
    QVERIFY(!gui.tools()->isTableViewShown());
    // Interfaces by their index, as snmpwalk sees them.
    const QStringList indexes = toolLines("snmpwalk", *m_agent, {".1.3.6.1.2.1.2.2.1.1"});
    QVERIFY(!indexes.isEmpty());
    QVERIFY(gui.triggerAction("actNodeWalkTable"));
    QVERIFY(gui.waitForQueryEnd());
    QVERIFY(gui.tools()->isTableViewShown());
    QCOMPARE(gui.window()->actionIndex(), 3);
    QTRY_VERIFY(gui.tools()->tableModel()->isComplete());
    auto* view = gui.child<QTableView>("TableView");
    QVERIFY(view);
    QCOMPARE(view->model()->rowCount(), indexes.size());

    // Only a table (or its row) can be walked as a table.
    QVERIFY(panel()->selectNode(oidOf("IF-MIB::ifDescr")));
    gui.window()->updateCommandState(gui.action("actNodeWalkTable"));
    QVERIFY(!gui.action("actNodeWalkTable")->isEnabled());
    QVERIFY(panel()->selectNode(oidOf("IF-MIB::ifEntry")));
    gui.window()->updateCommandState(gui.action("actNodeWalkTable"));
    QVERIFY(gui.action("actNodeWalkTable")->isEnabled());
}

void TestMibTreeQuery::commandStates() {
    const char* queries[] = {"actNodeGet", "actNodeGetNext", "actNodeWalk"};
    const char* copies[] = {"actNodeCopyName", "actNodeCopyOid"};
    auto enabled = [this](const char* name) {
        gui.window()->updateCommandState(gui.action(name));
        return gui.action(name)->isEnabled();
    };
    // Hidden panel: nothing to act on.
    for (const char* name : queries) {
        QVERIFY2(!enabled(name), name);
    }
    QVERIFY(selectNode("SNMPv2-MIB::sysDescr"));
    for (const char* name : queries) {
        QVERIFY2(enabled(name), name);
    }
    // While a query is busy the node's queries wait as Run does; copying does not.
    gui.statusLine()->setSimpleText(QStringLiteral("Updating..."));
    QVERIFY(gui.window()->isBusy());
    for (const char* name : queries) {
        QVERIFY2(!enabled(name), name);
    }
    for (const char* name : copies) {
        QVERIFY2(enabled(name), name);
    }
    QVERIFY(!gui.window()->execute(gui.action("actNodeWalk")));
    QVERIFY(gui.window()->queryThread() == nullptr);
    gui.statusLine()->setSimpleText(QStringLiteral("Ready"));
    QVERIFY(enabled("actNodeWalk"));
    // Their keys are their own: no command of the window shares one.
    QSet<QString> keys;
    for (QAction* a : gui.window()->actions()) {
        if (!a->shortcut().isEmpty()) {
            const QString key = a->shortcut().toString();
            QVERIFY2(!keys.contains(key), qPrintable(key));
            keys.insert(key);
        }
    }
}

void TestMibTreeQuery::copyNameAndOid_data() {
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("text");
    QTest::newRow("name of a scalar") << "SNMPv2-MIB::sysDescr"
                                      << "actNodeCopyName"
                                      << "SNMPv2-MIB::sysDescr";
    QTest::newRow("OID of a scalar") << "SNMPv2-MIB::sysDescr"
                                     << "actNodeCopyOid"
                                     << ".1.3.6.1.2.1.1.1";
    QTest::newRow("name of a table") << "IF-MIB::ifTable"
                                     << "actNodeCopyName"
                                     << "IF-MIB::ifTable";
}

void TestMibTreeQuery::copyNameAndOid() {
    QFETCH(QString, node);
    QFETCH(QString, command);
    QFETCH(QString, text);
    QVERIFY(selectNode(node.toLatin1().constData()));
    QApplication::clipboard()->clear();
    QVERIFY(gui.triggerAction(command.toLatin1().constData()));
    QCOMPARE(QApplication::clipboard()->text(), text);
}

void TestMibTreeQuery::contextMenu() {
    QVERIFY(selectNode("IF-MIB::ifTable"));
    QTreeView* view = panel()->treeView();
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    // The menu key opens the node's menu at the node; its commands are current.
    QStringList shown;
    bool walkTableEnabled = false;
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        for (QAction* a : menu->actions()) {
            if (!a->isSeparator()) {
                shown << a->objectName();
            }
            if (a->objectName() == QLatin1String("actNodeWalkTable")) {
                walkTableEnabled = a->isEnabled();
            }
        }
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(-1, -1),
                            view->mapToGlobal(QPoint(-1, -1)));
    QApplication::sendEvent(view->viewport(), &event);
    QCOMPARE(shown, (QStringList{"actNodeGet", "actNodeGetNext", "actNodeWalk", "actNodeWalkTable",
                                 "actNodeCopyName", "actNodeCopyOid"}));
    QVERIFY(walkTableEnabled);
    // The same commands in Action > MIB Tree Node.
    QMenu* actionMenu = gui.menu("miAction");
    QMenu* nodeMenu = nullptr;
    for (QAction* a : actionMenu->actions()) {
        if (a->menu() && a->menu()->objectName() == QLatin1String("miMibNode")) {
            nodeMenu = a->menu();
        }
    }
    QVERIFY(nodeMenu);
    QCOMPARE(nodeMenu->title(), QStringLiteral("MIB Tree &Node"));
}

void TestMibTreeQuery::showInMibTree_data() {
    QTest::addColumn<QString>("oid");
    QTest::addColumn<QString>("node");
    QTest::newRow("a scalar's instance") << ".1.3.6.1.2.1.1.5.0"
                                         << "SNMPv2-MIB::sysName";
    QTest::newRow("a column's instance") << ".1.3.6.1.2.1.2.2.1.2.1"
                                         << "IF-MIB::ifDescr";
}

void TestMibTreeQuery::showInMibTree() {
    QFETCH(QString, oid);
    QFETCH(QString, node);
    const auto outcome = gui.runQuery("actGet", m_agent->address(), m_agent->community(), oid);
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.rows.size(), 1);
    // Nothing to show before a row is current.
    gui.window()->updateCommandState(gui.action("actShowInMibTree"));
    QVERIFY(!gui.action("actShowInMibTree")->isEnabled());
    gui.list()->setCurrentIndex(gui.results()->index(0, 0));
    // A search that hides the node gives way to it.
    QVERIFY(gui.triggerAction("actMibTree"));
    panel()->search(QStringLiteral("hrStorage"));
    QVERIFY(gui.triggerAction("actMibTree"));
    QVERIFY(!panel()->isVisible());

    QVERIFY(gui.triggerAction("actShowInMibTree"));
    QVERIFY(panel()->isVisible());
    const orv::mib::MibNode* selected = panel()->currentMibNode();
    QVERIFY(selected);
    QCOMPARE(selected->module + QStringLiteral("::") + selected->label, node);
    QVERIFY(panel()->treeView()->hasFocus());
    QVERIFY(panel()->factsView()->toPlainText().contains(node.section(QLatin1String("::"), 1)));
}

void TestMibTreeQuery::keyboardPath() {
    QComboBox* oidBox = gui.box("cboOid");
    QWidget* list = gui.list();
    // Hidden, the panel is not in the Tab order.
    oidBox->setFocus();
    QTRY_VERIFY(oidBox->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), list);

    // Ctrl+B opens it with the search field in hand.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::ControlModifier);
    QTRY_VERIFY(panel()->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), panel()->searchField());
    QTRY_VERIFY(panel()->isSearchReady());
    QTest::keyClicks(panel()->searchField(), QStringLiteral("IF-MIB::ifTable"));
    QTest::keyClick(panel()->searchField(), Qt::Key_Return);
    QCOMPARE(panel()->currentMibNode()->label, QStringLiteral("ifTable"));
    // Tab to the tree, the walk by its key, Tab on to the list.
    QTest::keyClick(panel()->searchField(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), panel()->treeView());
    QTest::keyClick(panel()->treeView(), Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(gui.waitForQueryEnd());
    QCOMPARE(oidBox->currentText(), QStringLiteral("IF-MIB::ifTable"));
    QVERIFY(gui.results()->count() > 0);
    QTest::keyClick(panel()->treeView(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), panel()->factsView());
    QTest::keyClick(panel()->factsView(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), list);
    // Shift+Tab from the Oid box's side: the list, back into the panel.
    QTest::keyClick(list, Qt::Key_Backtab);
    QTRY_COMPARE(QApplication::focusWidget(), panel()->factsView());
}

void TestMibTreeQuery::accessibleNames() {
    QVERIFY(selectNode("IF-MIB::ifTable"));
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(panel()->treeView());
    QVERIFY(tree);
    QCOMPARE(tree->text(QAccessible::Name), QStringLiteral("MIB Tree"));
    QAccessibleInterface* search = QAccessible::queryAccessibleInterface(panel()->searchField());
    QVERIFY(search);
    QCOMPARE(search->text(QAccessible::Name), QStringLiteral("Search"));
    // The commands are named by their captions and hinted on the status line.
    for (const char* name : {"actNodeGet", "actNodeGetNext", "actNodeWalk", "actNodeWalkTable",
                             "actNodeCopyName", "actNodeCopyOid", "actShowInMibTree"}) {
        QAction* a = gui.action(name);
        QVERIFY2(a && !a->text().isEmpty() && !a->statusTip().isEmpty(), name);
        QVERIFY2(!a->shortcut().isEmpty(), name);
    }
}

QTEST_MAIN(TestMibTreeQuery)
#include "tst_mibtreequery.moc"
