// The query without any window: runQuery against real agents on 127.0.0.1
// (snmpsimd serving tests/data, snmpd, the hostile agent), with an observer
// that records every call in order.
#include <QThread>
#include <QtTest>

#include <memory>
#include <stdexcept>

#include "HostileAgent.h"
#include "TestAgent.h"
#include "mib/MibFolders.h"
#include "mib/MibTree.h"
#include "query/Query.h"
#include "snmp/Oid.h"

using orv::QueryAction;
using orv::QueryRequest;
using orv::ResultRow;
using orv::test::HostileAgent;
using orv::test::TestAgent;

namespace {

// Request() falls back to this wait; tests that talk to the hostile agent or to a silent port pass
// kShortTimeoutMs instead.
constexpr std::int32_t kTimeoutMs = 3000;
// The timeout text in requestFails_data spells out this number together with kShortTimeoutMs ("500
// ms, 1 retries."), so a change to either constant must be made there too.
constexpr std::int32_t kRetries = 1;
// Towards the hostile agent and silent ports: short, so that failures come soon.
constexpr std::int32_t kShortTimeoutMs = 500;

const QString kTypes = QStringLiteral(".1.3.6.1.4.1.99999.1");
// The subtree that the hostile agent answers from; a well-behaved walk of it gives 1.0 to 5.0.
const QString kTree = QStringLiteral(".1.3.6.1.4.1.99999.9");

// Every call as one line: "busy", "row <oid>", "stop?", "error <text>" (with
// " | <reason>" when there is one), "ready", "closed".
class Recorder : public orv::QueryObserver {
public:
    // `stopAfter`: stopRequested() is true once this many rows have come (-1: never).
    // `throwAt`: row() throws std::runtime_error at this row (1-based; 0: never).
    explicit Recorder(int stopAfter = -1, int throwAt = 0)
        : m_stopAfter(stopAfter), m_throwAt(throwAt) {}

    void busy() override { note(QStringLiteral("busy")); }
    // The row is stored and noted before the throw, so a refused row still appears in the call
    // list. exceptionBecomesError expects it there, just before the error line.
    void row(const ResultRow& row) override {
        rows.append(row);
        note(QStringLiteral("row ") + row.oid);
        // The size is taken after the append, which makes m_throwAt count from 1. With 2, the
        // first row compares 1 and passes, the second compares 2 and throws; 0 never matches
        // because the size is at least 1 here.
        if (rows.size() == m_throwAt) {
            throw std::runtime_error("the row was refused");
        }
    }
    void error(const QString& text, const QString& reason) override {
        note(QStringLiteral("error ") + text +
             (reason.isEmpty() ? QString() : QStringLiteral(" | ") + reason));
    }
    void ready() override { note(QStringLiteral("ready")); }
    void closed() override { note(QStringLiteral("closed")); }
    // Being asked is recorded as well, so a test sees when a walk asks and that a Get does not.
    // This const method therefore writes to calls and threads, which is why both are mutable.
    bool stopRequested() const override {
        note(QStringLiteral("stop?"));
        // A walk asks after a row, so limits 0 and 1 both end it after the first one. A negative
        // limit fails the first comparison and never stops anything.
        return m_stopAfter >= 0 && rows.size() >= m_stopAfter;
    }

    mutable QStringList calls;
    // Copies of the reported rows, for tests that check name, type or value; calls keeps just the
    // oid.
    QList<ResultRow> rows;
    mutable QSet<Qt::HANDLE> threads;  // the threads the calls came on

private:
    // Each observer method goes through here, so calls has the exact order and threads has each
    // thread that was used. There is no lock: read the recorder after runQuery has returned or its
    // thread has been waited for.
    void note(const QString& call) const {
        calls << call;
        threads.insert(QThread::currentThreadId());
    }

