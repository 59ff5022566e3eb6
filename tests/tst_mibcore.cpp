// MIB modules without any window: the catalog of a load with the parser's
// reasons, hostile files, the folder list of the settings store, and names
// waiting for a load in the background.
#include <QtTest>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <optional>

#include "mib/MibCatalog.h"
#include "mib/MibFolders.h"
#include "mib/MibLoader.h"
#include "mib/MibTree.h"
#include "mib/ParserMessages.h"
#include "snmp/Oid.h"

using orv::mib::Catalog;
using orv::mib::ModuleEntry;
using orv::mib::ModuleState;

// QtTest keeps the cells of a data table by meta type, and ModuleState is a column type in
// catalogReasons_data and hostileFiles_data. The macro has to stand at global scope, outside the
// anonymous namespace, and ahead of the first addColumn or QFETCH that uses the enum.
Q_DECLARE_METATYPE(orv::mib::ModuleState)

namespace {

// ORVANE_TEST_DATA has to expand to a plain string literal: it is joined with the literal after it
// at compile time, inside QStringLiteral. The path is therefore fixed when the test is built.
const QString kGood = QStringLiteral(ORVANE_TEST_DATA "/mibs/good");
const QString kProblems = QStringLiteral(ORVANE_TEST_DATA "/mibs/problems");

// The build's own MIB folder goes in as the program folder, so even an empty user list still
// brings the standard modules that the test modules import from.
QStringList foldersWith(const QStringList& user) {
    return orv::mib::searchFolders(QStringLiteral(ORVANE_BUILD_MIBS), user);
}

// The pointer leads into the catalog's own entries, so the caller has to keep that Catalog alive
// and unchanged while using it. Only the file name is compared, not the folder: if two folders
// hold the same name, the entry that comes first is returned. A name that is not listed gives
// nullptr.
const ModuleEntry* entryOf(const Catalog& catalog, const QString& fileName) {
    for (const ModuleEntry& e : catalog.entries) {
        if (QFileInfo(e.file).fileName() == fileName) {
            return &e;
        }
    }
    return nullptr;
}

// Text that cannot be turned into an OID leaves the name empty, so a comparison fails with a
// readable difference. The function keeps its state in locals, apart from the tree, and
// backgroundLoadHoldsNames calls it from two threads.
QString nameOf(const orv::mib::MibTree& tree, const QString& dotted) {
    orv::snmp::Oid id;
    std::string name;
    if (tree.toOid(dotted.toStdString(), id)) {
        tree.nameOf(id, name);
    }
    return QString::fromStdString(name);
}

// True only if the file opened and took the full number of bytes. The QFile closes as the function
// returns, which flushes its buffer, so a load started afterwards reads the whole content.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The start of a module that imports what the hostile files below use.
const QByteArray kModuleHead =
    "IMPORTS OBJECT-TYPE, Integer32, enterprises FROM SNMPv2-SMI;\n"
    "orvHostile OBJECT IDENTIFIER ::= { enterprises 99999 43 }\n";

}  // namespace

// QtTest runs the slots in the order declared, and they share one tree. catalogReasons and
// catalogCountsAndText read the catalog that initTestCase left behind, so a test that loads other
// folders must stay below them. From laterFileIsUsed on, each test that needs the tree first loads
// the folders it wants and relies on nothing from the tests before.
class TestMibCore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void parserMessages_data();
    void parserMessages();
    void catalogReasons_data();
    void catalogReasons();
    void catalogCountsAndText();
    void nothingOnStandardError();
    void laterFileIsUsed();
    void namesFromTheNewModules();
    void hostileFiles_data();
    void hostileFiles();
    void specialFiles();
    void folderList_data();
    void folderList();
    void backgroundLoadHoldsNames();

private:
    // Holds the modules and catalog of the latest load, whichever test ran it.
    orv::mib::MibTree m_tree;
};

