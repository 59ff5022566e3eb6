// The table view (View > As Table): walked tables against snmptable -Ci on the
// same agent (snmpd's ifTable and ipAddrTable, and sparse, augmenting and
// two-index tables from snmpsim), a string index, a table without a MIB, a
// walk that mixes tables and scalars, sorting, copy, find and export in the
// view, and the plain list given back unchanged.
#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

#include "Application.h"
#include "GuiFixture.h"
#include "MainWindow.h"
#include "TestAgent.h"
#include "mib/MibTree.h"
#include "results/FindBar.h"
#include "results/ResultModel.h"
#include "results/ResultTools.h"
#include "results/ResultView.h"
#include "results/TableModel.h"
#include "results/TablePanel.h"
#include "snmp/Oid.h"

using orv::test::GuiFixture;
using orv::test::ModalDriver;
using orv::test::TestAgent;

namespace {

// snmptable's table: its column titles, and its rows by index text.
struct ToolTable {
    QString name;         // the table's name from the "SNMP table: NAME" line
    QStringList headers;  // "index" first
    QList<QStringList> rows;
};

// The MIB folders the program reads, in its order, for snmptable's -M.
QString mibPath() {
    return QStringList{orv::programMibDir(),         QDir::homePath() + "/.snmp/mibs",
                       "/usr/local/share/snmp/mibs", "/usr/share/snmp/mibs",
                       "/usr/share/snmp/mibs/iana",  "/usr/share/snmp/mibs/ietf"}
        .join(QLatin1Char(':'));
}

// snmptable -Ci with numeric enumerations and raw TimeTicks, fields split by tabs.
bool runSnmptable(const TestAgent& agent, const QString& table, ToolTable& out, QString& error) {
    QTemporaryDir config;
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("MIBS"));
    env.insert(QStringLiteral("SNMPCONFPATH"), config.path());
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("snmptable"),
               {"-v2c", "-c", agent.community(), "-M", mibPath(), "-m", "ALL", "-Ci", "-Cf", "\t",
                "-Oe", "-Ot", agent.address(), table});
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0) {
        error = QString::fromLocal8Bit(tool.readAllStandardError()).right(500);
        return false;
    }
    const QStringList lines = QString::fromUtf8(tool.readAllStandardOutput())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // "SNMP table: NAME", the titles, then the rows.
    if (lines.size() < 2 || !lines[0].startsWith(QLatin1String("SNMP table:"))) {
        error = lines.join(QLatin1Char('\n'));
        return false;
    }
    out.name = lines[0].mid(static_cast<int>(qstrlen("SNMP table:"))).trimmed();
    out.headers = lines[1].split(QLatin1Char('\t'));
    for (int i = 2; i < lines.size(); ++i) {
        out.rows << lines[i].split(QLatin1Char('\t'));
    }
    return true;
}

// snmptable quotes strings that are not of a display hint and escapes quotes in them.
QString unquoted(QString text) {
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"'))) {
        text = text.mid(1, text.size() - 2);
        text.replace(QLatin1String("\\\""), QLatin1String("\""));
    }
    return text;
}

}  // namespace

class TestTableView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void matchesSnmptable_data();
    void matchesSnmptable();
    void stringIndex();
    void tableWithoutMib();
    void mixedWalk();
    void sorting();
    void copyFindExport();
    void offGivesListBack();
    void keyboard();
    void longOidsFromBindings();

private:
    TestAgent* agent(const QString& name);
    // Walks `oid` on `agent`; with `asTable` the table view is shown first.
    bool walk(TestAgent* agent, const QString& oid, bool asTable = true);
    orv::TableModel* model() const { return gui.tools()->tableModel(); }
    orv::ResultView* view() const { return gui.child<orv::ResultView>("TableView"); }
    QStringList headers() const;
    QStringList column(int c) const;
    // The list's row behind a cell of the view, -1 for none.
    int sourceRowAt(int row, int column) const;

    GuiFixture gui;
    std::unique_ptr<TestAgent> m_snmpd;
    std::unique_ptr<TestAgent> m_tables;
    QTemporaryDir m_dir;
};

