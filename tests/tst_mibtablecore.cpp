// Conceptual tables from the MIB tree: which table an instance lies in, the
// table's name, its accessible columns and its INDEX objects. Core only; the
// MIB modules are the build's own.
#include <QtTest>

#include <QDir>

#include "mib/MibFolders.h"
#include "mib/MibTable.h"
#include "mib/MibTree.h"
#include "snmp/Oid.h"

using orv::mib::MibTable;
using orv::snmp::Oid;

namespace {

// The result of toOid is not looked at; the rows pass numeric OIDs, which need no name from the
// MIB.
Oid Parse(const orv::mib::MibTree& tree, const char* text) {
    Oid id;
    tree.toOid(text, id);
    return id;
}

// Keeps the order of table.columns, which tables() relies on when it compares the first few
// labels.
QStringList Labels(const MibTable& table) {
    QStringList labels;
    for (const auto& column : table.columns) {
        labels << QString::fromStdString(column.label);
    }
    return labels;
}

// The order counts here too: it is the order in which the index values follow the column number in
// an instance OID.
QStringList Indexes(const MibTable& table) {
    QStringList names;
    for (const auto& name : table.indexes) {
        names << QString::fromStdString(name);
    }
    return names;
}

}  // namespace

// Checks two ways to a table over one tree loaded in initTestCase: findTable, which needs the MIB
// to describe the table, and guessTable, which goes by the shape of the numbers. The rows under
// .1.3.6.1.4.1.99999 show the difference: the first refuses such an OID, the second can still name
// a table.
class TestMibTableCore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void tables_data();
    void tables();
    void notInATable_data();
    void notInATable();
    void byShape_data();
    void byShape();

private:
    orv::mib::MibTree m_tree;
};

void TestMibTableCore::initTestCase() {
    if (!QDir(QStringLiteral(ORVANE_BUILD_MIBS)).exists(QStringLiteral("IF-MIB.mib"))) {
        QSKIP("the build has no MIB modules (scripts/setup fetches them)");
    }
    // Just the standard folders are loaded, since the rows below count on .1.3.6.1.4.1.99999 being
    // unknown to the tree.
    m_tree.loadModules(orv::mib::standardFolders(QStringLiteral(ORVANE_BUILD_MIBS)));
}

void TestMibTableCore::tables_data() {
    QTest::addColumn<QString>("instance");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("tableLabel");  // the name after "::"
    QTest::addColumn<QStringList>("firstColumns");
    QTest::addColumn<int>("columnCount");
    QTest::addColumn<QStringList>("indexes");
    // The instance splits into the entry 1.3.6.1.2.1.2.2.1, column 2 (ifDescr) and index 1. The
    // labels given are the first few; the count covers the rest.
    QTest::newRow("ifTable, integer index")
        << ".1.3.6.1.2.1.2.2.1.2.1"
        << "1.3.6.1.2.1.2.2.1"
        << "ifTable" << QStringList{"ifIndex", "ifDescr", "ifType"} << 22 << QStringList{"ifIndex"};
    // ifXTable AUGMENTS ifEntry: its index is ifEntry's.
    QTest::newRow("ifXTable augments ifEntry")
        << ".1.3.6.1.2.1.31.1.1.1.1.3"
        << "1.3.6.1.2.1.31.1.1.1"
        << "ifXTable" << QStringList{"ifName", "ifInMulticastPkts"} << 19 << QStringList{"ifIndex"};
    // ifStackTable: both INDEX objects are not-accessible, one column is left.
    QTest::newRow("ifStackTable, two indexes")
        << ".1.3.6.1.2.1.31.1.2.1.3.0.1"
        << "1.3.6.1.2.1.31.1.2.1"
        << "ifStackTable" << QStringList{"ifStackStatus"} << 1
        << QStringList{"ifStackHigherLayer", "ifStackLowerLayer"};
    // The one INDEX object takes four numbers: after column 2 comes the address 127.0.0.1.
    QTest::newRow("ipAddrTable, IpAddress index")
        << ".1.3.6.1.2.1.4.20.1.2.127.0.0.1"
        << "1.3.6.1.2.1.4.20.1"
        << "ipAddrTable" << QStringList{"ipAdEntAddr", "ipAdEntIfIndex"} << 5
        << QStringList{"ipAdEntAddr"};
    // After column 2 comes ifIndex 1, then the address as a string of variable length: its length
    // 6 and the six octets 0.1.2.3.4.5. The address itself is not-accessible and so is an index
    // but not a column.
    QTest::newRow("ifRcvAddressTable, string index")
        << ".1.3.6.1.2.1.31.1.4.1.2.1.6.0.1.2.3.4.5"
        << "1.3.6.1.2.1.31.1.4.1"
        << "ifRcvAddressTable" << QStringList{"ifRcvAddressStatus", "ifRcvAddressType"} << 2
        << QStringList{"ifIndex", "ifRcvAddressAddress"};
}