void TestMibCore::initTestCase() {
    const Catalog catalog = m_tree.loadModules(foldersWith({kGood, kProblems}));
    // A load is complete even when some of its modules fail: the problems folder holds files that
    // end as NotLoaded and NotAModule.
    QVERIFY(catalog.complete);
    // A lower bound, so that modules added to the shipped set do not break the test.
    QVERIFY(catalog.loadedCount() >= 12);
}

// Each row pairs a raw parser line with the fields readParserMessage should take from it. Values
// must be streamed in the order of the columns and with their types. A bare literal becomes a
// QString, so raw text is wrapped in QByteArray, and the kind travels as an int.
void TestMibCore::parserMessages_data() {
    using Kind = orv::mib::ParserMessage::Kind;
    QTest::addColumn<int>("priority");
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("module");

    // The place is cut from the text, together with the line break, and goes into file and line.
    // The absent module stays in the text alone; the module field remains empty.
    QTest::newRow("missing module")
        << 3 << QByteArray("Cannot find module (ABSENT-MIB): At line 4 in /m/a.mib\n")
        << int(Kind::MissingModule) << "Cannot find module (ABSENT-MIB)"
        << "/m/a.mib" << 4 << "";
    // This form ends in a path in brackets and has no line number, so the line is 0. "module #-1"
    // is part of the text and must not be taken for a line.
    QTest::newRow("missing symbol")
        << 4 << QByteArray("Did not find 'fooBar' in module #-1 (/m/a.mib)\n")
        << int(Kind::MissingSymbol) << "Did not find 'fooBar' in module #-1"
        << "/m/a.mib" << 0 << "";
    // The path runs to the end of the message, so a space within it does not cut it short.
    QTest::newRow("syntax error")
        << 3 << QByteArray("Bad format of optional clauses (=): At line 12 in /m/b c.mib\n")
        << int(Kind::Problem) << "Bad format of optional clauses (=)"
        << "/m/b c.mib" << 12 << "";
    QTest::newRow("end of file") << 3 << QByteArray("Expected \"(\" (EOF): At line 7 in /m/t.mib\n")
                                 << int(Kind::Problem) << "Expected \"(\" (EOF)"
                                 << "/m/t.mib" << 7 << "";
    QTest::newRow("undefined identifier")
        << 4 << QByteArray("Undefined identifier: snmp near line 54 of /m/RFC-1215.mib\n")
        << int(Kind::Problem) << "Undefined identifier: snmp"
        << "/m/RFC-1215.mib" << 54 << "";
    // No file is given, but the module is: the word between "in" and the colon. The text stays
    // whole.
    QTest::newRow("unlinked") << 4 << QByteArray("Unlinked OID in RFC-1215: snmp# ::= { snmp 0 }\n")
                              << int(Kind::Problem)
                              << "Unlinked OID in RFC-1215: snmp# ::= { snmp 0 }"
                              << "" << 0 << "RFC-1215";
    // Worded much like the row above, yet it counts as noise, and then the module field stays
    // empty although the text names X-MIB.
    QTest::newRow("cannot adopt") << 4 << QByteArray("Cannot adopt OID in X-MIB: a ::= { b 7 }\n")
                                  << int(Kind::Noise) << "Cannot adopt OID in X-MIB: a ::= { b 7 }"
                                  << "" << 0 << "";
    QTest::newRow("two names")
        << 4 << QByteArray("Warning: ip.21 is both ipRoutingTable and ipRouteTable (/m/R.mib)\n")
        << int(Kind::Note) << "Warning: ip.21 is both ipRoutingTable and ipRouteTable"
        << "/m/R.mib" << 0 << "";
    // The file reported is the earlier one, /m/1/A.mib, which is the copy that has been replaced.
    // laterFileIsUsed shows the same from the catalog's side.
    QTest::newRow("duplicate") << 4
                               << QByteArray(
                                      "Warning: Module A-MIB was in /m/1/A.mib now is /m/2/A.mib\n")
                               << int(Kind::Duplicate)
                               << "Warning: Module A-MIB was in /m/1/A.mib now is /m/2/A.mib"
                               << "/m/1/A.mib" << 0 << "A-MIB";
    // The range 25..39 must not be read as a place: line stays 0 and file stays empty.
    QTest::newRow("macro") << 4
                           << QByteArray("OBJECT-TYPE MACRO (lines 25..39 parsed and ignored).\n")
                           << int(Kind::Noise)
                           << "OBJECT-TYPE MACRO (lines 25..39 parsed and ignored)."
                           << "" << 0 << "";
    QTest::newRow("search path") << 3 << QByteArray("MIB search path: /a:/b\n") << int(Kind::Noise)
                                 << "MIB search path: /a:/b"
                                 << "" << 0 << "";
    // Neither byte may reach the text as it is. The control byte 01 and the invalid byte ff each
    // become one U+FFFD, written here as ef bf bd, and the place after them is still found.
    QTest::newRow("binary token") << 3
                                  << QByteArray("Bad operator (\x01\xff): At line 2 in /m/x.mib\n")
                                  << int(Kind::Problem)
                                  << QString::fromUtf8("Bad operator (\xef\xbf\xbd\xef\xbf\xbd)")
                                  << "/m/x.mib" << 2 << "";
}

