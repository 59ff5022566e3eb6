// The flat index of every MIB node, without any window: the same nodes as
// net-snmp's own view of the same folders, the tree order, the search over
// name, numeric OID, module and description, the ancestors of the matches,
// and the texts of a node for the tree panel.
#include <QtTest>

#include <QDir>

#include "NetSnmpView.h"
#include "mib/MibFolders.h"
#include "mib/MibNodeIndex.h"
#include "mib/MibTree.h"
#include "snmp/Oid.h"

using orv::mib::Lookup;
using orv::mib::MibNode;
using orv::mib::MibNodeIndex;
using orv::mib::NodeKind;
using orv::snmp::Oid;

namespace {

// ORVANE_TEST_DATA has to expand to a quoted string, since the compiler joins it here with the
// rest of the path.
const QString kGood = QStringLiteral(ORVANE_TEST_DATA "/mibs/good");

// The text has no leading dot, so search() puts one in front itself, and the net-snmp comparison
// works on lines such as "1.3.6.1.4.1 enterprises".
QString dotted(const Oid& id) {
    return QString::fromStdString(orv::snmp::oidToA(id));
}

QString fullName(const MibNode& node) {
    return node.module + QStringLiteral("::") + node.label;
}

}  // namespace

// The slots share one tree and one index, filled in initTestCase, which Qt Test runs first; a skip
// there skips the rest. A slot with a _data partner runs once per row. The slots run in the order
// declared, and loadingAnnounced, the one that changes the state of the shared tree, stands last.
class TestMibNodeIndexCore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void sameNodesAsNetSnmp();
    void treeOrder();
    void search_data();
    void search();
    void ancestorsOfMatches();
    void nodeText_data();
    void nodeText();
    void queryText_data();
    void queryText();
    void loadingAnnounced();

private:
    Oid oidOf(const char* name) const;

    orv::mib::MibTree m_tree;
    // Kept so that sameNodesAsNetSnmp can give net-snmp the very folders the tree was loaded from.
    QStringList m_folders;
    MibNodeIndex m_index;
};

// An unknown name gives a warning and not a test failure: QVERIFY returns without a value, which a
// function returning an Oid cannot do. The caller's own checks have to catch the wrong OID.
Oid TestMibNodeIndexCore::oidOf(const char* name) const {
    Oid id;
    if (!m_tree.toOid(name, id)) {
        qWarning("no OID for %s", name);
    }
    return id;
}

void TestMibNodeIndexCore::initTestCase() {
    // One well-known module stands for the whole fetched set; without it the tests are skipped,
    // not failed.
    if (!QDir(QStringLiteral(ORVANE_BUILD_MIBS)).exists(QStringLiteral("IF-MIB.mib"))) {
        QSKIP("the build has no MIB modules (scripts/setup fetches them)");
    }
    m_folders = orv::mib::searchFolders(QStringLiteral(ORVANE_BUILD_MIBS), {kGood});
    QVERIFY(m_tree.loadModules(m_folders).complete);
    QCOMPARE(m_index.build(m_tree, true), Lookup::Known);
    // A floor against a nearly empty index, with which the loops over all entries in later tests
    // would pass without checking much.
    QVERIFY(m_index.size() > 300);
}

void TestMibNodeIndexCore::sameNodesAsNetSnmp() {
    QStringList expected;
    QString error;
    // When net-snmp's list cannot be had there is nothing to compare with, so its error text
    // becomes the reason for the skip.
    if (!orv::test::netSnmpNodes(m_folders, expected, &error)) {
        QSKIP(qPrintable(error));
    }
    QStringList ours;
    QStringList roots;
    for (int i = 0; i < m_index.size(); ++i) {
        const MibNode& node = m_index.at(i).node;
        // Nodes with a single number, such as iso, are kept out of the comparison; for them it is
        // enough that iso is present.
        if (node.oid.size() == 1) {
            roots << node.label;
        } else {
            ours << orv::test::comparableNode(dotted(node.oid) + QLatin1Char(' ') + node.label);
        }
    }
    // The index is in numeric tree order, where 2 comes before 10, but as text "1.10" sorts before
    // "1.2". The pairwise comparison below needs both lists in the same text order.
    ours.sort();
    QVERIFY(roots.contains(QStringLiteral("iso")));
    // These two guard the expected list itself: it must reach both the base tree and the columns
    // of IF-MIB before a match with it means anything.
    QVERIFY(expected.contains(QStringLiteral("1.3.6.1.4.1 enterprises")));
    QVERIFY(expected.contains(QStringLiteral("1.3.6.1.2.1.2.2.1.2 ifDescr")));
    // The first difference names the node.
    for (int i = 0; i < std::min(ours.size(), expected.size()); ++i) {
        QCOMPARE(ours.at(i), expected.at(i));
    }
    // Checked after the loop so that a missing node is reported by its name first. What is left
    // for this line is the case where one list is the beginning of the other.
    QCOMPARE(ours.size(), expected.size());
}

