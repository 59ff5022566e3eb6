// The notification receiver against real senders: net-snmp's snmptrap and
// snmpinform, sending to the receiver on 127.0.0.1 (and ::1) at free high
// ports. SNMPv1 traps in SNMPv2 form, typed SNMPv2c bindings, informs
// answered once and delivered once, SNMPv3 traps and informs of configured
// users (and what is dropped and counted), the community filter, the words
// of a bind failure; the store and the translation of SNMPv1 traps alone.
#include <QtTest>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "SessionRequest.h"
#include "TestAgent.h"
#include "TrapSender.h"
#include "mib/MibFolders.h"
#include "mib/MibTree.h"
#include "notify/DatagramReader.h"
#include "notify/Notification.h"
#include "notify/NotificationStore.h"
#include "notify/Receiver.h"
#include "snmp/Library.h"
#include "snmp/Session.h"

using orv::notify::DropCounts;
using orv::notify::ListenScope;
using orv::notify::Notification;
using orv::notify::NotificationKind;
using orv::notify::NotificationReceiver;
using orv::notify::NotificationStore;
using orv::notify::ReceiverSettings;
using orv::notify::TrapUser;
using orv::notify::V1Trap;
using orv::snmp::AuthProtocol;
using orv::snmp::Oid;
using orv::snmp::PrivProtocol;
using orv::snmp::Secret;
using orv::snmp::SecurityLevel;
using orv::snmp::Value;
using orv::snmp::VarBind;
using orv::snmp::VarBindList;
using orv::snmp::Version;
using orv::test::BoundSocket;
using orv::test::kAuthPass;
using orv::test::kDeadlineMs;
using orv::test::kPrivPass;
using orv::test::kSenderEngine;
using orv::test::kUser;
using orv::test::Send;
using orv::test::SendResult;
using orv::test::TestAgent;
using orv::test::V3Lines;
using orv::test::WaitUntil;

namespace {

// Dotted decimal to OID, without the code under test.
Oid O(const QString& dotted) {
    // Parts that are empty are skipped, so a leading dot makes no difference: ".1.3.6" and "1.3.6"
    // both give {1, 3, 6}. A part that is no number becomes 0 without a word, since toUInt() is
    // not asked whether it succeeded, so callers must pass well-formed text.
    Oid out;
    for (const QString& part : dotted.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        out.push_back(part.toUInt());
    }
    return out;
}

// The inverse of O() for text without a leading dot. Tests compare OIDs in this form so that a
// failed QCOMPARE prints readable text; an empty OID gives an empty string.
QString Dotted(const Oid& oid) {
    QStringList parts;
    for (std::uint32_t sub : oid) {
        parts << QString::number(sub);
    }
    return parts.join(QLatin1Char('.'));
}

// The enterprise of the SNMPv1 traps sent here and the stem of the enterprise-specific trap OIDs,
// which append ".0." and a number. Many tests use a trap number of their own, so a failure shows
// which trap it was about.
const QString kEnterprise = QStringLiteral("1.3.6.1.4.1.8072.2.3");
const QString kObject = QStringLiteral("1.3.6.1.4.1.8072.2.3.2.1");

// Another engine than kSenderEngine.
const QString kOtherEngine = QStringLiteral("0x80001f888099887766554433");

// The result of the conversion is not looked at: text that engineIdFromHex() refuses gives an
// empty string here, not a failed test. Pass only well-formed engine IDs, with or without "0x".
std::string EngineBytes(const QString& hex) {
    std::string bytes;
    orv::notify::engineIdFromHex(hex.toStdString(), bytes);
    return bytes;
}

// Both passphrases and both protocols are filled in whatever the level, so a test chooses only the
// level and the engines. With no engines the user still serves informs, which use the receiver's
// own engine ID, and learning. Tests that need a query session take `credentials` from here as its
// options.
TrapUser User(SecurityLevel level, const std::vector<std::string>& engines) {
    TrapUser user;
    user.credentials.version = Version::V3;
    user.credentials.securityName = kUser.toStdString();
    user.credentials.securityLevel = level;
    user.credentials.authProtocol = AuthProtocol::Sha256;
    user.credentials.authPassphrase = Secret(kAuthPass.toStdString());
    user.credentials.privProtocol = PrivProtocol::Aes;
    user.credentials.privPassphrase = Secret(kPrivPass.toStdString());
    user.engineIds = engines;
    return user;
}

// Waits until `count` notifications have been delivered (or the deadline
// has passed) and returns those that were.
std::vector<Notification> Collect(NotificationReceiver& receiver, std::size_t count) {
    // The result can be longer than `count`, because one take() may hand over several
    // notifications at once, and shorter when the deadline passes. Callers therefore compare the
    // size before they index. What arrives after the last take() here is not seen; tests that must
    // rule out a late extra one call take() again.
    std::vector<Notification> all;
    QDeadlineTimer deadline(kDeadlineMs);
    while (all.size() < count && !deadline.hasExpired()) {
        for (Notification& n : receiver.take()) {
            all.push_back(std::move(n));
        }
        if (all.size() < count) {
            // qWait() runs this thread's event loop while it waits, so signals and timers of the
            // receiver that belong to this thread are still served between two takes.
            QTest::qWait(5);
        }
    }
    return all;
}

// Informs that came again are not among the drops: the receiver counts them apart, in
// duplicateInforms().
std::uint64_t TotalDrops(const DropCounts& d) {
    return d.badCommunity + d.unknownUser + d.wrongDigest + d.notDecodable;
}

// The bytes a socket bound to 127.0.0.1:port holds unread, as the kernel
// lists them in /proc/net/udp; -1 when it lists no such socket.
long QueuedBytes(quint16 port) {
    // Tests use this to learn whether the receiver has read what was sent, without asking the
    // receiver. The figure is the kernel's memory for the queue, not the sum of the payloads, so
    // compare it only with 0 or with an earlier figure.
    QFile file(QStringLiteral("/proc/net/udp"));
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QString local =
        QStringLiteral("0100007F:%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
    for (const QByteArray& line : file.readAll().split('\n')) {
        // simplified() folds the padding between the columns, so that splitting at single spaces
        // gives stable indexes. The heading line goes through the same test and fails it, as its
        // second field is no address.
        const QStringList fields = QString::fromLatin1(line).simplified().split(QLatin1Char(' '));
        if (fields.size() > 4 && fields[1] == local) {
            // The fifth field is "tx_queue:rx_queue", both in hex; the part after the colon is
            // what waits to be read.
            return fields[4].section(QLatin1Char(':'), 1, 1).toLong(nullptr, 16);
        }
    }
    return -1;
}

// BER of the test's own making: a tag, its length (short or long form) and
// the body.
QByteArray Tlv(quint8 tag, const QByteArray& body) {
    // The length is always true to the body, so tests that need a false one write those bytes by
    // hand. A body of 5 bytes gets the length 05, one of 200 bytes 81 C8, one of 300 bytes 82 01
    // 2C. Two length bytes are the most written here, so a body must stay below 65536 bytes.
    QByteArray out(1, char(tag));
    const int n = body.size();
    if (n < 0x80) {
        out += char(n);
    } else if (n < 0x100) {
        out += char(0x81);
        out += char(n);
    } else {
        out += char(0x82);
        out += char(n >> 8);
        out += char(n & 0xff);
    }
    return out + body;
}

QByteArray BerOid(const QString& dotted) {
    const Oid oid = O(dotted);
    // BER joins the first two numbers in one byte: 1.3 becomes 40 * 1 + 3 = 43. The OID must
    // therefore have at least two numbers, as both are read without a check.
    QByteArray body(1, char(40 * oid[0] + oid[1]));
    for (std::size_t i = 2; i < oid.size(); ++i) {
        // Each further number is written in groups of 7 bits, the highest first, with the top bit
        // set in all but the last. For 8072 the last byte is 8072 & 0x7f = 0x08 and the rest is
        // 8072 >> 7 = 63, put in front as 0x80 | 0x3f = 0xbf, which gives BF 08. A number below
        // 128 never enters the inner loop.
        QByteArray sub(1, char(oid[i] & 0x7f));
        for (std::uint32_t rest = oid[i] >> 7; rest; rest >>= 7) {
            sub.prepend(char(0x80 | (rest & 0x7f)));
        }
        body += sub;
    }
    return Tlv(0x06, body);
}

// The bindings of a trap: sysUpTime.0 = 0 and snmpTrapOID.0 = kEnterprise.0.10.
QByteArray TrapBindings() {
    // The result is 44 bytes: a 2-byte header, a binding of 15 bytes and one of 27.
    // hostileDatagram_data() changes a byte of it by index, so another order or another first name
    // here would move the byte that row means to spoil.
    return Tlv(0x30, Tlv(0x30, BerOid(QStringLiteral("1.3.6.1.2.1.1.3.0")) +
                                   Tlv(0x43, QByteArray(1, '\0'))) +
                         Tlv(0x30, BerOid(QStringLiteral("1.3.6.1.6.3.1.1.4.1.0")) +
                                       BerOid(kEnterprise + QStringLiteral(".0.10"))));
}

// An SNMPv2-Trap-PDU of request ID 1 with `bindings`.
QByteArray TrapPdu(const QByteArray& bindings = TrapBindings()) {
    // The three INTEGERs in front of the bindings are the request ID, the error status and the
    // error index. With the default bindings the PDU's header is two bytes, its tag and a one-byte
    // length. That is why tests can write TrapPdu().mid(2) for the bare body and wrap it in
    // another tag; bindings that push the body to 128 bytes would break this.
    return Tlv(0xa7, QByteArray::fromHex("020101020100020100") + bindings);
}

// An SNMPv2c message of `community` around `pdu`.
QByteArray V2cMessage(const QByteArray& pdu = TrapPdu(), const QByteArray& community = "public") {
    // On the wire the version number 1 stands for SNMPv2c, 0 for SNMPv1 and 3 for SNMPv3. The PDU
    // is put in as it is, so a spoiled one keeps a message header with a correct length around it.
    return Tlv(0x30, QByteArray::fromHex("020101") + Tlv(0x04, community) + pdu);
}

// An SNMPv3 message with the header fields given, the security parameters
// as they come (the body of their OCTET STRING) and a plain scoped PDU
// around a trap.
QByteArray V3Message(quint8 flags, quint8 securityModel, const QByteArray& securityParameters) {
    // Only the flags and the security model vary; the message ID and the largest message size are
    // fixed. The flags are written as given and change nothing else in the message: the scoped PDU
    // stays plain whatever they claim.
    const QByteArray header = Tlv(0x30, QByteArray::fromHex("020400003039020300ffe3") +
                                            Tlv(0x04, QByteArray(1, char(flags))) +
                                            Tlv(0x02, QByteArray(1, char(securityModel))));
    // The two empty strings are the context engine ID and the context name, which come before the
    // PDU in a scoped PDU.
    const QByteArray scoped = Tlv(0x30, Tlv(0x04, {}) + Tlv(0x04, {}) + TrapPdu());
    return Tlv(0x30,
               QByteArray::fromHex("020103") + header + Tlv(0x04, securityParameters) + scoped);
}

// Sends `datagram` from `fd` to 127.0.0.1:port.
bool SendDatagram(int fd, quint16 port, const QByteArray& datagram) {
    // True only when the kernel took the whole datagram. An empty one counts as sent too, as
    // sendto() returns 0 for it and its size is 0; the row "empty" of the hostile datagrams relies
    // on that.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return sendto(fd, datagram.constData(), std::size_t(datagram.size()), 0,
                  reinterpret_cast<const sockaddr*>(&address),
                  sizeof address) == ssize_t(datagram.size());
}

// The variable whose presence makes this program the child that checks a
// bind below 1024 without the privilege.
constexpr char kUnprivilegedChild[] = "ORVANE_NOTIFY_UNPRIVILEGED";

}  // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name with
// "_data" supplies rows. A test makes its own receiver on its own stack, so receivers do not
// outlive it. What the tests share is m_port and net-snmp's state in this process, among it the
// table of SNMPv3 users, which a receiver fills while it runs.
class TestNotifyCore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    // Without the network.
    void v1Translation_data();
    void v1Translation();
    void v1TranslationKeepsPresentObjects();
    void engineIdText();
    void bindErrorWords_data();
    void bindErrorWords();
    void storeKeepsNewest();

    // With real senders.
    void v1Trap_data();
    void v1Trap();
    void v2cTrapTyped();
    void ipv6Loopback();
    void informAnswered();
    void informResentDeliveredOnce();
    void v3Trap_data();
    void v3Trap();
    void v3Inform();
    void v3LearnsEngine();
    void learnsEngineAtTheEndOfARound();
    void sharedUserTable_data();
    void sharedUserTable();
    void receiverUserKeptFromSessions();
    void namedWhileMibLoads();
    void communityFilter();
    void undecodableCounted();
    void hostileDatagram_data();
    void hostileDatagram();
    void datagramReader_data();
    void datagramReader();
    void portInUse();
    void portBelow1024();
    void stopAndStartAgain();
    void readyAgainSoonAfterTake();

