// Queries end to end: the main window against real agents on 127.0.0.1.
#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QTableView>

#include <memory>

#include "GuiFixture.h"
#include "MainWindow.h"
#include "QuerySettings.h"
#include "TestAgent.h"
#include "mib/MibTree.h"
#include "query/QueryThread.h"
#include "results/ResultModel.h"
#include "widgets/StatusLine.h"

using orv::test::GuiFixture;
using orv::test::MessageCatcher;
using orv::test::TestAgent;

namespace {

// The four texts of one result row, copied out of the model so that a test can compare them after
// the query.
struct Row {
    QString oid, name, type, value;
};

}  // namespace

// The three agents are started once and shared, while each test gets a new window. A test chooses
// the action, fills the Agent, Community and Oid boxes and calls runAndWait(). Tests that have to
// act in the middle of a query run the command themselves instead and wait for a first row or for
// the busy state.
class TestQuery : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void query_data();
    void query();
    void walkEveryType();
    void walkWholeTreeOfSnmpd();
    void emptyInputs_data();
    void emptyInputs();
    void invalidOidStillEntersHistory();
    void historyUsesStoredCase();
    void unknownHost();
    void timeout();
    void actionOutsideRange();
    void stopDuringWalk();
    void stopDuringGetWaitsForRow();
    void runWhileWorkerOutsideBusyIsIgnored();
    void exitDuringWalk();
    void keysReachCommands();

private:
    void setAction(int index);
    QList<MessageCatcher::Message> runAndWait(int timeoutMs = 30000);
    QList<Row> shownRows() const;

    GuiFixture gui;
    std::unique_ptr<TestAgent> m_types;
    std::unique_ptr<TestAgent> m_slow;
    std::unique_ptr<TestAgent> m_snmpd;
};

void TestQuery::initTestCase() {
    QVERIFY(gui.setUp());
    m_types = TestAgent::startSnmpsim(QStringLiteral("types"));
    QVERIFY2(m_types, qPrintable(TestAgent::lastStartError()));
    m_slow = TestAgent::startSnmpsim(QStringLiteral("slow"));
    QVERIFY2(m_slow, qPrintable(TestAgent::lastStartError()));
    m_snmpd = TestAgent::startSnmpd();
    QVERIFY2(m_snmpd, qPrintable(TestAgent::lastStartError()));
}

void TestQuery::init() {
    // Every test starts from a first start: no settings file.
    QVERIFY(gui.openWindow());
    gui.window()->setQuerySettings({3000, 1});
}

void TestQuery::cleanup() {
    gui.closeWindow();
}

void TestQuery::cleanupTestCase() {
    m_types.reset();
    m_slow.reset();
    m_snmpd.reset();
}

// Chooses the action through its command, as a user would. The index counts from 1 and must be 1
// (Get), 2 (GetNext) or 3 (Walk), because it selects from an array of three; actionOutsideRange()
// sets its 5 directly on the window for that reason.
void TestQuery::setAction(int index) {
    const char* commands[] = {"actGet", "actGetNext", "actWalk"};
    QVERIFY(gui.window()->execute(gui.action(commands[index - 1])));
    QCOMPARE(gui.window()->actionIndex(), index);
}

// Runs the query and returns the messages it showed; an empty list stands for a query without a
// message. A run that did not start gives an empty list too, with a warning in the log. The two
// other failures are turned into a list with one made-up message.
QList<MessageCatcher::Message> TestQuery::runAndWait(int timeoutMs) {
    const GuiFixture::Outcome outcome = gui.run(timeoutMs);
    if (!outcome.started) {
        qWarning("Run did not run");
        return {};
    }
    if (!outcome.finished) {
        qWarning("the query did not end in time");
        // The made-up text keeps the list from being empty and equals no expected message, so both
        // kinds of check in the tests fail on it.
        MessageCatcher::Message stuck;
        stuck.text = QStringLiteral("<query did not end>");
        return {stuck};
    }
    for (const MessageCatcher::Message& m : outcome.messages) {
        if (!m.isErrorBox()) {
            qWarning("not an error box: %s", qPrintable(m.caption));
            MessageCatcher::Message bad;
            bad.text = QStringLiteral("<not an error box>");
            return {bad};
        }
    }
    return outcome.messages;
}