void TestMibCore::parserMessages() {
    QFETCH(int, priority);
    QFETCH(QByteArray, raw);
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, file);
    QFETCH(int, line);
    QFETCH(QString, module);
    const orv::mib::ParserMessage m = orv::mib::readParserMessage(priority, raw);
    QCOMPARE(int(m.kind), kind);
    QCOMPARE(m.text, text);
    QCOMPARE(m.file, file);
    QCOMPARE(m.line, line);
    QCOMPARE(m.module, module);
    // The node that was not there, when the message names one.
    const bool unplaced = m.text.startsWith(QStringLiteral("Undefined identifier")) ||
                          m.text.startsWith(QStringLiteral("Unlinked OID"));
    // Both kinds of message name snmp, but in different spots: after the colon in "Undefined
    // identifier: snmp", and within the braces of "snmp# ::= { snmp 0 }", where the label snmp# is
    // the new node and not the absent one. Other messages leave the field empty, even one like
    // "Did not find 'fooBar'".
    QCOMPARE(m.undefinedIdentifier, unplaced ? QStringLiteral("snmp") : QString());
}

void TestMibCore::catalogReasons_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("module");
    QTest::addColumn<ModuleState>("state");
    QTest::addColumn<QString>("reason");

    QTest::newRow("enterprise module") << "ORVANE-TEST-MIB.mib"
                                       << "ORVANE-TEST-MIB" << ModuleState::Loaded << "";
    QTest::newRow("shipped module") << "IF-MIB.mib"
                                    << "IF-MIB" << ModuleState::Loaded << "";
    // Its traps hang below "snmp", which RFC1213-MIB, read after it, defines.
    QTest::newRow("placed once another module is read") << "RFC-1215.mib"
                                                        << "RFC-1215" << ModuleState::Loaded << "";
    // A reason is put together from the file name without its folder, the line, the parser's text
    // and the symbols the import was to bring. The parser's own message names only the module, as
    // the first row of parserMessages_data shows. The module still counts as loaded.
    QTest::newRow("missing import")
        << "ORVANE-MISSING-IMPORT-MIB.mib"
        << "ORVANE-MISSING-IMPORT-MIB" << ModuleState::LoadedWithProblems
        << "ORVANE-MISSING-IMPORT-MIB.mib, line 10: Cannot find module (ORVANE-ABSENT-MIB), "
           "needed for orvAbsentRoot, OrvAbsentCounter";
    // The module's name is known although the module was not loaded, so the catalog can show which
    // one failed.
    QTest::newRow("syntax error")
        << "ORVANE-SYNTAX-ERROR-MIB.mib"
        << "ORVANE-SYNTAX-ERROR-MIB" << ModuleState::NotLoaded
        << "ORVANE-SYNTAX-ERROR-MIB.mib, line 16: Bad format of optional clauses (=)";
    // No module name is found in the page, so that field is empty and the reason says what the
    // file is.
    QTest::newRow("saved web page")
        << "ORVANE-SAVED-PAGE.mib"
        << "" << ModuleState::NotAModule << "ORVANE-SAVED-PAGE.mib: an HTML page, not a MIB module";
}