private:
    // Starts `receiver` on 127.0.0.1 at a free port with `settings`.
    bool startOnLoopback(NotificationReceiver& receiver, ReceiverSettings settings);
    // The address argument for snmptrap and snmpinform. It is built from m_port at the time of the
    // call, so it is only meaningful after startOnLoopback() has succeeded.
    QString target(const QString& scheme = QStringLiteral("udp")) const;

    // The port of the last attempt of startOnLoopback(), also when that attempt failed. A later
    // start overwrites it, so a test that needs an earlier port keeps a copy.
    quint16 m_port = 0;
};

void TestNotifyCore::initTestCase() {
    orv::snmp::setUp();
    // The child runs portBelow1024() alone, which sends nothing, so it must not be skipped for
    // lack of the net-snmp tools. The library is set up before this, as the child starts a
    // receiver as well.
    if (qEnvironmentVariableIsSet(kUnprivilegedChild)) {
        return;
    }
    for (const char* tool : {"snmptrap", "snmpinform"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
            // A skip in initTestCase() skips the whole class, so without the tools the tests that
            // need no network do not run either.
            QSKIP(qPrintable(QStringLiteral("%1 (net-snmp) is not installed").arg(tool)));
        }
    }
}

// A free port is only free at the moment it is looked up: another program can bind it before the
// receiver does. So a failed start is tried again with a fresh port, five times at most.
// `settings` is a copy, and its port and scope are overwritten here; what the caller sets for
// these two is ignored.
bool TestNotifyCore::startOnLoopback(NotificationReceiver& receiver, ReceiverSettings settings) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = TestAgent::freeUdpPort();
        settings.port = m_port;
        settings.scope = ListenScope::Loopback;
        if (receiver.start(settings)) {
            return true;
        }
        qWarning("%s", receiver.lastError().c_str());
    }
    return false;
}

QString TestNotifyCore::target(const QString& scheme) const {
    return orv::test::Target(m_port, scheme);
}

// The generic traps 0 to 5 map to snmpTraps.(generic + 1), so linkDown, 2, ends in 3. Generic 6
// takes its OID from the enterprise instead: enterprise, 0, specific, here kEnterprise.0.17.
void TestNotifyCore::v1Translation_data() {
    QTest::addColumn<int>("generic");
    QTest::addColumn<int>("specific");
    QTest::addColumn<QString>("trapOid");
    const QString traps = QStringLiteral("1.3.6.1.6.3.1.1.5.");
    QTest::newRow("coldStart") << 0 << 0 << traps + QStringLiteral("1");
    QTest::newRow("warmStart") << 1 << 0 << traps + QStringLiteral("2");
    QTest::newRow("linkDown") << 2 << 0 << traps + QStringLiteral("3");
    QTest::newRow("linkUp") << 3 << 0 << traps + QStringLiteral("4");
    // The specific number 9 must leave no trace in the trap OID: it only counts for generic trap
    // 6.
    QTest::newRow("authenticationFailure") << 4 << 9 << traps + QStringLiteral("5");
    QTest::newRow("egpNeighborLoss") << 5 << 0 << traps + QStringLiteral("6");
    QTest::newRow("enterpriseSpecific") << 6 << 17 << kEnterprise + QStringLiteral(".0.17");
}

void TestNotifyCore::v1Translation() {
    QFETCH(int, generic);
    QFETCH(int, specific);
    QFETCH(QString, trapOid);
    V1Trap trap;
    trap.enterprise = O(kEnterprise);
    // The length is given because the address holds a zero byte, at which a plain literal would
    // end and leave one byte instead of four.
    trap.agentAddress = std::string("\xC0\x00\x02\x05", 4);
    trap.genericTrap = generic;
    trap.specificTrap = specific;
    trap.timeStamp = 4321;
    trap.community = "public";
    VarBind own{O(kObject), Value{}};
    own.value.type = orv::snmp::kInteger;
    own.value.number = 42;
    trap.bindings = {own};

    // The trap OID is checked alone and then once more as the value of the second binding, so that
    // the two functions cannot drift apart.
    QCOMPARE(Dotted(orv::notify::v1TrapOid(trap)), trapOid);
    const VarBindList v2 = orv::notify::v1ToV2Bindings(trap);
    QStringList names;
    for (const VarBind& vb : v2) {
        names << Dotted(vb.name);
    }
    // The order matters to readers of the list: sysUpTime.0 and snmpTrapOID.0 first, then the
    // trap's own bindings as they came, then what only the SNMPv1 header carried: the agent
    // address, the community and the enterprise. v1Trap() expects the same order of a trap that
    // came over the network.
    QCOMPARE(names, QStringList({QStringLiteral("1.3.6.1.2.1.1.3.0"),
                                 QStringLiteral("1.3.6.1.6.3.1.1.4.1.0"), kObject,
                                 QStringLiteral("1.3.6.1.6.3.18.1.3.0"),
                                 QStringLiteral("1.3.6.1.6.3.18.1.4.0"),
                                 QStringLiteral("1.3.6.1.6.3.1.1.4.3.0")}));
    QCOMPARE(int(v2[0].value.type), int(orv::snmp::kTimeTicks));
    QCOMPARE(v2[0].value.unsigned32, 4321u);
    QCOMPARE(int(v2[1].value.type), int(orv::snmp::kObjectId));
    QCOMPARE(Dotted(v2[1].value.object), trapOid);
    QCOMPARE(v2[2].value.number, 42);
    QCOMPARE(int(v2[3].value.type), int(orv::snmp::kIpAddress));
    QCOMPARE(v2[3].value.bytes, trap.agentAddress);
    QCOMPARE(int(v2[4].value.type), int(orv::snmp::kOctetString));
    QCOMPARE(v2[4].value.bytes, std::string("public"));
    QCOMPARE(int(v2[5].value.type), int(orv::snmp::kObjectId));
    QCOMPARE(Dotted(v2[5].value.object), kEnterprise);
}

void TestNotifyCore::v1TranslationKeepsPresentObjects() {
    // A trap that carries snmpTrapAddress.0 itself (a proxy's) keeps it
    // where it is and gets no second one.
    V1Trap trap;
    // The header's agent address differs from the one in the binding below, so the comparison
    // shows which of the two was kept.
    trap.enterprise = O(kEnterprise);
    trap.agentAddress = std::string("\x7F\x00\x00\x01", 4);
    trap.genericTrap = 6;
    trap.specificTrap = 1;
    VarBind address{O(QStringLiteral("1.3.6.1.6.3.18.1.3.0")), Value{}};
    address.value.type = orv::snmp::kIpAddress;
    address.value.bytes = std::string("\xC6\x33\x64\x01", 4);
    trap.bindings = {address};
    const VarBindList v2 = orv::notify::v1ToV2Bindings(trap);
    // Five and not six: two leading objects, the trap's own address binding, then the community
    // and the enterprise. The address is not appended a second time.
    QCOMPARE(v2.size(), std::size_t(5));
    QCOMPARE(Dotted(v2[2].name), QStringLiteral("1.3.6.1.6.3.18.1.3.0"));
    QCOMPARE(v2[2].value.bytes, address.value.bytes);
    QCOMPARE(Dotted(v2[3].name), QStringLiteral("1.3.6.1.6.3.18.1.4.0"));
    QCOMPARE(Dotted(v2[4].name), QStringLiteral("1.3.6.1.6.3.1.1.4.3.0"));
}

void TestNotifyCore::engineIdText() {
    std::string bytes;
    // The accepted spellings are digits of either case with or without "0x", and pairs parted by
    // colons. The way back gives one form only, lower case without a prefix, which is why a caller
    // who needs the prefix adds it.
    QVERIFY(orv::notify::engineIdFromHex("0x80001F8880a1b2c3d4", bytes));
    QCOMPARE(orv::notify::engineIdToHex(bytes), std::string("80001f8880a1b2c3d4"));
    QVERIFY(orv::notify::engineIdFromHex("80:00:1f:88:80", bytes));
    QCOMPARE(bytes.size(), std::size_t(5));
    QVERIFY(!orv::notify::engineIdFromHex("80001f8880a", bytes));  // odd digits
    QVERIFY(!orv::notify::engineIdFromHex("80001f88zz", bytes));   // no hex
    // The shortest engine ID accepted is 5 bytes, as the colon form above shows; 4 bytes are
    // refused although the digits are good.
    QVERIFY(!orv::notify::engineIdFromHex("80001f88", bytes));     // 4 bytes
    // `bytes` held 5 bytes after the last good conversion, so a refusal has emptied it. A caller
    // that ignores the result ends up with no engine ID, not with the one before.
    QVERIFY(bytes.empty());
}

void TestNotifyCore::bindErrorWords_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<QStringList>("words");
    // The row lists fragments and not the whole text, so the wording around them can change. What
    // has to stay is the port and address, the cause, and the ways out, among them the setcap
    // command with the program's own path.
    QTest::newRow("permission") << int(EACCES)
                                << QStringList{QStringLiteral("UDP port 162 on 0.0.0.0"),
                                               QStringLiteral("below 1024"),
                                               QStringLiteral("setcap 'cap_net_bind_service=+ep' "
                                                              "/opt/orvane/bin/orvane"),
                                               QStringLiteral("port of 1024 or above"),
                                               QStringLiteral("port forward")};
    QTest::newRow("in use") << int(EADDRINUSE)
                            << QStringList{QStringLiteral("UDP port 162 on 0.0.0.0"),
                                           QStringLiteral("in use by another program"),
                                           QStringLiteral("snmptrapd")};
    QTest::newRow("no such address")
        << int(EADDRNOTAVAIL) << QStringList{QStringLiteral("0.0.0.0 is not available")};
}