QList<Row> TestQuery::shownRows() const {
    QList<Row> rows;
    for (const orv::ResultRow& r : gui.results()->rows()) {
        rows.push_back({r.oid, r.name, r.type, r.value});
    }
    return rows;
}

void TestQuery::query_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("oid");
    QTest::addColumn<QStringList>("expectedRow");  // oid, name, type, value; empty for none
    QTest::addColumn<QString>("message");

    QTest::newRow("get sysDescr") << 1 << ".1.3.6.1.2.1.1.1.0"
                                  << QStringList{".1.3.6.1.2.1.1.1.0", "SNMPv2-MIB::sysDescr.0",
                                                 "OCTET STRING",
                                                 "Orvane test agent: one object of every type"}
                                  << QString();
    // The name is resolved through the MIB tree. TimeTicks count hundredths of a second: 12345 is
    // 123 whole seconds, shown as 2 minutes and 3 seconds.
    QTest::newRow("get by name") << 1 << "sysUpTime.0"
                                 << QStringList{".1.3.6.1.2.1.1.3.0", "SNMPv2-MIB::sysUpTime.0",
                                                "TimeTicks",
                                                "12345 (0 days, 0 hours, 2 minutes, 3 seconds)"}
                                 << QString();
    QTest::newRow("getnext successor")
        << 2 << "1.3.6.1.4.1.99999.1.1.0"
        << QStringList{".1.3.6.1.4.1.99999.1.2.0", "SNMPv2-SMI::enterprises.99999.1.2.0", "INTEGER",
                       "-2147483648"}
        << QString();
    QTest::newRow("get missing object") << 1 << ".1.3.6.1.4.1.99999.1.99.0" << QStringList()
                                        << "SnmpMgrRequest: errorStatus = 2, errorIndex = 1.";
    // .23.0 is the last object that walkEveryType() finds in this subtree. GetNext asks for what
    // follows it, and the agent answers with an error and no row.
    QTest::newRow("getnext past the end") << 2 << ".1.3.6.1.4.1.99999.1.23.0" << QStringList()
                                          << "SnmpMgrRequest: errorStatus = 2, errorIndex = 1.";
    // For Get, "ALL" is an ordinary text: whatever the parser makes of it (a
    // MIB label or nothing), one request at most, never a walk.
    orv::snmp::Oid all;
    // The expected message is worked out by the same parser that the query uses. Data functions
    // run before init() opens a window, so the tree has to be available from the fixture alone.
    QTest::newRow("get ALL is no whole tree")
        << 1 << "ALL" << QStringList()
        << (gui.mibTree().toOid("ALL", all) ? "SnmpMgrRequest: errorStatus = 2, errorIndex = 1."
                                            : "Invalid Oid, 'ALL', specified.");
    // A walk lists only what lies below its start. A single object has nothing below it, which is
    // an empty result and not an error.
    QTest::newRow("walk from a leaf: nothing")
        << 3 << ".1.3.6.1.2.1.1.1.0" << QStringList() << QString();
    // The leading blank keeps the text from being taken for the word that walks the whole tree,
    // and the message quotes it with the blank still there.
    QTest::newRow("walk blank ALL is converted unchanged")
        << 3 << " ALL" << QStringList() << "Invalid Oid, ' ALL', specified.";
    QTest::newRow("invalid oid") << 1 << "1..3" << QStringList()
                                 << "Invalid Oid, '1..3', specified.";
}

