// Queries end to end: the main window against real agents on 127.0.0.1.
#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QTableView>

#include <memory>

#include "Application.h"
#include "MainWindow.h"
#include "ModalHelpers.h"
#include "QuerySettings.h"
#include "QueryThread.h"
#include "ResultModel.h"
#include "StatusLine.h"
#include "TestAgent.h"
#include "store/RegStore.h"

using orv::MainWindow;
using orv::test::MessageCatcher;
using orv::test::TestAgent;

namespace {

struct Row {
    QString oid, name, type, value;
};

}  // namespace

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
    std::unique_ptr<MainWindow> NewForm();
    void Fill(const QString& agent, const QString& community, const QString& oid);
    void SetAction(int index);
    QList<MessageCatcher::Message> RunAndWait(int timeoutMs = 30000);
    QList<Row> shownRows() const;

    std::unique_ptr<TestAgent> types_;
    std::unique_ptr<TestAgent> slow_;
    std::unique_ptr<TestAgent> snmpd_;
    std::unique_ptr<MainWindow> form_;
    QTemporaryDir config_;
};

void TestQuery::initTestCase() {
    qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    orv::initialiseApplication();
    types_ = TestAgent::StartSnmpsim(QStringLiteral("types"));
    QVERIFY2(types_, qPrintable(TestAgent::LastStartError()));
    slow_ = TestAgent::StartSnmpsim(QStringLiteral("slow"));
    QVERIFY2(slow_, qPrintable(TestAgent::LastStartError()));
    snmpd_ = TestAgent::StartSnmpd();
    QVERIFY2(snmpd_, qPrintable(TestAgent::LastStartError()));
}

void TestQuery::init() {
    // Every test starts from a first start: no settings file.
    QFile::remove(orv::RegStore::defaultPath());
    orv::TimeOut = 3000;
    orv::Retries = 1;
    form_ = NewForm();
}

void TestQuery::cleanup() {
    form_.reset();
}

void TestQuery::cleanupTestCase() {
    types_.reset();
    slow_.reset();
    snmpd_.reset();
}

std::unique_ptr<MainWindow> TestQuery::NewForm() {
    auto form = std::make_unique<MainWindow>();
    form->show();
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form.get())) {
        qWarning("main window did not become active");
    }
    return form;
}

void TestQuery::Fill(const QString& agent, const QString& community, const QString& oid) {
    form_->cboAgent->setEditText(agent);
    form_->cboCommunity->setEditText(community);
    form_->cboOid->setEditText(oid);
}

void TestQuery::SetAction(int index) {
    QAction* commands[] = {form_->actGet, form_->actGetNext, form_->actWalk};
    QVERIFY(form_->execute(commands[index - 1]));
    QCOMPARE(form_->ActionIndex.load(), index);
}

QList<MessageCatcher::Message> TestQuery::RunAndWait(int timeoutMs) {
    MessageCatcher catcher;
    if (!form_->execute(form_->actRun)) {
        qWarning("Run did not run");
        return {};
    }
    if (!QTest::qWaitFor([this] { return !form_->isQueryRunning(); }, timeoutMs)) {
        qWarning("the query did not end in time");
        MessageCatcher::Message stuck;
        stuck.text = QStringLiteral("<query did not end>");
        return {stuck};
    }
    // Let the last queued events settle.
    QCoreApplication::processEvents();
    for (const MessageCatcher::Message& m : catcher.messages) {
        if (!m.isErrorBox()) {
            qWarning("not an error box: %s", qPrintable(m.caption));
            MessageCatcher::Message bad;
            bad.text = QStringLiteral("<not an error box>");
            return {bad};
        }
    }
    return catcher.messages;
}

QList<Row> TestQuery::shownRows() const {
    QList<Row> rows;
    for (const orv::ResultRow& r : form_->Results->rows()) {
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
    QTest::newRow("getnext past the end") << 2 << ".1.3.6.1.4.1.99999.1.23.0" << QStringList()
                                          << "SnmpMgrRequest: errorStatus = 2, errorIndex = 1.";
    // For Get, "ALL" is an ordinary text: whatever the parser makes of it (a
    // MIB label or nothing), one request at most, never a walk.
    orv::snmp::Oid all;
    QTest::newRow("get ALL is no whole tree")
        << 1 << "ALL" << QStringList()
        << (orv::snmp::strToOid("ALL", all) ? "SnmpMgrRequest: errorStatus = 2, errorIndex = 1."
                                            : "Invalid Oid, 'ALL', specified.");
    QTest::newRow("walk from a leaf: nothing")
        << 3 << ".1.3.6.1.2.1.1.1.0" << QStringList() << QString();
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

    SetAction(action);
    Fill(types_->Address(), types_->Community(), oid);
    const auto messages = RunAndWait();
    if (message.isEmpty()) {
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
    QCOMPARE(form_->StatusBar->simpleText(), QStringLiteral("Ready"));
    QVERIFY(!form_->isBusy());
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestQuery::walkEveryType() {
    SetAction(3);
    Fill(types_->Address(), types_->Community(), QStringLiteral(".1.3.6.1.4.1.99999.1"));
    QVERIFY(RunAndWait().isEmpty());
    const QString p = QStringLiteral(".1.3.6.1.4.1.99999.1.");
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
    QCOMPARE(rows.size(), expected.size());
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i].oid, p + expected[i][0]);
        QCOMPARE(rows[i].type, expected[i][1]);
        QCOMPARE(rows[i].value, expected[i][2]);
    }
}