void TestNotifyCore::bindErrorWords() {
    QFETCH(int, error);
    QFETCH(QStringList, words);
    // No socket is involved: the error number, address, port and program path are all passed in,
    // so port 162 can be tested by any user.
    const QString text = QString::fromStdString(
        orv::notify::bindErrorText(error, "0.0.0.0", 162, "/opt/orvane/bin/orvane"));
    for (const QString& word : words) {
        QVERIFY2(text.contains(word), qPrintable(text));
    }
    // Each reason has its own words.
    QCOMPARE(text.contains(QLatin1String("setcap")), error == EACCES);
    // The text must name "in use" for EADDRINUSE and for no other row, so that advice for one
    // cause does not turn up under another. portBelow1024() depends on it as well: it tells a
    // taken port from a refused one by these words.
    QCOMPARE(text.contains(QLatin1String("in use")), error == EADDRINUSE);
}

void TestNotifyCore::storeKeepsNewest() {
    // The source port serves as a serial number here, so that the tests below can tell which
    // notifications stayed and in what order.
    auto numbered = [](int i) {
        Notification n;
        n.sourcePort = static_cast<std::uint16_t>(i);
        return n;
    };
    auto ports = [](const NotificationStore& store) {
        QList<int> out;
        for (const Notification& n : store.all()) {
            out << n.sourcePort;
        }
        return out;
    };
    // With room for 3 the steps below go past the limit in three ways: by single notifications, by
    // one batch larger than the store, and by a smaller capacity.
    NotificationStore store(3);
    QCOMPARE(NotificationStore().capacity(), std::size_t(100000));
    std::vector<Notification> batch;
    for (int i = 1; i <= 2; ++i) {
        batch.push_back(numbered(i));
    }
    // The vector is moved from here, and what it then holds is not specified; it is cleared before
    // it is filled again.
    store.append(std::move(batch));
    QCOMPARE(ports(store), QList<int>({1, 2}));
    QCOMPARE(store.dropped(), 0u);
    store.append(numbered(3));
    store.append(numbered(4));
    QCOMPARE(ports(store), QList<int>({2, 3, 4}));
    // Four have come and three fit, so the oldest, number 1, was dropped and counted.
    QCOMPARE(store.dropped(), 1u);
    // A batch larger than the store: only its newest stay.
    batch.clear();
    for (int i = 5; i <= 9; ++i) {
        batch.push_back(numbered(i));
    }
    store.append(std::move(batch));
    QCOMPARE(ports(store), QList<int>({7, 8, 9}));
    // The batch of five pushes out all that was there, 2, 3 and 4, and its own first two, 5 and 6.
    // That is 5 more, 1 + 5 = 6: notifications of a batch that never get a place count as dropped
    // too.
    QCOMPARE(store.dropped(), 6u);
    store.setCapacity(1);
    QCOMPARE(ports(store), QList<int>({9}));
    // Shrinking drops from the old end like an append does: 7 and 8 go, 6 + 2 = 8.
    QCOMPARE(store.dropped(), 8u);
    store.clear();
    QVERIFY(store.empty());
    // clear() starts the count anew and does not count the notifications it removes.
    QCOMPARE(store.dropped(), 0u);
}

// The numbers are text because they go straight into snmptrap's arguments. The rows pick both ends
// and the middle of the generic traps; v1Translation_data() has the full list.
void TestNotifyCore::v1Trap_data() {
    QTest::addColumn<QString>("generic");
    QTest::addColumn<QString>("specific");
    QTest::addColumn<QString>("trapOid");
    QTest::newRow("coldStart") << "0"
                               << "0"
                               << "1.3.6.1.6.3.1.1.5.1";
    QTest::newRow("linkDown") << "2"
                              << "0"
                              << "1.3.6.1.6.3.1.1.5.3";
    QTest::newRow("egpNeighborLoss") << "5"
                                     << "0"
                                     << "1.3.6.1.6.3.1.1.5.6";
    QTest::newRow("enterpriseSpecific") << "6"
                                        << "17" << kEnterprise + QStringLiteral(".0.17");
}

void TestNotifyCore::v1Trap() {
    QFETCH(QString, generic);
    QFETCH(QString, specific);
    QFETCH(QString, trapOid);
    NotificationReceiver receiver;
    // As a window would take them: the signal queued to this thread, which
    // takes what waits.
    std::vector<Notification> got;
    int signalled = 0;
    // `this` as the context makes the call arrive in the test's thread, since the signal comes
    // from the listening thread. So `got` and `signalled` are touched by one thread only and need
    // no lock. The connection is made before the start, so that the first signal cannot be missed.
    connect(&receiver, &NotificationReceiver::notificationsReady, this, [&] {
        ++signalled;
        for (Notification& n : receiver.take()) {
            got.push_back(std::move(n));
        }
    });
    QVERIFY2(startOnLoopback(receiver, ReceiverSettings{}), receiver.lastError().c_str());
    // For -v1 the arguments after the target are the enterprise, agent address, generic and
    // specific number and uptime, then a name, type and value for each binding. The community
    // contains a space on purpose: it must come through as one string.
    const SendResult sent =
        Send(QStringLiteral("snmptrap"),
             {QStringLiteral("-v1"), QStringLiteral("-c"), QStringLiteral("v1 community"), target(),
              kEnterprise, QStringLiteral("192.0.2.5"), generic, specific, QStringLiteral("1234"),
              kObject, QStringLiteral("i"), QStringLiteral("42")});
    QVERIFY2(sent.finished && sent.exitCode == 0, qPrintable(sent.output));
    QVERIFY(WaitUntil([&] { return !got.empty(); }));
    QCOMPARE(got.size(), std::size_t(1));
    // One notification gives one signal, so a window that takes on each signal is not woken for
    // nothing.
    QCOMPARE(signalled, 1);
    const Notification& n = got.front();
    QCOMPARE(n.version, Version::V1);
    QCOMPARE(n.kind, NotificationKind::Trap);
    QCOMPARE(n.community, std::string("v1 community"));
    QCOMPARE(n.sourceAddress, std::string("127.0.0.1"));
    // The sender's port is picked by its system, so all that can be asked is that it was recorded.
    QVERIFY(n.sourcePort != 0);
    QVERIFY(n.receivedMs > 0);
    QCOMPARE(Dotted(n.trapOid), trapOid);
    // Two leading objects, the one binding sent, and the three made from the SNMPv1 header, in the
    // order v1Translation() checks.
    QCOMPARE(n.bindings.size(), std::size_t(6));
    QCOMPARE(Dotted(n.bindings[0].name), QStringLiteral("1.3.6.1.2.1.1.3.0"));
    QCOMPARE(n.bindings[0].value.unsigned32, 1234u);
    QCOMPARE(Dotted(n.bindings[1].name), QStringLiteral("1.3.6.1.6.3.1.1.4.1.0"));
    QCOMPARE(Dotted(n.bindings[1].value.object), trapOid);
    QCOMPARE(Dotted(n.bindings[2].name), kObject);
    QCOMPARE(int(n.bindings[2].value.type), int(orv::snmp::kInteger));
    QCOMPARE(n.bindings[2].value.number, 42);
    QCOMPARE(Dotted(n.bindings[3].name), QStringLiteral("1.3.6.1.6.3.18.1.3.0"));
    QCOMPARE(n.bindings[3].value.bytes, std::string("\xC0\x00\x02\x05", 4));
    QCOMPARE(Dotted(n.bindings[4].name), QStringLiteral("1.3.6.1.6.3.18.1.4.0"));
    QCOMPARE(n.bindings[4].value.bytes, std::string("v1 community"));
    QCOMPARE(Dotted(n.bindings[5].name), QStringLiteral("1.3.6.1.6.3.1.1.4.3.0"));
    QCOMPARE(Dotted(n.bindings[5].value.object), kEnterprise);
    // Without a MIB tree nothing is named.
    QVERIFY(n.trapName.empty());
    // Empty, not filled with blanks: who shows names must not index this list by the bindings when
    // no MIB tree was set. With a tree and a finished load both lists have the same length, which
    // namedWhileMibLoads() checks.
    QVERIFY(n.bindingNames.empty());
}

void TestNotifyCore::v2cTrapTyped() {
    NotificationReceiver receiver;
    QVERIFY2(startOnLoopback(receiver, ReceiverSettings{}), receiver.lastError().c_str());
    // The binding b.N comes back at index N + 1, after sysUpTime.0 and snmpTrapOID.0.
    const QString b = kObject + QLatin1Char('.');
    // For -v2c the arguments after the target are the uptime and the trap OID, then a name, a type
    // letter and a value for each binding. Each letter makes net-snmp's tool encode another SNMP
    // type, and the checks below expect that type back, not just the value.
    const SendResult sent = Send(QStringLiteral("snmptrap"), {QStringLiteral("-v2c"),
                                                              QStringLiteral("-c"),
                                                              QStringLiteral("public"),
                                                              target(),
                                                              QStringLiteral("4242"),
                                                              kEnterprise + QStringLiteral(".0.1"),
                                                              b + "1",
                                                              QStringLiteral("i"),
                                                              QStringLiteral("-5"),
                                                              b + "2",
                                                              QStringLiteral("u"),
                                                              QStringLiteral("7"),
                                                              b + "3",
                                                              QStringLiteral("c"),
                                                              QStringLiteral("8"),
                                                              b + "4",
                                                              QStringLiteral("t"),
                                                              QStringLiteral("10"),
                                                              b + "5",
                                                              QStringLiteral("a"),
                                                              QStringLiteral("192.0.2.1"),
                                                              b + "6",
                                                              QStringLiteral("o"),
                                                              QStringLiteral("1.3.6.1.4.1"),
                                                              b + "7",
                                                              QStringLiteral("s"),
                                                              QStringLiteral("hello"),
                                                              b + "8",
                                                              QStringLiteral("x"),
                                                              QStringLiteral("0102ff"),
                                                              b + "9",
                                                              QStringLiteral("C"),
                                                              QStringLiteral("12345678901")});
    QVERIFY2(sent.finished && sent.exitCode == 0, qPrintable(sent.output));
    const std::vector<Notification> got = Collect(receiver, 1);
    QCOMPARE(got.size(), std::size_t(1));
    const Notification& n = got.front();
    QCOMPARE(n.version, Version::V2c);
    QCOMPARE(n.kind, NotificationKind::Trap);
    QCOMPARE(n.community, std::string("public"));
    QCOMPARE(Dotted(n.trapOid), kEnterprise + QStringLiteral(".0.1"));
    // Nine bindings were sent and two come before them. Unlike an SNMPv1 trap, nothing is appended
    // at the end.
    QCOMPARE(n.bindings.size(), std::size_t(11));
    QCOMPARE(int(n.bindings[0].value.type), int(orv::snmp::kTimeTicks));
    QCOMPARE(n.bindings[0].value.unsigned32, 4242u);
    const VarBindList& v = n.bindings;
    QCOMPARE(Dotted(v[2].name), b + "1");
    QCOMPARE(int(v[2].value.type), int(orv::snmp::kInteger));
    QCOMPARE(v[2].value.number, -5);
    // The letter "u" is an unsigned integer, which has the same type on the wire as Gauge32, so it
    // comes back as that.
    QCOMPARE(int(v[3].value.type), int(orv::snmp::kGauge32));
    QCOMPARE(v[3].value.unsigned32, 7u);
    QCOMPARE(int(v[4].value.type), int(orv::snmp::kCounter32));
    QCOMPARE(v[4].value.unsigned32, 8u);
    QCOMPARE(int(v[5].value.type), int(orv::snmp::kTimeTicks));
    QCOMPARE(v[5].value.unsigned32, 10u);
    QCOMPARE(int(v[6].value.type), int(orv::snmp::kIpAddress));
    QCOMPARE(v[6].value.bytes, std::string("\xC0\x00\x02\x01", 4));
    QCOMPARE(int(v[7].value.type), int(orv::snmp::kObjectId));
    QCOMPARE(Dotted(v[7].value.object), QStringLiteral("1.3.6.1.4.1"));
    QCOMPARE(int(v[8].value.type), int(orv::snmp::kOctetString));
    QCOMPARE(v[8].value.bytes, std::string("hello"));
    QCOMPARE(v[9].value.bytes, std::string("\x01\x02\xFF", 3));
    QCOMPARE(int(v[10].value.type), int(orv::snmp::kCounter64));
    // The value does not fit in 32 bits, so a counter cut down to its low half would be noticed.
    QCOMPARE(v[10].value.counter64, Q_UINT64_C(12345678901));
}