void TestQuery::query() {
    QFETCH(int, action);
    QFETCH(QString, oid);
    QFETCH(QStringList, expectedRow);
    QFETCH(QString, message);

    setAction(action);
    gui.fill(m_types->address(), m_types->community(), oid);
    const auto messages = runAndWait();
    if (message.isEmpty()) {
        // value(0) gives a default message when the list is empty, where messages[0] would be out
        // of range, so the failure text can be built in either case.
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
    } else {
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, message);
    }
    const QList<Row> rows = shownRows();
    if (expectedRow.isEmpty()) {
        QCOMPARE(rows.size(), 0);
    } else {
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].oid, expectedRow[0]);
        QCOMPARE(rows[0].name, expectedRow[1]);
        QCOMPARE(rows[0].type, expectedRow[2]);
        QCOMPARE(rows[0].value, expectedRow[3]);
    }
    QCOMPARE(gui.statusLine()->simpleText(), QStringLiteral("Ready"));
    QVERIFY(!gui.window()->isBusy());
    // A null override cursor means that each wait cursor set for the query was also taken back,
    // after an error as well as after a result.
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestQuery::walkEveryType() {
    setAction(3);
    gui.fill(m_types->address(), m_types->community(), QStringLiteral(".1.3.6.1.4.1.99999.1"));
    QVERIFY(runAndWait().isEmpty());
    const QString p = QStringLiteral(".1.3.6.1.4.1.99999.1.");
    // The rows stand in the order in which the agent returns them. An OCTET STRING is expected as
    // text if it can be shown that way, 7F included; with bytes such as 0D or 80 in it, it appears
    // in hex with a blank after each byte. The text of 10.0 is 300 digits cut to 256. For 17.0,
    // 4294967295 hundredths are 42949672 seconds: 497 days leave 8872, which is 2 hours, 27
    // minutes and 52 seconds.
    const QList<QStringList> expected = {
        {"1.0", "INTEGER", "-1"},
        {"2.0", "INTEGER", "-2147483648"},
        {"3.0", "INTEGER", "2147483647"},
        {"4.0", "OCTET STRING", "abc"},
        {"5.0", "OCTET STRING", QString::fromLatin1("A\x7F")},
        {"6.0", "OCTET STRING", "41 0D 0A "},
        {"7.0", "OCTET STRING", "80 "},
        {"8.0", "OCTET STRING", "00 FF "},
        {"9.0", "OCTET STRING", ""},
        {"10.0", "OCTET STRING", QString("0123456789").repeated(30).left(256)},
        {"11.0", "NULL", ""},
        {"12.0", "OBJECT IDENTIFIER", ".1.3.6.1.4.1"},
        {"13.0", "IpAddress", "192.168.0.1"},
        {"14.0", "Counter32", "4294967295"},
        {"15.0", "Gauge32", "4294967295"},
        {"16.0", "TimeTicks", "123456789 (14 days, 6 hours, 56 minutes, 7 seconds)"},
        {"17.0", "TimeTicks", "4294967295 (497 days, 2 hours, 27 minutes, 52 seconds)"},
        {"18.0", "Opaque", "01 02 FE FF "},
        {"19.0", "Counter64", "4294967296"},
        {"20.0", "Counter64", "9223372036854775808"},
        {"21.0", "Counter64", "18446744073709551615"},
        // Opaque values that wrap a float and a Counter64: the bytes as sent.
        {"22.0", "Opaque", "9F 78 04 42 F6 00 00 "},
        {"23.0", "Opaque", "9F 76 05 00 FF FF FF FF "},
    };
    const QList<Row> rows = shownRows();
    // The sizes are compared first, because the loop uses the index of a shown row to read the
    // expected list.
    QCOMPARE(rows.size(), expected.size());
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i].oid, p + expected[i][0]);
        QCOMPARE(rows[i].type, expected[i][1]);
        QCOMPARE(rows[i].value, expected[i][2]);
    }
}