    int m_stopAfter;
    int m_throwAt;
};

// The request keeps a pointer to the tree, not a copy, so the tree must outlive the query. The
// tests pass m_tree, which lives as long as the test object.
QueryRequest Request(const orv::mib::MibTree& tree, int action, const QString& agent,
                     const QString& community, const QString& oid,
                     std::int32_t timeoutMs = kTimeoutMs) {
    QueryRequest request;
    // The action travels as a plain int (1 Get, 2 GetNext, 3 Walk) so that data rows can also hold
    // values outside that range, such as 0, 4 and -1.
    request.action = static_cast<QueryAction>(action);
    request.agent = agent;
    request.community = community;
    request.oidText = oid;
    request.timeoutMs = timeoutMs;
    request.retries = kRetries;
    request.mib = &tree;
    return request;
}

// The calls of a query that got busy: its rows (each followed by the stop
// question in a walk), then an error if one is given, then the end.
QStringList Calls(const QStringList& rowOids, bool walk, const QString& error = QString()) {
    // For two rows a and b of a walk the list is busy, row a, stop?, row b, stop?, ready, closed:
    // 1 + 2 * 2 + 2 = 7 entries.
    QStringList calls{QStringLiteral("busy")};
    for (const QString& oid : rowOids) {
        calls << QStringLiteral("row ") + oid;
        if (walk) {
            calls << QStringLiteral("stop?");
        }
    }
    // An empty text adds no line, which lets errorStatus_data pass QString() for the walk that
    // must end quietly.
    if (!error.isEmpty()) {
        calls << QStringLiteral("error ") + error;
    }
    // A query that was refused before it got busy has neither of these calls; the tests for that
    // compare with a single error line instead of using this helper.
    calls << QStringLiteral("ready") << QStringLiteral("closed");
    return calls;
}

// <prefix>.<first>.0 to <prefix>.<last>.0
QStringList Numbered(const QString& prefix, int first, int last) {
    // Both ends are included: Numbered(kTree, 1, 2) gives kTree.1.0 and kTree.2.0. A last below
    // first gives an empty list.
    QStringList oids;
    for (int n = first; n <= last; ++n) {
        oids << prefix + QStringLiteral(".%1.0").arg(n);
    }
    return oids;
}

// Everything the types data serves, in order.
QStringList TypesTree() {
    // 7 system objects and then 23 typed ones, 30 in all. The system group comes first because
    // .1.3.6.1.2 sorts before .1.3.6.1.4.
    return Numbered(QStringLiteral(".1.3.6.1.2.1.1"), 1, 7) + Numbered(kTypes, 1, 23);
}

// The index is fixed at 1, so this fits answers that put the blame on the first variable binding.
QString StatusText(int status) {
    return QStringLiteral("SnmpMgrRequest: errorStatus = %1, errorIndex = 1.").arg(status);
}

// The first argument is the name that came back, the second the name before it. For an agent
// counting down this reads '...100.0' as asked and '...99.0' as the answer.
QString NotIncreasing(const QString& answer, const QString& asked) {
    return QStringLiteral("SnmpMgrRequest: OID not increasing, '%1' after '%2'.")
        .arg(answer, asked);
}

}  // namespace

// Runs orv::runQuery with a Recorder and, in nearly all tests, compares the complete call list
// with one built by Calls(), so that a missing, extra or misplaced call fails just like a wrong
// row. The MIB tree and the three agents are set up once in initTestCase and shared by the tests.
// Each data function names its columns exactly as the test function fetches them, and a new column
// has to be added on both sides.
class TestQueryCore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void types_data();
    void types();
    void rendered_data();
    void rendered();
    void wholeTree_data();
    void wholeTree();
    void wholeTreeOfSnmpd();
    void hostile_data();
    void hostile();
    void errorStatus_data();
    void errorStatus();
    void emptyInputs_data();
    void emptyInputs();
    void invalidOid_data();
    void invalidOid();
    void unknownAgent_data();
    void unknownAgent();
    void requestFails_data();
    void requestFails();
    void stop_data();
    void stop();
    void exceptionBecomesError();
    void callsComeOnTheQueryThread();

private:
    // Turns names into OIDs and back; requests point into it, so it must not be reloaded while a
    // query runs.
    orv::mib::MibTree m_tree;
    // The three agents are null until initTestCase has started them. The tests use them without a
    // check of their own.
    std::unique_ptr<TestAgent> m_types;
    std::unique_ptr<TestAgent> m_snmpd;
    std::unique_ptr<HostileAgent> m_hostile;
};