void TestNotifyCore::ipv6Loopback() {
    NotificationReceiver receiver;
    ReceiverSettings settings;
    settings.ipv4 = false;
    // A start can fail here for lack of IPv6 and not only for a fault, so the test is skipped and
    // the reason is put in the message.
    if (!startOnLoopback(receiver, settings)) {
        QSKIP(qPrintable(QStringLiteral("no IPv6 loopback here: ") +
                         QString::fromStdString(receiver.lastError())));
    }
    // Exactly one endpoint: with ipv4 off nothing may be bound on 127.0.0.1. The address stands in
    // brackets, as its colons would otherwise run into the port.
    QCOMPARE(receiver.endpoints(), std::vector<std::string>{"[::1]:" + std::to_string(m_port)});
    const SendResult sent = Send(QStringLiteral("snmptrap"),
                                 {QStringLiteral("-v2c"), QStringLiteral("-c"),
                                  QStringLiteral("public"), target(QStringLiteral("udp6")),
                                  QStringLiteral("1"), kEnterprise + QStringLiteral(".0.2")});
    QVERIFY2(sent.finished && sent.exitCode == 0, qPrintable(sent.output));
    const std::vector<Notification> got = Collect(receiver, 1);
    QCOMPARE(got.size(), std::size_t(1));
    QCOMPARE(got.front().sourceAddress, std::string("::1"));
    QCOMPARE(Dotted(got.front().trapOid), kEnterprise + QStringLiteral(".0.2"));
}

void TestNotifyCore::informAnswered() {
    NotificationReceiver receiver;
    QVERIFY2(startOnLoopback(receiver, ReceiverSettings{}), receiver.lastError().c_str());
    // No retries, and a timeout far longer than an answer takes: exit 0
    // means the one InformRequest was answered.
    const SendResult sent =
        Send(QStringLiteral("snmpinform"),
             {QStringLiteral("-v2c"), QStringLiteral("-c"), QStringLiteral("public"),
              QStringLiteral("-r"), QStringLiteral("0"), QStringLiteral("-t"), QStringLiteral("10"),
              target(), QStringLiteral("77"), kEnterprise + QStringLiteral(".0.3"), kObject,
              QStringLiteral("s"), QStringLiteral("informed")});
    QVERIFY2(sent.finished && sent.exitCode == 0, qPrintable(sent.output));
    const std::vector<Notification> got = Collect(receiver, 1);
    QCOMPARE(got.size(), std::size_t(1));
    QCOMPARE(got.front().kind, NotificationKind::Inform);
    QCOMPARE(got.front().version, Version::V2c);
    QCOMPARE(Dotted(got.front().trapOid), kEnterprise + QStringLiteral(".0.3"));
    // The last binding is the sender's own, because nothing is appended to what comes as SNMPv2c.
    QCOMPARE(got.front().bindings.back().value.bytes, std::string("informed"));
    // The answer went out in time, so the sender did not repeat itself and no inform was counted
    // as come again.
    QCOMPARE(receiver.duplicateInforms(), 0u);
}

void TestNotifyCore::informResentDeliveredOnce() {
    NotificationReceiver receiver;
    QVERIFY2(startOnLoopback(receiver, ReceiverSettings{}), receiver.lastError().c_str());
    // The waits below read the socket's queue, so without it they could only run into the
    // deadline.
    if (QueuedBytes(m_port) < 0) {
        QSKIP("/proc/net/udp does not list the receiver's socket");
    }
    // The receiver is kept from reading (as a long step of a query session
    // would keep it) until snmpinform has sent its InformRequest twice: the
    // same request ID from the same port, after its short timeout.
    QProcess sender;
    {
        // The receiver takes this lock to read, so the datagrams pile up in the socket while it is
        // held. It is released at the end of the block; a failed check that returns early releases
        // it too.
        auto netSnmp = orv::snmp::detail::lockNetSnmp();
        // An empty directory as home and configuration path keeps the user's own net-snmp
        // settings, such as other retries or a default user, out of the test. It is removed at the
        // end of the block while snmpinform still runs, which does no harm: by then it has sent
        // twice and has long read its configuration.
        QTemporaryDir dir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("SNMPCONFPATH"), dir.path());
        env.insert(QStringLiteral("MIBS"), QString());
        sender.setProcessEnvironment(env);
        sender.setProcessChannelMode(QProcess::MergedChannels);
        // The process is started here and not with Send(), which returns when the tool has ended.
        // This tool must still be running and unanswered while the queue is watched.
        sender.start(
            QStandardPaths::findExecutable(QStringLiteral("snmpinform")),
            {QStringLiteral("-v2c"), QStringLiteral("-c"), QStringLiteral("public"),
             QStringLiteral("-r"), QStringLiteral("5"), QStringLiteral("-t"), QStringLiteral("1"),
             target(), QStringLiteral("0"), kEnterprise + QStringLiteral(".0.4")});
        QVERIFY(sender.waitForStarted(kDeadlineMs));
        long first = 0;
        // `first` keeps the queue's size after the first InformRequest, and growth beyond it means
        // that another has come. Should the first look already find two, the wait simply lasts
        // until the third; the five retries, one second apart, leave room for that.
        QVERIFY(WaitUntil([&] { return (first = QueuedBytes(m_port)) > 0; }));
        QVERIFY(WaitUntil([&] { return QueuedBytes(m_port) > first; }));
    }
    // Only after the lock has been released: as long as it is held no answer goes out, and
    // snmpinform would give up with an error.
    QVERIFY(sender.waitForFinished(kDeadlineMs));
    QCOMPARE(sender.exitCode(), 0);
    // At least one and not exactly one, since snmpinform may have sent a third time before the
    // lock was released.
    QVERIFY(WaitUntil([&] { return receiver.duplicateInforms() >= 1; }));
    // Before the notifications are counted the queue must be empty, otherwise a repeated inform
    // still unread could be delivered after the test has looked.
    QVERIFY(WaitUntil([&] { return QueuedBytes(m_port) == 0; }));
    std::vector<Notification> got = Collect(receiver, 1);
    // Collect() stops at the first notification; this take() picks up a second one, if the
    // repeated inform was wrongly delivered.
    for (Notification& n : receiver.take()) {
        got.push_back(std::move(n));
    }
    QCOMPARE(got.size(), std::size_t(1));
    QCOMPARE(got.front().kind, NotificationKind::Inform);
    QCOMPARE(Dotted(got.front().trapOid), kEnterprise + QStringLiteral(".0.4"));
}

void TestNotifyCore::v3Trap_data() {
    QTest::addColumn<int>("userLevel");      // the receiver's user
    QTest::addColumn<QString>("sentLevel");  // what snmptrap sends
    QTest::addColumn<QString>("authPass");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("dropped");  // the counter that must count it, or empty
    const int authPriv = int(SecurityLevel::AuthPriv);
    const int authNoPriv = int(SecurityLevel::AuthNoPriv);
    QTest::newRow("authNoPriv") << authNoPriv << "authNoPriv" << kAuthPass << kUser << kSenderEngine
                                << "";
    QTest::newRow("authPriv") << authPriv << "authPriv" << kAuthPass << kUser << kSenderEngine
                              << "";
    // The user and engine are known here, but the digest made with another passphrase does not
    // match. The reason is counted apart from an unknown user.
    QTest::newRow("wrong passphrase")
        << authPriv << "authPriv"
        << "not the passphrase of trapper" << kUser << kSenderEngine << "wrongDigest";
    QTest::newRow("unknown user") << authPriv << "authPriv" << kAuthPass << "stranger"
                                  << kSenderEngine << "unknownUser";
    // An SNMPv3 user is known by its engine ID and name together. The same name and passphrase
    // from an engine that is not configured is therefore an unknown user.
    QTest::newRow("engine not configured")
        << authPriv << "authPriv" << kAuthPass << kUser << kOtherEngine << "unknownUser";
}

void TestNotifyCore::v3Trap() {
    QFETCH(int, userLevel);
    QFETCH(QString, sentLevel);
    QFETCH(QString, authPass);
    QFETCH(QString, user);
    QFETCH(QString, engine);
    QFETCH(QString, dropped);
    NotificationReceiver receiver;
    ReceiverSettings settings;
    // The receiver's side is the same in each row but for the level; a row that must be dropped
    // differs in what the sender uses.
    settings.users = {User(SecurityLevel(userLevel), {EngineBytes(kSenderEngine)})};
    QVERIFY2(startOnLoopback(receiver, settings), receiver.lastError().c_str());
    // For a trap the sender's engine counts, not the receiver's. So -e has to name the engine the
    // receiver's user was set up with, or the keys would not fit.
    const SendResult sent = Send(QStringLiteral("snmptrap"),
                                 {QStringLiteral("-v3"), QStringLiteral("-e"), engine, target(),
                                  QStringLiteral("5"), kEnterprise + QStringLiteral(".0.5"),
                                  kObject, QStringLiteral("s"), QStringLiteral("secured")},
                                 V3Lines(sentLevel, authPass, user));
    // This holds for the dropped rows too: nothing answers a trap, so snmptrap ends with 0
    // whatever the receiver made of it.
    QVERIFY2(sent.finished && sent.exitCode == 0, qPrintable(sent.output));
    if (dropped.isEmpty()) {
        const std::vector<Notification> got = Collect(receiver, 1);
        QCOMPARE(got.size(), std::size_t(1));
        const Notification& n = got.front();
        QCOMPARE(n.version, Version::V3);
        QCOMPARE(n.user, kUser.toStdString());
        QCOMPARE(n.engineId, EngineBytes(kSenderEngine));
        QVERIFY(n.community.empty());
        QCOMPARE(Dotted(n.trapOid), kEnterprise + QStringLiteral(".0.5"));
        QCOMPARE(n.bindings.back().value.bytes, std::string("secured"));
        QCOMPARE(TotalDrops(receiver.drops()), 0u);
        return;
    }
    // Waiting for any drop and comparing afterwards means that a trap counted under the wrong
    // reason fails at once with the numbers shown, and not by running into the deadline.
    QVERIFY(WaitUntil([&] { return TotalDrops(receiver.drops()) > 0; }));
    const DropCounts drops = receiver.drops();
    QCOMPARE(drops.wrongDigest, dropped == QLatin1String("wrongDigest") ? 1u : 0u);
    QCOMPARE(drops.unknownUser, dropped == QLatin1String("unknownUser") ? 1u : 0u);
    QCOMPARE(drops.notDecodable, 0u);
    QVERIFY(receiver.take().empty());
}