void TestQuery::walkWholeTreeOfSnmpd() {
    setAction(3);
    gui.fill(m_snmpd->address(), QStringLiteral("public"), QStringLiteral("All"));
    const auto messages = runAndWait(120000);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
    const QList<Row> rows = shownRows();
    // The number of objects depends on the agent and the machine, so only a lower limit is
    // checked.
    QVERIFY2(rows.size() > 500, qPrintable(QString::number(rows.size())));
    QCOMPARE(rows[0].oid, QStringLiteral(".1.3.6.1.2.1.1.1.0"));
    QCOMPARE(rows[0].name, QStringLiteral("SNMPv2-MIB::sysDescr.0"));
    QCOMPARE(rows[0].type, QStringLiteral("OCTET STRING"));
    // One row per binding in the agent's order: every name after the one before.
    orv::snmp::Oid last;
    for (const Row& row : rows) {
        orv::snmp::Oid id;
        // The shown text is converted back to numbers for the comparison, since as text .10 would
        // sort before .2. The result must be strictly below 0, so a repeated name fails as well.
        QVERIFY(gui.mibTree().toOid(row.oid.toStdString(), id));
        QVERIFY2(orv::snmp::oidCmp(last, id) < 0, qPrintable(row.oid));
        last = id;
    }
    // The histories hold what was used: "All" matched the first-start entry
    // "ALL", which moved to the top in its stored form.
    QCOMPARE(gui.box("cboOid")->itemText(0), QStringLiteral("ALL"));
    // Still two entries: a new one for "All" beside the stored "ALL" would have made it three.
    QCOMPARE(gui.box("cboOid")->count(), 2);
    QCOMPARE(gui.box("cboAgent")->itemText(0), m_snmpd->address());
}

void TestQuery::emptyInputs_data() {
    QTest::addColumn<QString>("agent");
    QTest::addColumn<QString>("community");
    QTest::addColumn<QString>("oid");
    QTest::newRow("all empty") << ""
                               << ""
                               << "";
    QTest::newRow("community empty") << "127.0.0.1"
                                     << ""
                                     << ".1.3";
    QTest::newRow("oid empty") << "127.0.0.1"
                               << "public"
                               << "";
}

void TestQuery::emptyInputs() {
    QFETCH(QString, agent);
    QFETCH(QString, community);
    QFETCH(QString, oid);
    gui.fill(agent, community, oid);
    const QList<QComboBox*> boxes = {gui.box("cboAgent"), gui.box("cboCommunity"),
                                     gui.box("cboOid")};
    QList<QStringList> before;
    auto items = [](QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i) {
            out << box->itemText(i);
        }
        return out;
    };
    // The lists are read after fill() and before the run, so a difference later on can only come
    // from the run.
    for (QComboBox* box : boxes) {
        before << items(box);
    }
    const auto messages = runAndWait();
    // One message for the whole input, however many of the three boxes are empty.
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text,
             QStringLiteral("Input parameters (Agent, Community, Oid) cannot be empty."));
    // No history changes, not even for a box that was filled.
    for (int i = 0; i < boxes.size(); ++i) {
        QCOMPARE(items(boxes[i]), before[i]);
    }
    QCOMPARE(gui.statusLine()->simpleText(), QStringLiteral("Ready"));
}

void TestQuery::invalidOidStillEntersHistory() {
    gui.fill(m_types->address(), m_types->community(), QStringLiteral("no-such-object-name"));
    const auto messages = runAndWait();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QStringLiteral("Invalid Oid, 'no-such-object-name', specified."));
    // The text is at the top of the history although the query failed on it, so the histories must
    // be updated before the Oid is converted.
    QCOMPARE(gui.box("cboOid")->itemText(0), QStringLiteral("no-such-object-name"));
    QCOMPARE(gui.box("cboCommunity")->itemText(0), m_types->community());
}

void TestQuery::historyUsesStoredCase() {
    // The stored form of a matching entry is put into the box and used.
    QComboBox* community = gui.box("cboCommunity");
    community->clear();
    // The third entry is typed in upper case. It has to be found without regard to case, move to
    // the top and replace the typed text, which gives the order stored community, "one", "two",
    // "four" and still four entries.
    community->addItems({"one", "two", m_types->community(), "four"});
    gui.fill(m_types->address(), m_types->community().toUpper(),
             QStringLiteral(".1.3.6.1.2.1.1.5.0"));
    QVERIFY(runAndWait().isEmpty());
    QCOMPARE(community->currentText(), m_types->community());
    QCOMPARE(community->count(), 4);
    QCOMPARE(community->itemText(0), m_types->community());
    QCOMPARE(community->itemText(1), QStringLiteral("one"));
    QCOMPARE(shownRows().size(), 1);
    QCOMPARE(shownRows()[0].value, QStringLiteral("types"));
}