// A failed check here makes Qt Test skip the test functions, so none of them meets a null agent.
void TestQueryCore::initTestCase() {
    // The modules must be loaded before the first query: inputs such as sysUpTime.0 and expected
    // names such as SNMPv2-MIB::sysDescr.0 depend on them.
    m_tree.loadModules(orv::mib::standardFolders(QStringLiteral(ORVANE_BUILD_MIBS)));
    m_types = TestAgent::startSnmpsim(QStringLiteral("types"));
    QVERIFY2(m_types, qPrintable(TestAgent::lastStartError()));
    m_snmpd = TestAgent::startSnmpd();
    QVERIFY2(m_snmpd, qPrintable(TestAgent::lastStartError()));
    m_hostile = HostileAgent::start();
    QVERIFY2(m_hostile, qPrintable(HostileAgent::lastStartError()));
}

// Ends the agents by destroying their objects. reset() on a null pointer does nothing, so an agent
// that never started is no problem.
void TestQueryCore::cleanupTestCase() {
    m_types.reset();
    m_snmpd.reset();
    m_hostile.reset();
}

// Get, GetNext and Walk against the types data: the rows and every call, in order.
void TestQueryCore::types_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("oid");
    QTest::addColumn<QStringList>("calls");

    const QString descr = QStringLiteral(".1.3.6.1.2.1.1.1.0");
    QTest::newRow("get") << 1 << descr << Calls({descr}, false);
    // Asked by name, but the row is reported with the numeric OID.
    QTest::newRow("get by name") << 1 << "sysUpTime.0"
                                 << Calls({QStringLiteral(".1.3.6.1.2.1.1.3.0")}, false);
    // GetNext gives the first name after the one asked for, so 1.0 leads to 2.0 and never to
    // itself.
    QTest::newRow("getnext") << 2 << kTypes + ".1.0" << Calls({kTypes + ".2.0"}, false);
    QTest::newRow("getnext from a prefix") << 2 << "1.3.6.1.2.1.1" << Calls({descr}, false);
    // Status 2 is noSuchName. The query got busy first, so the error stands between busy and
    // ready.
    QTest::newRow("get missing object") << 1 << kTypes + ".99.0" << Calls({}, false, StatusText(2));
    QTest::newRow("getnext past the end")
        << 2 << kTypes + ".23.0" << Calls({}, false, StatusText(2));
    // The agent has more names after the seventh, so the walk must notice by itself that the next
    // one lies outside .1.3.6.1.2.1.1 and drop it without asking the stop question.
    QTest::newRow("walk ends where the subtree ends")
        << 3 << ".1.3.6.1.2.1.1" << Calls(Numbered(QStringLiteral(".1.3.6.1.2.1.1"), 1, 7), true);
    // Here nothing follows 23.0 in the agent, so the end comes from the agent and not from leaving
    // the subtree.
    QTest::newRow("walk ends at endOfMibView")
        << 3 << kTypes << Calls(Numbered(kTypes, 1, 23), true);
    QTest::newRow("walk from the middle") << 3 << kTypes + ".20" << Calls({kTypes + ".20.0"}, true);
    // The name after .1.1.0 is .1.2.0, which is not below the starting point, so the walk ends
    // with no row and no error.
    QTest::newRow("walk from a leaf: no row") << 3 << descr << Calls({}, true);
    QTest::newRow("walk past everything: no row") << 3 << ".1.3.6.1.5" << Calls({}, true);
    // A stored action outside 1 to 3: the session is opened, nothing is sent.
    QTest::newRow("action 0") << 0 << descr << Calls({}, false);
    QTest::newRow("action 4") << 4 << descr << Calls({}, false);
    QTest::newRow("action -1") << -1 << descr << Calls({}, false);
}

void TestQueryCore::types() {
    QFETCH(int, action);
    QFETCH(QString, oid);
    QFETCH(QStringList, calls);
    Recorder recorder;
    orv::runQuery(Request(m_tree, action, m_types->address(), m_types->community(), oid), recorder);
    QCOMPARE(recorder.calls, calls);
}

