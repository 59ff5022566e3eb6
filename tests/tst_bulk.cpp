// Walks through GetBulk inside the session: the chain of GetNext answers is the
// same, one for one, as with plain GetNext requests, and an agent that does not
// answer GetBulk usefully is walked with plain GetNext.
#include "HostileAgent.h"
#include "SessionRequest.h"
#include "TestAgent.h"
#include "snmp/BulkLessons.h"
#include "snmp/Library.h"
#include "snmp/Session.h"

// net-snmp's configuration comes first.
#include <net-snmp/net-snmp-config.h>

#include <net-snmp/net-snmp-includes.h>

#include <net-snmp/library/snmp_impl.h>

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using orv::snmp::Oid;
using orv::snmp::Session;
using orv::snmp::Value;
using orv::snmp::VarBind;
using orv::snmp::VarBindList;
using orv::test::HostileAgent;
using orv::test::sendRequest;
using orv::test::TestAgent;

namespace {

constexpr std::int32_t kTimeoutMs = 2000;
constexpr std::int32_t kRetries = 2;

Oid O(const QString& dotted) {
    Oid out;
    for (const QString& part : dotted.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        out.push_back(part.toUInt());
    }
    return out;
}

QString Dotted(const Oid& oid) {
    return QString::fromStdString(orv::snmp::oidToA(oid));
}

// One binding as a line of text: name, tag and every member of the value.
QString Line(const VarBind& vb) {
    const Value& v = vb.value;
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
        .arg(Dotted(vb.name))
        .arg(int(v.type))
        .arg(v.number)
        .arg(v.unsigned32)
        .arg(v.counter64)
        .arg(QString::fromLatin1(QByteArray::fromStdString(v.bytes).toHex()))
        .arg(Dotted(v.object));
}

// A chain as a walk makes it: each request asks for the successor of the
// binding just answered, until an error status or a failure. The last line
// tells how it ended.
struct Chain {
    QStringList rows;
    QString end;
};

// `perRow`: how long the caller takes over each row; `scope`: the walk ends
// at the first name outside it (empty: the whole tree).
Chain Walk(Session& session, const Oid& start, bool namesAndTagsOnly = false,
           std::chrono::microseconds perRow = std::chrono::microseconds(0),
           const Oid& scope = Oid()) {
    Chain chain;
    VarBindList list{VarBind{start, Value{}}};
    for (;;) {
        if (perRow.count() > 0) {
            std::this_thread::sleep_for(perRow);
        }
        std::int32_t status = -1;
        std::int32_t index = -1;
        if (!sendRequest(session, orv::snmp::kGetNextRequest, list, status, index)) {
            chain.end = QStringLiteral("failure %1").arg(session.lastError());
            break;
        }
        if (status != 0) {
            chain.end = QStringLiteral("status %1 index %2 count %3 tag %4 at %5")
                            .arg(status)
                            .arg(index)
                            .arg(list.size())
                            .arg(int(list.front().value.type))
                            .arg(Line(list.front()));
            break;
        }
        if (orv::snmp::oidNCmp(scope, list.front().name, scope.size()) != 0) {
            chain.end = QStringLiteral("left the scope at %1").arg(Dotted(list.front().name));
            break;
        }
        chain.rows << (namesAndTagsOnly ? Dotted(list.front().name) + QLatin1Char(' ') +
                                              QString::number(list.front().value.type)
                                        : Line(list.front()));
        if (chain.rows.size() > 300000) {
            chain.end = QStringLiteral("does not end");
            break;
        }
        list.resize(1);
    }
    return chain;
}

// Where two chains part, for the failure message.
QString FirstDifference(const QStringList& a, const QStringList& b) {
    for (int i = 0; i < qMin(a.size(), b.size()); ++i) {
        if (a[i] != b[i]) {
            return QStringLiteral("row %1: %2 | %3").arg(i).arg(a[i], b[i]);
        }
    }
    return QStringLiteral("lengths %1 and %2").arg(a.size()).arg(b.size());
}

// A stand-in agent on 127.0.0.1: it hands every request except GetBulk to a
// real agent and returns its answer; a GetBulk it drops, or answers itself in
// a way a walk cannot use. Messages are read and built with net-snmp's own
// functions.
class BulkRefuser {
public:
    enum Mode { kDrop, kError, kBackwards, kNoSuchObject, kEmpty };