void TestMibCore::catalogReasons() {
    QFETCH(QString, fileName);
    QFETCH(QString, module);
    QFETCH(ModuleState, state);
    QFETCH(QString, reason);
    // The catalog of initTestCase, kept in a local because the entry pointer below leads into it.
    const Catalog catalog = m_tree.lastCatalog();
    const ModuleEntry* e = entryOf(catalog, fileName);
    QVERIFY2(e, qPrintable(fileName));
    QCOMPARE(e->module, module);
    // Comparing the texts instead of the enum values makes a failure print words.
    QCOMPARE(orv::mib::stateText(e->state), orv::mib::stateText(state));
    QCOMPARE(e->reason, reason);
    QVERIFY(!e->reason.contains(QLatin1Char('\n')));
    // Loaded modules and files that are no modules may have no parser messages. A module with
    // problems or one not loaded must have at least one to account for its state.
    if (state != ModuleState::Loaded && state != ModuleState::NotAModule) {
        QVERIFY(!e->messages.isEmpty());
    }
}

void TestMibCore::catalogCountsAndText() {
    const Catalog catalog = m_tree.lastCatalog();
    // Counted again entry by entry, so that problemCount and isProblem cannot drift apart.
    int problems = 0;
    for (const ModuleEntry& e : catalog.entries) {
        problems += e.isProblem() ? 1 : 0;
    }
    QCOMPARE(catalog.problemCount(), problems);
    // The three modules made to fail, and what the shipped set brings.
    QVERIFY(catalog.problemCount() >= 3);
    // Only the start is fixed; the summary may go on after the two counts.
    QVERIFY(catalog.summary().startsWith(QStringLiteral("%1 MIB modules loaded, %2 problems")
                                             .arg(catalog.loadedCount())
                                             .arg(catalog.problemCount())));
    const ModuleEntry* page = entryOf(catalog, QStringLiteral("ORVANE-SAVED-PAGE.mib"));
    QVERIFY(page);
    // Four fields parted by tabs: module, state, reason and file. An empty module name is written
    // as "-", which keeps the columns in place.
    QCOMPARE(Catalog::entryLine(*page),
             QStringLiteral("-\tNot a MIB module\t%1\t%2").arg(page->reason, page->file));
    // Folders come in the order searched, and their files by name.
    QCOMPARE(catalog.folders.last(), kProblems);
    // The problems folder was searched last and SYNTAX sorts after SAVED and MISSING, so this file
    // closes the list.
    QCOMPARE(QFileInfo(catalog.entries.back().file).fileName(),
             QStringLiteral("ORVANE-SYNTAX-ERROR-MIB.mib"));
}

void TestMibCore::nothingOnStandardError() {
    // Every message of the parser goes to the catalog, none to the terminal.
    QTemporaryFile captured;
    QVERIFY(captured.open());
    // Text buffered before the switch has to go to the real terminal, or it would be counted as
    // the parser's.
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    QVERIFY(saved >= 0);
    // Redirecting the descriptor itself also catches what the parser's C code prints through
    // stderr; replacing a Qt message handler would not.
    QVERIFY(::dup2(captured.handle(), STDERR_FILENO) >= 0);
    const Catalog catalog = m_tree.loadModules(foldersWith({kGood, kProblems}));
    // Flushed while the descriptor still leads to the temporary file. Later, buffered text would
    // land on the terminal and the test would miss it.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    // The checks wait until the descriptor is restored: a failing QVERIFY returns at once and
    // would leave stderr redirected for the tests that follow.
    QVERIFY(catalog.problemCount() >= 3);
    // Shows that the parser did have something to say; without it, an empty capture would prove
    // nothing.
    int messages = 0;
    for (const ModuleEntry& e : catalog.entries) {
        messages += e.messages.size();
    }
    QVERIFY(messages > 0);
    QCOMPARE(QFile(captured.fileName()).size(), 0);
}