void TestTableView::initTestCase() {
    QVERIFY(gui.setUp());
    if (!QDir(orv::programMibDir()).exists(QStringLiteral("IF-MIB.mib"))) {
        QSKIP("the build has no MIB modules (scripts/setup fetches them)");
    }
}

void TestTableView::init() {
    QVERIFY(gui.openWindow());
}

void TestTableView::cleanup() {
    gui.closeWindow();
}

void TestTableView::cleanupTestCase() {
    m_snmpd.reset();
    m_tables.reset();
}

TestAgent* TestTableView::agent(const QString& name) {
    std::unique_ptr<TestAgent>& slot = name == QLatin1String("snmpd") ? m_snmpd : m_tables;
    if (!slot) {
        slot = name == QLatin1String("snmpd") ? TestAgent::startSnmpd()
                                              : TestAgent::startSnmpsim(QStringLiteral("tables"));
    }
    if (!slot) {
        qWarning("%s", qPrintable(TestAgent::lastStartError()));
    }
    return slot.get();
}

bool TestTableView::walk(TestAgent* agent, const QString& oid, bool asTable) {
    if (asTable && !gui.triggerAction("actTableView")) {
        return false;
    }
    const auto outcome = gui.runQuery("actWalk", agent->address(), agent->community(), oid);
    if (!outcome.finished || !outcome.messages.isEmpty() || outcome.rows.isEmpty()) {
        qWarning("the walk of %s failed", qPrintable(oid));
        return false;
    }
    if (!asTable && !gui.triggerAction("actTableView")) {
        return false;
    }
    return QTest::qWaitFor([this] { return model()->isComplete(); }, 10000);
}

QStringList TestTableView::headers() const {
    QStringList out;
    for (int c = 0; c < view()->model()->columnCount(); ++c) {
        out << view()->model()->headerData(c, Qt::Horizontal).toString();
    }
    return out;
}

QStringList TestTableView::column(int c) const {
    QStringList out;
    for (int r = 0; r < view()->model()->rowCount(); ++r) {
        out << view()->model()->index(r, c).data().toString();
    }
    return out;
}

int TestTableView::sourceRowAt(int row, int column) const {
    auto* sorted = qobject_cast<QSortFilterProxyModel*>(view()->model());
    return model()->sourceRow(sorted->mapToSource(sorted->index(row, column)));
}

void TestTableView::matchesSnmptable_data() {
    QTest::addColumn<QString>("agentName");
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("countersMove");  // a live agent's counters move between the walks
    QTest::addColumn<bool>("asTableFirst");  // the view follows the running walk
    QTest::newRow("snmpd IF-MIB::ifTable") << "snmpd"
                                           << "IF-MIB::ifTable" << true << true;
    QTest::newRow("snmpd ipAddrTable, IpAddress index")
        << "snmpd"
        << "RFC1213-MIB::ipAddrTable" << true << false;
    QTest::newRow("sparse ifTable, a row first seen in its second column")
        << "tables"
        << "IF-MIB::ifTable" << false << true;
    QTest::newRow("ifXTable, AUGMENTS ifEntry") << "tables"
                                                << "IF-MIB::ifXTable" << false << false;
    QTest::newRow("ifStackTable, two indexes") << "tables"
                                               << "IF-MIB::ifStackTable" << false << true;
    QTest::newRow("ipAddrTable, IpAddress index") << "tables"
                                                  << "RFC1213-MIB::ipAddrTable" << false << true;
}