// Each row is named from the MIB and rendered before it is reported.
void TestQueryCore::rendered_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("oid");
    QTest::addColumn<QStringList>("row");  // oid, name, type, value

    QTest::newRow("OCTET STRING") << 1 << "sysDescr.0"
                                  << QStringList{".1.3.6.1.2.1.1.1.0", "SNMPv2-MIB::sysDescr.0",
                                                 "OCTET STRING",
                                                 "Orvane test agent: one object of every type"};
    // The raw number counts hundredths of a second: 12345 is 123.45 s, shown as 2 minutes and 3
    // seconds with the fraction dropped.
    QTest::newRow("TimeTicks") << 1 << ".1.3.6.1.2.1.1.3.0"
                               << QStringList{".1.3.6.1.2.1.1.3.0", "SNMPv2-MIB::sysUpTime.0",
                                              "TimeTicks",
                                              "12345 (0 days, 0 hours, 2 minutes, 3 seconds)"};
    // The smallest 32-bit value. The MIB knows no name below enterprises for it, so the rest of
    // the name stays numeric.
    QTest::newRow("INTEGER, by GetNext")
        << 2 << kTypes + ".1.0"
        << QStringList{kTypes + ".2.0", "SNMPv2-SMI::enterprises.99999.1.2.0", "INTEGER",
                       "-2147483648"};
    // Bytes that are not printable are shown in hex with a blank after each, the last one
    // included; the trailing blank belongs to the expected value.
    QTest::newRow("binary OCTET STRING")
        << 1 << kTypes + ".8.0"
        << QStringList{kTypes + ".8.0", "SNMPv2-SMI::enterprises.99999.1.8.0", "OCTET STRING",
                       "00 FF "};
    // This is 2^64 - 1, which a signed 64-bit number could not hold on the way to the text.
    QTest::newRow("Counter64 maximum")
        << 1 << kTypes + ".21.0"
        << QStringList{kTypes + ".21.0", "SNMPv2-SMI::enterprises.99999.1.21.0", "Counter64",
                       "18446744073709551615"};
}

void TestQueryCore::rendered() {
    QFETCH(int, action);
    QFETCH(QString, oid);
    QFETCH(QStringList, row);
    Recorder recorder;
    orv::runQuery(Request(m_tree, action, m_types->address(), m_types->community(), oid), recorder);
    // QCOMPARE leaves the function when it fails, so rows[0] below is not reached with an empty
    // list.
    QCOMPARE(recorder.rows.size(), 1);
    const ResultRow& got = recorder.rows[0];
    // The parentheses around the list keep its commas from being read as separate macro arguments.
    QCOMPARE((QStringList{got.oid, got.name, got.type, got.value}), row);
}

// "ALL" in any letter case walks the agent's whole tree.
void TestQueryCore::wholeTree_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("all") << "all";
    QTest::newRow("ALL") << "ALL";
    QTest::newRow("All") << "All";
    QTest::newRow("aLl") << "aLl";
}

void TestQueryCore::wholeTree() {
    QFETCH(QString, text);
    QVERIFY(orv::isWholeTreeText(text));
    Recorder recorder;
    orv::runQuery(Request(m_tree, 3, m_types->address(), m_types->community(), text), recorder);
    QCOMPARE(recorder.calls, Calls(TypesTree(), true));
}

// What a real snmpd serves depends on the machine, so this checks the shape and order of the calls
// rather than a fixed list.
void TestQueryCore::wholeTreeOfSnmpd() {
    Recorder recorder;
    orv::runQuery(
        Request(m_tree, 3, m_snmpd->address(), QStringLiteral("public"), QStringLiteral("all")),
        recorder);
    const QStringList& calls = recorder.calls;
    // A lower bound, since the exact number varies. It also makes rows[0] below valid.
    QVERIFY2(recorder.rows.size() > 500, qPrintable(QString::number(recorder.rows.size())));
    QCOMPARE(recorder.rows[0].oid, QStringLiteral(".1.3.6.1.2.1.1.1.0"));
    QCOMPARE(recorder.rows[0].value, QStringLiteral("Orvane test agent: snmpd"));
    // busy, then a row and the stop question for each binding, then the end, no error.
    QCOMPARE(calls.size(), 1 + 2 * recorder.rows.size() + 2);
    QCOMPARE(calls.first(), QStringLiteral("busy"));
    QCOMPARE(calls.mid(calls.size() - 2), (QStringList{"ready", "closed"}));
    for (int i = 0; i < recorder.rows.size(); ++i) {
        // After busy at index 0 the calls come in pairs: row 0 at 1 with its question at 2, row 1
        // at 3 with its question at 4.
        QCOMPARE(calls[1 + 2 * i], QStringLiteral("row ") + recorder.rows[i].oid);
        QCOMPARE(calls[2 + 2 * i], QStringLiteral("stop?"));
    }
    // In the agent's order: every name after the one before.
    orv::snmp::Oid last;
    for (const ResultRow& row : recorder.rows) {
        orv::snmp::Oid id;
        // The names go back to numbers before they are compared, because as text .10 would sort
        // before .2.
        QVERIFY(m_tree.toOid(row.oid.toStdString(), id));
        // Strictly smaller, so a repeated name fails too. In the first round last is still a
        // default-made Oid, which has to sort before the first row.
        QVERIFY2(orv::snmp::oidCmp(last, id) < 0, qPrintable(row.oid));
        last = id;
    }
}

