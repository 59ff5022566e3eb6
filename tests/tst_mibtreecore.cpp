// The MIB tree as a browser sees it, without any window: a node by its OID
// with its kind and the MIB's facts about it, a node's children in numeric
// order, nodes that do not exist, the same texts as the detail dialog's, and
// the answer while a load has been announced. The modules are the build's
// own and the test module.
#include <QtTest>

#include <QDir>
#include <QProcess>

#include "mib/MibFolders.h"
#include "mib/MibTree.h"
#include "snmp/Oid.h"

using orv::mib::Lookup;
using orv::mib::MibNode;
using orv::mib::NodeKind;
using orv::snmp::Oid;

// QTest keeps the cells of its data tables by meta-type, so NodeKind needs this before kinds_data
// adds a column of it. The macro must stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(orv::mib::NodeKind)

namespace {

// ORVANE_TEST_DATA has to be a string literal given by the build, because it is joined with the
// path at compile time.
const QString kGood = QStringLiteral(ORVANE_TEST_DATA "/mibs/good");

// The tests compare OIDs as dotted text, so that a failed QCOMPARE prints both sides in a readable
// form.
QString dotted(const Oid& id) {
    return QString::fromStdString(orv::snmp::oidToA(id));
}

// Keeps the order of the nodes, so that one comparison with an expected list checks order, count
// and labels together.
QStringList labelsOf(const std::vector<MibNode>& nodes) {
    QStringList labels;
    for (const MibNode& node : nodes) {
        labels << node.label;
    }
    return labels;
}

}  // namespace

// The tests share m_tree, which initTestCase fills once and the others read. Only loadingAnnounced
// changes its state, and it ends the announced load again. A test must not create a MibTree of its
// own here: a second one beside m_tree stops the program, which is why oneTreeAtATime works in
// child processes.
class TestMibTreeCore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void kinds_data();
    void kinds();
    void childrenInNumericOrder();
    void roots();
    void facts_data();
    void facts();
    void sameTextsAsTheDetail_data();
    void sameTextsAsTheDetail();
    void noSuchNode_data();
    void noSuchNode();
    void loadingAnnounced();
    void oneTreeAtATime_data();
    void oneTreeAtATime();

private:
    // The OID of a MIB name; fails the test when there is none.
    Oid oidOf(const char* name) const;

    orv::mib::MibTree m_tree;
};

// QVERIFY returns without a value and so cannot be used in this function. An unknown name gives a
// warning and the id as toOid left it, and the caller's own checks decide whether the test fails.
Oid TestMibTreeCore::oidOf(const char* name) const {
    Oid id;
    if (!m_tree.toOid(name, id)) {
        qWarning("no OID for %s", name);
    }
    return id;
}

// QtTest runs this before the tests. A skip or a failure here keeps all of them from running, so
// they may assume that the modules are loaded.
void TestMibTreeCore::initTestCase() {
    // This one module stands for the whole set that the build fetches.
    if (!QDir(QStringLiteral(ORVANE_BUILD_MIBS)).exists(QStringLiteral("IF-MIB.mib"))) {
        QSKIP("the build has no MIB modules (scripts/setup fetches them)");
    }
    // Both folders are needed: the build's modules define the IF-MIB and SNMPv2-MIB names in the
    // tables below, and kGood adds those of ORVANE-TEST-MIB.
    const orv::mib::Catalog catalog =
        m_tree.loadModules(orv::mib::searchFolders(QStringLiteral(ORVANE_BUILD_MIBS), {kGood}));
    QVERIFY(catalog.complete);
}