void TestTableView::matchesSnmptable() {
    QFETCH(QString, agentName);
    QFETCH(QString, table);
    QFETCH(bool, countersMove);
    QFETCH(bool, asTableFirst);
    if (QStandardPaths::findExecutable(QStringLiteral("snmptable")).isEmpty()) {
        QSKIP("snmptable is not installed (Debian package snmp)");
    }
    TestAgent* peer = agent(agentName);
    QVERIFY(peer);
    ToolTable tool;
    QString error;
    QVERIFY2(runSnmptable(*peer, table, tool, error), qPrintable(error));
    QVERIFY(walk(peer, table, asTableFirst));

    // The table and its columns, titled by their MIB names.
    QCOMPARE(model()->tableCount(), 1);
    // The same table as snmptable's. A table that two modules define (ifTable
    // is in RFC1213-MIB and IF-MIB) may be named after either, so the names
    // are compared by their object and by the table's own name.
    const QString name = model()->tableName(0);
    orv::snmp::Oid ourTable;
    orv::snmp::Oid toolTable;
    QVERIFY2(gui.mibTree().toOid(name.toStdString(), ourTable), qPrintable(name));
    QVERIFY2(gui.mibTree().toOid(tool.name.toStdString(), toolTable), qPrintable(tool.name));
    QCOMPARE(QString::fromStdString(orv::snmp::oidToA(ourTable)),
             QString::fromStdString(orv::snmp::oidToA(toolTable)));
    QCOMPARE(name.section(QLatin1String("::"), -1), tool.name.section(QLatin1String("::"), -1));
    QStringList titles = headers();
    QCOMPARE(titles.value(0), QStringLiteral("Index"));
    titles[0] = QStringLiteral("index");
    QCOMPARE(titles, tool.headers);

    // The same indexes, written alike; ours come in index order.
    QStringList ours = column(0);
    QStringList theirs;
    for (const QStringList& row : tool.rows) {
        theirs << row.value(0);
    }
    QCOMPARE(QSet<QString>(ours.begin(), ours.end()), QSet<QString>(theirs.begin(), theirs.end()));
    QCOMPARE(ours.size(), theirs.size());

    // Each cell: missing where snmptable shows "?", else the same value.
    for (const QStringList& row : tool.rows) {
        const int r = static_cast<int>(ours.indexOf(row.value(0)));
        for (int c = 1; c < tool.headers.size(); ++c) {
            const QString context = QStringLiteral("%1 at %2").arg(tool.headers[c], row.value(0));
            const int source = sourceRowAt(r, c);
            QVERIFY2((source < 0) == (row.value(c) == QLatin1String("?")), qPrintable(context));
            if (source < 0) {
                continue;
            }
            const QString type = gui.results()->text(source, 2);
            const QString value = view()->model()->index(r, c).data().toString();
            QCOMPARE(value, gui.results()->text(source, 3));
            if (type == QLatin1String("OBJECT IDENTIFIER") ||
                (countersMove && type.startsWith(QLatin1String("Counter")))) {
                continue;  // named by snmptable, numeric here; or moved since
            }
            QString expected = unquoted(row.value(c));
            QString shown = value;
            if (type == QLatin1String("TimeTicks")) {
                shown = value.section(QLatin1Char(' '), 0, 0);
            }
            QVERIFY2(shown == expected,
                     qPrintable(context + ": " + shown + " against " + expected));
        }
    }
}

void TestTableView::stringIndex() {
    // ifRcvAddressTable: ifIndex and a PhysAddress; the index as net-snmp
    // writes it in the instance's name, the same for every column.
    TestAgent* peer = agent(QStringLiteral("tables"));
    QVERIFY(peer);
    QVERIFY(walk(peer, QStringLiteral("IF-MIB::ifRcvAddressTable")));
    QCOMPARE(headers(), (QStringList{"Index", "ifRcvAddressStatus", "ifRcvAddressType"}));
    QCOMPARE(view()->model()->rowCount(), 3);
    for (int r = 0; r < 3; ++r) {
        const int status = sourceRowAt(r, 1);
        const int type = sourceRowAt(r, 2);
        QVERIFY(status >= 0 && type >= 0);
        const QString name = gui.results()->text(status, 1);
        QVERIFY2(name.endsWith(QLatin1Char('.') + column(0)[r]), qPrintable(name));
        // Both cells of the row are the same instance's.
        QCOMPARE(gui.results()->text(status, 0).section(QLatin1Char('.'), 12),
                 gui.results()->text(type, 0).section(QLatin1Char('.'), 12));
    }
    QCOMPARE(column(2), (QStringList{"2", "3", "2"}));
}