    // GetBulks before the `from`-th are passed on to the agent like the rest.
    BulkRefuser(Mode mode, quint16 agentPort, int from = 1) : m_mode(mode), m_from(from) {
        m_front = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        m_back = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(addr);
        if (m_front < 0 || m_back < 0 ||
            ::bind(m_front, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
            ::getsockname(m_front, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            return;
        }
        m_port = ntohs(addr.sin_port);
        sockaddr_in agent{};
        agent.sin_family = AF_INET;
        agent.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        agent.sin_port = htons(agentPort);
        if (::connect(m_back, reinterpret_cast<sockaddr*>(&agent), sizeof(agent)) != 0) {
            m_port = 0;
            return;
        }
        m_thread = std::thread([this] { serve(); });
    }
    ~BulkRefuser() {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        if (m_front >= 0) {
            ::close(m_front);
        }
        if (m_back >= 0) {
            ::close(m_back);
        }
    }
    quint16 port() const { return m_port; }
    int bulksSeen() const { return m_bulks; }
    // The first name of each GetBulk passed on to the agent, dotted.
    QStringList relayedStarts() const {
        std::lock_guard<std::mutex> lock(m_startsMutex);
        return m_relayedStarts;
    }
    // The repetitions asked for by the GetBulks passed on to the agent.
    int repetitionsRelayed() const { return m_repetitionsRelayed; }

private:
    void serve() {
        std::vector<u_char> buf(65536);
        while (!m_stop) {
            pollfd p{m_front, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) {
                continue;
            }
            sockaddr_in from{};
            socklen_t fromLen = sizeof(from);
            const ssize_t n = ::recvfrom(m_front, buf.data(), buf.size(), 0,
                                         reinterpret_cast<sockaddr*>(&from), &fromLen);
            if (n <= 0) {
                continue;
            }
            std::vector<u_char> reply;
            if (!answer(buf.data(), static_cast<size_t>(n), reply) || reply.empty()) {
                continue;
            }
            ::sendto(m_front, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from),
                     fromLen);
        }
    }

    // False: no answer at all.
    bool answer(u_char* data, size_t length, std::vector<u_char>& reply) {
        u_char community[256];
        size_t communityLen = sizeof(community);
        long version = 0;
        size_t left = length;
        u_char* pduData = snmp_comstr_parse(data, &left, community, &communityLen, &version);
        netsnmp_pdu* pdu = pduData ? snmp_pdu_create(0) : nullptr;
        if (!pdu || snmp_pdu_parse(pdu, pduData, &left) != 0) {
            if (pdu) {
                snmp_free_pdu(pdu);
            }
            return false;
        }
        const int command = pdu->command;
        if (command != SNMP_MSG_GETBULK) {
            snmp_free_pdu(pdu);
            return relay(data, length, reply);
        }
        if (++m_bulks < m_from) {
            m_repetitionsRelayed += static_cast<int>(pdu->max_repetitions);
            if (pdu->variables) {
                const Oid start(pdu->variables->name,
                                pdu->variables->name + pdu->variables->name_length);
                std::lock_guard<std::mutex> lock(m_startsMutex);
                m_relayedStarts << Dotted(start);
            }
            snmp_free_pdu(pdu);
            return relay(data, length, reply);
        }
        if (m_mode == kDrop) {
            snmp_free_pdu(pdu);
            return false;
        }
        pdu->command = SNMP_MSG_RESPONSE;
        pdu->version = SNMP_VERSION_2c;
        pdu->errstat = 0;
        pdu->errindex = 0;
        netsnmp_variable_list* v = pdu->variables;
        switch (m_mode) {
            case kError:
                pdu->errstat = SNMP_ERR_GENERR;
                pdu->errindex = 1;
                break;
            case kBackwards: {
                // The name asked for, not its successor.
                const long one = 1;
                snmp_set_var_typed_value(v, ASN_INTEGER, &one, sizeof(one));
                break;
            }
            case kNoSuchObject:
                snmp_set_var_typed_value(v, SNMP_NOSUCHOBJECT, nullptr, 0);
                break;
            case kEmpty:
                snmp_free_varbind(pdu->variables);
                pdu->variables = nullptr;
                break;
            case kDrop:
                break;
        }
        netsnmp_session session;
        snmp_sess_init(&session);
        session.version = SNMP_VERSION_2c;
        session.community = community;
        session.community_len = communityLen;
        pdu->community = static_cast<u_char*>(netsnmp_memdup(community, communityLen));
        pdu->community_len = communityLen;
        size_t packetLen = 4096;
        u_char* packet = static_cast<u_char*>(std::malloc(packetLen));
        size_t offset = 0;
        const int built = snmp_build(&packet, &packetLen, &offset, &session, pdu);
        snmp_free_pdu(pdu);
        if (built == 0 && offset > 0) {
#ifdef NETSNMP_USE_REVERSE_ASNENCODING
            const u_char* start = packet + packetLen - offset;
#else
            const u_char* start = packet;
#endif
            reply.assign(start, start + offset);
        }
        std::free(packet);
        return !reply.empty();
    }

    bool relay(const u_char* data, size_t length, std::vector<u_char>& reply) {
        if (::send(m_back, data, length, 0) < 0) {
            return false;
        }
        pollfd p{m_back, POLLIN, 0};
        if (::poll(&p, 1, 3000) <= 0) {
            return false;
        }
        reply.resize(65536);
        const ssize_t n = ::recv(m_back, reply.data(), reply.size(), 0);
        if (n <= 0) {
            return false;
        }
        reply.resize(static_cast<size_t>(n));
        return true;
    }

    Mode m_mode;
    int m_from;
    int m_front = -1;
    int m_back = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_bulks{0};
    std::atomic<int> m_repetitionsRelayed{0};
    mutable std::mutex m_startsMutex;
    QStringList m_relayedStarts;
    std::thread m_thread;
};

}  // namespace

Q_DECLARE_METATYPE(BulkRefuser::Mode)

class TestBulk : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void sameChain_data();
    void sameChain();
    void wholeTreeOfSnmpd();
    void whatGoesOnTheWire();
    void refusedBulk_data();
    void refusedBulk();
    void bulkSentAhead();
    void agentKeptBusy();
    void readAheadStaysInScope();
    void slowAgentKeepsRowsComing();
    void lessonsOfTheRun_data();
    void lessonsOfTheRun();
    void tooBigHalves();
    void answerTakenWhileBuffered();

private:
    std::unique_ptr<Session> openTo(const QString& address, const QString& community, bool bulk,
                                    std::int32_t timeoutMs = kTimeoutMs,
                                    std::int32_t retries = kRetries);