// hasChildren speaks of nodes of the MIB, not of values on an agent. A table has its row below it
// and a row its columns, while a scalar or a column is a leaf although an agent has instances
// under it.
void TestMibTreeCore::kinds_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("module");
    QTest::addColumn<NodeKind>("kind");
    QTest::addColumn<bool>("hasChildren");
    QTest::newRow("group") << "SNMPv2-MIB::system"
                           << "system"
                           << "SNMPv2-MIB" << NodeKind::Group << true;
    QTest::newRow("module identity") << "IF-MIB::ifMIB"
                                     << "ifMIB"
                                     << "IF-MIB" << NodeKind::Group << true;
    QTest::newRow("scalar") << "SNMPv2-MIB::sysDescr"
                            << "sysDescr"
                            << "SNMPv2-MIB" << NodeKind::Scalar << false;
    QTest::newRow("table") << "IF-MIB::ifTable"
                           << "ifTable"
                           << "IF-MIB" << NodeKind::Table << true;
    QTest::newRow("row") << "IF-MIB::ifEntry"
                         << "ifEntry"
                         << "IF-MIB" << NodeKind::Row << true;
    // ifXEntry has AUGMENTS in place of an INDEX clause and must still count as a row.
    QTest::newRow("row that augments") << "IF-MIB::ifXEntry"
                                       << "ifXEntry"
                                       << "IF-MIB" << NodeKind::Row << true;
    QTest::newRow("column") << "IF-MIB::ifDescr"
                            << "ifDescr"
                            << "IF-MIB" << NodeKind::Column << false;
    QTest::newRow("notification") << "IF-MIB::linkDown"
                                  << "linkDown"
                                  << "IF-MIB" << NodeKind::Notification << false;
    QTest::newRow("object group") << "IF-MIB::ifGeneralInformationGroup"
                                  << "ifGeneralInformationGroup"
                                  << "IF-MIB" << NodeKind::Other << false;
    QTest::newRow("compliance") << "IF-MIB::ifCompliance3"
                                << "ifCompliance3"
                                << "IF-MIB" << NodeKind::Other << false;
    QTest::newRow("test module's column") << "ORVANE-TEST-MIB::orvPortSpeed"
                                          << "orvPortSpeed"
                                          << "ORVANE-TEST-MIB" << NodeKind::Column << false;
}

void TestMibTreeCore::kinds() {
    QFETCH(QString, name);
    QFETCH(QString, label);
    QFETCH(QString, module);
    QFETCH(NodeKind, kind);
    QFETCH(bool, hasChildren);
    const Oid id = oidOf(name.toLatin1().constData());
    // Tells a name that did not resolve from a lookup that went wrong: an empty OID would give
    // Unknown in the next check, as noSuchNode expects.
    QVERIFY(!id.empty());
    MibNode node;
    // With true the call may wait for a load, and with false it does not, which is what
    // loadingAnnounced relies on.
    QCOMPARE(m_tree.node(id, node, true), Lookup::Known);
    QCOMPARE(dotted(node.oid), dotted(id));
    QCOMPARE(node.label, label);
    QCOMPARE(node.module, module);
    QCOMPARE(node.kind, kind);
    QCOMPARE(node.hasChildren, hasChildren);
}