void TestQuery::walkWholeTreeOfSnmpd() {
    SetAction(3);
    Fill(snmpd_->Address(), QStringLiteral("public"), QStringLiteral("All"));
    const auto messages = RunAndWait(120000);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
    const QList<Row> rows = shownRows();
    QVERIFY2(rows.size() > 500, qPrintable(QString::number(rows.size())));
    QCOMPARE(rows[0].oid, QStringLiteral(".1.3.6.1.2.1.1.1.0"));
    QCOMPARE(rows[0].name, QStringLiteral("SNMPv2-MIB::sysDescr.0"));
    QCOMPARE(rows[0].type, QStringLiteral("OCTET STRING"));
    // One row per binding in the agent's order: every name after the one before.
    orv::snmp::Oid last;
    for (const Row& row : rows) {
        orv::snmp::Oid id;
        QVERIFY(orv::snmp::strToOid(row.oid.toStdString(), id));
        QVERIFY2(orv::snmp::oidCmp(last, id) < 0, qPrintable(row.oid));
        last = id;
    }
    // The histories hold what was used: "All" matched the first-start entry
    // "ALL", which moved to the top in its stored form.
    QCOMPARE(form_->cboOid->itemText(0), QStringLiteral("ALL"));
    QCOMPARE(form_->cboOid->count(), 2);
    QCOMPARE(form_->cboAgent->itemText(0), snmpd_->Address());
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
    Fill(agent, community, oid);
    const QList<QComboBox*> boxes = {form_->cboAgent, form_->cboCommunity, form_->cboOid};
    QList<QStringList> before;
    auto items = [](QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i) {
            out << box->itemText(i);
        }
        return out;
    };
    for (QComboBox* box : boxes) {
        before << items(box);
    }
    const auto messages = RunAndWait();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text,
             QStringLiteral("Input parameters (Agent, Community, Oid) cannot be empty."));
    // No history changes, not even for a box that was filled.
    for (int i = 0; i < boxes.size(); ++i) {
        QCOMPARE(items(boxes[i]), before[i]);
    }
    QCOMPARE(form_->StatusBar->simpleText(), QStringLiteral("Ready"));
}

void TestQuery::invalidOidStillEntersHistory() {
    Fill(types_->Address(), types_->Community(), QStringLiteral("no-such-object-name"));
    const auto messages = RunAndWait();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QStringLiteral("Invalid Oid, 'no-such-object-name', specified."));
    QCOMPARE(form_->cboOid->itemText(0), QStringLiteral("no-such-object-name"));
    QCOMPARE(form_->cboCommunity->itemText(0), types_->Community());
}

void TestQuery::historyUsesStoredCase() {
    // The stored form of a matching entry is put into the box and used.
    form_->cboCommunity->clear();
    form_->cboCommunity->addItems({"one", "two", types_->Community(), "four"});
    Fill(types_->Address(), types_->Community().toUpper(), QStringLiteral(".1.3.6.1.2.1.1.5.0"));
    QVERIFY(RunAndWait().isEmpty());
    QCOMPARE(form_->cboCommunity->currentText(), types_->Community());
    QCOMPARE(form_->cboCommunity->count(), 4);
    QCOMPARE(form_->cboCommunity->itemText(0), types_->Community());
    QCOMPARE(form_->cboCommunity->itemText(1), QStringLiteral("one"));
    QCOMPARE(shownRows().size(), 1);
    QCOMPARE(shownRows()[0].value, QStringLiteral("types"));
}

void TestQuery::unknownHost() {
    // A name that no resolver is asked about (no traffic leaves the machine).
    Fill(QStringLiteral("no such host"), QStringLiteral("public"), QStringLiteral(".1.3"));
    const auto messages = RunAndWait();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QStringLiteral("SnmpMgrOpen error: 1."));
    QVERIFY(messages[0].informative.contains(QStringLiteral("no such host")));
    QVERIFY(!form_->isBusy());
}

void TestQuery::timeout() {
    const quint16 port = TestAgent::FreeUdpPort();
    orv::TimeOut = 300;
    orv::Retries = 1;
    SetAction(3);
    const QString agent = QStringLiteral("127.0.0.1:%1").arg(port);
    Fill(agent, QStringLiteral("public"), QStringLiteral(".1.3.6"));
    const auto messages = RunAndWait();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QStringLiteral("SnmpMgrRequest error: 2."));
    QCOMPARE(messages[0].informative,
             QStringLiteral("No response from %1 within 300 ms, 1 retries.").arg(agent));
    QCOMPARE(shownRows().size(), 0);
    QCOMPARE(form_->StatusBar->simpleText(), QStringLiteral("Ready"));
}