void TestNotifyCore::v3Inform() {
    // The sender learns this receiver's engine ID from the Report to its
    // probe, as it would from an agent, and its InformRequest is answered.
    NotificationReceiver receiver;
    ReceiverSettings settings;
    // No engine is configured and learning is off. That is enough for informs, whose keys belong
    // to the receiver's own engine ID, as the check of engineId below shows.
    settings.users = {User(SecurityLevel::AuthPriv, {})};
    QVERIFY2(startOnLoopback(receiver, settings), receiver.lastError().c_str());
    const SendResult sent = Send(
        QStringLiteral("snmpinform"),
        {QStringLiteral("-v3"), QStringLiteral("-r"), QStringLiteral("0"), QStringLiteral("-t"),
         QStringLiteral("10"), target(), QStringLiteral("6"), kEnterprise + QStringLiteral(".0.6")},
        V3Lines(QStringLiteral("authPriv"), kAuthPass));
    QVERIFY2(sent.finished && sent.exitCode == 0, qPrintable(sent.output));
    const std::vector<Notification> got = Collect(receiver, 1);
    QCOMPARE(got.size(), std::size_t(1));
    QCOMPARE(got.front().kind, NotificationKind::Inform);
    QCOMPARE(got.front().version, Version::V3);
    QCOMPARE(got.front().user, kUser.toStdString());
    QCOMPARE(got.front().engineId, NotificationReceiver::localEngineId());
    // The sender's first message, the probe, names no user the receiver knows, and still it must
    // not count as a drop: it is a normal part of an SNMPv3 inform.
    QCOMPARE(TotalDrops(receiver.drops()), 0u);

    // With another passphrase the inform is refused (a Report goes back)
    // and counted.
    const SendResult refused = Send(
        QStringLiteral("snmpinform"),
        {QStringLiteral("-v3"), QStringLiteral("-r"), QStringLiteral("0"), QStringLiteral("-t"),
         QStringLiteral("10"), target(), QStringLiteral("6"), kEnterprise + QStringLiteral(".0.6")},
        V3Lines(QStringLiteral("authPriv"), QStringLiteral("not the passphrase of trapper")));
    // Without retries the sender gives up after the refusal, so its exit code is not 0, unlike
    // that of a refused trap.
    QVERIFY2(refused.finished && refused.exitCode != 0, qPrintable(refused.output));
    QVERIFY(WaitUntil([&] { return receiver.drops().wrongDigest == 1; }));
    QVERIFY(receiver.take().empty());
}

void TestNotifyCore::v3LearnsEngine() {
    // The user's sender engine is not configured: the first trap teaches it
    // when learning is on, and is delivered itself; a trap with another
    // passphrase from a new engine teaches nothing.
    NotificationReceiver receiver;
    ReceiverSettings settings;
    settings.users = {User(SecurityLevel::AuthPriv, {})};
    settings.learnEngineIds = true;
    QVERIFY2(startOnLoopback(receiver, settings), receiver.lastError().c_str());
    // The engine, the passphrase and the text vary; the user and the level stay the same, so that
    // only the engine or the digest can decide what happens.
    auto trap = [this](const QString& engine, const QString& authPass, const QString& text) {
        return Send(
            QStringLiteral("snmptrap"),
            {QStringLiteral("-v3"), QStringLiteral("-e"), engine, target(), QStringLiteral("7"),
             kEnterprise + QStringLiteral(".0.7"), kObject, QStringLiteral("s"), text},
            V3Lines(QStringLiteral("authPriv"), authPass));
    };
    // This comes from an engine the receiver has never seen, and with learning on it is counted as
    // a wrong digest and not as an unknown user: the name fits a configured user, whose passphrase
    // does not fit the message.
    SendResult sent = trap(kOtherEngine, QStringLiteral("not the passphrase of trapper"), "forged");
    QVERIFY2(sent.finished && sent.exitCode == 0, qPrintable(sent.output));
    QVERIFY(WaitUntil([&] { return receiver.drops().wrongDigest == 1; }));
    QVERIFY(receiver.learnedEngines().empty());

    for (const QString& text : {QStringLiteral("first"), QStringLiteral("second")}) {
        sent = trap(kSenderEngine, kAuthPass, text);
        QVERIFY2(sent.finished && sent.exitCode == 0, qPrintable(sent.output));
    }
    const std::vector<Notification> got = Collect(receiver, 2);
    QCOMPARE(got.size(), std::size_t(2));
    QCOMPARE(got[0].bindings.back().value.bytes, std::string("first"));
    QCOMPARE(got[1].bindings.back().value.bytes, std::string("second"));
    QCOMPARE(got[0].engineId, EngineBytes(kSenderEngine));
    const auto learned = receiver.learnedEngines();
    // Two traps from one engine teach it once. The first was already delivered with the newly
    // learned engine ID, the second finds it there.
    QCOMPARE(learned.size(), std::size_t(1));
    QCOMPARE(learned.front().user, kUser.toStdString());
    QCOMPARE(learned.front().engineId, EngineBytes(kSenderEngine));
    QCOMPARE(receiver.drops().unknownUser, 0u);
    // Still the one from the trap with the wrong passphrase: learning an engine leaves no trace in
    // the drop counters.
    QCOMPARE(receiver.drops().wrongDigest, 1u);
}