    std::unique_ptr<TestAgent> m_types;
    std::unique_ptr<TestAgent> m_snmpd;
};

std::unique_ptr<Session> TestBulk::openTo(const QString& address, const QString& community,
                                          bool bulk, std::int32_t timeoutMs, std::int32_t retries) {
    orv::snmp::OpenResult opened =
        Session::open(address.toStdString(), community.toStdString(), timeoutMs, retries);
    std::unique_ptr<Session> session = std::move(opened.session);
    if (!session) {
        qWarning("cannot open a session to %s: %s", qPrintable(address),
                 opened.error.reason.c_str());
        return nullptr;
    }
    session->setBulkEnabled(bulk);
    return session;
}

void TestBulk::initTestCase() {
    m_types = TestAgent::startSnmpsim(QStringLiteral("types"));
    QVERIFY2(m_types, qPrintable(TestAgent::lastStartError()));
    m_snmpd = TestAgent::startSnmpd();
    QVERIFY2(m_snmpd, qPrintable(TestAgent::lastStartError()));
}

void TestBulk::cleanupTestCase() {
    m_types.reset();
    m_snmpd.reset();
}

// What one case teaches about an agent text must not reach the next case,
// which may get the same port.
void TestBulk::init() {
    orv::snmp::forgetBulkLessons();
}

// Every type, values byte for byte, and the end of the chain: endOfMibView as
// noSuchName at index 1, carrying the name that was asked for.
void TestBulk::sameChain_data() {
    QTest::addColumn<bool>("onSnmpd");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("minRows");
    QTest::newRow("snmpsim: whole data") << false << "1" << 30;
    QTest::newRow("snmpsim: from the middle of the types")
        << false << "1.3.6.1.4.1.99999.1.9.0" << 14;
    QTest::newRow("snmpsim: from the last object") << false << "1.3.6.1.4.1.99999.1.23.0" << 0;
    QTest::newRow("snmpsim: past everything") << false << "1.3.6.1.5" << 0;
    QTest::newRow("snmpd: system and interfaces") << true << "1.3.6.1.2.1.1" << 20;
}

void TestBulk::sameChain() {
    QFETCH(bool, onSnmpd);
    QFETCH(QString, start);
    QFETCH(int, minRows);
    const TestAgent& agent = onSnmpd ? *m_snmpd : *m_types;
    auto plain = openTo(agent.address(), agent.community(), false);
    auto bulk = openTo(agent.address(), agent.community(), true);
    QVERIFY(plain && bulk);
    // snmpd's system and interfaces groups hold counters and times that move
    // between two walks: there, names and tags are compared up to the end of
    // the interfaces group.
    Chain a = Walk(*plain, O(start), onSnmpd);
    Chain b = Walk(*bulk, O(start), onSnmpd);
    if (onSnmpd) {
        auto cut = [](Chain& c) {
            for (int i = 0; i < c.rows.size(); ++i) {
                if (!c.rows[i].startsWith(QStringLiteral("1.3.6.1.2.1.1.")) &&
                    !c.rows[i].startsWith(QStringLiteral("1.3.6.1.2.1.2."))) {
                    c.rows = c.rows.mid(0, i);
                    c.end.clear();
                    break;
                }
            }
        };
        cut(a);
        cut(b);
    }
    QVERIFY2(a.rows == b.rows, qPrintable(FirstDifference(a.rows, b.rows)));
    QCOMPARE(b.end, a.end);
    QVERIFY2(a.rows.size() >= minRows, qPrintable(QString::number(a.rows.size())));
    if (!onSnmpd) {
        QVERIFY2(a.end.startsWith(QStringLiteral("status 2 index 1 count 1 tag %1 at ")
                                      .arg(int(orv::snmp::kEndOfMibView))),
                 qPrintable(a.end));
    }
    QCOMPARE(plain->counts().getBulk, 0);
    if (a.rows.size() >= 2) {
        QVERIFY(bulk->counts().getBulk > 0);
    }
    QVERIFY(!bulk->bulkFallback());
}