void TestMibCore::laterFileIsUsed() {
    QTemporaryDir first;
    QTemporaryDir second;
    QVERIFY(QFile::copy(kGood + QStringLiteral("/ORVANE-TEST-MIB.mib"),
                        first.filePath(QStringLiteral("ORVANE-TEST-MIB.mib"))));
    // The second copy gets another file name so that entryOf can tell the two apart. The .txt
    // ending also shows that modules are not chosen by extension.
    QVERIFY(QFile::copy(kGood + QStringLiteral("/ORVANE-TEST-MIB.mib"),
                        second.filePath(QStringLiteral("copy.txt"))));
    const Catalog catalog = m_tree.loadModules(foldersWith({first.path(), second.path()}));
    const ModuleEntry* hidden = entryOf(catalog, QStringLiteral("ORVANE-TEST-MIB.mib"));
    const ModuleEntry* used = entryOf(catalog, QStringLiteral("copy.txt"));
    QVERIFY(hidden && used);
    QCOMPARE(used->state, ModuleState::Loaded);
    QCOMPARE(hidden->state, ModuleState::NotUsed);
    // The replaced file's reason points to the full path of the file in use, so a user with two
    // copies can find both.
    QCOMPARE(hidden->reason, QStringLiteral("ORVANE-TEST-MIB.mib: module ORVANE-TEST-MIB is also "
                                            "in %1, which is used")
                                 .arg(used->file));
    QCOMPARE(nameOf(m_tree, QStringLiteral(".1.3.6.1.4.1.99999.40.1.10.1.3.1")),
             QStringLiteral("ORVANE-TEST-MIB::orvPortStatus.1"));
}

void TestMibCore::namesFromTheNewModules() {
    // Without the folder the objects have numbers only; with it, names.
    m_tree.loadModules(foldersWith({}));
    // This also shows that a load replaces the earlier one: the name was known at the end of
    // laterFileIsUsed. Without the module, naming stops at the deepest node it knows, enterprises,
    // and writes the rest as numbers.
    QCOMPARE(nameOf(m_tree, QStringLiteral(".1.3.6.1.4.1.99999.40.1.10.1.3.1")),
             QStringLiteral("SNMPv2-SMI::enterprises.99999.40.1.10.1.3.1"));
    m_tree.loadModules(foldersWith({kGood}));
    QCOMPARE(nameOf(m_tree, QStringLiteral(".1.3.6.1.4.1.99999.40.1.10.1.3.1")),
             QStringLiteral("ORVANE-TEST-MIB::orvPortStatus.1"));
    // Loading a user folder must not cost the standard modules their names.
    QCOMPARE(nameOf(m_tree, QStringLiteral(".1.3.6.1.2.1.1.1.0")),
             QStringLiteral("SNMPv2-MIB::sysDescr.0"));
    orv::snmp::Oid id;
    // The way back, from name to numbers: orvPortMac is column 4 of the table, so instance 2 ends
    // in 4.2. oidToA writes no leading dot.
    QVERIFY(m_tree.toOid("ORVANE-TEST-MIB::orvPortMac.2", id));
    QCOMPARE(QString::fromStdString(orv::snmp::oidToA(id)),
             QStringLiteral("1.3.6.1.4.1.99999.40.1.10.1.4.2"));
}

