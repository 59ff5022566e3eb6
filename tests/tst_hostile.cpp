// Queries against a misbehaving agent: whatever it sends, every query ends in
// time with the rows or the message the query rules give, and the window goes
// on working.
#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMessageBox>

#include <memory>

#include "GuiFixture.h"
#include "HostileAgent.h"
#include "MainWindow.h"
#include "QuerySettings.h"
#include "TestAgent.h"
#include "results/ResultModel.h"
#include "widgets/StatusLine.h"

using orv::test::GuiFixture;
using orv::test::HostileAgent;
using orv::test::TestAgent;

namespace {

// Root of the rows expected from the hostile agent; the row OIDs are this plus ".1.0", ".2.0" and
// so on.
const QString kTree = QStringLiteral(".1.3.6.1.4.1.99999.9");
// With one retry a request makes two tries of 500 ms, so it gives up after about 1000 ms.
constexpr int kTimeOut = 500;
constexpr int kRetries = 1;
// Time for one request that is never answered, and slack for a loaded machine.
constexpr int kRequestBound = kTimeOut * (kRetries + 1);
// Added once per query, not per request: a walk of 6 requests may take 6 * 1000 + 3000 = 9000 ms.
constexpr int kSlack = 3000;

}  // namespace

// The agents live for the whole run, while each data row gets a window of its own from init(). A
// test sends its query through run(), compares messages and rows, and most then call
// verifyUsable() on the same window to show that the bad answer left nothing behind.
class TestHostile : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void misbehaving_data();
    void misbehaving();
    void errorStatus_data();
    void errorStatus();
    void lateAnswerDoesNotReachNextQuery();

private:
    void run(int action, const QString& agent, const QString& community, const QString& oid,
             QStringList& messages, qint64& elapsedMs);
    QStringList rowOids() const;
    void verifyUsable();

    GuiFixture gui;
    std::unique_ptr<HostileAgent> m_hostile;
    std::unique_ptr<TestAgent> m_types;
};

void TestHostile::initTestCase() {
    QVERIFY(gui.setUp());
    m_hostile = HostileAgent::start();
    QVERIFY2(m_hostile, qPrintable(HostileAgent::lastStartError()));
    m_types = TestAgent::startSnmpsim(QStringLiteral("types"));
    QVERIFY2(m_types, qPrintable(TestAgent::lastStartError()));
}

void TestHostile::init() {
    QVERIFY(gui.openWindow());
    // The settings are given to each new window, because the time limits and the delayed answers
    // below are worked out from these values.
    gui.window()->setQuerySettings({kTimeOut, kRetries});
}

void TestHostile::cleanup() {
    gui.closeWindow();
}

void TestHostile::cleanupTestCase() {
    m_hostile.reset();
    m_types.reset();
}

// Runs one query to its end and checks that the window is idle again. The action must be 1 (Get),
// 2 (GetNext) or 3 (Walk), as it indexes the command table after subtracting 1. A failed check
// returns from this helper only, so a caller that must stop has to ask QTest::currentTestFailed().
void TestHostile::run(int action, const QString& agent, const QString& community,
                      const QString& oid, QStringList& messages, qint64& elapsedMs) {
    const char* commands[] = {"actGet", "actGetNext", "actWalk"};
    QVERIFY(gui.window()->execute(gui.action(commands[action - 1])));
    gui.fill(agent, community, oid);
    QElapsedTimer clock;
    clock.start();
    const GuiFixture::Outcome outcome = gui.run(60000);
    QVERIFY(outcome.started);
    QVERIFY2(outcome.finished, "the query did not end");
    // Set only once the query has ended; after an earlier failure the caller's values stay as they
    // were.
    elapsedMs = clock.elapsed();
    messages = outcome.texts();
    QCOMPARE(gui.statusLine()->simpleText(), QStringLiteral("Ready"));
    QVERIFY(!gui.window()->isBusy());
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

// Keeps the order of the result rows, so comparisons check order as well as content.
QStringList TestHostile::rowOids() const {
    QStringList out;
    for (const orv::ResultRow& r : gui.results()->rows()) {
        out << r.oid;
    }
    return out;
}

// The same window then runs an ordinary Get against a well-behaved agent.
void TestHostile::verifyUsable() {
    // Clearing may be refused when there are no rows, as after a timeout; an already empty list is
    // accepted too.
    QVERIFY(gui.window()->execute(gui.action("actClear")) || gui.results()->count() == 0);
    QStringList messages;
    qint64 ms = 0;
    run(1, m_types->address(), m_types->community(), QStringLiteral(".1.3.6.1.2.1.1.5.0"), messages,
        ms);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('|')));
    QCOMPARE(rowOids(), QStringList{QStringLiteral(".1.3.6.1.2.1.1.5.0")});
    QCOMPARE(gui.results()->rows()[0].value, QStringLiteral("types"));
}