void TestMibNodeIndexCore::treeOrder() {
    for (int i = 0; i < m_index.size(); ++i) {
        const MibNodeIndex::Entry& e = m_index.at(i);
        // A few OIDs have two nodes ("0.0": zeroDotZero and nullSpecific):
        // find gives the first.
        const int found = m_index.find(e.node.oid);
        // For the second node of a shared OID, found is smaller than i; for a node with an OID of
        // its own the two are equal.
        QVERIFY(found >= 0 && found <= i);
        QCOMPARE(dotted(m_index.at(found).node.oid), dotted(e.node.oid));
        // A negative parent marks a root, and a root must have an OID of one number.
        if (e.parent < 0) {
            QCOMPARE(e.node.oid.size(), std::size_t(1));
            continue;
        }
        // The parent comes first and is the node's OID less its last number.
        QVERIFY(e.parent < i);
        // For ifDescr, 1.3.6.1.2.1.2.2.1.2 becomes 1.3.6.1.2.1.2.2.1, which must be the OID of its
        // parent entry.
        Oid up = e.node.oid;
        up.pop_back();
        QCOMPARE(dotted(m_index.at(e.parent).node.oid), dotted(up));
        // Each node after its parent's earlier children: numeric order.
        for (int j = i - 1; j > e.parent; --j) {
            // Going backwards skips the subtree below the earlier sibling. The first hit is the
            // nearest sibling, and as that one was checked against its own predecessor, one
            // comparison per node proves the whole order.
            if (m_index.at(j).parent == e.parent) {
                // Equal numbers are allowed because two nodes can share an OID.
                QVERIFY(m_index.at(j).node.oid.back() <= e.node.oid.back());
                break;
            }
        }
    }
    QCOMPARE(m_index.find(Oid{1, 3, 6, 1, 99999}), -1);
}

void TestMibNodeIndexCore::search_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("mustFind");
    QTest::addColumn<int>("count");  // -1: any number
    QTest::newRow("name part, any case")
        << "PORTsta" << QStringList{"ORVANE-TEST-MIB::orvPortStatus"} << -1;
    QTest::newRow("numeric OID with the leading dot")
        << ".1.3.6.1.2.1.1.1" << QStringList{"SNMPv2-MIB::sysDescr"} << -1;
    // ifEntry is found as well because the OID is matched as a part of the text: 1.3.6.1.2.1.2.2.1
    // contains 1.3.6.1.2.1.2.2.
    QTest::newRow("numeric OID without it")
        << "1.3.6.1.2.1.2.2" << QStringList{"IF-MIB::ifTable", "IF-MIB::ifEntry"} << -1;
    QTest::newRow("module") << "orvane-test-mib"
                            << QStringList{"ORVANE-TEST-MIB::orvPortSpeed",
                                           "ORVANE-TEST-MIB::orvSystemName"}
                            << -1;
    QTest::newRow("description word")
        << "TEMPERATURE inside" << QStringList{"ORVANE-TEST-MIB::orvTemperature"} << -1;
    // With "::" the text names one node, so the count is exact here, unlike in the searches for a
    // part above.
    QTest::newRow("MODULE::name") << "IF-MIB::ifDescr" << QStringList{"IF-MIB::ifDescr"} << 1;
    QTest::newRow("MODULE::name, any case and blanks")
        << "  if-mib::IFDESCR " << QStringList{"IF-MIB::ifDescr"} << 1;
    // ifDescr exists, but in IF-MIB: both halves have to fit the same node.
    QTest::newRow("MODULE::name of another module") << "SNMPv2-MIB::ifDescr" << QStringList{} << 0;
    QTest::newRow("no match") << "zzqqxx-nothing" << QStringList{} << 0;
    // Blank text finds nothing, although an empty string is contained in every field.
    QTest::newRow("blank") << "   " << QStringList{} << 0;
}