// snmpd's whole tree: the process, connection and socket tables of the
// machine change from one walk to the next, so this compares the order and
// the end, and names and tags everywhere except in those tables.
void TestBulk::wholeTreeOfSnmpd() {
    auto plain = openTo(m_snmpd->address(), m_snmpd->community(), false);
    auto bulk = openTo(m_snmpd->address(), m_snmpd->community(), true);
    QVERIFY(plain && bulk);
    const QStringList moving = {
        QStringLiteral("1.3.6.1.2.1.4."),     // ip (routes and addresses, counters)
        QStringLiteral("1.3.6.1.2.1.6."),     // tcp
        QStringLiteral("1.3.6.1.2.1.7."),     // udp: the test's own sockets
        QStringLiteral("1.3.6.1.2.1.25.1."),  // host: uptime, users, processes
        QStringLiteral("1.3.6.1.2.1.25.2."),  // storage in use
        QStringLiteral("1.3.6.1.2.1.25.3."),  // processor load
        QStringLiteral("1.3.6.1.2.1.25.4."),  // running software
        QStringLiteral("1.3.6.1.2.1.25.5."),  // its performance
        QStringLiteral("1.3.6.1.2.1.31."),    // interface counters
        QStringLiteral("1.3.6.1.2.1.88."),    // event MIB
        QStringLiteral("1.3.6.1.2.1.92."),    // notification log
        QStringLiteral("1.3.6.1.4.1.2021."),  // UCD: load, memory, disks
        QStringLiteral("1.3.6.1.4.1.8072."),  // net-snmp's own
        QStringLiteral("1.3.6.1.6.3."),       // SNMP engine counters
    };
    auto stable = [&moving](const QStringList& rows) {
        return orv::test::withoutRowsUnder(rows, moving);
    };
    const Chain a = Walk(*plain, O(QStringLiteral("1")), true);
    const Chain b = Walk(*bulk, O(QStringLiteral("1")), true);
    QVERIFY2(a.rows.size() > 500, qPrintable(QString::number(a.rows.size())));
    // Within 5 % of each other in length: the moving tables move a little.
    QVERIFY2(qAbs(a.rows.size() - b.rows.size()) * 20 < a.rows.size(),
             qPrintable(FirstDifference(a.rows, b.rows)));
    const QStringList sa = stable(a.rows);
    const QStringList sb = stable(b.rows);
    QVERIFY2(sa == sb, qPrintable(FirstDifference(sa, sb)));
    QVERIFY2(sa.size() > 100, qPrintable(QString::number(sa.size())));
    // Both end past the last object with endOfMibView, as noSuchName at 1.
    for (const Chain* c : {&a, &b}) {
        QVERIFY2(c->end.startsWith(QStringLiteral("status 2 index 1 count 1 tag %1 at ")
                                       .arg(int(orv::snmp::kEndOfMibView))),
                 qPrintable(c->end));
    }
    // Strictly ascending, one row per binding.
    Oid last;
    for (const QString& row : b.rows) {
        const Oid id = O(row.section(QLatin1Char(' '), 0, 0));
        QVERIFY2(orv::snmp::oidCmp(last, id) < 0, qPrintable(row));
        last = id;
    }
    // Far fewer requests than rows.
    QCOMPARE(bulk->counts().getNext, 1);
    QVERIFY(bulk->counts().getBulk * 20 < b.rows.size());
    QCOMPARE(bulk->counts().fromBuffer, b.rows.size());
}