void TestMibTableCore::tables() {
    QFETCH(QString, instance);
    QFETCH(QString, entry);
    QFETCH(QString, tableLabel);
    QFETCH(QStringList, firstColumns);
    QFETCH(int, columnCount);
    QFETCH(QStringList, indexes);
    MibTable table;
    QVERIFY(m_tree.findTable(Parse(m_tree, instance.toLatin1().constData()), table));
    QCOMPARE(QString::fromStdString(orv::snmp::oidToA(table.entry)), entry);
    // The rows fix just the part after "::"; on a failure the message shows the full name with its
    // module.
    QVERIFY2(QString::fromStdString(table.name).endsWith(QStringLiteral("::") + tableLabel),
             table.name.c_str());
    QCOMPARE(Labels(table).mid(0, firstColumns.size()), firstColumns);
    QCOMPARE(static_cast<int>(table.columns.size()), columnCount);
    // Strictly rising numbers mean sorted columns with none listed twice. A table with one column,
    // such as ifStackTable, has no pair to compare.
    for (std::size_t i = 1; i < table.columns.size(); ++i) {
        QVERIFY(table.columns[i - 1].subId < table.columns[i].subId);
    }
    QCOMPARE(Indexes(table), indexes);
}

void TestMibTableCore::notInATable_data() {
    QTest::addColumn<QString>("instance");
    QTest::newRow("scalar") << ".1.3.6.1.2.1.1.1.0";
    // This is ifDescr itself: with nothing after the column number the OID names no row, so it is
    // not an instance.
    QTest::newRow("a column without an index") << ".1.3.6.1.2.1.2.2.1.2";
    QTest::newRow("the entry itself") << ".1.3.6.1.2.1.2.2.1";
    // By its numbers this could be column 1, index 1 of a table, but findTable goes by the MIB;
    // byShape has the same OID with a guessed table.
    QTest::newRow("a name the MIB does not know") << ".1.3.6.1.4.1.99999.3.1.1.1";
    QTest::newRow("a group") << ".1.3.6.1.2.1.2";
}

void TestMibTableCore::notInATable() {
    QFETCH(QString, instance);
    MibTable table;
    QVERIFY(!m_tree.findTable(Parse(m_tree, instance.toLatin1().constData()), table));
}

void TestMibTableCore::byShape_data() {
    QTest::addColumn<QString>("instance");
    QTest::addColumn<QString>("entry");  // empty: no table
    QTest::addColumn<QString>("name");
    // Read as table 3, entry 1, column 2, index 10. The name starts from enterprises, the nearest
    // node with a name, and adds the numbers down to the table.
    QTest::newRow("column 2, index 10") << ".1.3.6.1.4.1.99999.3.1.2.10"
                                        << "1.3.6.1.4.1.99999.3.1"
                                        << "SNMPv2-SMI::enterprises.99999.3";
    // Of the three ones at the end, the first is the entry, as it alone has both a column and an
    // index after it.
    QTest::newRow("column 1, index 1") << ".1.3.6.1.4.1.99999.3.1.1.1"
                                       << "1.3.6.1.4.1.99999.3.1"
                                       << "SNMPv2-SMI::enterprises.99999.3";
    // Entry 7.1 and column 4; what remains, 2.5, is all index, however many numbers it has.
    QTest::newRow("two index sub-identifiers") << ".1.3.6.1.4.1.99999.7.1.4.2.5"
                                               << "1.3.6.1.4.1.99999.7.1"
                                               << "SNMPv2-SMI::enterprises.99999.7";
    // The numbers would fit entry 1, column 4, index 0, but a last 0 is how a scalar's instance is
    // written, so no table is expected.
    QTest::newRow("a scalar's instance") << ".1.3.6.1.4.1.99999.1.4.0"
                                         << ""
                                         << "";
    QTest::newRow("no index") << ".1.3.6.1.4.1.99999.3.1.2"
                              << ""
                              << "";
    // After the table number 3 comes 2, and an entry is expected to have the number 1.
    QTest::newRow("no entry") << ".1.3.6.1.4.1.99999.3.2.2.5"
                              << ""
                              << "";
}

void TestMibTableCore::byShape() {
    QFETCH(QString, instance);
    QFETCH(QString, entry);
    QFETCH(QString, name);
    MibTable table;
    const bool found = m_tree.guessTable(Parse(m_tree, instance.toLatin1().constData()), table);
    // An empty entry in the row stands for "no table", so one comparison covers both outcomes.
    QCOMPARE(found, !entry.isEmpty());
    if (found) {
        QCOMPARE(QString::fromStdString(orv::snmp::oidToA(table.entry)), entry);
        QCOMPARE(QString::fromStdString(table.name), name);
        // A guessed table must be told apart from one the MIB describes: known stays false, and
        // the columns stay empty because no module names them.
        QVERIFY(!table.known);
        QVERIFY(table.columns.empty());
    }
}

// Core only, so the test runs with a QCoreApplication and needs no display.
QTEST_GUILESS_MAIN(TestMibTableCore)
#include "tst_mibtablecore.moc"