void TestHostile::misbehaving_data() {
    QTest::addColumn<QString>("mode");  // the community picks the misbehaviour
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("oid");
    QTest::addColumn<QStringList>("rows");  // OID texts of the rows expected
    QTest::addColumn<QString>("message");   // empty: none
    // The requests are not counted; the number only scales the time limit in misbehaving().
    QTest::addColumn<int>("requests");      // most requests the query may send

    const QString t = kTree + QLatin1Char('.');
    const QString timeout = QStringLiteral("SnmpMgrRequest error: 2.");
    const QStringList none;

    // Garbage, a foreign request-id and a truncated message are expected to end like silence, with
    // the timeout message.
    QTest::newRow("garbage datagrams") << "garbage" << 1 << t + "1.0" << none << timeout << 1;
    QTest::newRow("wrong request-id") << "wrong-id" << 1 << t + "1.0" << none << timeout << 1;
    QTest::newRow("truncated message") << "truncated" << 2 << kTree << none << timeout << 1;
    QTest::newRow("wrong PDU type")
        << "wrong-pdu" << 1 << t + "1.0" << none << "SnmpMgrRequest error: 5." << 1;
    QTest::newRow("60 KB OCTET STRING")
        << "big" << 1 << t + "1.0" << QStringList{t + "1.0"} << QString() << 1;
    QTest::newRow("answer late, within the timeout")
        << "delay-200" << 1 << t + "1.0" << QStringList{t + "1.0"} << QString() << 1;
    // 1500 ms is past both tries (2 * 500 ms), whereas the 200 ms above falls within the first.
    QTest::newRow("answer after the timeout")
        << "delay-1500" << 1 << t + "1.0" << none << timeout << 1;
    QTest::newRow("endOfMibView in the middle")
        << "bulk-end" << 3 << kTree << QStringList{t + "1.0", t + "2.0", t + "3.0"} << QString()
        << 4;
    // The same answer is an error for a single GetNext, but in the walk below it just ends the
    // walk without a message.
    QTest::newRow("noSuchObject to a GetNext")
        << "nosuch" << 2 << t + "1.0" << none << "SnmpMgrRequest: errorStatus = 2, errorIndex = 1."
        << 1;
    QTest::newRow("noSuchObject in a walk") << "nosuch" << 3 << kTree << none << QString() << 1;
    // The first answer is kept as a row; the second repeats its name and stops the walk, hence two
    // requests and the same OID twice in the message.
    QTest::newRow("endless chain of the same name")
        << "stuck" << 3 << kTree << QStringList{t + "1.0"}
        << QStringLiteral("SnmpMgrRequest: OID not increasing, '%1' after '%1'.").arg(t + "1.0")
        << 2;
    // The message names the offending OID first and the one before it second: 99.0 comes after
    // 100.0.
    QTest::newRow("endless chain going down")
        << "descend" << 3 << kTree << QStringList{t + "100.0"}
        << QStringLiteral("SnmpMgrRequest: OID not increasing, '%1' after '%2'.")
               .arg(t + "99.0", t + "100.0")
        << 2;
    // The fourth answer goes back to 1.0 after 3.0, so the three rows already received stay and
    // the walk stops there.
    const QString cycle = QStringLiteral("SnmpMgrRequest: OID not increasing, '%1' after '%2'.")
                              .arg(t + "1.0", t + "3.0");
    QTest::newRow("cycle a, b, c, a")
        << "cycle" << 3 << kTree << QStringList{t + "1.0", t + "2.0", t + "3.0"} << cycle << 4;
    QTest::newRow("cycle in a whole-tree walk")
        << "cycle" << 3 << "all" << QStringList{t + "1.0", t + "2.0", t + "3.0"} << cycle << 4;
    // Five rows take six requests, as the last one finds the end.
    QTest::newRow("well-behaved walk")
        << "normal" << 3 << kTree
        << QStringList{t + "1.0", t + "2.0", t + "3.0", t + "4.0", t + "5.0"} << QString() << 6;
}

