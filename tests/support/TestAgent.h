// Real SNMP agents for the tests: snmpsimd serving a data file of tests/data,
// or snmpd with its own MIB (and, if asked, SNMPv3 users and other lines of
// configuration). Each one is a child process answering SNMPv2c on 127.0.0.1
// at a free high UDP port, and it is stopped when the TestAgent is destroyed.
//
//     auto agent = orv::test::TestAgent::startSnmpsim("types");
//     QVERIFY2(agent, qPrintable(orv::test::TestAgent::lastStartError()));
//     ... Session::open(agent->address().toStdString(), agent->community().toStdString(), ...)
//
// Starting an agent sets the SNMP interface up (snmp::setUp, no MIB module)
// when the test has not done it yet, because readiness is checked with a real
// Get. Start agents from the test's main thread: an agent also ends
// when the thread that started it ends (or the test program dies).
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

class QProcess;
class QTemporaryDir;

namespace orv::test {

class TestAgent {
public:
    // snmpsimd serving tests/data/<dataName>.snmprec; snmpsim takes the file
    // name as the community, so the community is <dataName>. Null on failure.
    static std::unique_ptr<TestAgent> startSnmpsim(const QString& dataName);

    // snmpd with its own MIB, read-only community "public", bound to
    // 127.0.0.1 only, reading no system configuration. Null on failure.
    static std::unique_ptr<TestAgent> startSnmpd();

    // The same snmpd with `configLines` added to its configuration file:
    // SNMPv3 users ("createUser NAME SHA-256 authpass AES privpass" and
    // "rouser NAME priv"), a v1-only community ("com2sec", "group ... v1",
    // "view", "access" lines), and so on. A line "!keyword" leaves out the
    // standard lines of that keyword ("!sysContact": sysContact is then
    // writable, as snmpd keeps a configured one read-only). The file is in a folder that only
    // the owner can read, and nothing of it is passed on a command line.
    static std::unique_ptr<TestAgent> startSnmpd(const QStringList& configLines);

    ~TestAgent();
    TestAgent(const TestAgent&) = delete;
    TestAgent& operator=(const TestAgent&) = delete;

    quint16 port() const { return m_port; }
    QString address() const;  // "127.0.0.1:<port>"
    QString community() const { return m_community; }
    qint64 processId() const;  // 0 once stopped

    // Stops the agent and waits until its process has ended. The destructor
    // does it too; calling it again does nothing.
    void stop();

    // Stops the agent if it runs and starts it again at the same port: an
    // agent that restarts. snmpsimd serves tests/data/<dataName>.snmprec
    // when one is given (still under its first community), else the data it
    // had. False when it does not answer again (lastStartError tells why).
    bool restart(const QString& dataName = QString());

    // Why the last startSnmpsim/startSnmpd returned null, with the tail of the
    // agent's output (the same text is given to qWarning).
    static QString lastStartError();

    // A UDP port on 127.0.0.1 that was free a moment ago (bind to port 0,
    // read the port, close). 0 when no socket could be bound.
    static quint16 freeUdpPort();

private:
    enum class Kind { kSnmpsim, kSnmpd };

    TestAgent();
    static std::unique_ptr<TestAgent> start(Kind kind, const QString& dataName,
                                            const QStringList& configLines = {});
    bool prepare(Kind kind, const QString& dataName, const QStringList& configLines,
                 QString& error);
    bool launch(bool& retry, QString& error, bool samePort = false);
    bool answers() const;
    QString outputTail() const;

    Kind m_kind = Kind::kSnmpsim;
    quint16 m_port = 0;
    QString m_community;
    QString m_program;
    QString m_logPath;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
};

// The rows of a walk (as dotted-OID texts first) without those that begin
// with one of `prefixes`: the parts of a live agent's tree that change by
// themselves from one walk to the next.
QStringList withoutRowsUnder(const QStringList& rows, const QStringList& prefixes);

}  // namespace orv::test