// Only the continuation of a chain is served ahead; a single GetNext, a Get,
// and a GetNext of another name go out as they are and give what they would.
void TestBulk::whatGoesOnTheWire() {
    auto bulk = openTo(m_types->address(), m_types->community(), true);
    auto plain = openTo(m_types->address(), m_types->community(), false);
    QVERIFY(bulk && plain);
    auto ask = [](Session& s, std::uint8_t pdu, const Oid& name) {
        VarBindList list{VarBind{name, Value{}}};
        std::int32_t status = -1;
        std::int32_t index = -1;
        if (!sendRequest(s, pdu, list, status, index)) {
            return QStringLiteral("failure");
        }
        return QStringLiteral("%1/%2 ").arg(status).arg(index) + Line(list.front());
    };
    const Oid first = O(QStringLiteral("1.3.6.1.4.1.99999.1.1.0"));
    const Oid second = O(QStringLiteral("1.3.6.1.4.1.99999.1.2.0"));
    const Oid third = O(QStringLiteral("1.3.6.1.4.1.99999.1.3.0"));
    // A single GetNext: plain.
    QCOMPARE(ask(*bulk, orv::snmp::kGetNextRequest, O(QStringLiteral("1.3.6.1.4.1.99999"))),
             ask(*plain, orv::snmp::kGetNextRequest, O(QStringLiteral("1.3.6.1.4.1.99999"))));
    QCOMPARE(bulk->counts().getNext, 1);
    QCOMPARE(bulk->counts().getBulk, 0);
    // Its successor: one GetBulk, then answers from it.
    QCOMPARE(ask(*bulk, orv::snmp::kGetNextRequest, first),
             ask(*plain, orv::snmp::kGetNextRequest, first));
    QCOMPARE(ask(*bulk, orv::snmp::kGetNextRequest, second),
             ask(*plain, orv::snmp::kGetNextRequest, second));
    QCOMPARE(bulk->counts().getBulk, 1);
    QCOMPARE(bulk->counts().fromBuffer, 2);
    // A Get in between ends the chain; the next GetNext of the chain goes out plain.
    QCOMPARE(ask(*bulk, orv::snmp::kGetRequest, first), ask(*plain, orv::snmp::kGetRequest, first));
    QCOMPARE(bulk->counts().get, 1);
    QCOMPARE(ask(*bulk, orv::snmp::kGetNextRequest, third),
             ask(*plain, orv::snmp::kGetNextRequest, third));
    QCOMPARE(bulk->counts().getNext, 2);
    // Another name than the one just answered: plain, and the right successor.
    const Oid gap = O(QStringLiteral("1.3.6.1.2.1.1.7.0"));
    QCOMPARE(ask(*bulk, orv::snmp::kGetNextRequest, gap),
             ask(*plain, orv::snmp::kGetNextRequest, gap));
    QCOMPARE(bulk->counts().getNext, 3);
    QCOMPARE(bulk->counts().getBulk, 1);
    // Two names in one GetNext: plain.
    VarBindList two{VarBind{first, Value{}}, VarBind{second, Value{}}};
    std::int32_t status = -1;
    std::int32_t index = -1;
    QVERIFY(sendRequest(*bulk, orv::snmp::kGetNextRequest, two, status, index));
    QCOMPARE(two.size(), std::size_t(2));
    QCOMPARE(Dotted(two[1].name), Dotted(third));
    QCOMPARE(bulk->counts().getNext, 4);
    // Switched off: nothing but GetNext.
    bulk->setBulkEnabled(false);
    const Chain off = Walk(*bulk, O(QStringLiteral("1.3.6.1.4.1.99999.1")));
    QCOMPARE(off.rows.size(), 23);
    QCOMPARE(bulk->counts().getBulk, 1);
}

// An agent that drops GetBulk, answers it with an error status, or with a
// list that cannot continue the chain: the walk goes on with GetNext from the
// same name, with no row lost or repeated, and GetBulk is not tried again.
// The third GetBulk of a chain is the first one sent ahead, before the
// bindings of the second are all handed out.
void TestBulk::refusedBulk_data() {
    QTest::addColumn<BulkRefuser::Mode>("mode");
    QTest::addColumn<int>("from");  // the first GetBulk refused
    QTest::newRow("no answer") << BulkRefuser::kDrop << 1;
    QTest::newRow("genErr") << BulkRefuser::kError << 1;
    QTest::newRow("name not after the one asked for") << BulkRefuser::kBackwards << 1;
    QTest::newRow("noSuchObject") << BulkRefuser::kNoSuchObject << 1;
    QTest::newRow("no binding") << BulkRefuser::kEmpty << 1;
    QTest::newRow("sent ahead: no answer") << BulkRefuser::kDrop << 3;
    QTest::newRow("sent ahead: genErr") << BulkRefuser::kError << 3;
    QTest::newRow("sent ahead: name not after the one asked for") << BulkRefuser::kBackwards << 3;
}

void TestBulk::refusedBulk() {
    QFETCH(BulkRefuser::Mode, mode);
    QFETCH(int, from);
    BulkRefuser refuser(mode, m_types->port(), from);
    QVERIFY(refuser.port() != 0);
    const QString address = QStringLiteral("127.0.0.1:%1").arg(refuser.port());
    // Short timeout, one retry: a dropped GetBulk counts as the GetNext's first attempt.
    auto bulk = openTo(address, m_types->community(), true, 500, 1);
    auto plain = openTo(m_types->address(), m_types->community(), false);
    QVERIFY(bulk && plain);
    const Chain a = Walk(*plain, O(QStringLiteral("1")));
    const Chain b = Walk(*bulk, O(QStringLiteral("1")));
    QVERIFY2(a.rows == b.rows, qPrintable(FirstDifference(a.rows, b.rows)));
    QCOMPARE(b.end, a.end);
    QCOMPARE(a.rows.size(), 30);
    QVERIFY(bulk->bulkFallback());
    QCOMPARE(bulk->counts().getBulk, from);
    QCOMPARE(refuser.bulksSeen(), from);
    if (from == 1) {
        QCOMPARE(bulk->counts().fromBuffer, 0);
    } else {
        // Every row of the GetBulks answered before the refusal was handed
        // out from the buffer: none was dropped when the one sent ahead
        // failed. (How many they asked for depends on how fast the agent
        // answered the walk's first GetNext.)
        QVERIFY(refuser.repetitionsRelayed() >= 2);
        QCOMPARE(bulk->counts().fromBuffer, refuser.repetitionsRelayed());
    }
    // Every row came once: from a GetBulk, or from a GetNext after the refusal.
    QCOMPARE(bulk->counts().getNext + bulk->counts().fromBuffer, 31);
}