void TestHostile::misbehaving() {
    QFETCH(QString, mode);
    QFETCH(int, action);
    QFETCH(QString, oid);
    QFETCH(QStringList, rows);
    QFETCH(QString, message);
    QFETCH(int, requests);

    QStringList messages;
    qint64 ms = 0;
    run(action, m_hostile->address(), mode, oid, messages, ms);
    // Without this the comparisons below would run on results of a query that already failed.
    if (QTest::currentTestFailed()) {
        return;
    }
    QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(rowOids(), rows);
    // Each request ends within timeout x (retries + 1).
    QVERIFY2(ms <= requests * kRequestBound + kSlack, qPrintable(QString::number(ms)));
    verifyUsable();
}

// Covers the SNMP error statuses 1 to 18, each with a Get and with a walk, which makes 36 rows.
void TestHostile::errorStatus_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("action");
    for (int status = 1; status <= 18; ++status) {
        QTest::addRow("get, status %d", status) << status << 1;
        QTest::addRow("walk, status %d", status) << status << 3;
    }
}

void TestHostile::errorStatus() {
    QFETCH(int, status);
    QFETCH(int, action);
    QStringList messages;
    // Filled by run() but not checked here; this test looks at messages and rows only.
    qint64 ms = 0;
    // The agent answers the first two rows of a walk, then the error status.
    run(action, m_hostile->address(), QStringLiteral("status-%1").arg(status),
        action == 1 ? kTree + ".1.0" : kTree, messages, ms);
    if (QTest::currentTestFailed()) {
        return;
    }
    const QString text =
        QStringLiteral("SnmpMgrRequest: errorStatus = %1, errorIndex = 1.").arg(status);
    // A Get that fails shows no row, while a walk keeps the two rows that came before the error.
    if (action == 1) {
        QCOMPARE(messages, QStringList{text});
        QCOMPARE(rowOids(), QStringList());
    } else {
        // noSuchName ends a walk without a message.
        QCOMPARE(messages, status == 2 ? QStringList() : QStringList{text});
        QCOMPARE(rowOids(), (QStringList{kTree + ".1.0", kTree + ".2.0"}));
    }
    verifyUsable();
}

void TestHostile::lateAnswerDoesNotReachNextQuery() {
    // The answer to the first Get arrives after it has given up; the next Get
    // on the same window (a new session) must show only its own answer.
    QStringList messages;
    qint64 ms = 0;
    // The Get gives up after about 1000 ms, some 200 ms before an answer delayed by 1200 ms.
    run(1, m_hostile->address(), QStringLiteral("delay-1200"), kTree + ".1.0", messages, ms);
    QCOMPARE(messages, QStringList{QStringLiteral("SnmpMgrRequest error: 2.")});
    // Asks for another row than the first Get, so a stale answer would show up as a wrong OID or
    // value.
    run(1, m_hostile->address(), QStringLiteral("normal"), kTree + ".2.0", messages, ms);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('|')));
    QCOMPARE(rowOids(), QStringList{kTree + ".2.0"});
    QCOMPARE(gui.results()->rows()[0].value, QStringLiteral("row 2"));
    // A retry sent at 500 ms would be answered at about 1700 ms, 700 ms after the first Get gave
    // up, so this wait outlasts it.
    QTest::qWait(1500);  // the stale answers have come and gone
    QCOMPARE(gui.results()->count(), 1);
}

QTEST_MAIN(TestHostile)
#include "tst_hostile.moc"