void TestQuery::actionOutsideRange() {
    form_->ActionIndex = 5;
    Fill(types_->Address(), types_->Community(), QStringLiteral(".1.3.6.1.2.1.1.1.0"));
    QVERIFY(RunAndWait().isEmpty());
    QCOMPARE(shownRows().size(), 0);
    QCOMPARE(form_->StatusBar->simpleText(), QStringLiteral("Ready"));
}

void TestQuery::stopDuringWalk() {
    SetAction(3);
    Fill(slow_->Address(), slow_->Community(), QStringLiteral(".1.3.6.1.4.1.99999.2"));
    MessageCatcher catcher;
    QVERIFY(form_->execute(form_->actRun));
    QTRY_VERIFY_WITH_TIMEOUT(form_->Results->count() >= 1, 10000);
    QVERIFY(form_->isBusy());
    const int before = form_->Results->count();
    QVERIFY(form_->execute(form_->actStop));
    // Stop returns only once the worker has ended.
    QVERIFY(!form_->isQueryRunning());
    QVERIFY(form_->Results->count() <= before + 1);
    QCOMPARE(form_->StatusBar->simpleText(), QStringLiteral("Ready"));
    QTest::qWait(700);
    QVERIFY(form_->Results->count() <= before + 1);
    QVERIFY(catcher.messages.isEmpty());
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestQuery::stopDuringGetWaitsForRow() {
    SetAction(1);
    Fill(slow_->Address(), slow_->Community(), QStringLiteral(".1.3.6.1.4.1.99999.2.3.0"));
    QVERIFY(form_->execute(form_->actRun));
    QTRY_VERIFY_WITH_TIMEOUT(form_->isBusy(), 10000);
    QVERIFY(form_->execute(form_->actStop));
    QVERIFY(!form_->isQueryRunning());
    QCOMPARE(form_->Results->count(), 1);
    QCOMPARE(shownRows()[0].value, QStringLiteral("3"));
}

void TestQuery::runWhileWorkerOutsideBusyIsIgnored() {
    // While the first query's message is open its worker still runs; another
    // Run must not start a second worker.
    QPointer<orv::QueryThread> first;
    bool secondRan = false;
    bool sameWorker = false;
    MessageCatcher catcher([&] {
        first = form_->RunThread;
        secondRan = form_->execute(form_->actRun);
        sameWorker = form_->RunThread == first;
    });
    Fill(QString(), QString(), QString());
    QVERIFY(form_->execute(form_->actRun));
    QTRY_VERIFY_WITH_TIMEOUT(!form_->isQueryRunning(), 10000);
    QCOMPARE(catcher.messages.size(), 1);
    QVERIFY(sameWorker);
    Q_UNUSED(secondRan);
}

void TestQuery::exitDuringWalk() {
    SetAction(3);
    Fill(slow_->Address(), slow_->Community(), QStringLiteral(".1.3.6.1.4.1.99999.2"));
    QVERIFY(form_->execute(form_->actRun));
    QTRY_VERIFY_WITH_TIMEOUT(form_->Results->count() >= 1, 10000);
    QPointer<orv::QueryThread> worker = form_->RunThread;
    QVERIFY(!worker.isNull());
    form_->close();
    form_.reset();  // the exit stops the walk and waits for the worker
    QVERIFY(worker.isNull() || worker->isFinished());
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestQuery::keysReachCommands() {
    form_->cboAgent->setFocus();
    QTRY_VERIFY(form_->cboAgent->hasFocus());
    // Ctrl+W chooses Walk, Ctrl+G Get.
    QTest::keyClick(form_->cboAgent, Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(form_->ActionIndex.load(), 3);
    QTest::keyClick(form_->cboAgent, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(form_->ActionIndex.load(), 1);

    // F9 from inside the Agent box runs the query.
    Fill(types_->Address(), types_->Community(), QStringLiteral(".1.3.6.1.2.1.1.5.0"));
    MessageCatcher catcher;
    QTest::keyClick(form_->cboAgent, Qt::Key_F9);
    QTRY_VERIFY_WITH_TIMEOUT(form_->Results->count() == 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!form_->isQueryRunning(), 10000);
    QVERIFY(catcher.messages.isEmpty());

    // Esc with no query: Stop is disabled, the key goes on to the box.
    form_->cboAgent->setEditText(QStringLiteral("typed"));
    QTest::keyClick(form_->cboAgent, Qt::Key_Escape);
    QVERIFY(!form_->actStop->isEnabled());

    // Ctrl+R clears the results.
    QTest::keyClick(form_->cboAgent, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(form_->Results->count(), 0);
}

QTEST_MAIN(TestQuery)
#include "tst_query.moc"