void TestTableView::tableWithoutMib() {
    TestAgent* peer = agent(QStringLiteral("tables"));
    QVERIFY(peer);
    QVERIFY(walk(peer, QStringLiteral(".1.3.6.1.4.1.99999")));
    // The table by its shape, <table>.1.<column>.<index>; the scalar beside it in no table.
    QCOMPARE(model()->tableCount(), 2);
    QCOMPARE(model()->tableName(0), QStringLiteral("SNMPv2-SMI::enterprises.99999.3"));
    QCOMPARE(model()->tableName(1), orv::TableModel::plainRowsName());
    QCOMPARE(headers(), (QStringList{"Index", "1", "2", "3"}));
    // Index order, not text order: 1, 2, 10.
    QCOMPARE(column(0), (QStringList{"1", "2", "10"}));
    QCOMPARE(column(2), (QStringList{"alpha", "beta", "gamma"}));
    QCOMPARE(column(3), (QStringList{"300", "20", "1000"}));
}

void TestTableView::mixedWalk() {
    TestAgent* peer = agent(QStringLiteral("tables"));
    QVERIFY(peer);
    QVERIFY(walk(peer, QStringLiteral(".1.3.6.1.2.1"), false));
    QStringList names;
    for (int t = 0; t < model()->tableCount(); ++t) {
        names << model()->tableName(t).section(QLatin1String("::"), -1);
    }
    // In the order of the walk; the scalars together as one more choice.
    QCOMPARE(names, (QStringList{orv::TableModel::plainRowsName(), "ifTable", "ipAddrTable",
                                 "ifXTable", "ifStackTable", "ifRcvAddressTable"}));
    auto* choice = gui.box("cboTable");
    QCOMPARE(choice->count(), names.size());
    // The first table is shown, not the plain rows.
    QCOMPARE(model()->currentTable(), 1);
    QCOMPARE(choice->currentIndex(), 1);
    // The plain rows as the list shows them.
    choice->setCurrentIndex(0);
    emit choice->activated(0);
    QCOMPARE(headers(), (QStringList{"Object Identifier", "Name", "Type", "Value"}));
    QCOMPARE(column(0),
             (QStringList{".1.3.6.1.2.1.1.1.0", ".1.3.6.1.2.1.1.5.0", ".1.3.6.1.2.1.2.1.0"}));
    QCOMPARE(column(3).value(0), QStringLiteral("Orvane test agent: tables"));
    // The choice stays when more rows come.
    choice->setCurrentIndex(2);
    emit choice->activated(2);
    QCOMPARE(headers().value(1), QStringLiteral("ipAdEntAddr"));
}

void TestTableView::sorting() {
    TestAgent* peer = agent(QStringLiteral("tables"));
    QVERIFY(peer);
    QVERIFY(walk(peer, QStringLiteral("IF-MIB::ifTable")));
    QCOMPARE(column(0), (QStringList{"1", "2", "3"}));
    QHeaderView* header = view()->horizontalHeader();
    const int speed = static_cast<int>(headers().indexOf(QStringLiteral("ifSpeed")));
    const int descr = static_cast<int>(headers().indexOf(QStringLiteral("ifDescr")));
    const int mtu = static_cast<int>(headers().indexOf(QStringLiteral("ifMtu")));
    // A click on a title sorts by it; numbers as numbers, texts as texts.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(speed) + 5, 5));
    QCOMPARE(column(0), (QStringList{"3", "1", "2"}));  // 0 < 10000000 < 1000000000
    view()->sortByColumn(speed, Qt::DescendingOrder);
    QCOMPARE(column(0), (QStringList{"2", "1", "3"}));
    view()->sortByColumn(descr, Qt::AscendingOrder);
    QCOMPARE(column(descr), (QStringList{"Port 3", "eth0, \"uplink\"", "lo"}));
    // A missing cell sorts last.
    view()->sortByColumn(mtu, Qt::AscendingOrder);
    QCOMPARE(column(0), (QStringList{"2", "1", "3"}));
    // The index column gives the table's own order back.
    view()->sortByColumn(0, Qt::AscendingOrder);
    QCOMPARE(column(0), (QStringList{"1", "2", "3"}));
}