// The hostile agent: its community picks how it misbehaves.
void TestQueryCore::hostile_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("oid");
    QTest::addColumn<QStringList>("calls");

    const QString t = kTree + QLatin1Char('.');
    const QStringList rows = Numbered(kTree, 1, 5);
    QTest::newRow("well-behaved walk") << "normal" << 3 << kTree << Calls(rows, true);
    // The three bindings before the end marker count as rows; nothing behind it in the same answer
    // may be reported.
    QTest::newRow("endOfMibView in the middle of a GetBulk answer")
        << "bulk-end" << 3 << kTree << Calls(rows.mid(0, 3), true);
    QTest::newRow("noSuchObject ends a walk") << "nosuch" << 3 << kTree << Calls({}, true);
    // The same answer that ends a walk quietly is an error for a single GetNext, shown as status
    // 2.
    QTest::newRow("noSuchObject to a GetNext")
        << "nosuch" << 2 << t + "1.0" << Calls({}, false, StatusText(2));
    // The first 1.0 is a row. The second is not later than the one before, so it becomes the error
    // and not a row.
    QTest::newRow("the same name again")
        << "stuck" << 3 << kTree << Calls({t + "1.0"}, true, NotIncreasing(t + "1.0", t + "1.0"));
    // 99 after 100 is a step back just when compared as numbers; as text "99" would sort after
    // "100" and pass.
    QTest::newRow("names going down")
        << "descend" << 3 << kTree
        << Calls({t + "100.0"}, true, NotIncreasing(t + "99.0", t + "100.0"));
    QTest::newRow("a cycle") << "cycle" << 3 << kTree
                             << Calls(rows.mid(0, 3), true, NotIncreasing(t + "1.0", t + "3.0"));
    // A whole-tree walk has no subtree to leave, so the order check is what ends it when the agent
    // goes round in circles.
    QTest::newRow("a cycle in a whole-tree walk")
        << "cycle" << 3 << "ALL"
        << Calls(rows.mid(0, 3), true, NotIncreasing(t + "1.0", t + "3.0"));
}

void TestQueryCore::hostile() {
    QFETCH(QString, mode);
    QFETCH(int, action);
    QFETCH(QString, oid);
    QFETCH(QStringList, calls);
    Recorder recorder;
    // The mode goes in as the community, which is where this agent looks for it.
    orv::runQuery(Request(m_tree, action, m_hostile->address(), mode, oid, kShortTimeoutMs),
                  recorder);
    QCOMPARE(recorder.calls, calls);
}

// An agent that answers with an error status: a Get shows it; a walk shows
// it after the rows before it, except noSuchName, which ends a walk quietly.
void TestQueryCore::errorStatus_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("calls");
    const QStringList rows = Numbered(kTree, 1, 2);
    // 1, 2 and 5 are tooBig, noSuchName and genErr, known since SNMPv1; 18 is inconsistentName,
    // the highest one in SNMPv2.
    for (int status : {1, 2, 5, 18}) {
        QTest::addRow("get, status %d", status)
            << status << 1 << Calls({}, false, StatusText(status));
        QTest::addRow("walk, status %d", status)
            << status << 3 << Calls(rows, true, status == 2 ? QString() : StatusText(status));
    }
}

void TestQueryCore::errorStatus() {
    QFETCH(int, status);
    QFETCH(int, action);
    QFETCH(QStringList, calls);
    Recorder recorder;
    orv::runQuery(
        Request(m_tree, action, m_hostile->address(), QStringLiteral("status-%1").arg(status),
                action == 1 ? kTree + ".1.0" : kTree, kShortTimeoutMs),
        recorder);
    QCOMPARE(recorder.calls, calls);
}

