// The MIB Modules window's line about standard modules that files import and
// no folder holds: which modules it names, that it is hidden when none is
// missing, that it follows a new load, and what a screen reader reads of it.
// The folders here are loaded as they are (the build's MIB folder and small
// modules written for each case), without the system's, so that what the
// machine has installed does not matter.
#include <QtTest>

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>

#include <memory>

#include "GuiFixture.h"
#include "MainWindow.h"
#include "mib/MibCatalog.h"
#include "mib/MibLoader.h"
#include "mib/MibModulesWindow.h"

using orv::MibModulesWindow;
using orv::test::findByName;
using orv::test::GuiFixture;

namespace {

const QString kBuildMibs = QStringLiteral(ORVANE_BUILD_MIBS);

// The GUI fixture's loader, once the fixture is set up.
orv::mib::MibLoader* g_loader = nullptr;

orv::mib::MibLoader* loader() {
    return g_loader;
}

// Loads exactly `folders` and waits for the load to end.
bool loadFolders(const QStringList& folders) {
    loader()->load(folders, true);
    return QTest::qWaitFor(
        [&folders] {
            return !loader()->isLoading() && loader()->catalog() &&
                   loader()->catalog()->folders == folders;
        },
        60000);
}

// A module named `name` that imports each of `imports` (a module name, a
// space, a symbol of it) beside what it needs from SNMPv2-SMI, and has one
// object of its own.
QByteArray moduleText(const QString& name, const QStringList& imports, int arc) {
    QByteArray text = name.toLatin1() +
                      " DEFINITIONS ::= BEGIN\n\nIMPORTS\n"
                      "    OBJECT-TYPE, Integer32, enterprises\n"
                      "        FROM SNMPv2-SMI";
    for (const QString& import : imports) {
        const QStringList parts = import.split(QLatin1Char(' '));
        text += "\n    " + parts.at(1).toLatin1() + "\n        FROM " + parts.at(0).toLatin1();
    }
    text += ";\n\n";
    text += "orvMissing" + QByteArray::number(arc) +
            " OBJECT-TYPE\n"
            "    SYNTAX      Integer32\n"
            "    MAX-ACCESS  read-only\n"
            "    STATUS      current\n"
            "    DESCRIPTION \"Placed below an imported node.\"\n"
            "    ::= { enterprises 99999 " +
            QByteArray::number(arc) + " }\n\nEND\n";
    return text;
}

// Writes "<name>.mib" files into `dir`: each entry is "NAME:import;import".
bool writeModules(const QTemporaryDir& dir, const QStringList& modules) {
    int arc = 60;
    for (const QString& spec : modules) {
        const QString name = spec.section(QLatin1Char(':'), 0, 0);
        const QString importList = spec.section(QLatin1Char(':'), 1);
        const QStringList imports = importList.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        QFile file(dir.filePath(name + QStringLiteral(".mib")));
        if (!file.open(QIODevice::WriteOnly) || file.write(moduleText(name, imports, arc++)) < 0) {
            return false;
        }
    }
    return true;
}

QString accessibleName(QObject* object) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<no accessible interface>");
}

bool accessiblyHidden(QObject* object) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface && iface->state().invisible;
}

}  // namespace

class TestMibMissing : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void missingLine_data();
    void missingLine();
    void lineFollowsLoads();

private:
    GuiFixture gui;
};

void TestMibMissing::initTestCase() {
    QVERIFY(gui.setUp());
    g_loader = &gui.mibLoader();
    QVERIFY2(QFileInfo::exists(kBuildMibs + QStringLiteral("/SNMPv2-SMI.mib")),
             "the build's MIB folder has no SNMPv2-SMI: run the set-up that fetches the modules");
}