void TestMibCore::hostileFiles_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<ModuleState>("state");
    QTest::addColumn<QString>("reasonStart");

    const QByteArray module = "ORVANE-HOSTILE-MIB DEFINITIONS ::= BEGIN\n" + kModuleHead;
    QTest::newRow("truncated") << "truncated.mib"
                               << module + "orvCut OBJECT-TYPE\n SYNTAX INTEGER { up(1),\n do"
                               << ModuleState::NotLoaded
                               << "truncated.mib, line 6: Expected \"(\" (EOF)";
    // A parser that called itself for each brace could run out of stack here. The row wants an
    // ordinary error on the line of the braces.
    QTest::newRow("nested braces")
        << "braces.mib"
        << module + "orvDeep OBJECT IDENTIFIER ::= " + QByteArray(400000, '{') + "\nEND\n"
        << ModuleState::NotLoaded << "braces.mib, line 4: Expected label or number ({)";
    // 200000 times 13 bytes, about 2.6 MB on a single line and with no END.
    QTest::newRow("nested sequences")
        << "sequences.mib"
        << module + "orvDeep OBJECT-TYPE SYNTAX " + QByteArray("SEQUENCE { a ").repeated(200000) +
               "\n"
        << ModuleState::NotLoaded << "sequences.mib, line 4: Should be ACCESS ({)";
    QTest::newRow("nested ranges")
        << "ranges.mib"
        << module + "orvDeep OBJECT-TYPE SYNTAX Integer32 " + QByteArray(400000, '(') + "\nEND\n"
        << ModuleState::NotLoaded << "ranges.mib, line 4: Expected \")\" (()";
    // The expected reason stops before the line number, which this row leaves open.
    QTest::newRow("10 MB of one line")
        << "oneline.mib" << module + QByteArray(10 * 1024 * 1024, 'a') + "\nEND\n"
        << ModuleState::NotLoaded << "oneline.mib, line ";
    QByteArray noise(200000, '\0');
    for (int i = 0; i < noise.size(); ++i) {
        // Looks random but is the same on each run. The values stay within 0 to 250 and start with
        // 13, 151; zero bytes are among them. The largest product, 199999 * 7919, still fits a
        // 32-bit int.
        noise[i] = static_cast<char>((i * 7919 + 13) % 251);
    }
    // The same bytes in two rows: after a module's first line they are a module that failed to
    // load; alone, in the next row, they are no module.
    QTest::newRow("binary after a module's first line")
        << "binary.mib"
        << "ORVANE-BINARY-MIB DEFINITIONS ::= BEGIN\n" + noise << ModuleState::NotLoaded
        << "binary.mib, line ";
    QTest::newRow("binary") << "noise.bin" << noise << ModuleState::NotAModule
                            << "noise.bin: binary data, not a MIB module";
    QTest::newRow("empty") << "empty.mib" << QByteArray() << ModuleState::NotAModule
                           << "empty.mib: the file is empty, not a MIB module";
    QTest::newRow("one long word") << "word.txt" << QByteArray(10 * 1024 * 1024, 'x')
                                   << ModuleState::NotAModule << "word.txt: not a MIB module";
    // Well formed, only long: it loads.
    QTest::newRow("10 MB description")
        << "description.mib"
        << module +
               "orvLong OBJECT-TYPE SYNTAX Integer32 MAX-ACCESS read-only STATUS current "
               "DESCRIPTION \"" +
               QByteArray(10 * 1024 * 1024, 'q') + "\" ::= { orvHostile 1 }\nEND\n"
        << ModuleState::Loaded << "";
}