void TestMibNodeIndexCore::search() {
    QFETCH(QString, text);
    QFETCH(QStringList, mustFind);
    QFETCH(int, count);
    const std::vector<int> found = m_index.search(text);
    QStringList names;
    // Trimmed and lower-cased here because the rows hold blanks and mixed case that the search
    // must ignore.
    const QString needle = text.trimmed().toLower();
    int last = -1;
    for (int i : found) {
        QVERIFY(i > last);  // tree order, each once
        last = i;
        const MibNodeIndex::Entry& e = m_index.at(i);
        names << fullName(e.node);
        // The form "module::name" stands in none of the fields as such, so the check for a
        // contained text does not apply to it.
        if (!needle.contains(QStringLiteral("::"))) {
            // Every match holds the text in one of its four fields.
            const QString all = e.node.label + QLatin1Char('\n') + e.node.module +
                                QStringLiteral("\n.") + dotted(e.node.oid) + QLatin1Char('\n') +
                                e.node.description;
            // The line breaks between the fields keep a match from running across two of them, and
            // the dot put before the OID lets ".1.3.6.1.2.1.1.1" match.
            QVERIFY2(all.toLower().contains(needle), qPrintable(names.last()));
        }
    }
    for (const QString& name : mustFind) {
        QVERIFY2(names.contains(name), qPrintable(name));
    }
    if (count >= 0) {
        QCOMPARE(int(found.size()), count);
    }
    // An empty needle would be held by every entry and make the count the size of the index, while
    // the search is expected to give none.
    if (!needle.isEmpty() && !needle.contains(QStringLiteral("::"))) {
        // And no node that holds it is left out.
        int holding = 0;
        for (int i = 0; i < m_index.size(); ++i) {
            const MibNodeIndex::Entry& e = m_index.at(i);
            // The entry's own search fields are compared as they are with a lower-case needle, so
            // they must hold lower-case text, and dotted must begin with a dot for the row that
            // searches with one.
            if (e.label.contains(needle) || e.module.contains(needle) ||
                e.dotted.contains(needle) || e.description.contains(needle)) {
                ++holding;
            }
        }
        // The matches are distinct and were each shown to hold the text, so equal counts mean
        // equal sets.
        QCOMPARE(int(found.size()), holding);
    }
}

void TestMibNodeIndexCore::ancestorsOfMatches() {
    const std::vector<int> found = m_index.search(QStringLiteral("orvPortSpeed"));
    QCOMPARE(int(found.size()), 1);
    const std::vector<int> shown = m_index.withAncestors(found);
    QStringList labels;
    for (int i : shown) {
        labels << m_index.at(i).node.label;
    }
    // From the root down to the match, nothing else.
    const Oid speed = m_index.at(found.front()).node.oid;
    // An OID of n numbers has n prefixes, itself included, and each is one node on the path. For
    // ifDescr, 1.3.6.1.2.1.2.2.1.2, that would be ten.
    QCOMPARE(int(shown.size()), int(speed.size()));
    QCOMPARE(labels.first(), QStringLiteral("iso"));
    QCOMPARE(labels.last(), QStringLiteral("orvPortSpeed"));
    QVERIFY(labels.contains(QStringLiteral("enterprises")));
    QVERIFY(labels.contains(QStringLiteral("orvPortEntry")));
    QVERIFY(m_index.withAncestors({}).empty());
}

// The rows name whole lines that must occur; their order and further lines are not checked.
void TestMibNodeIndexCore::nodeText_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("scalar") << "SNMPv2-MIB::sysDescr"
                            << QStringList{"OID: .1.3.6.1.2.1.1.1", "Kind: scalar",
                                           "Name: sysDescr",        "Module: SNMPv2-MIB",
                                           "Access: read-only",     "Status: current",
                                           "Description:"};
    QTest::newRow("column with an enumeration")
        << "ORVANE-TEST-MIB::orvPortStatus"
        << QStringList{"Kind: column", "Name: orvPortStatus", "Module: ORVANE-TEST-MIB",
                       "Syntax: INTEGER { up(1), down(2), testing(3) }"};
    QTest::newRow("row with its INDEX")
        << "ORVANE-TEST-MIB::orvPortEntry"
        << QStringList{"Kind: row", "Name: orvPortEntry", "Index: orvPortIndex",
                       "Description:", "One port."};
    QTest::newRow("group") << "SNMPv2-MIB::system"
                           << QStringList{"OID: .1.3.6.1.2.1.1", "Kind: group", "Name: system",
                                          "Module: SNMPv2-MIB"};
    QTest::newRow("notification") << "IF-MIB::linkDown"
                                  << QStringList{"Kind: notification", "Name: linkDown"};
}