void TestMibTreeCore::childrenInNumericOrder() {
    const Oid entry = oidOf("IF-MIB::ifEntry");
    std::vector<MibNode> children;
    QCOMPARE(m_tree.children(entry, children, true), Lookup::Known);
    QCOMPARE(labelsOf(children),
             (QStringList{"ifIndex",       "ifDescr",        "ifType",
                          "ifMtu",         "ifSpeed",        "ifPhysAddress",
                          "ifAdminStatus", "ifOperStatus",   "ifLastChange",
                          "ifInOctets",    "ifInUcastPkts",  "ifInNUcastPkts",
                          "ifInDiscards",  "ifInErrors",     "ifInUnknownProtos",
                          "ifOutOctets",   "ifOutUcastPkts", "ifOutNUcastPkts",
                          "ifOutDiscards", "ifOutErrors",    "ifOutQLen",
                          "ifSpecific"}));
    // The columns of ifEntry are numbered from 1 without a gap, so the index gives the last
    // number: children[1] is ifDescr and must be ifEntry's OID followed by 2, that is
    // 1.3.6.1.2.1.2.2.1.2.
    for (std::size_t i = 0; i < children.size(); ++i) {
        Oid expected = entry;
        expected.push_back(static_cast<std::uint32_t>(i + 1));
        QCOMPARE(dotted(children[i].oid), dotted(expected));
        QCOMPARE(children[i].kind, NodeKind::Column);
    }

    // Numeric order, not the order of the module or of the labels.
    std::vector<MibNode> groups;
    QCOMPARE(m_tree.children(oidOf("SNMPv2-SMI::mib-2"), groups, true), Lookup::Known);
    // Without enough groups the loop below would compare nothing and pass, and front() needs at
    // least one element.
    QVERIFY(groups.size() >= 3);
    for (std::size_t i = 1; i < groups.size(); ++i) {
        // Siblings differ only in their last number, so back() is enough to compare them. The
        // comparison is strict, so a node listed twice fails as well.
        QVERIFY2(groups[i - 1].oid.back() < groups[i].oid.back(), qPrintable(groups[i].label));
    }
    QCOMPARE(groups.front().label, QStringLiteral("system"));

    // A node without children has none.
    std::vector<MibNode> none{MibNode()};
    // The vector starts with one element, so an empty result shows that children() clears what the
    // caller passed in and does not append to it.
    QCOMPARE(m_tree.children(oidOf("IF-MIB::ifDescr"), none, true), Lookup::Known);
    QVERIFY(none.empty());
}

void TestMibTreeCore::roots() {
    std::vector<MibNode> roots;
    // For children() the empty OID means the level above the roots and is Known, whereas node()
    // answers Unknown for it.
    QCOMPARE(m_tree.children(Oid(), roots, true), Lookup::Known);
    // Numeric order again: ccitt is 0, iso is 1 and joint-iso-ccitt is 2, so roots[1] below is
    // iso.
    QCOMPARE(labelsOf(roots), (QStringList{"ccitt", "iso", "joint-iso-ccitt"}));
    QCOMPARE(dotted(roots[1].oid), QStringLiteral("1"));
    // No module defines them.
    QVERIFY(roots[1].module.isEmpty());
}

// An empty string or list in a row is an expectation too: the node must not have that fact.
// Descriptions are long, so only their beginning is given.
void TestMibTreeCore::facts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("syntax");
    QTest::addColumn<QString>("displayHint");
    QTest::addColumn<QString>("units");
    QTest::addColumn<QString>("access");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("indexes");
    QTest::addColumn<QString>("descriptionStart");
    // For a textual convention the syntax is its name, a colon and the base type with its range.
    // The display hint comes from the convention.
    QTest::newRow("column with a textual convention")
        << "IF-MIB::ifDescr"
        << "DisplayString: OCTET STRING (SIZE (0..255))"
        << "255a" << QString() << "read-only"
        << "current" << QStringList()
        << "A textual string containing information about the interface.";
    QTest::newRow("enumeration") << "IF-MIB::ifAdminStatus"
                                 << "INTEGER { up(1), down(2), testing(3) }" << QString()
                                 << QString() << "read-write"
                                 << "current" << QStringList()
                                 << "The desired state of the interface.";
    QTest::newRow("units") << "ORVANE-TEST-MIB::orvPortSpeed"
                           << "Gauge32" << QString() << "Mbit/s"
                           << "read-only"
                           << "current" << QStringList() << "The port's speed.";
    QTest::newRow("row") << "IF-MIB::ifEntry" << QString() << QString() << QString()
                         << "not-accessible"
                         << "current" << QStringList{"ifIndex"}
                         << "An entry containing management information";
    // The index expected here is that of ifEntry, the row which ifXEntry augments.
    QTest::newRow("row that augments")
        << "IF-MIB::ifXEntry" << QString() << QString() << QString() << "not-accessible"
        << "current" << QStringList{"ifIndex"} << "An entry containing additional management";
    QTest::newRow("group") << "SNMPv2-MIB::system" << QString() << QString() << QString()
                           << QString() << QString() << QStringList() << QString();
}