void TestNotifyCore::learnsEngineAtTheEndOfARound() {
    // The receiver reads up to 64 datagrams in one hold of the library's
    // lock. A trap that teaches an engine ID as the 64th is read once more
    // all the same, and delivered.
    NotificationReceiver receiver;
    ReceiverSettings settings;
    // With no engine configured the trap cannot be read at first, so it has to teach the engine
    // before it can be delivered.
    settings.users = {User(SecurityLevel::AuthPriv, {})};
    settings.learnEngineIds = true;
    QVERIFY2(startOnLoopback(receiver, settings), receiver.lastError().c_str());
    {
        // Held here, the lock keeps the receiver from reading until all 64
        // have come.
        auto held = orv::snmp::detail::lockNetSnmp();
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(m_port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const QByteArray garbage("not an SNMP message");
        // 63 datagrams fill all but the last place of a round of 64, so the trap sent after them
        // is the 64th. Loopback queues each one before sendto() returns, which keeps the order. If
        // the size of the receiver's round changes, this number has to follow, or the test no
        // longer meets the end of a round.
        for (int i = 0; i < 63; ++i) {
            QCOMPARE(sendto(fd, garbage.constData(), std::size_t(garbage.size()), 0,
                            reinterpret_cast<const sockaddr*>(&address), sizeof address),
                     ssize_t(garbage.size()));
        }
        close(fd);
        // Waiting for snmptrap with the lock held cannot block: it is a process of its own, and a
        // trap needs no answer from the receiver.
        const SendResult sent =
            Send(QStringLiteral("snmptrap"),
                 {QStringLiteral("-v3"), QStringLiteral("-e"), kSenderEngine, target(),
                  QStringLiteral("7"), kEnterprise + QStringLiteral(".0.7"), kObject,
                  QStringLiteral("s"), QStringLiteral("64th")},
                 V3Lines(QStringLiteral("authPriv"), kAuthPass));
        QVERIFY2(sent.finished && sent.exitCode == 0, qPrintable(sent.output));
    }
    const std::vector<Notification> got = Collect(receiver, 1);
    QCOMPARE(got.size(), std::size_t(1));
    QCOMPARE(got[0].bindings.back().value.bytes, std::string("64th"));
    QCOMPARE(receiver.learnedEngines().size(), std::size_t(1));
    // The garbage was counted one by one, and the trap's second reading added nothing to the
    // counters.
    QCOMPARE(receiver.drops().notDecodable, 63u);
    QCOMPARE(receiver.drops().unknownUser, 0u);
}

void TestNotifyCore::sharedUserTable_data() {
    QTest::addColumn<bool>("samePassphrases");
    QTest::newRow("same passphrases") << true;
    QTest::newRow("other passphrases") << false;
}

void TestNotifyCore::sharedUserTable() {
    // A query session as the user "trapper" to snmpd, and a receiver whose
    // user of that name takes traps from snmpd's engine: with the same
    // passphrases they share net-snmp's one user of that engine, with other
    // ones the receiver leaves the session's user alone. Either way the
    // session still gets its answers while the receiver runs and after it
    // has stopped (and taken its users out of the table).
    QFETCH(bool, samePassphrases);
    // Only the authentication passphrase differs between the rows. The receiver's user always has
    // kAuthPass, so the second row gives two sets of keys for one user of one engine.
    const QString agentAuth = samePassphrases ? kAuthPass : QStringLiteral("trapper's at snmpd");
    auto agent = TestAgent::startSnmpd(
        {QStringLiteral("createUser %1 SHA-256 \"%2\" AES \"%3\"").arg(kUser, agentAuth, kPrivPass),
         QStringLiteral("rouser %1 priv").arg(kUser)});
    QVERIFY2(agent, qPrintable(TestAgent::lastStartError()));
    const std::string address = agent->address().toStdString();

    // snmpd's engine ID, boots and time, asked for with SNMPv2c: the trap
    // below comes as snmpd would send it. (An authentic trap with another
    // clock would move the time net-snmp keeps for that engine, which the
    // session's answers are checked against.)
    std::string agentEngine;
    QString agentClock;
    {
        auto opened = orv::snmp::Session::open(address, "public", 3000, 2);
        QVERIFY2(opened.session, opened.error.reason.c_str());
        // These are snmpEngineID.0, snmpEngineBoots.0 and snmpEngineTime.0. The answer overwrites
        // the list in place, so the values are read from the same entries below.
        VarBindList list{VarBind{O(QStringLiteral("1.3.6.1.6.3.10.2.1.1.0")), Value{}},
                         VarBind{O(QStringLiteral("1.3.6.1.6.3.10.2.1.2.0")), Value{}},
                         VarBind{O(QStringLiteral("1.3.6.1.6.3.10.2.1.3.0")), Value{}}};
        // Started at -1, so that the comparison with 0 can only hold if the request has set it.
        std::int32_t status = -1;
        std::int32_t index = -1;
        QVERIFY(
            orv::test::sendRequest(*opened.session, orv::snmp::kGetRequest, list, status, index));
        QCOMPARE(status, 0);
        agentEngine = list[0].value.bytes;
        QVERIFY(agentEngine.size() >= 5);
        // A second on: snmptrap takes a time of 0 for none and sends its
        // machine's uptime instead.
        agentClock =
            QStringLiteral("%1,%2").arg(list[1].value.number).arg(list[2].value.number + 1);
    }

    orv::snmp::SessionOptions queryOptions = User(SecurityLevel::AuthPriv, {}).credentials;
    // The session must use what snmpd was given, which in the second row is not what the
    // receiver's user has.
    queryOptions.authPassphrase = Secret(agentAuth.toStdString());
    auto opened = orv::snmp::Session::open(address, queryOptions, 3000, 2);
    QVERIFY2(opened.session, opened.error.reason.c_str());
    orv::snmp::Session& session = *opened.session;
    // True only when an answer came, carries no error and holds the system name of the test's
    // snmpd. It is called at each stage below, as each could disturb the session's user.
    auto getName = [&session] {
        VarBindList list{VarBind{O(QStringLiteral("1.3.6.1.2.1.1.5.0")), Value{}}};
        std::int32_t status = -1;
        std::int32_t index = -1;
        return orv::test::sendRequest(session, orv::snmp::kGetRequest, list, status, index) &&
               status == 0 && list.front().value.bytes == "orvane-snmpd";
    };
    // The session learns snmpd's engine and sets its user up before the receiver starts, so here
    // the session's keys are first in the table. receiverUserKeptFromSessions() tests the other
    // order.
    QVERIFY2(getName(), session.lastReason().c_str());

    NotificationReceiver receiver;
    ReceiverSettings settings;
    settings.users = {User(SecurityLevel::AuthPriv, {agentEngine})};
    QVERIFY2(startOnLoopback(receiver, settings), receiver.lastError().c_str());
    QVERIFY2(getName(), session.lastReason().c_str());
    // The trap claims snmpd's engine ID with -e and its boots and time with -Z, and is made with
    // kAuthPass, the passphrase of the receiver's user.
    const SendResult sent = Send(
        QStringLiteral("snmptrap"),
        {QStringLiteral("-v3"), QStringLiteral("-e"),
         QStringLiteral("0x") + QString::fromStdString(orv::notify::engineIdToHex(agentEngine)),
         QStringLiteral("-Z"), agentClock, target(), QStringLiteral("11"),
         kEnterprise + QStringLiteral(".0.11")},
        V3Lines(QStringLiteral("authPriv"), kAuthPass));
    QVERIFY2(sent.finished && sent.exitCode == 0, qPrintable(sent.output));
    if (samePassphrases) {
        QCOMPARE(Collect(receiver, 1).size(), std::size_t(1));
    } else {
        // The table's user of that engine is the session's, with its keys.
        QVERIFY(WaitUntil([&] { return receiver.drops().wrongDigest == 1; }));
    }
    // Asked once more after the trap, since an authentic message from that engine also touches the
    // time net-snmp keeps for it.
    QVERIFY2(getName(), session.lastReason().c_str());
    receiver.stop();
    // stop() takes the receiver's users out of the table. A user that the session also uses must
    // stay, or this request would find no keys.
    QVERIFY2(getName(), session.lastReason().c_str());
}

void TestNotifyCore::receiverUserKeptFromSessions() {
    // The receiver's user for snmpd's engine comes first; then a query
    // session as a user of the same name with other passphrases learns that
    // engine. A session drops the users of its engine with other keys than
    // its own (Session::open), but not the receiver's: the receiver's traps
    // from that engine still come through, and its stop takes out its own
    // user, still in the table.
    auto agent =
        TestAgent::startSnmpd({QStringLiteral("createUser %1 SHA-256 \"%2\" AES \"%3\"")
                                   .arg(kUser, QStringLiteral("trapper's at snmpd"), kPrivPass),
                               QStringLiteral("rouser %1 priv").arg(kUser)});
    QVERIFY2(agent, qPrintable(TestAgent::lastStartError()));
    const std::string address = agent->address().toStdString();
    std::string agentEngine;
    QString agentClock;
    {
        auto opened = orv::snmp::Session::open(address, "public", 3000, 2);
        QVERIFY2(opened.session, opened.error.reason.c_str());
        VarBindList list{VarBind{O(QStringLiteral("1.3.6.1.6.3.10.2.1.1.0")), Value{}},
                         VarBind{O(QStringLiteral("1.3.6.1.6.3.10.2.1.2.0")), Value{}},
                         VarBind{O(QStringLiteral("1.3.6.1.6.3.10.2.1.3.0")), Value{}}};
        std::int32_t status = -1;
        std::int32_t index = -1;
        QVERIFY(
            orv::test::sendRequest(*opened.session, orv::snmp::kGetRequest, list, status, index));
        // The engine ID is asked for with a community, in a session that ends with this block, so
        // that no SNMPv3 user of this engine is in the table when the receiver starts.
        agentEngine = list[0].value.bytes;
        agentClock =
            QStringLiteral("%1,%2").arg(list[1].value.number).arg(list[2].value.number + 1);
    }
    NotificationReceiver receiver;
    ReceiverSettings settings;
    // The receiver's user goes in with kAuthPass, while snmpd knows the same name with another
    // passphrase. Its start has to come before the session below, or the test would repeat
    // sharedUserTable().
    settings.users = {User(SecurityLevel::AuthPriv, {agentEngine})};
    QVERIFY2(startOnLoopback(receiver, settings), receiver.lastError().c_str());

    orv::snmp::SessionOptions queryOptions = User(SecurityLevel::AuthPriv, {}).credentials;
    queryOptions.authPassphrase = Secret("trapper's at snmpd");
    auto opened = orv::snmp::Session::open(address, queryOptions, 1000, 0);
    QVERIFY2(opened.session, opened.error.reason.c_str());
    VarBindList list{VarBind{O(QStringLiteral("1.3.6.1.2.1.1.5.0")), Value{}}};
    std::int32_t status = -1;
    std::int32_t index = -1;
    // Its requests go out with the keys of net-snmp's one user of that
    // engine, the receiver's, which snmpd refuses: the two sides disagree on
    // the same user of the same engine, and one of them must be wrong.
    QVERIFY(!orv::test::sendRequest(*opened.session, orv::snmp::kGetRequest, list, status, index));

    // The session has by now learned the engine and tried its request. A trap made with the
    // receiver's passphrase shows that the receiver's keys are still the ones in the table.
    const SendResult sent = Send(
        QStringLiteral("snmptrap"),
        {QStringLiteral("-v3"), QStringLiteral("-e"),
         QStringLiteral("0x") + QString::fromStdString(orv::notify::engineIdToHex(agentEngine)),
         QStringLiteral("-Z"), agentClock, target(), QStringLiteral("12"),
         kEnterprise + QStringLiteral(".0.12")},
        V3Lines(QStringLiteral("authPriv"), kAuthPass));
    QVERIFY2(sent.finished && sent.exitCode == 0, qPrintable(sent.output));
    QCOMPARE(Collect(receiver, 1).size(), std::size_t(1));
    QCOMPARE(TotalDrops(receiver.drops()), 0u);
    receiver.stop();
}

void TestNotifyCore::namedWhileMibLoads() {
    // With a MIB tree, notifications come with their MIB names. While a
    // load is announced the names wait for it, but the listening thread goes
    // on reading: the datagrams leave the socket, and nothing comes out
    // unnamed.
    orv::mib::MibTree tree;
    // ORVANE_BUILD_MIBS comes from the build. The names checked below are from IF-MIB and
    // SNMPv2-MIB, so the folders must provide both.
    tree.loadModules(orv::mib::standardFolders(QStringLiteral(ORVANE_BUILD_MIBS)));
    NotificationReceiver receiver;
    // The tree is set before the start and is declared before the receiver, so it is destroyed
    // after it: the receiver keeps a plain pointer.
    receiver.setMibTree(&tree);
    QVERIFY2(startOnLoopback(receiver, ReceiverSettings{}), receiver.lastError().c_str());
    if (QueuedBytes(m_port) < 0) {
        QSKIP("/proc/net/udp does not list the receiver's socket");
    }
    // Announces a load without starting one, which holds the names back for as long as the test
    // likes. Each expectLoad() here is matched by a loadDone().
    tree.expectLoad();
    for (const QString& generic : {QStringLiteral("2"), QStringLiteral("3")}) {
        const SendResult sent =
            Send(QStringLiteral("snmptrap"),
                 {QStringLiteral("-v1"), QStringLiteral("-c"), QStringLiteral("public"), target(),
                  kEnterprise, QStringLiteral("192.0.2.5"), generic, QStringLiteral("0"),
                  QStringLiteral("99"), QStringLiteral("1.3.6.1.2.1.2.2.1.1.3"),
                  QStringLiteral("i"), QStringLiteral("3")});
        QVERIFY2(sent.finished && sent.exitCode == 0, qPrintable(sent.output));
    }
    // The queue is empty although the names are still held back, so the datagrams were read and
    // are waiting inside the receiver. The empty take() after this shows that they were not handed
    // out.
    QVERIFY(WaitUntil([&] { return QueuedBytes(m_port) == 0; }));
    QVERIFY(receiver.take().empty());
    tree.loadDone();
    const std::vector<Notification> got = Collect(receiver, 2);
    QCOMPARE(got.size(), std::size_t(2));
    // The order of arrival, linkDown before linkUp, is kept through the wait.
    QCOMPARE(got[0].trapName, std::string("IF-MIB::linkDown"));
    QCOMPARE(got[1].trapName, std::string("IF-MIB::linkUp"));
    for (const Notification& n : got) {
        QCOMPARE(n.bindingNames.size(), n.bindings.size());
        QCOMPARE(n.bindingNames[1], std::string("SNMPv2-MIB::snmpTrapOID.0"));
        // Index 2 is the binding that was sent, 1.3.6.1.2.1.2.2.1.1.3, named with its instance;
        // index 5 is the last of the three taken from the SNMPv1 header.
        QCOMPARE(n.bindingNames[2], std::string("IF-MIB::ifIndex.3"));
        QCOMPARE(n.bindingNames[5], std::string("SNMPv2-MIB::snmpTrapEnterprise.0"));
    }

    // A stop does not wait for a load: what waits for its names is handed
    // over unnamed.
    tree.expectLoad();
    const SendResult sent =
        Send(QStringLiteral("snmptrap"),
             {QStringLiteral("-v2c"), QStringLiteral("-c"), QStringLiteral("public"), target(),
              QStringLiteral("99"), QStringLiteral("1.3.6.1.6.3.1.1.5.3")});
    QVERIFY2(sent.finished && sent.exitCode == 0, qPrintable(sent.output));
    QVERIFY(WaitUntil([&] { return QueuedBytes(m_port) == 0; }));
    // The stop comes before loadDone() on purpose. If it waited for the names it would never
    // return, as the only thread that can end the load is this one.
    receiver.stop();
    tree.loadDone();
    // take() still works after the stop, so a notification that was read is not lost with the
    // thread.
    const std::vector<Notification> unnamed = receiver.take();
    QCOMPARE(unnamed.size(), std::size_t(1));
    QCOMPARE(unnamed[0].trapName, std::string());
    // The bindings are complete, sysUpTime.0 and snmpTrapOID.0; only the names are missing.
    QCOMPARE(unnamed[0].bindings.size(), std::size_t(2));
}

void TestNotifyCore::communityFilter() {
    NotificationReceiver receiver;
    ReceiverSettings settings;
    // With a list only these communities pass. The other tests leave it empty, and then whatever
    // community a sender uses is accepted.
    settings.communities = {"traps only", "second"};
    QVERIFY2(startOnLoopback(receiver, settings), receiver.lastError().c_str());
    auto trap = [this](const QString& version, const QString& community) {
        // The arguments after the target differ by version: SNMPv1 wants enterprise, agent
        // address, generic, specific and uptime, SNMPv2c only uptime and trap OID.
        QStringList args{version, QStringLiteral("-c"), community, target()};
        if (version == QLatin1String("-v1")) {
            args << kEnterprise << QStringLiteral("192.0.2.9") << QStringLiteral("6")
                 << QStringLiteral("8") << QStringLiteral("0");
        } else {
            args << QStringLiteral("0") << kEnterprise + QStringLiteral(".0.8");
        }
        return Send(QStringLiteral("snmptrap"), args);
    };
    for (const QString& version : {QStringLiteral("-v1"), QStringLiteral("-v2c")}) {
        const SendResult sent = trap(version, QStringLiteral("public"));
        QVERIFY2(sent.finished && sent.exitCode == 0, qPrintable(sent.output));
    }
    // One from each version, so the filter works on SNMPv1 and SNMPv2c messages alike. Waiting for
    // the counter first makes sure that the traps have been read before take() is expected to be
    // empty.
    QVERIFY(WaitUntil([&] { return receiver.drops().badCommunity == 2; }));
    QVERIFY(receiver.take().empty());
    for (const QString& community : {QStringLiteral("traps only"), QStringLiteral("second")}) {
        const SendResult sent = trap(QStringLiteral("-v2c"), community);
        QVERIFY2(sent.finished && sent.exitCode == 0, qPrintable(sent.output));
    }
    const std::vector<Notification> got = Collect(receiver, 2);
    QCOMPARE(got.size(), std::size_t(2));
    QCOMPARE(got[0].community, std::string("traps only"));
    QCOMPARE(got[1].community, std::string("second"));
    QCOMPARE(receiver.drops().badCommunity, 2u);
}

void TestNotifyCore::undecodableCounted() {
    // Datagrams that are no SNMP message: counted, nothing delivered, and
    // the receiver goes on.
    NotificationReceiver receiver;
    QVERIFY2(startOnLoopback(receiver, ReceiverSettings{}), receiver.lastError().c_str());
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const QByteArray garbage[] = {QByteArrayLiteral("not an SNMP message"),
                                  QByteArray::fromHex("3003020100"),  // a SEQUENCE cut short
                                  QByteArray::fromHex("300e020101040670756268696ca4")};
    for (const QByteArray& datagram : garbage) {
        QCOMPARE(sendto(fd, datagram.constData(), std::size_t(datagram.size()), 0,
                        reinterpret_cast<const sockaddr*>(&address), sizeof address),
                 ssize_t(datagram.size()));
    }
    close(fd);
    // Waited for before the good trap is sent, so that the last check can show that it added
    // nothing.
    QVERIFY(WaitUntil([&] { return receiver.drops().notDecodable == 3; }));
    const SendResult sent =
        Send(QStringLiteral("snmptrap"),
             {QStringLiteral("-v2c"), QStringLiteral("-c"), QStringLiteral("public"), target(),
              QStringLiteral("0"), kEnterprise + QStringLiteral(".0.10")});
    QVERIFY2(sent.finished && sent.exitCode == 0, qPrintable(sent.output));
    const std::vector<Notification> got = Collect(receiver, 1);
    QCOMPARE(got.size(), std::size_t(1));
    QCOMPARE(Dotted(got.front().trapOid), kEnterprise + QStringLiteral(".0.10"));
    QCOMPARE(receiver.drops().notDecodable, 3u);
}

void TestNotifyCore::hostileDatagram_data() {
    // What a datagram that is no notification of ours changes: the counter
    // named (nothing else is counted or delivered).
    QTest::addColumn<QByteArray>("datagram");
    // The name of the counter that must go up by one. The rows share it with datagramReader(), so
    // they must hold for a datagram given to the reader directly as well as for one from a socket.
    QTest::addColumn<QString>("counter");
    const QString notDecodable = QStringLiteral("notDecodable");
    QTest::newRow("text") << QByteArray("not an SNMP message") << notDecodable;
    QTest::newRow("empty") << QByteArray() << notDecodable;
    QTest::newRow("zero bytes") << QByteArray(64, '\0') << notDecodable;

    // A good SNMPv2c trap cut short: in the message's header, in the
    // community, at and in the PDU's header, before and in the bindings, and
    // short of its last byte.
    const QByteArray trap = V2cMessage();
    // The whole trap is 68 bytes. The message's header takes 0 and 1, the version 2 to 4, the
    // community 5 to 12, the PDU's header 13 and 14, its three numbers 15 to 23 and the bindings
    // the rest. So 9 keeps two letters of the community, 13 ends before the PDU, 24 before the
    // bindings, 33 inside the first name and 55 before the last value. These cuts have to be
    // chosen anew when the trap changes.
    for (int cut : {1, 2, 9, 13, 14, 17, 24, 33, 55, int(trap.size()) - 1}) {
        QTest::addRow("first %d of %d bytes", cut, int(trap.size()))
            << trap.left(cut) << notDecodable;
    }

    // Lengths the datagram cannot hold.
    const QByteArray body = trap.mid(2);
    // 84 says that four length bytes follow, which here claim about 2 GB. `body` is the good trap
    // without its own two header bytes, so nothing but the length is wrong.
    QTest::newRow("huge length") << QByteArray::fromHex("30847fffffff") + body << notDecodable;
    QTest::newRow("length of all ones")
        << QByteArray::fromHex("3084ffffffff") + body << notDecodable;
    QTest::newRow("eight bytes of length")
        << QByteArray::fromHex("3088ffffffffffffffff") + body << notDecodable;
    QTest::newRow("nine bytes of length")
        << QByteArray::fromHex("3089010000000000000000") + body << notDecodable;
    // 80 is the length of a value that is ended by two zero bytes. BER has this form but SNMP does
    // not allow it.
    QTest::newRow("indefinite length")
        << QByteArray::fromHex("3080") + body + QByteArray(2, '\0') << notDecodable;
    QTest::newRow("length cut short") << QByteArray::fromHex("3084000000") << notDecodable;

    // The message's length right, a length inside it beyond the datagram.
    const QByteArray version = QByteArray::fromHex("020101");
    const QByteArray community = Tlv(0x04, "public");
    // The community claims 127 bytes, more than the rest of the message has, while the length
    // around it is computed by Tlv() and right. So the fault shows only when the inner field is
    // checked against what is left.
    QTest::newRow("community beyond")
        << Tlv(0x30, version + QByteArray::fromHex("047f") + "public" + TrapPdu()) << notDecodable;
    QTest::newRow("PDU beyond") << Tlv(0x30, version + community + QByteArray::fromHex("a77f") +
                                                 TrapPdu().mid(2))
                                << notDecodable;
    QTest::newRow("PDU of a huge length")
        << Tlv(0x30, version + community + QByteArray::fromHex("a7847fffffff") + TrapPdu().mid(2))
        << notDecodable;
    QTest::newRow("bindings beyond")
        << V2cMessage(TrapPdu(QByteArray::fromHex("307f") + TrapBindings().mid(2))) << notDecodable;
    QByteArray nameBeyond = TrapBindings();
    // Index 5 follows from the nesting: tag and length of the list, tag and length of the first
    // binding, then the tag of the name at 4.
    nameBeyond[5] = char(0x7f);  // the length of sysUpTime.0's name
    QTest::newRow("name beyond") << V2cMessage(TrapPdu(nameBeyond)) << notDecodable;
    QByteArray requestIdBeyond = TrapPdu();
    // Indexes 0 and 1 are the PDU's header, 2 is the tag of the request ID and 3 its length.
    requestIdBeyond[3] = char(0x7f);
    QTest::newRow("request ID beyond") << V2cMessage(requestIdBeyond) << notDecodable;
    QTest::newRow("unknown version")
        << Tlv(0x30, QByteArray::fromHex("020107") + community + TrapPdu()) << notDecodable;

    // The PDU's body is kept and only its tag changed, so the type alone is the reason to refuse
    // it. The rows for GetRequest and the others below are made the same way.
    QTest::newRow("unknown PDU type") << V2cMessage(Tlv(0xbf, TrapPdu().mid(2))) << notDecodable;
    QTest::newRow("binding of an unknown type")
        << V2cMessage(TrapPdu(Tlv(
               0x30, Tlv(0x30, BerOid(QStringLiteral("1.3.6.1.2.1.1.3.0")) + Tlv(0x9f, "abc")))))
        << notDecodable;

    // PDUs that are no notification, and notifications in a message of a
    // version that has no such PDU.
    QTest::newRow("GetRequest") << V2cMessage(Tlv(0xa0, TrapPdu().mid(2))) << notDecodable;
    // The PDU would be well formed for an agent. The receiver must neither act on it nor answer
    // it, and counts it like a message it cannot read.
    QTest::newRow("SetRequest") << V2cMessage(Tlv(0xa3, TrapPdu().mid(2))) << notDecodable;
    QTest::newRow("Response") << V2cMessage(Tlv(0xa2, TrapPdu().mid(2))) << notDecodable;
    QTest::newRow("Report") << V2cMessage(Tlv(0xa8, TrapPdu().mid(2))) << notDecodable;
    const QByteArray v1 = QByteArray::fromHex("020100");
    QTest::newRow("v1 message, SNMPv2-Trap-PDU")
        << Tlv(0x30, v1 + community + TrapPdu()) << notDecodable;
    QTest::newRow("v1 message, InformRequest")
        << Tlv(0x30, v1 + community + Tlv(0xa6, TrapPdu().mid(2))) << notDecodable;
    // enterprise, agent-addr 127.0.0.1, generic 6, specific 0, time-stamp 0
    const QByteArray v1Trap =
        Tlv(0xa4, BerOid(kEnterprise) + QByteArray::fromHex("40047f000001020106020100430100") +
                      TrapBindings());
    // The Trap-PDU of SNMPv1 has a layout of its own and belongs only in a message of version 0.
    // The same PDU with a 5-byte agent address follows in an SNMPv1 message, so there the address
    // is the only fault.
    QTest::newRow("v2c message, SNMPv1 Trap-PDU") << V2cMessage(v1Trap) << notDecodable;
    QTest::newRow("v1 Trap-PDU, agent-addr of 5 bytes")
        << Tlv(0x30, v1 + community +
                         Tlv(0xa4, BerOid(kEnterprise) +
                                       QByteArray::fromHex("40057f00000101020106020100430100") +
                                       TrapBindings()))
        << notDecodable;

    // SNMPv3 messages whose security parameters are no USM's.
    const QByteArray junk = QByteArray::fromHex("deadbeef00ff7f80deadbeef00ff7f80");
    QTest::newRow("v3 junk security parameters") << V3Message(0x00, 3, junk) << notDecodable;
    // The flag 0x04 asks for a Report in return. With security parameters that cannot be read the
    // datagram is counted just like the one without the flag, and datagramReader() checks that no
    // answer goes out.
    QTest::newRow("v3 junk, reportable") << V3Message(0x04, 3, junk) << notDecodable;
    QTest::newRow("v3 no security parameters") << V3Message(0x00, 3, {}) << notDecodable;
    QTest::newRow("v3 security parameters beyond")
        << V3Message(0x00, 3, QByteArray::fromHex("307f04000400")) << notDecodable;
    // The outer SEQUENCE is right, but the engine ID inside claims 127 bytes.
    QTest::newRow("v3 engine ID beyond")
        << V3Message(0x00, 3, Tlv(0x30, QByteArray::fromHex("047f0201000201000400")))
        << notDecodable;
    // An SNMPv3 trap with the reportable flag from an engine unknown here:
    // no Report goes back for a trap, so it is counted.
    QTest::newRow("v3 reportable trap, no engine ID")
        << V3Message(0x04, 3,
                     Tlv(0x30, QByteArray::fromHex("040002010002010004000400"
                                                   "0400")))
        << notDecodable;
    QTest::newRow("v3 unknown security model") << V3Message(0x00, 99, junk) << notDecodable;
}

void TestNotifyCore::hostileDatagram() {
    // The datagram, then a good trap from the same socket: the receiver reads
    // them in that order, so once the trap is in, the datagram has been read.
    QFETCH(QByteArray, datagram);
    QFETCH(QString, counter);
    NotificationReceiver receiver;
    ReceiverSettings settings;
    // A user is configured so that the SNMPv3 rows meet a receiver that does take SNMPv3, and are
    // not refused merely for the lack of users.
    settings.users = {User(SecurityLevel::AuthPriv, {EngineBytes(kSenderEngine)})};
    QVERIFY2(startOnLoopback(receiver, settings), receiver.lastError().c_str());
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    QVERIFY(fd >= 0);
    // The second trap has a community of its own, by which the notification that arrives can be
    // told from anything the hostile datagram might have produced.
    const bool sent = SendDatagram(fd, m_port, datagram) &&
                      SendDatagram(fd, m_port, V2cMessage(TrapPdu(), "afterwards"));
    close(fd);
    QVERIFY(sent);
    const std::vector<Notification> got = Collect(receiver, 1);
    QCOMPARE(got.size(), std::size_t(1));
    QCOMPARE(got.front().community, std::string("afterwards"));
    QCOMPARE(Dotted(got.front().trapOid), kEnterprise + QStringLiteral(".0.10"));
    // The thread must have survived the datagram, an empty one included: receiving 0 bytes on a
    // UDP socket is a datagram and not the end of a connection.
    QVERIFY(receiver.isListening());
    const DropCounts drops = receiver.drops();
    // Just one counter may have moved, and by exactly one. No comparison here needs a wait, as the
    // good trap was read after the datagram.
    QCOMPARE(drops.notDecodable, counter == QLatin1String("notDecodable") ? 1u : 0u);
    QCOMPARE(drops.unknownUser, counter == QLatin1String("unknownUser") ? 1u : 0u);
    QCOMPARE(drops.wrongDigest, counter == QLatin1String("wrongDigest") ? 1u : 0u);
    QCOMPARE(drops.badCommunity, 0u);
    QCOMPARE(receiver.duplicateInforms(), 0u);
    QVERIFY(receiver.take().empty());
}

void TestNotifyCore::datagramReader_data() {
    hostileDatagram_data();
}

void TestNotifyCore::datagramReader() {
    // The reading of datagrams that come from elsewhere than the network
    // (the fuzz target's) is the receiver's: a hostile datagram is counted
    // as the receiver counts it, and neither delivered nor answered; then a
    // good trap is delivered, an inform delivered and answered, and the same
    // inform again answered and counted as come again.
    QFETCH(QByteArray, datagram);
    QFETCH(QString, counter);
    ReceiverSettings settings;
    settings.users = {User(SecurityLevel::AuthPriv, {EngineBytes(kSenderEngine)})};
    orv::notify::detail::DatagramReader reader(settings);
    QVERIFY2(reader.error().empty(), reader.error().c_str());

    // toStdString() keeps zero bytes, so the datagram arrives whole. The result covers this one
    // call, not a running total: the good trap below has no drops although the hostile datagram
    // had one.
    const auto hostile = reader.read(datagram.toStdString());
    QVERIFY(hostile.notifications.empty());
    QCOMPARE(hostile.drops.notDecodable, counter == QLatin1String("notDecodable") ? 1u : 0u);
    QCOMPARE(hostile.drops.unknownUser, counter == QLatin1String("unknownUser") ? 1u : 0u);
    QCOMPARE(hostile.drops.wrongDigest, counter == QLatin1String("wrongDigest") ? 1u : 0u);
    QCOMPARE(hostile.drops.badCommunity, 0u);
    QCOMPARE(hostile.answers, std::size_t(0));

    // The port stands in for the sender's; the notification must carry it along with the loopback
    // address.
    const auto trap = reader.read(V2cMessage(TrapPdu(), "afterwards").toStdString(), 16300);
    QCOMPARE(trap.notifications.size(), std::size_t(1));
    const Notification& n = trap.notifications.front();
    QCOMPARE(n.community, std::string("afterwards"));
    QCOMPARE(n.sourceAddress, std::string("127.0.0.1"));
    QCOMPARE(n.sourcePort, quint16(16300));
    QCOMPARE(Dotted(n.trapOid), kEnterprise + QStringLiteral(".0.10"));
    QCOMPARE(TotalDrops(trap.drops), 0u);
    QCOMPARE(trap.answers, std::size_t(0));

    // An InformRequest has the same body as a trap, so a new tag is enough. It keeps the request
    // ID 1.
    const std::string inform = V2cMessage(Tlv(0xa6, TrapPdu().mid(2))).toStdString();
    const auto first = reader.read(inform);
    QCOMPARE(first.notifications.size(), std::size_t(1));
    QCOMPARE(first.notifications.front().kind, NotificationKind::Inform);
    QCOMPARE(first.answers, std::size_t(1));
    // The same bytes from the same default port: the reader knows the inform again, as the
    // receiver does. It is answered again because the sender may have missed the first answer, but
    // it is not delivered twice.
    const auto again = reader.read(inform);
    QVERIFY(again.notifications.empty());
    QCOMPARE(again.duplicates, 1u);
    QCOMPARE(again.answers, std::size_t(1));
}

void TestNotifyCore::portInUse() {
    const quint16 port = TestAgent::freeUdpPort();
    // Holds the port until the end of the test. startOnLoopback() would be no use here, as it
    // would move on to another port after the failure.
    BoundSocket other(port);
    QVERIFY(other.bound());
    NotificationReceiver receiver;
    ReceiverSettings settings;
    settings.port = port;
    settings.scope = ListenScope::Loopback;
    QVERIFY(!receiver.start(settings));
    // A failed start leaves the receiver stopped, with the reason in lastError().
    QVERIFY(!receiver.isListening());
    const QString error = QString::fromStdString(receiver.lastError());
    QVERIFY2(error.contains(QStringLiteral("UDP port %1 on 127.0.0.1 is in use").arg(port)),
             qPrintable(error));
    QVERIFY2(error.contains(QLatin1String("snmptrapd")), qPrintable(error));
}

void TestNotifyCore::portBelow1024() {
    // A port below 1024 without the privilege to bind it. As root this
    // program runs itself again without that privilege (setpriv).
    const bool child = qEnvironmentVariableIsSet(kUnprivilegedChild);
    // Root has the privilege and would simply succeed, so it starts the child. The variable in the
    // environment keeps the child, which is still root, from starting yet another one.
    if (!child && geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty()) {
            QSKIP("running as root, and setpriv is not installed to drop the privilege");
        }
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kUnprivilegedChild), QStringLiteral("1"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        // Taking the capability out of the bounding set means that the new program cannot gain it,
        // although it runs as root. The last argument is the name of this test, so the child runs
        // nothing else.
        process.start(setpriv,
                      {QStringLiteral("--bounding-set=-net_bind_service"),
                       QStringLiteral("--inh-caps=-net_bind_service"),
                       QCoreApplication::applicationFilePath(), QStringLiteral("portBelow1024")});
        QVERIFY(process.waitForFinished(kDeadlineMs));
        const QString output = QString::fromLocal8Bit(process.readAll());
        // Qt Test prints this line when it starts. Without it the child never got that far, and
        // the output is setpriv's own complaint.
        if (!output.contains(QLatin1String("Start testing of"))) {
            // setpriv itself failed: this machine lets no one drop the privilege.
            QSKIP(qPrintable(QStringLiteral("setpriv could not run the test without the "
                                            "privilege: ") +
                             output.trimmed()));
        }
        // A skipped child ends with code 0, so without this look at the output its skip would pass
        // for a success.
        if (output.contains(QLatin1String("SKIP"))) {
            QSKIP(qPrintable(output));
        }
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                 qPrintable(output));
        return;
    }
    // Linux lets each program bind ports from this number on; 1024 is the usual value. If the file
    // cannot be read the usual limit is assumed and the test goes on.
    QFile start(QStringLiteral("/proc/sys/net/ipv4/ip_unprivileged_port_start"));
    if (start.open(QIODevice::ReadOnly) && start.readAll().trimmed().toInt() <= 162) {
        QSKIP("this machine lets every program bind port 162");
    }
    NotificationReceiver receiver;
    ReceiverSettings settings;
    settings.port = 162;
    settings.ipv6 = false;
    settings.scope = ListenScope::Loopback;
    if (receiver.start(settings)) {
        QSKIP("port 162 could be bound: this program has the privilege after all");
    }
    const QString error = QString::fromStdString(receiver.lastError());
    // Another program may hold the port, and then the message is rightly about that and not about
    // the privilege.
    if (error.contains(QLatin1String("in use"))) {
        QSKIP("port 162 is in use here");
    }
    // The command names the path of the running program, so that the user can copy it as it
    // stands.
    QVERIFY2(error.contains(QStringLiteral("setcap 'cap_net_bind_service=+ep' ") +
                            QCoreApplication::applicationFilePath()),
             qPrintable(error));
    QVERIFY2(error.contains(QLatin1String("port of 1024 or above")), qPrintable(error));
}