// The hostile file shares its folder with a good module, so each row checks both what is said
// about the bad file and that its neighbour still loads.
void TestMibCore::hostileFiles() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(ModuleState, state);
    QFETCH(QString, reasonStart);
    QTemporaryDir folder;
    QVERIFY(writeFile(folder.filePath(fileName), content));
    QVERIFY(QFile::copy(kGood + QStringLiteral("/ORVANE-TEST-MIB.mib"),
                        folder.filePath(QStringLiteral("ORVANE-TEST-MIB.mib"))));

    const Catalog catalog = m_tree.loadModules(foldersWith({folder.path()}));
    QVERIFY(catalog.complete);
    const ModuleEntry* hostile = entryOf(catalog, fileName);
    QVERIFY(hostile);
    // Gathered only to be shown when the state is wrong. File and text go in through one arg call,
    // so a percent sign in the file name is not taken for the next placeholder.
    QStringList said;
    for (const auto& m : hostile->messages) {
        said << QStringLiteral("%1 %2 %3 %4").arg(int(m.kind)).arg(m.line).arg(m.file, m.text);
    }
    QVERIFY2(hostile->state == state, qPrintable(said.join(QLatin1Char('\n'))));
    // An empty expectation means that there must be no reason. startsWith alone would accept
    // anything, since each string starts with the empty one.
    QVERIFY2(
        reasonStart.isEmpty() ? hostile->reason.isEmpty() : hostile->reason.startsWith(reasonStart),
        qPrintable(hostile->reason));
    // Reasons stay short whatever the file holds: the parser may quote a token, and one row has a
    // line of 10 MB.
    QVERIFY(hostile->reason.size() < 400);
    QVERIFY(!hostile->reason.contains(QLatin1Char('\n')));
    QVERIFY(hostile->messages.size() <= orv::mib::kMaxMessages);

    // Nothing else changes: the other modules load and name their objects.
    const ModuleEntry* good = entryOf(catalog, QStringLiteral("ORVANE-TEST-MIB.mib"));
    QVERIFY(good);
    QCOMPARE(good->state, ModuleState::Loaded);
    QCOMPARE(entryOf(catalog, QStringLiteral("SNMPv2-MIB.mib"))->state, ModuleState::Loaded);
    QCOMPARE(nameOf(m_tree, QStringLiteral(".1.3.6.1.4.1.99999.40.1.10.1.3.1")),
             QStringLiteral("ORVANE-TEST-MIB::orvPortStatus.1"));
    QCOMPARE(nameOf(m_tree, QStringLiteral(".1.3.6.1.2.1.2.2.1.8.1")),
             QStringLiteral("IF-MIB::ifOperStatus.1"));
}

void TestMibCore::specialFiles() {
    // A pipe would hold the parser forever; it, a link to nothing, a folder
    // and the names net-snmp leaves out are not read.
    QTemporaryDir folder;
    QVERIFY(::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("pipe.mib"))).constData(),
                     0600) == 0);
    // The target is never created, so the link leads nowhere.
    QVERIFY(QFile::link(folder.filePath(QStringLiteral("nowhere")),
                        folder.filePath(QStringLiteral("dangling.mib"))));
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("SUB-MIB.mib")));
    // The content is a proper module, so it can only be the name that keeps these files out.
    for (const char* skipped : {".hidden.mib", "#autosave#", "backup.mib~"}) {
        QVERIFY(writeFile(folder.filePath(QLatin1String(skipped)),
                          "X-MIB DEFINITIONS ::= BEGIN\nEND\n"));
    }
    const Catalog catalog = m_tree.loadModules(foldersWith({folder.path()}));
    QVERIFY(catalog.complete);
    // Files that might have been meant as modules are listed with a reason, unlike those in the
    // next loop, which do not appear in the catalog at all.
    for (const char* name : {"pipe.mib", "dangling.mib"}) {
        const ModuleEntry* e = entryOf(catalog, QLatin1String(name));
        QVERIFY(e);
        QCOMPARE(e->state, ModuleState::NotAModule);
        QCOMPARE(e->reason, QLatin1String(name) + QStringLiteral(": not a regular file"));
    }
    for (const char* name : {"SUB-MIB.mib", ".hidden.mib", "#autosave#", "backup.mib~"}) {
        QVERIFY2(!entryOf(catalog, QLatin1String(name)), name);
    }
}