void TestTableView::copyFindExport() {
    TestAgent* peer = agent(QStringLiteral("tables"));
    QVERIFY(peer);
    QVERIFY(walk(peer, QStringLiteral("RFC1213-MIB::ipAddrTable")));
    view()->setFocus();
    QTRY_VERIFY(view()->hasFocus());
    // Select All and Copy: the table's rows, the index first.
    QTest::keyClick(view(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(gui.tools()->selectedRows(), (QList<int>{0, 1}));
    QApplication::clipboard()->clear();
    QTest::keyClick(view(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("127.0.0.1\t127.0.0.1\t1\t255.0.0.0\t1\t\n"
                            "192.0.2.2\t192.0.2.2\t2\t255.255.255.0\t1\t\n"));
    // Find in the table.
    QTest::keyClick(view(), Qt::Key_F, Qt::ControlModifier);
    QLineEdit* field = gui.child<QLineEdit>("edtFind");
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("255.255"));
    QCOMPARE(view()->currentIndex().row(), 1);
    QCOMPARE(gui.tools()->selectedRows(), QList<int>{1});
    // Export: the table as it is shown.
    const QString path = m_dir.filePath(QStringLiteral("addresses"));
    ModalDriver driver(false);
    driver.add(orv::test::chooseFile(path));
    QVERIFY(gui.triggerAction("actExport"));
    QTRY_COMPARE(driver.pending(), 0);
    QFile file(path + QStringLiteral(".csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(),
             QByteArray("Index,ipAdEntAddr,ipAdEntIfIndex,ipAdEntNetMask,ipAdEntBcastAddr,"
                        "ipAdEntReasmMaxSize\r\n127.0.0.1,127.0.0.1,1,255.0.0.0,1,\r\n"
                        "192.0.2.2,192.0.2.2,2,255.255.255.0,1,\r\n"));
}

void TestTableView::offGivesListBack() {
    TestAgent* peer = agent(QStringLiteral("tables"));
    QVERIFY(peer);
    const auto outcome = gui.runQuery("actWalk", peer->address(), peer->community(),
                                      QStringLiteral("IF-MIB::ifTable"));
    QVERIFY(outcome.finished);
    orv::ResultView* list = gui.list();
    list->setCurrentIndex(gui.results()->index(4, 0));
    QVERIFY(gui.triggerAction("actTableView"));
    QVERIFY(!list->isVisible());
    QVERIFY(view()->isVisible());
    // The mark follows at the next evaluation, as the bars' marks do.
    gui.window()->updateCommandState(gui.action("actTableView"));
    QVERIFY(gui.action("actTableView")->isChecked());
    // Detail is the list's: not while the table is shown.
    gui.window()->updateCommandState(gui.action("actDetail"));
    QVERIFY(!gui.action("actDetail")->isEnabled());
    QVERIFY(gui.triggerAction("actTableView"));
    QVERIFY(list->isVisible());
    QVERIFY(!gui.child<orv::TablePanel>("TablePanel")->isVisible());
    QCOMPARE(gui.results()->count(), outcome.rows.size());
    QCOMPARE(list->currentIndex().row(), 4);
    QCOMPARE(list->selectionModel()->selectedRows().size(), 1);
    gui.window()->updateCommandState(gui.action("actDetail"));
    QVERIFY(gui.action("actDetail")->isEnabled());
}

void TestTableView::keyboard() {
    TestAgent* peer = agent(QStringLiteral("tables"));
    QVERIFY(peer);
    QVERIFY(walk(peer, QStringLiteral(".1.3.6.1.2.1"), false));
    auto* choice = gui.box("cboTable");
    // Ctrl+Shift+T was the key; Alt+T reaches the choice, Tab the table.
    gui.box("cboOid")->setFocus();
    QTRY_VERIFY(gui.box("cboOid")->hasFocus());
    QTest::keyClick(gui.box("cboOid"), Qt::Key_T, Qt::AltModifier);
    QTRY_VERIFY(choice->hasFocus());
    QTest::keyClick(choice, Qt::Key_Tab);
    QTRY_VERIFY(view()->hasFocus());
    // The arrows choose another table.
    QTest::keyClick(choice, Qt::Key_Down);
    QCOMPARE(model()->currentTable(), 2);
    // Ctrl+Shift+T turns the view off and on.
    QTest::keyClick(view(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!gui.tools()->isTableViewShown());
    QTest::keyClick(gui.list(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(gui.tools()->isTableViewShown());
    // Names for a screen reader.
    QCOMPARE(choice->accessibleName(), QStringLiteral("Table"));
    QCOMPARE(view()->accessibleName(), QStringLiteral("Table rows"));
}

void TestTableView::longOidsFromBindings() {
    // Instances whose OID texts are cut at 255 characters: the rows' bindings
    // place them in their table, by their whole index. A row of texts alone
    // (no binding) lies in no table.
    const orv::snmp::Oid entry{1, 3, 6, 1, 2, 1, 2, 2, 1};
    const orv::snmp::Oid longIndex(60, 4294967295u);
    QStringList indexes;
    for (std::uint32_t last : {2u, 1u}) {
        orv::snmp::Oid index = longIndex;
        index.push_back(last);
        indexes.prepend(QString::fromStdString(orv::snmp::oidToA(index)));
        for (std::uint32_t column : {2u, 3u}) {
            orv::snmp::VarBind b;
            b.name = entry;
            b.name.push_back(column);
            b.name.insert(b.name.end(), index.begin(), index.end());
            b.value.type = column == 2 ? orv::snmp::kOctetString : orv::snmp::kInteger;
            b.value.bytes = "port-" + std::to_string(last);
            b.value.number = static_cast<std::int32_t>(last) + 5;
            const orv::ResultRow row = orv::renderBinding(b, QString());
            QCOMPARE(row.oid.size(), orv::kMaxOidChars + 1);
            gui.results()->append(row);
        }
    }
    gui.results()->append({QStringLiteral(".1.3.6.1.2.1.2.2.1.2.7"),
                           QStringLiteral("IF-MIB::ifDescr.7"), QStringLiteral("OCTET STRING"),
                           QStringLiteral("texts alone")});
    QVERIFY(gui.triggerAction("actTableView"));
    QVERIFY(QTest::qWaitFor([this] { return model()->isComplete(); }, 10000));
    QCOMPARE(model()->tableCount(), 2);
    QCOMPARE(model()->tableName(0).section(QLatin1String("::"), -1), QStringLiteral("ifTable"));
    QCOMPARE(model()->tableName(1), orv::TableModel::plainRowsName());
    QCOMPARE(headers().mid(0, 3), (QStringList{"Index", "ifIndex", "ifDescr"}));
    QCOMPARE(column(0), indexes);
    QCOMPARE(column(2), (QStringList{"port-1", "port-2"}));
    QCOMPARE(column(3), (QStringList{"6", "7"}));
    model()->setCurrentTable(1);
    QCOMPARE(view()->model()->rowCount(), 1);
    QCOMPARE(column(3), QStringList{"texts alone"});
}

QTEST_MAIN(TestTableView)
#include "tst_tableview.moc"