void TestMibNodeIndexCore::nodeText() {
    QFETCH(QString, name);
    QFETCH(QStringList, lines);
    MibNode node;
    // The node is read from the tree and not from the index, so this test does not depend on
    // m_index.
    QCOMPARE(m_tree.node(oidOf(name.toLatin1().constData()), node, true), Lookup::Known);
    const QStringList text = orv::mib::nodeText(node).split(QLatin1Char('\n'));
    // The list is searched for an equal line, so a longer line that merely contains the words does
    // not count.
    for (const QString& line : lines) {
        QVERIFY2(text.contains(line),
                 qPrintable(line + QStringLiteral(" not in:\n") + text.join(QLatin1Char('\n'))));
    }
    // The same facts in the same words as the detail dialog's MIB area.
    const orv::mib::ObjectInfo info = m_tree.describeObject(node.oid, nullptr, true);
    // Where the tree has no object description for the node, this comparison is left out. It also
    // goes one way: the node text may say more than infoText does.
    if (info.lookup == Lookup::Known) {
        for (const QString& line : orv::mib::infoText(info).split(QLatin1Char('\n'))) {
            QVERIFY2(text.contains(line), qPrintable(line));
        }
    }
}

// A scalar is asked for by its instance, with ".0" added; tables, columns and groups keep their
// plain name. A root has no module to put before "::", so its number is used.
void TestMibNodeIndexCore::queryText_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("scalar: its instance") << ".1.3.6.1.2.1.1.1"
                                          << "SNMPv2-MIB::sysDescr.0";
    QTest::newRow("test module's scalar") << "ORVANE-TEST-MIB::orvTemperature"
                                          << "ORVANE-TEST-MIB::orvTemperature.0";
    QTest::newRow("table") << ".1.3.6.1.2.1.2.2"
                           << "IF-MIB::ifTable";
    QTest::newRow("column") << "IF-MIB::ifDescr"
                            << "IF-MIB::ifDescr";
    QTest::newRow("group") << ".1.3.6.1.2.1.1"
                           << "SNMPv2-MIB::system";
    QTest::newRow("root: no module") << ".1"
                                     << ".1";
}

void TestMibNodeIndexCore::queryText() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    // Not const, because the scalar rows add the instance number to it below.
    Oid id = oidOf(name.toLatin1().constData());
    const int entry = m_index.find(id);
    QVERIFY(entry >= 0);
    QCOMPARE(orv::mib::queryText(m_index.at(entry).node), text);
    // The text asks for the node (or a scalar's instance) again.
    Oid back;
    QVERIFY(m_tree.toOid(text.toStdString(), back));
    // For sysDescr the text resolves to 1.3.6.1.2.1.1.1.0 while id ends in 1.1.1, so the 0 has to
    // be added before the two can agree.
    if (text.endsWith(QStringLiteral(".0"))) {
        id.push_back(0);
    }
    QCOMPARE(dotted(back), dotted(id));
}

// Uses an index of its own so that m_index stays whole as the measure for the size. The tree is
// the shared one, so expectLoad has to be followed by loadDone before anything else can use it.
void TestMibNodeIndexCore::loadingAnnounced() {
    MibNodeIndex index;
    m_tree.expectLoad();
    QCOMPARE(index.build(m_tree, false), Lookup::Loading);
    QVERIFY(index.isEmpty());
    m_tree.loadDone();
    // No modules are loaded again: the tree still has those from initTestCase, so ending the
    // announced load is enough to get the full index.
    QCOMPARE(index.build(m_tree, false), Lookup::Known);
    QCOMPARE(index.size(), m_index.size());
}

// No slot needs a window, so a QCoreApplication will do. The .moc file is included below because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestMibNodeIndexCore)
#include "tst_mibnodeindexcore.moc"