// An empty input: the message and nothing else, whatever the action.
void TestQueryCore::emptyInputs_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("agent");
    QTest::addColumn<QString>("community");
    QTest::addColumn<QString>("oid");
    QTest::newRow("agent empty") << 1 << ""
                                 << "public"
                                 << ".1.3";
    QTest::newRow("community empty") << 2 << "127.0.0.1"
                                     << ""
                                     << ".1.3";
    QTest::newRow("oid empty") << 3 << "127.0.0.1"
                               << "public"
                               << "";
    QTest::newRow("all empty") << 3 << ""
                               << ""
                               << "";
}

void TestQueryCore::emptyInputs() {
    QFETCH(int, action);
    QFETCH(QString, agent);
    QFETCH(QString, community);
    QFETCH(QString, oid);
    Recorder recorder;
    orv::runQuery(Request(m_tree, action, agent, community, oid), recorder);
    // No busy, ready or closed: the check comes before any session exists, so there is nothing to
    // end.
    QCOMPARE(recorder.calls,
             QStringList{"error Input parameters (Agent, Community, Oid) cannot be empty."});
}

// An OID text that cannot be converted: the message and nothing else; no
// session is opened (the agent text would not open one either).
void TestQueryCore::invalidOid_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("oid");
    QTest::newRow("empty sub-identifier") << 1 << "1..3";
    QTest::newRow("unknown name") << 2 << "no-such-object-name";
    // 4294967296 is 2^32, one more than the largest sub-identifier.
    QTest::newRow("sub-identifier too large") << 3 << "1.3.4294967296";
    // The text is not trimmed: with the blank it is neither the whole-tree word nor an OID.
    QTest::newRow("whole tree with a blank") << 3 << " ALL";
}

void TestQueryCore::invalidOid() {
    QFETCH(int, action);
    QFETCH(QString, oid);
    // If one of these texts counted as the whole tree, the conversion error would never be
    // reached.
    QVERIFY(!orv::isWholeTreeText(oid));
    Recorder recorder;
    orv::runQuery(
        Request(m_tree, action, QStringLiteral("no such host"), QStringLiteral("public"), oid),
        recorder);
    QCOMPARE(recorder.calls,
             QStringList{QStringLiteral("error Invalid Oid, '%1', specified.").arg(oid)});
}

// Agent texts refused before any name server is asked (no traffic leaves
// the machine): the open error with its reason, and nothing else.
void TestQueryCore::unknownAgent_data() {
    QTest::addColumn<QString>("agent");
    QTest::newRow("space in the host") << "no such host";
    QTest::newRow("empty label") << "no-such-host..invalid";
    // The largest UDP port is 65535.
    QTest::newRow("port too large") << "127.0.0.1:70000";
}

void TestQueryCore::unknownAgent() {
    QFETCH(QString, agent);
    Recorder recorder;
    orv::runQuery(Request(m_tree, 3, agent, QStringLiteral("public"), QStringLiteral(".1.3")),
                  recorder);
    QCOMPARE(recorder.calls,
             QStringList{QStringLiteral("error SnmpMgrOpen error: 1. | Cannot reach agent '%1': "
                                        "no such host or address.")
                             .arg(agent)});
}

// A request that fails: busy, the request error with its reason, the end.
void TestQueryCore::requestFails_data() {
    QTest::addColumn<bool>("hostile");
    QTest::addColumn<QString>("community");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("error");  // %1: the agent text
    // The %1 stays in the text until requestFails() knows the address, since ports are picked at
    // run time.
    const QString timeout = QStringLiteral(
        "SnmpMgrRequest error: 2. | No response from %1 within "
        "500 ms, 1 retries.");
    QTest::newRow("no agent at the port") << false << "public" << 3 << timeout;
    // Datagrams that cannot be read count as no answer, so this ends with the same timeout as a
    // silent port.
    QTest::newRow("garbage datagrams") << true << "garbage" << 1 << timeout;
    // 0xA7 is the tag of an SNMPv2 trap; a Response has 0xA2. The answer is reported instead of
    // being waited out.
    QTest::newRow("wrong PDU type")
        << true << "wrong-pdu" << 2
        << "SnmpMgrRequest error: 5. | The answer from %1 is no Response (PDU type 0xA7).";
}