void TestQuery::unknownHost() {
    // A name that no resolver is asked about (no traffic leaves the machine).
    gui.fill(QStringLiteral("no such host"), QStringLiteral("public"), QStringLiteral(".1.3"));
    const auto messages = runAndWait();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QStringLiteral("SnmpMgrOpen error: 1."));
    QVERIFY(messages[0].informative.contains(QStringLiteral("no such host")));
    // The busy state must also end when no session could be opened.
    QVERIFY(!gui.window()->isBusy());
}

void TestQuery::timeout() {
    const quint16 port = TestAgent::freeUdpPort();
    gui.window()->setQuerySettings({300, 1});
    setAction(3);
    const QString agent = QStringLiteral("127.0.0.1:%1").arg(port);
    gui.fill(agent, QStringLiteral("public"), QStringLiteral(".1.3.6"));
    const auto messages = runAndWait();
    // A walk gives up at its first unanswered request, so there is one message and not one for
    // each further step.
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QStringLiteral("SnmpMgrRequest error: 2."));
    QCOMPARE(messages[0].informative,
             QStringLiteral("No response from %1 within 300 ms, 1 retries.").arg(agent));
    QCOMPARE(shownRows().size(), 0);
    QCOMPARE(gui.statusLine()->simpleText(), QStringLiteral("Ready"));
}

// An index that belongs to no action still lets the run start and end normally: no row, no
// message, and the status line back at "Ready".
void TestQuery::actionOutsideRange() {
    gui.window()->setActionIndex(5);
    gui.fill(m_types->address(), m_types->community(), QStringLiteral(".1.3.6.1.2.1.1.1.0"));
    QVERIFY(runAndWait().isEmpty());
    QCOMPARE(shownRows().size(), 0);
    QCOMPARE(gui.statusLine()->simpleText(), QStringLiteral("Ready"));
}

