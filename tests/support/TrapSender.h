// Sending notifications in the tests: net-snmp's snmptrap and snmpinform run
// with a configuration of their own, the SNMPv3 user the tests send as, the
// address of a receiver on loopback, a port held as another program would
// hold it, and a wait for a condition.
//
//     const SendResult sent = Send(QStringLiteral("snmptrap"),
//                                  {QStringLiteral("-v3"), Target(port), ...},
//                                  V3Lines(QStringLiteral("authPriv"), kAuthPass));
//     QVERIFY2(sent.ok(), qPrintable(sent.output));
#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QtGlobal>

namespace orv::test {

// How long a sender or a delivery may take at most on a busy machine.
constexpr int kDeadlineMs = 15000;

// The SNMPv3 user the tests send as, and the engine ID its traps come from.
extern const QString kUser;
extern const QString kAuthPass;
extern const QString kPrivPass;
extern const QString kSenderEngine;

// One run of snmptrap or snmpinform.
struct SendResult {
    bool finished = false;  // within kDeadlineMs
    int exitCode = -1;      // -1 when it did not exit normally
    QString output;         // its standard output and error
    bool ok() const { return finished && exitCode == 0; }
};

// Runs `tool` (snmptrap, snmpinform) with `args` and a configuration of its
// own: an snmp.conf of `confLines` in a folder only the owner can read (the
// SNMPv3 passphrases go there, never on a command line), no user or system
// snmp.conf, no MIB modules. The folder is a new one for each run, or
// `folder` when one is given: then what the tool keeps between runs (its
// engine's boots) stays there from one run to the next.
SendResult Send(const QString& tool, const QStringList& args, const QStringList& confLines = {},
                const QString& folder = QString());

// The snmp.conf lines that make snmptrap and snmpinform send as `user` at
// `level` ("authNoPriv", "authPriv") with SHA-256 and AES, the
// authentication passphrase `authPass` and kPrivPass.
QStringList V3Lines(const QString& level, const QString& authPass, const QString& user = kUser);
// The same for kUser at authPriv.
QStringList V3Lines(const QString& authPass);

// A sender's target for a receiver on loopback at `port`: "udp:127.0.0.1:port",
// or "udp6:[::1]:port" for the scheme "udp6".
QString Target(quint16 port, const QString& scheme = QStringLiteral("udp"));

// Waits until `condition` holds or kDeadlineMs have passed, handling events.
template <typename Condition>
bool WaitUntil(Condition condition) {
    QDeadlineTimer deadline(kDeadlineMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QTest::qWait(5);
    }
    return true;
}

// A UDP socket of the test bound to 127.0.0.1:port, as another program would hold it.
class BoundSocket {
public:
    explicit BoundSocket(quint16 port);
    ~BoundSocket();
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;
    bool bound() const { return m_bound; }

private:
    int m_fd = -1;
    bool m_bound = false;
};

}  // namespace orv::test