// From the second GetBulk of a chain on, the next one goes out before the
// bindings run out. A request that leaves the chain drops it, and its answer
// when it comes is not handed out: the chain's next GetNext goes out as it is.
void TestBulk::bulkSentAhead() {
    auto bulk = openTo(m_types->address(), m_types->community(), true);
    auto plain = openTo(m_types->address(), m_types->community(), false);
    QVERIFY(bulk && plain);
    const Chain whole = Walk(*plain, O(QStringLiteral("1")));
    QCOMPARE(whole.rows.size(), 30);

    VarBindList list{VarBind{O(QStringLiteral("1")), Value{}}};
    QStringList rows;
    auto next = [&] {
        std::int32_t status = -1;
        std::int32_t index = -1;
        if (!sendRequest(*bulk, orv::snmp::kGetNextRequest, list, status, index) || status != 0) {
            return false;
        }
        rows << Line(list.front());
        list.resize(1);
        return true;
    };
    // The plain first GetNext, and the first GetBulk: nothing sent ahead.
    while (bulk->counts().getBulk < 2) {
        QVERIFY2(next(), qPrintable(QString::number(rows.size())));
        if (bulk->counts().getBulk == 1) {
            QCOMPARE(bulk->counts().fromBuffer + 1, rows.size());
        }
    }
    // The first row of the second GetBulk: the third is on its way.
    QCOMPARE(bulk->counts().getBulk, 3);
    QVERIFY(rows.size() < whole.rows.size());
    QCOMPARE(rows, whole.rows.mid(0, rows.size()));

    // A Get leaves the chain.
    VarBindList get{VarBind{O(whole.rows.front().section(QLatin1Char(' '), 0, 0)), Value{}}};
    std::int32_t status = -1;
    std::int32_t index = -1;
    QVERIFY(sendRequest(*bulk, orv::snmp::kGetRequest, get, status, index));
    QCOMPARE(status, 0);
    QCOMPARE(Line(get.front()), whole.rows.front());
    const int getNexts = bulk->counts().getNext;
    QVERIFY(next());
    QCOMPARE(bulk->counts().getNext, getNexts + 1);
    while (next()) {
    }
    QCOMPARE(rows, whole.rows);
}

// A caller that takes its rows more slowly than the agent answers: the answer
// to each GetBulk sent ahead is taken in while rows are still left, and the
// next one goes out at once, so that the agent is never left waiting for the
// caller; no more than four GetBulks' worth are fetched ahead. The chain is
// the plain GetNext chain.
void TestBulk::agentKeptBusy() {
    auto plain = openTo(m_snmpd->address(), m_snmpd->community(), false);
    auto bulk = openTo(m_snmpd->address(), m_snmpd->community(), true);
    QVERIFY(plain && bulk);
    // The interfaces group and what follows it, as far as the udp group.
    const Oid start = O(QStringLiteral("1.3.6.1.2.1.2"));
    const Chain a =
        Walk(*plain, start, true, std::chrono::microseconds(0), O(QStringLiteral("1.3.6.1.2.1")));
    const Chain b =
        Walk(*bulk, start, true, std::chrono::microseconds(200), O(QStringLiteral("1.3.6.1.2.1")));
    const QStringList moving = {
        QStringLiteral("1.3.6.1.2.1.4."),  QStringLiteral("1.3.6.1.2.1.6."),
        QStringLiteral("1.3.6.1.2.1.7."),  QStringLiteral("1.3.6.1.2.1.25."),
        QStringLiteral("1.3.6.1.2.1.31."), QStringLiteral("1.3.6.1.2.1.88."),
        QStringLiteral("1.3.6.1.2.1.92.")};
    const QStringList sa = orv::test::withoutRowsUnder(a.rows, moving);
    const QStringList sb = orv::test::withoutRowsUnder(b.rows, moving);
    QVERIFY2(sa == sb, qPrintable(FirstDifference(sa, sb)));
    QVERIFY2(b.rows.size() > 600, qPrintable(QString::number(b.rows.size())));
    // All but the first row, and the first one past mib-2, came from GetBulks.
    QCOMPARE(bulk->counts().fromBuffer, b.rows.size());
    const Session::WireCounts& counts = bulk->counts();
    QVERIFY2(counts.takenEarly * 2 > counts.getBulk,
             qPrintable(QStringLiteral("%1 of %2").arg(counts.takenEarly).arg(counts.getBulk)));
    QVERIFY2(counts.mostAhead > 2 * orv::snmp::ReadAhead::kMaxRepetitions,
             qPrintable(QString::number(counts.mostAhead)));
    QVERIFY2(counts.mostAhead <= 5 * orv::snmp::ReadAhead::kMaxRepetitions,
             qPrintable(QString::number(counts.mostAhead)));
}