void TestQuery::stopDuringWalk() {
    setAction(3);
    gui.fill(m_slow->address(), m_slow->community(), QStringLiteral(".1.3.6.1.4.1.99999.2"));
    // The test has to act while the walk is running, so it cannot use runAndWait() and needs a
    // catcher of its own for any message.
    MessageCatcher catcher;
    QVERIFY(gui.window()->execute(gui.action("actRun")));
    QTRY_VERIFY_WITH_TIMEOUT(gui.results()->count() >= 1, 10000);
    QVERIFY(gui.window()->isBusy());
    const int before = gui.results()->count();
    QVERIFY(gui.window()->execute(gui.action("actStop")));
    // Stop returns only once the worker has ended.
    QVERIFY(!gui.window()->isQueryRunning());
    // One more row than before is allowed, because an answer may already have been under way when
    // Stop was chosen.
    QVERIFY(gui.results()->count() <= before + 1);
    QCOMPARE(gui.statusLine()->simpleText(), QStringLiteral("Ready"));
    // Keeps the event loop running for a while, so that a row delivered late by the stopped worker
    // would show up in the next check.
    QTest::qWait(700);
    QVERIFY(gui.results()->count() <= before + 1);
    QVERIFY(catcher.messages.isEmpty());
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

// A Get consists of one request, and Stop waits for its answer instead of dropping it. The row
// must therefore be there as soon as the Stop command returns, which is why the count is checked
// without polling.
void TestQuery::stopDuringGetWaitsForRow() {
    setAction(1);
    gui.fill(m_slow->address(), m_slow->community(), QStringLiteral(".1.3.6.1.4.1.99999.2.3.0"));
    QVERIFY(gui.window()->execute(gui.action("actRun")));
    QTRY_VERIFY_WITH_TIMEOUT(gui.window()->isBusy(), 10000);
    QVERIFY(gui.window()->execute(gui.action("actStop")));
    QVERIFY(!gui.window()->isQueryRunning());
    QCOMPARE(gui.results()->count(), 1);
    QCOMPARE(shownRows()[0].value, QStringLiteral("3"));
}

void TestQuery::runWhileWorkerOutsideBusyIsIgnored() {
    // While the first query's message is open its worker still runs; another
    // Run must not start a second worker.
    QPointer<orv::QueryThread> first;
    bool secondRan = false;
    bool sameWorker = false;
    // The callback runs while the message of the first query is open, so its worker has not ended
    // yet. It tries a second Run and compares the worker before and after. sameWorker starts as
    // false and stays so if no message appears.
    MessageCatcher catcher([&] {
        first = gui.window()->queryThread();
        secondRan = gui.window()->execute(gui.action("actRun"));
        sameWorker = gui.window()->queryThread() == first;
    });
    // Empty inputs are a quick way to get a message: the query fails before any agent is needed.
    gui.fill(QString(), QString(), QString());
    QVERIFY(gui.window()->execute(gui.action("actRun")));
    QTRY_VERIFY_WITH_TIMEOUT(!gui.window()->isQueryRunning(), 10000);
    // A second worker would have met the same empty inputs and added a message of its own.
    QCOMPARE(catcher.messages.size(), 1);
    QVERIFY(sameWorker);
    Q_UNUSED(secondRan);
}

void TestQuery::exitDuringWalk() {
    setAction(3);
    gui.fill(m_slow->address(), m_slow->community(), QStringLiteral(".1.3.6.1.4.1.99999.2"));
    QVERIFY(gui.window()->execute(gui.action("actRun")));
    QTRY_VERIFY_WITH_TIMEOUT(gui.results()->count() >= 1, 10000);
    // A QPointer turns null when its object is deleted. After the exit the worker may be gone or
    // merely finished, and the check below accepts both without touching a deleted thread.
    QPointer<orv::QueryThread> worker = gui.window()->queryThread();
    QVERIFY(!worker.isNull());
    gui.window()->close();
    gui.closeWindow();  // the exit stops the walk and waits for the worker
    QVERIFY(worker.isNull() || worker->isFinished());
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestQuery::keysReachCommands() {
    QComboBox* agent = gui.box("cboAgent");
    agent->setFocus();
    // The keys are sent to the Agent box, so it must really hold the focus; otherwise the test
    // would not show that commands work from inside it.
    QTRY_VERIFY(agent->hasFocus());
    // Ctrl+W chooses Walk, Ctrl+G Get.
    QTest::keyClick(agent, Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(gui.window()->actionIndex(), 3);
    QTest::keyClick(agent, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(gui.window()->actionIndex(), 1);

    // F9 from inside the Agent box runs the query.
    gui.fill(m_types->address(), m_types->community(), QStringLiteral(".1.3.6.1.2.1.1.5.0"));
    // Created before F9 is pressed, so that a message shown early in the query is caught as well.
    MessageCatcher catcher;
    QTest::keyClick(agent, Qt::Key_F9);
    // The row is awaited first and the end of the worker second, because the row can arrive while
    // the worker is still running.
    QTRY_VERIFY_WITH_TIMEOUT(gui.results()->count() == 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!gui.window()->isQueryRunning(), 10000);
    QVERIFY(catcher.messages.isEmpty());

    // Esc with no query: Stop is disabled, the key goes on to the box.
    agent->setEditText(QStringLiteral("typed"));
    QTest::keyClick(agent, Qt::Key_Escape);
    QVERIFY(!gui.action("actStop")->isEnabled());

    // Ctrl+R clears the results.
    QTest::keyClick(agent, Qt::Key_R, Qt::ControlModifier);
    // The query above left one row, so the 0 shows that the key reached the command.
    QCOMPARE(gui.results()->count(), 0);
}

QTEST_MAIN(TestQuery)
#include "tst_query.moc"