void TestQueryCore::requestFails() {
    QFETCH(bool, hostile);
    QFETCH(QString, community);
    QFETCH(int, action);
    QFETCH(QString, error);
    // Without the hostile agent the query goes to a UDP port picked as free, so that no agent
    // answers there.
    const QString agent = hostile ? m_hostile->address()
                                  : QStringLiteral("127.0.0.1:%1").arg(TestAgent::freeUdpPort());
    Recorder recorder;
    orv::runQuery(Request(m_tree, action, agent, community, kTree + ".1.0", kShortTimeoutMs),
                  recorder);
    QCOMPARE(recorder.calls, Calls({}, false, error.arg(agent)));
}

// stopRequested() is asked after every row of a walk and ends it at once;
// a Get never asks.
void TestQueryCore::stop_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("stopAfter");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("walk, stop at once") << 3 << 0 << Calls(Numbered(kTypes, 1, 1), true);
    QTest::newRow("walk, stop after 1") << 3 << 1 << Calls(Numbered(kTypes, 1, 1), true);
    QTest::newRow("walk, stop after 2") << 3 << 2 << Calls(Numbered(kTypes, 1, 2), true);
    // 23 rows are available, so the six after the seventeenth must not be reported.
    QTest::newRow("walk, stop after 17") << 3 << 17 << Calls(Numbered(kTypes, 1, 17), true);
    // With a limit of 0 the recorder would say stop, but a Get still reports its row and closes
    // normally.
    QTest::newRow("get does not ask") << 1 << 0 << Calls({kTypes + ".1.0"}, false);
}

void TestQueryCore::stop() {
    QFETCH(int, action);
    QFETCH(int, stopAfter);
    QFETCH(QStringList, calls);
    Recorder recorder(stopAfter);
    orv::runQuery(Request(m_tree, action, m_types->address(), m_types->community(),
                          action == 3 ? kTypes : kTypes + ".1.0"),
                  recorder);
    QCOMPARE(recorder.calls, calls);
}

// An exception thrown while the query is busy is reported with its text; the
// query still ends and closes its session.
void TestQueryCore::exceptionBecomesError() {
    Recorder recorder(-1, 2);
    orv::runQuery(Request(m_tree, 3, m_types->address(), m_types->community(), kTypes), recorder);
    // Starts from the calls of a one-row walk (busy, row, stop?, ready, closed) and adds what the
    // refused second row leaves behind.
    QStringList calls = Calls(Numbered(kTypes, 1, 1), true);
    // size() - 2 is the place just before ready: index 3 of five entries here and, after this
    // insert, index 4 of six for the error. The second row has no stop question, because the
    // exception came first.
    calls.insert(calls.size() - 2, QStringLiteral("row ") + kTypes + ".2.0");
    calls.insert(calls.size() - 2, QStringLiteral("error the row was refused"));
    QCOMPARE(recorder.calls, calls);
}

// Every call comes on the thread that runs the query.
void TestQueryCore::callsComeOnTheQueryThread() {
    Recorder recorder;
    Qt::HANDLE queryThread = nullptr;
    const QueryRequest request = Request(m_tree, 3, m_types->address(), m_types->community(),
                                         QStringLiteral(".1.3.6.1.2.1.1"));
    // Declared after the recorder and the request that the lambda uses by reference, so it is
    // destroyed before them.
    std::unique_ptr<QThread> thread(QThread::create([&] {
        queryThread = QThread::currentThreadId();
        orv::runQuery(request, recorder);
    }));
    thread->start();
    // Only after this wait may the recorder and queryThread be read here. The limit of 30 s keeps
    // a hanging query from blocking the test run.
    QVERIFY(thread->wait(30000));
    QCOMPARE(recorder.calls, Calls(Numbered(QStringLiteral(".1.3.6.1.2.1.1"), 1, 7), true));
    // Without this check the next one would prove little, as a query run on the test's own thread
    // would pass it too.
    QVERIFY(queryThread != QThread::currentThreadId());
    QCOMPARE(recorder.threads, QSet<Qt::HANDLE>{queryThread});
}

// Makes a main() with a QCoreApplication, so no display is needed. The moc file below is included
// because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestQueryCore)
#include "tst_querycore.moc"