void TestNotifyCore::stopAndStartAgain() {
    // Stop ends the thread and lets the port go: a second receiver binds it
    // at once; the first one starts again on another port and receives.
    NotificationReceiver receiver;
    ReceiverSettings settings;
    settings.users = {User(SecurityLevel::AuthPriv, {EngineBytes(kSenderEngine)})};
    QVERIFY2(startOnLoopback(receiver, settings), receiver.lastError().c_str());
    QVERIFY(receiver.isListening());
    // The second start of `receiver` below overwrites m_port, while `second` has to bind exactly
    // the port that was let go.
    const quint16 first = m_port;
    receiver.stop();
    QVERIFY(!receiver.isListening());
    QVERIFY(receiver.endpoints().empty());
    NotificationReceiver second;
    settings.port = first;
    // start() is called directly: startOnLoopback() would take another port and hide that the old
    // one is still held.
    QVERIFY2(second.start(settings), second.lastError().c_str());
    second.stop();

    QVERIFY2(startOnLoopback(receiver, settings), receiver.lastError().c_str());
    // An SNMPv3 trap, because stop() has taken the receiver's user out of net-snmp's table: it
    // only comes through if the second start put the user back.
    const SendResult sent =
        Send(QStringLiteral("snmptrap"),
             {QStringLiteral("-v3"), QStringLiteral("-e"), kSenderEngine, target(),
              QStringLiteral("9"), kEnterprise + QStringLiteral(".0.9")},
             V3Lines(QStringLiteral("authPriv"), kAuthPass));
    QVERIFY2(sent.finished && sent.exitCode == 0, qPrintable(sent.output));
    QCOMPARE(Collect(receiver, 1).size(), std::size_t(1));
}