// A walk of a subtree sends no GetBulk for what lies past it: each one that
// the agent gets starts inside the subtree. Without the scope, a slow caller
// would have had the session read on past it.
void TestBulk::readAheadStaysInScope() {
    const Oid system = O(QStringLiteral("1.3.6.1.2.1.1"));
    QStringList inScope;
    QStringList unscoped;
    for (bool scoped : {true, false}) {
        orv::snmp::forgetBulkLessons();
        BulkRefuser relay(BulkRefuser::kError, m_snmpd->port(), INT_MAX);
        QVERIFY(relay.port() != 0);
        auto bulk =
            openTo(QStringLiteral("127.0.0.1:%1").arg(relay.port()), m_snmpd->community(), true);
        QVERIFY(bulk);
        if (scoped) {
            bulk->setWalkScope(system);
        }
        const Chain chain = Walk(*bulk, system, true, std::chrono::milliseconds(2), system);
        QVERIFY2(chain.end.startsWith(QStringLiteral("left the scope")), qPrintable(chain.end));
        QVERIFY2(chain.rows.size() >= 8, qPrintable(QString::number(chain.rows.size())));
        QVERIFY(!bulk->bulkFallback());
        // What is on its way when the walk ends reaches the relay all the same.
        QTest::qWait(200);
        (scoped ? inScope : unscoped) = relay.relayedStarts();
    }
    QVERIFY(inScope.size() >= 2);
    for (const QString& start : inScope) {
        QVERIFY2(start.startsWith(QStringLiteral("1.3.6.1.2.1.1.")), qPrintable(start));
    }
    QVERIFY2(!unscoped.last().startsWith(QStringLiteral("1.3.6.1.2.1.1.")),
             qPrintable(unscoped.join(QLatin1Char(' '))));
}

// snmpsim's slow data costs 300 ms per binding, in a GetBulk as in a GetNext:
// after one short GetBulk the session walks on with GetNext, so rows keep
// coming one by one rather than in late bursts.
void TestBulk::slowAgentKeepsRowsComing() {
    auto slow = TestAgent::startSnmpsim(QStringLiteral("slow"));
    QVERIFY2(slow, qPrintable(TestAgent::lastStartError()));
    auto bulk = openTo(slow->address(), slow->community(), true, 10000, 1);
    QVERIFY(bulk);
    const Chain chain = Walk(*bulk, O(QStringLiteral("1.3.6.1.4.1.99999.2")));
    QCOMPARE(chain.rows.size(), 8);
    for (int n = 1; n <= 8; ++n) {
        QVERIFY2(
            chain.rows[n - 1].startsWith(QStringLiteral("1.3.6.1.4.1.99999.2.%1.0 2 %1 ").arg(n)),
            qPrintable(chain.rows[n - 1]));
    }
    QVERIFY2(
        chain.end.startsWith(
            QStringLiteral("status 2 index 1 count 1 tag %1 ").arg(int(orv::snmp::kEndOfMibView))),
        qPrintable(chain.end));
    QCOMPARE(bulk->counts().getBulk, 1);
    QCOMPARE(bulk->counts().fromBuffer, 2);
    QCOMPARE(bulk->counts().getNext, 7);
    QVERIFY(!bulk->bulkFallback());
}

// An agent that answers a GetBulk with tooBig gets smaller ones, one that
// refuses GetBulk (an error status, bindings out of order) is walked with
// GetNext; no row is lost either way. A later session to the same agent text
// starts with what worked; another text for the same agent starts afresh.
void TestBulk::lessonsOfTheRun_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("getNextOnly");
    // The first GetBulk asks for 8, or for 2 when the agent was slow to answer
    // the first GetNext: either is too big for one above 1, and halves to 1.
    QTest::newRow("tooBig above 1") << QStringLiteral("bulk-toobig-1") << false;
    QTest::newRow("tooBig to every GetBulk") << QStringLiteral("bulk-toobig-0") << true;
    QTest::newRow("genErr") << QStringLiteral("bulk-status-5") << true;
    QTest::newRow("tooBig status with index 1") << QStringLiteral("bulk-status-1") << true;
    QTest::newRow("names that go back") << QStringLiteral("bulk-disorder") << true;
}