void TestMibCore::folderList_data() {
    QTest::addColumn<QStringList>("folders");
    QTest::newRow("none") << QStringList();
    QTest::newRow("one") << QStringList{QStringLiteral("/opt/vendor/mibs")};
    // The literal is split after \xad because b is a hex digit too: unsplit, the escape would
    // swallow it.
    QTest::newRow("several, with spaces and accents")
        << QStringList{QStringLiteral("/home/a/My MIBs"),
                       QString::fromUtf8("/srv/m\xc3\xad"
                                         "bs"),
                       QStringLiteral("/x")};
}

void TestMibCore::folderList() {
    QFETCH(QStringList, folders);
    const QByteArray data = orv::mib::encodeFolderList(folders);
    // Holds for the empty list as well, and the row "none" then has to decode to no folders, not
    // to one empty name.
    QVERIFY(data.endsWith('\0'));
    QCOMPARE(orv::mib::decodeFolderList(data), folders);

    // The standard folders come first, and a folder counts once.
    const QStringList search =
        orv::mib::searchFolders(QStringLiteral("/p/mibs/"), folders + folders);
    // Given without the closing slash, while the search above had one. The next comparison
    // therefore also shows that both spellings lead to the same folder text.
    const QStringList standard = orv::mib::standardFolders(QStringLiteral("/p/mibs"));
    QCOMPARE(search.mid(0, standard.size()), standard);
    // The folders were passed twice, and each appears once, in its first place.
    QCOMPARE(search.mid(standard.size()), folders);
    QCOMPARE(standard.first(), QStringLiteral("/p/mibs"));
    QCOMPARE(standard.at(1), QDir::homePath() + QStringLiteral("/.snmp/mibs"));
}

void TestMibCore::backgroundLoadHoldsNames() {
    // Starts without the test module, so the names below can come only from the load in the
    // background.
    m_tree.loadModules(foldersWith({}));
    orv::mib::MibLoader loaderObject(m_tree);
    orv::mib::MibLoader* loader = &loaderObject;
    // Set up before the load starts, so the signal cannot be missed.
    QSignalSpy finished(loader, &orv::mib::MibLoader::finished);
    QVERIFY(loader->load(foldersWith({kGood})));
    // Asked for, not necessarily done: naming waits for it, on any thread.
    QString fromThread;
    // The thread writes to a local of this function. It may be read only after wait has returned,
    // which also keeps the variable alive long enough.
    QThread* namer = QThread::create([this, &fromThread] {
        fromThread = nameOf(m_tree, QStringLiteral(".1.3.6.1.4.1.99999.40.1.10.1.8.2"));
    });
    namer->start();
    // No event loop has run since the load was asked for, so naming cannot depend on the finished
    // signal having been delivered here.
    QCOMPARE(nameOf(m_tree, QStringLiteral(".1.3.6.1.4.1.99999.40.1.10.1.3.1")),
             QStringLiteral("ORVANE-TEST-MIB::orvPortStatus.1"));
    QVERIFY(namer->wait(60000));
    delete namer;
    QCOMPARE(fromThread, QStringLiteral("ORVANE-TEST-MIB::orvPortSpeed.2"));
    // wait reports only a signal that arrives during the call; the count covers one recorded
    // earlier.
    QVERIFY(finished.wait(60000) || finished.count() == 1);
    QVERIFY(loader->catalog());
    QCOMPARE(loader->catalog()->folders, foldersWith({kGood}));
    // The same folders again: nothing to do.
    QVERIFY(!loader->load(foldersWith({kGood})));
    // A load that was turned down must not leave the loader marked as busy.
    QVERIFY(!loader->isLoading());
}

// A core application is enough: the signal spy needs an event loop, but no display. The moc output
// is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestMibCore)
#include "tst_mibcore.moc"