void TestNotifyCore::readyAgainSoonAfterTake() {
    // A notification that comes right after a take is signalled all the
    // same (later, from this thread), once, and taken with the next take.
    NotificationReceiver receiver;
    QVERIFY2(startOnLoopback(receiver, ReceiverSettings{}), receiver.lastError().c_str());
    QSignalSpy ready(&receiver, &NotificationReceiver::notificationsReady);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    QVERIFY(fd >= 0);
    std::vector<Notification> got;
    for (const char* community : {"first", "second", "third"}) {
        // Read before the datagram is sent, so that a signal that comes at once is still counted
        // as new.
        const int before = ready.count();
        // Leaves the loop and does not fail here, so that the socket is still closed. The size
        // compared below is then too small and fails the test.
        if (!SendDatagram(fd, m_port, V2cMessage(TrapPdu(), community))) {
            break;
        }
        if (!WaitUntil([&] { return ready.count() > before; })) {
            break;
        }
        // The next trap follows this take at once, which is the case the test is about: the
        // receiver must signal again although it has just been emptied.
        for (Notification& n : receiver.take()) {
            got.push_back(std::move(n));
        }
    }
    close(fd);
    QCOMPARE(got.size(), std::size_t(3));
    QCOMPARE(got[0].community, std::string("first"));
    QCOMPARE(got[1].community, std::string("second"));
    QCOMPARE(got[2].community, std::string("third"));
    // One signal for each trap and no more. A count above 3 would mean that a notification was
    // announced twice, or an empty queue was.
    QCOMPARE(ready.count(), 3);
}

// Makes a QCoreApplication, so the tests have an event loop for queued signals but need no
// display. The child started by portBelow1024() comes in through the same main().
QTEST_GUILESS_MAIN(TestNotifyCore)
#include "tst_notifycore.moc"