void TestMibMissing::missingLine_data() {
    QTest::addColumn<QStringList>("modules");  // "NAME:MODULE symbol;MODULE symbol"
    QTest::addColumn<QStringList>("named");    // the modules the line names, in its order
    QTest::addColumn<int>("problems");         // of the files written

    // Standard modules that a folder holds are not missing.
    QTest::newRow("nothing missing")
        << QStringList{QStringLiteral("ORVANE-PLAIN-MIB:SNMPv2-TC DisplayString;IF-MIB ifMIB")}
        << QStringList{} << 0;
    QTest::newRow("one standard module")
        << QStringList{QStringLiteral("ORVANE-AGENT-MIB:SNMP-FRAMEWORK-MIB snmpModules")}
        << QStringList{QStringLiteral("SNMP-FRAMEWORK-MIB")} << 1;
    // Named once however many files import them, sorted by name.
    QTest::newRow("several, once each")
        << QStringList{QStringLiteral("ORVANE-A-MIB:SNMP-VIEW-BASED-ACM-MIB vacmMIBObjects;"
                                      "INET-ADDRESS-MIB InetAddress"),
                       QStringLiteral("ORVANE-B-MIB:HCNUM-TC CounterBasedGauge64;"
                                      "SNMP-VIEW-BASED-ACM-MIB vacmMIBObjects"),
                       QStringLiteral("ORVANE-C-MIB:INET-ADDRESS-MIB InetAddressType")}
        << QStringList{QStringLiteral("HCNUM-TC"), QStringLiteral("INET-ADDRESS-MIB"),
                       QStringLiteral("SNMP-VIEW-BASED-ACM-MIB")}
        << 3;
    // A module that is no standard one is missing all the same: a problem in
    // the list, but not named on the line.
    QTest::newRow("not a standard module")
        << QStringList{QStringLiteral("ORVANE-VENDOR-MIB:ORVANE-ABSENT-MIB orvAbsentRoot")}
        << QStringList{} << 1;
    QTest::newRow("standard and not")
        << QStringList{QStringLiteral("ORVANE-MIXED-MIB:ORVANE-ABSENT-MIB orvAbsentRoot;"
                                      "SNMPv2-PDU PDUs")}
        << QStringList{QStringLiteral("SNMPv2-PDU")} << 1;
}

void TestMibMissing::missingLine() {
    QFETCH(QStringList, modules);
    QFETCH(QStringList, named);
    QFETCH(int, problems);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeModules(dir, modules));
    QVERIFY(loadFolders({kBuildMibs, dir.path()}));
    const auto catalog = loader()->catalog();

    // The problems are reported as before, one for each file that misses an import.
    int filesWithProblems = 0;
    for (const orv::mib::ModuleEntry& e : catalog->entries) {
        if (e.file.startsWith(dir.path()) && e.isProblem()) {
            ++filesWithProblems;
            QVERIFY2(e.reason.contains(QStringLiteral("Cannot find module")), qPrintable(e.reason));
        }
    }
    QCOMPARE(filesWithProblems, problems);
    QCOMPARE(catalog->missingStandardImports(), named);

    MibModulesWindow window(nullptr, *loader());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* line = findByName<QLabel>(&window, "lblMissing");
    QVERIFY(line);
    QCOMPARE(window.shownCount(), int(catalog->entries.size()));
    if (named.isEmpty()) {
        QVERIFY(line->isHidden());
        QVERIFY(accessiblyHidden(line));
        return;
    }
    QVERIFY(line->isVisible());
    QVERIFY(!accessiblyHidden(line));
    const QString expected =
        (named.size() == 1
             ? QStringLiteral("Standard module imported but not installed on this system: ")
             : QStringLiteral("Standard modules imported but not installed on this system: ")) +
        named.join(QStringLiteral(", "));
    QCOMPARE(line->text(), expected);
    // One line of text, and what a screen reader reads is that line.
    QVERIFY(!line->text().contains(QLatin1Char('\n')));
    QCOMPARE(accessibleName(line), expected);
    // Above the list.
    QVERIFY(line->geometry().bottom() <
            findByName<QTableView>(&window, "lstModules")->geometry().top());
}

void TestMibMissing::lineFollowsLoads() {
    QTemporaryDir missing;
    QTemporaryDir complete;
    QVERIFY(missing.isValid() && complete.isValid());
    QVERIFY(writeModules(missing, {QStringLiteral("ORVANE-NEEDY-MIB:IP-MIB ip")}));
    QVERIFY(writeModules(complete, {QStringLiteral("ORVANE-PLAIN-MIB:SNMPv2-TC DisplayString")}));

    QVERIFY(loadFolders({kBuildMibs, complete.path()}));
    MibModulesWindow window(nullptr, *loader());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* line = findByName<QLabel>(&window, "lblMissing");
    QVERIFY(line);
    QVERIFY(line->isHidden());

    // A load while the window is open brings the line; the next one without
    // a missing module takes it away again.
    QVERIFY(loadFolders({kBuildMibs, missing.path()}));
    QTRY_VERIFY(line->isVisible());
    QCOMPARE(line->text(),
             QStringLiteral("Standard module imported but not installed on this system: IP-MIB"));
    QCOMPARE(accessibleName(line), line->text());

    QVERIFY(loadFolders({kBuildMibs, complete.path()}));
    QTRY_VERIFY(line->isHidden());
    QVERIFY(accessiblyHidden(line));
}

QTEST_MAIN(TestMibMissing)
#include "tst_mibmissing.moc"