void TestBulk::lessonsOfTheRun() {
    QFETCH(QString, mode);
    QFETCH(bool, getNextOnly);
    auto agent = HostileAgent::start();
    QVERIFY2(agent, qPrintable(HostileAgent::lastStartError()));
    const Oid tree = O(HostileAgent::tree());
    auto plain = openTo(agent->address(), QStringLiteral("normal"), false);
    QVERIFY(plain);
    const Chain expected = Walk(*plain, tree);
    QCOMPARE(expected.rows.size(), 5);

    auto first = openTo(agent->address(), mode, true);
    QVERIFY(first);
    const Chain a = Walk(*first, tree);
    QCOMPARE(a.rows, expected.rows);
    QCOMPARE(a.end, expected.end);
    QCOMPARE(first->bulkFallback(), getNextOnly);
    QVERIFY(first->counts().getBulk >= 1);
    // Each of the chain's six answers came once: from a GetNext or from a GetBulk.
    QCOMPARE(first->counts().getNext + first->counts().fromBuffer, 6);
    const orv::snmp::BulkLesson lesson = orv::snmp::bulkLesson(agent->address().toStdString());
    QCOMPARE(lesson.getNextOnly, getNextOnly);
    if (!getNextOnly) {
        QVERIFY(first->counts().tooBig >= 1);
        QCOMPARE(lesson.ceiling, 1);
        QCOMPARE(first->counts().fromBuffer, 5);
    }

    auto second = openTo(agent->address(), mode, true);
    QVERIFY(second);
    const Chain b = Walk(*second, tree);
    QCOMPARE(b.rows, expected.rows);
    QCOMPARE(b.end, expected.end);
    QCOMPARE(second->counts().tooBig, 0);
    if (getNextOnly) {
        QCOMPARE(second->counts().getBulk, 0);
        QCOMPARE(second->counts().getNext, 6);  // five rows and the end
    } else {
        // One binding per GetBulk from the start: five rows and the end.
        QCOMPARE(second->counts().getNext, 1);
        QCOMPARE(second->counts().getBulk, 5);
        QVERIFY(!second->bulkFallback());
    }

    // The same agent under another text: nothing is known of it yet.
    auto other = openTo(QStringLiteral("localhost:%1").arg(agent->port()), mode, true);
    QVERIFY(other);
    const Chain c = Walk(*other, tree);
    QCOMPARE(c.rows, expected.rows);
    QVERIFY(other->counts().getBulk >= 1);
    QCOMPARE(other->counts().tooBig > 0, first->counts().tooBig > 0);
}

// The size of the next GetBulk after a tooBig, and where halving ends.
void TestBulk::tooBigHalves() {
    orv::snmp::ReadAhead ahead;
    QCOMPARE(ahead.nextRepetitions(), orv::snmp::ReadAhead::kFirstRepetitions);
    QVERIFY(ahead.takeTooBig(8));
    QCOMPARE(ahead.ceiling(), 4);
    QCOMPARE(ahead.cap(), 4);
    QCOMPARE(ahead.nextRepetitions(), 4);
    QVERIFY(ahead.takeTooBig(3));
    QCOMPARE(ahead.ceiling(), 1);
    QCOMPARE(ahead.nextRepetitions(), 1);
    QVERIFY(!ahead.fallback());
    QVERIFY(!ahead.takeTooBig(1));
    QVERIFY(ahead.fallback());
    QVERIFY(ahead.refused());
    QVERIFY(ahead.plainOnly());
}

// An answer taken in while bindings are still fetched ahead continues after
// them; one that adds nothing gives GetBulk up, as it does when nothing is left.
void TestBulk::answerTakenWhileBuffered() {
    auto valued = [](std::uint8_t type) {
        Value value;
        value.type = type;
        value.number = 1;
        return value;
    };
    auto bind = [&valued](const char* dotted) {
        return VarBind{O(QString::fromLatin1(dotted)), valued(orv::snmp::kInteger)};
    };
    orv::snmp::ReadAhead ahead;
    const Oid from = O(QStringLiteral("1.3.6.1"));
    QVERIFY(ahead.takeBulk(from, VarBindList{bind("1.3.6.1.1"), bind("1.3.6.1.2")}, 2, 0).usable);
    QVERIFY(!ahead.goesOn());  // the first GetBulk of a chain
    const auto second = ahead.takeBulk(ahead.lastBuffered(), VarBindList{bind("1.3.6.1.3")}, 2, 0);
    QVERIFY(second.usable);
    QVERIFY(second.sendAhead);
    QVERIFY(ahead.goesOn());
    QCOMPARE(ahead.buffered(), std::size_t(3));
    QCOMPARE(Dotted(ahead.take().bindings.front().name), QStringLiteral("1.3.6.1.1"));
    // Nothing: GetBulk is given up, what is there is still handed out.
    QVERIFY(!ahead.takeBulk(ahead.lastBuffered(), VarBindList{}, 2, 0).usable);
    QVERIFY(ahead.refused());
    QVERIFY(!ahead.goesOn());
    QCOMPARE(ahead.buffered(), std::size_t(2));

    // The end of the agent's view: nothing is sent ahead after it.
    orv::snmp::ReadAhead ending;
    QVERIFY(ending.takeBulk(from, VarBindList{bind("1.3.6.1.1")}, 1, 0).usable);
    VarBindList last{bind("1.3.6.1.2"), VarBind{Oid{}, valued(orv::snmp::kEndOfMibView)}};
    const auto ended = ending.takeBulk(ending.lastBuffered(), std::move(last), 2, 0);
    QVERIFY(ended.usable);
    QVERIFY(!ended.sendAhead);
    QVERIFY(!ending.goesOn());
    QVERIFY(!ending.refused());
}

QTEST_GUILESS_MAIN(TestBulk)
#include "tst_bulk.moc"