void TestMibTreeCore::facts() {
    QFETCH(QString, name);
    QFETCH(QString, syntax);
    QFETCH(QString, displayHint);
    QFETCH(QString, units);
    QFETCH(QString, access);
    QFETCH(QString, status);
    QFETCH(QStringList, indexes);
    QFETCH(QString, descriptionStart);
    MibNode node;
    QCOMPARE(m_tree.node(oidOf(name.toLatin1().constData()), node, true), Lookup::Known);
    QCOMPARE(node.syntax, syntax);
    QCOMPARE(node.displayHint, displayHint);
    QCOMPARE(node.units, units);
    QCOMPARE(node.access, access);
    QCOMPARE(node.status, status);
    QCOMPARE(node.indexes, indexes);
    // Each text starts with the empty string, so startsWith alone would let a node pass that has a
    // description where none is expected.
    if (descriptionStart.isEmpty()) {
        QVERIFY(node.description.isEmpty());
    } else {
        QVERIFY2(node.description.startsWith(descriptionStart), qPrintable(node.description));
    }
}

// A browser and the detail dialog show the same facts of an object.
void TestMibTreeCore::sameTextsAsTheDetail_data() {
    QTest::addColumn<QString>("name");
    for (const char* name : {"IF-MIB::ifDescr", "IF-MIB::ifAdminStatus", "IF-MIB::ifPhysAddress",
                             "SNMPv2-MIB::sysUpTime", "ORVANE-TEST-MIB::orvTemperature",
                             "ORVANE-TEST-MIB::orvBootTime", "ORVANE-TEST-MIB::orvPortFeatures"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

// Compares two answers of the tree with each other and not with fixed texts; facts() is the test
// that pins the texts themselves. The indexes are not compared here.
void TestMibTreeCore::sameTextsAsTheDetail() {
    QFETCH(QString, name);
    const Oid id = oidOf(name.toLatin1().constData());
    MibNode node;
    QCOMPARE(m_tree.node(id, node, true), Lookup::Known);
    const orv::mib::ObjectInfo info = m_tree.describeObject(id, nullptr, true);
    // Checked before the texts, so that two failed lookups with equal empty fields cannot pass.
    QCOMPARE(info.lookup, Lookup::Known);
    QCOMPARE(node.label, info.name);
    QCOMPARE(node.module, info.module);
    QCOMPARE(node.syntax, info.syntax);
    QCOMPARE(node.displayHint, info.displayHint);
    QCOMPARE(node.units, info.units);
    QCOMPARE(node.access, info.access);
    QCOMPARE(node.status, info.status);
    QCOMPARE(node.description, info.description);
}

void TestMibTreeCore::noSuchNode_data() {
    QTest::addColumn<QString>("oid");
    QTest::newRow("below a known node") << "1.3.6.1.4.1.99999.77";
    // 1.3.6.1.2.1.2.2.1.2 is the column ifDescr, and the last 1 picks one interface. The tree must
    // not answer with the column for it.
    QTest::newRow("an instance, not a node") << "1.3.6.1.2.1.2.2.1.2.1";
    QTest::newRow("no root") << "7.1";
    QTest::newRow("empty") << QString();
}

void TestMibTreeCore::noSuchNode() {
    QFETCH(QString, oid);
    Oid id;
    // Skipping empty parts keeps the id empty for the empty text. Otherwise the split would give
    // one empty part, toUInt would make it 0, and the test would ask for the root ccitt, which
    // exists.
    for (const QString& part : oid.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        id.push_back(part.toUInt());
    }
    MibNode node;
    node.label = QStringLiteral("stale");
    QCOMPARE(m_tree.node(id, node, true), Lookup::Unknown);
    // An Unknown answer must leave the caller's node as it was. children() differs: below, its
    // vector has to come back empty.
    QCOMPARE(node.label, QStringLiteral("stale"));
    // The empty OID is left out because children() answers it with the roots, as the test roots()
    // checks.
    if (!id.empty()) {
        std::vector<MibNode> children{MibNode()};
        QCOMPARE(m_tree.children(id, children, true), Lookup::Unknown);
        QVERIFY(children.empty());
    }
}

// While a load has been announced, a reader that does not wait (the UI
// thread) hears Loading; once it is done, the tree answers again.
void TestMibTreeCore::loadingAnnounced() {
    // Resolved before the announcement, so that only the calls under test run while it stands.
    const Oid entry = oidOf("IF-MIB::ifEntry");
    m_tree.expectLoad();
    QVERIFY(m_tree.isLoadExpected());
    MibNode node;
    std::vector<MibNode> children;
    QCOMPARE(m_tree.node(entry, node, false), Lookup::Loading);
    QCOMPARE(m_tree.children(entry, children, false), Lookup::Loading);
    QCOMPARE(m_tree.describeObject(entry, nullptr, false).lookup, Lookup::Loading);
    // No modules were loaded in between, so the tree still holds the earlier ones and the same OID
    // must be Known again. The 22 children below are the columns listed in childrenInNumericOrder.
    m_tree.loadDone();
    QVERIFY(!m_tree.isLoadExpected());
    QCOMPARE(m_tree.node(entry, node, false), Lookup::Known);
    QCOMPARE(node.label, QStringLiteral("ifEntry"));
    QCOMPARE(m_tree.children(entry, children, false), Lookup::Known);
    QCOMPARE(children.size(), std::size_t(22));
}

// A second MibTree while one exists stops the program with a message; one
// after another is fine. Each case runs in a process of its own (see main).
void TestMibTreeCore::oneTreeAtATime_data() {
    QTest::addColumn<QString>("trees");
    QTest::addColumn<bool>("crashes");
    QTest::newRow("two at once") << "together" << true;
    QTest::newRow("one after the other") << "sequential" << false;
}

// Starts this same test program again with a variable in its environment. main sees the variable,
// creates the trees and returns before any test runs, so the child does not start children of its
// own.
void TestMibTreeCore::oneTreeAtATime() {
    QFETCH(QString, trees);
    QFETCH(bool, crashes);
    QProcess child;
    // Begins with the parent's environment, so that the child still finds what it needs to start,
    // such as library paths.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVANE_MIBTREE_TREES"), trees);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    // False when the child could not be started or still runs after 60 seconds.
    QVERIFY(child.waitForFinished(60000));
    const QByteArray errors = child.readAllStandardError();
    if (crashes) {
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        // The message tells the intended stop from a crash for some other reason.
        QVERIFY2(errors.contains("a second MibTree"), errors.constData());
    } else {
        // The exit code has a meaning only after a normal exit, so the status is checked first.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }
}

// Takes the place of QTEST_MAIN because the child cases must be handled before TestMibTreeCore
// exists: it holds a MibTree, and with it even the sequential case would have two at once.
int main(int argc, char* argv[]) {
    // The child processes of oneTreeAtATime.
    const QByteArray trees = qgetenv("ORVANE_MIBTREE_TREES");
    // Without the variable the text is empty, neither case matches and the tests run.
    if (trees == "together") {
        orv::mib::MibTree first;
        orv::mib::MibTree second;
        // Reached only if the second tree did not stop the program; the parent then sees a normal
        // exit and its test fails.
        return 0;
    }
    // The inner braces end the first tree's life before the second is created.
    if (trees == "sequential") {
        { orv::mib::MibTree first; }
        { orv::mib::MibTree second; }
        return 0;
    }
    // Has to exist before the tests run, since oneTreeAtATime asks it for the program's path.
    QCoreApplication app(argc, argv);
    TestMibTreeCore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mibtreecore.moc"
