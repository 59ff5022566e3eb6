// The SNMP interface against real agents on 127.0.0.1: snmpsimd serving
// tests/data/types.snmprec and slow.snmprec, and snmpd with its own MIB.
#include "SessionRequest.h"
#include "TestAgent.h"
#include "mib/MibFolders.h"
#include "mib/MibTree.h"
#include "snmp/Library.h"
#include "snmp/Session.h"

#include <QDir>
#include <QTemporaryFile>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <signal.h>
#include <unistd.h>

using orv::snmp::Oid;
using orv::snmp::Session;
using orv::snmp::Value;
using orv::snmp::VarBind;
using orv::snmp::VarBindList;
using orv::test::sendRequest;
using orv::test::TestAgent;

// Columns of this type go through the meta-type system in addColumn and QFETCH, so both types are
// declared here, at global scope, before any test function uses them.
Q_DECLARE_METATYPE(Oid)
Q_DECLARE_METATYPE(Value)

namespace {

// Timeout and retries towards the test agents: generous, a busy machine must
// not make the tests fail.
constexpr std::int32_t kTimeoutMs = 2000;
// Used by openTo and therefore by nearly every test. The late answers in slowAgent also have to
// fit into this budget, so lowering either value can break that test first.
constexpr std::int32_t kRetries = 2;

// Dotted decimal to OID, without the library under test.
Oid O(const QString& dotted) {
    // This is a helper for well-formed text, not a validator. Empty parts are dropped, so "1..2"
    // gives {1, 2} and a leading dot is ignored.
    Oid out;
    const QStringList parts = dotted.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        // toUInt returns 0 for anything that is not a 32-bit decimal number, so a typing error in
        // a test OID becomes a sub-identifier 0 instead of an error.
        out.push_back(part.toUInt());
    }
    return out;
}

// The inverse of O, also written without the library. The tests compare OIDs through this text so
// that a failed QCOMPARE prints both of them in readable form. An empty OID gives an empty string.
QString Dotted(const Oid& oid) {
    QStringList parts;
    for (std::uint32_t sub : oid) {
        parts << QString::number(sub);
    }
    return parts.join(QLatin1Char('.'));
}

Oid Repeated(std::size_t count) {
    // The parentheses matter: with braces the two arguments would be taken as two sub-identifiers.
    // Repeated(3) is 1.1.1.
    return Oid(count, 1u);
}

QString DottedText(std::size_t count) {
    return Dotted(Repeated(count));
}

// Nine sub-identifiers. The comparison and bad request tests depend on that length, and on the
// first difference from the next constant being at position eight.
const Oid kSysDescr0 = O(QStringLiteral("1.3.6.1.2.1.1.1.0"));
const Oid kSysObjectId0 = O(QStringLiteral("1.3.6.1.2.1.1.2.0"));
// The two subtrees stay text so that tests can append a suffix such as ".9.0" before converting
// with O.
const QString kTypes = QStringLiteral("1.3.6.1.4.1.99999.1");
const QString kSlow = QStringLiteral("1.3.6.1.4.1.99999.2");

// Sets the tag and the one member that carries the number. The other members keep their defaults,
// which Same compares too.
Value Integer(std::int32_t n) {
    Value v;
    v.type = orv::snmp::kInteger;
    v.number = n;
    return v;
}

// The tag is a parameter because Counter32, Gauge32 and TimeTicks all carry their number in
// unsigned32.
Value Unsigned(std::uint8_t type, std::uint32_t n) {
    Value v;
    v.type = type;
    v.unsigned32 = n;
    return v;
}

Value Counter64(std::uint64_t n) {
    Value v;
    v.type = orv::snmp::kCounter64;
    v.counter64 = n;
    return v;
}

// Serves OCTET STRING, IpAddress and Opaque alike. The bytes are raw content and may include
// zeros, so callers give std::string an explicit length where needed.
Value Bytes(std::uint8_t type, const std::string& bytes) {
    Value v;
    v.type = type;
    v.bytes = bytes;
    return v;
}

Value Null() {
    Value v;
    v.type = orv::snmp::kNull;
    return v;
}

Value Object(const Oid& oid) {
    Value v;
    v.type = orv::snmp::kObjectId;
    v.object = oid;
    return v;
}

// Prints the same six members that Same compares, so whichever one differs is visible in the
// failure text. Bytes are shown in hex because many of the test values are not printable. No
// inserted text can contain a percent sign, so the chained arg calls fill the intended places.
QString Describe(const Value& v) {
    return QStringLiteral("tag 0x%1 number %2 unsigned32 %3 counter64 %4 bytes [%5] object %6")
        .arg(v.type, 2, 16, QLatin1Char('0'))
        .arg(v.number)
        .arg(v.unsigned32)
        .arg(v.counter64)
        .arg(QString::fromLatin1(QByteArray::fromStdString(v.bytes).toHex(' ')))
        .arg(Dotted(v.object));
}

// Compares all members, including those the type does not use. A decoded value with the right
// number but something left over in another member therefore counts as different.
bool Same(const Value& a, const Value& b) {
    return a.type == b.type && a.number == b.number && a.unsigned32 == b.unsigned32 &&
           a.counter64 == b.counter64 && a.bytes == b.bytes && a.object == b.object;
}

// The objects of tests/data/types.snmprec, as the agent must send them.
struct TypedObject {
    // Serves as the row name in getEveryType_data and as the failure message in
    // getManyInOneRequest.
    const char* label;
    Oid name;
    Value value;
};

// The list is built on the first call and shared by reference afterwards. An entry added here is
// tested both alone and in the combined request, and needs its counterpart in the agent's data.
const std::vector<TypedObject>& TypedObjects() {
    using namespace orv::snmp;
    // Object n is the scalar instance n.0 below kTypes, so at(7) is 1.3.6.1.4.1.99999.1.7.0.
    auto at = [](int n) { return O(kTypes + QStringLiteral(".%1.0").arg(n)); };
    // Thirty times ten digits make 300 bytes. That is past 255, so the BER length no longer fits
    // into one byte and is sent as 82 01 2C.
    std::string long300;
    for (int i = 0; i < 30; ++i) {
        long300 += "0123456789";
    }
    // Binary contents are given with their length, because a plain literal would end at its first
    // zero byte: "\x00\xFF" would become an empty string. The integer rows sit on the limits of
    // their types, where a wrong sign or a cut to 32 bits shows up. The last entry, .23.0, is also
    // the end of the data that the GetNext tests count on.
    static const std::vector<TypedObject> objects = {
        {"sysDescr.0", kSysDescr0,
         Bytes(kOctetString, "Orvane test agent: one object of every type")},
        {"INTEGER -1", at(1), Integer(-1)},
        {"INTEGER -2147483648", at(2), Integer(INT32_MIN)},
        {"INTEGER 2147483647", at(3), Integer(INT32_MAX)},
        {"OCTET STRING abc", at(4), Bytes(kOctetString, "abc")},
        {"OCTET STRING 41 7F", at(5), Bytes(kOctetString, std::string("\x41\x7F", 2))},
        {"OCTET STRING 41 0D 0A", at(6), Bytes(kOctetString, std::string("\x41\x0D\x0A", 3))},
        {"OCTET STRING 80", at(7), Bytes(kOctetString, std::string("\x80", 1))},
        {"OCTET STRING 00 FF", at(8), Bytes(kOctetString, std::string("\x00\xFF", 2))},
        {"OCTET STRING empty", at(9), Bytes(kOctetString, std::string())},
        {"OCTET STRING 300 bytes", at(10), Bytes(kOctetString, long300)},
        {"NULL", at(11), Null()},
        {"OBJECT IDENTIFIER", at(12), Object(O(QStringLiteral("1.3.6.1.4.1")))},
        {"IpAddress", at(13), Bytes(kIpAddress, std::string("\xC0\xA8\x00\x01", 4))},
        {"Counter32 max", at(14), Unsigned(kCounter32, 4294967295u)},
        {"Gauge32 max", at(15), Unsigned(kGauge32, 4294967295u)},
        {"TimeTicks 123456789", at(16), Unsigned(kTimeTicks, 123456789u)},
        {"TimeTicks max", at(17), Unsigned(kTimeTicks, 4294967295u)},
        {"Opaque", at(18), Bytes(kOpaque, std::string("\x01\x02\xFE\xFF", 4))},
        {"Counter64 2^32", at(19), Counter64(4294967296ull)},
        {"Counter64 2^63", at(20), Counter64(9223372036854775808ull)},
        {"Counter64 max", at(21), Counter64(18446744073709551615ull)},
        // Opaque whose content looks like net-snmp's wrapped float or Counter64.
        {"Opaque holding a float", at(22),
         Bytes(kOpaque, std::string("\x9F\x78\x04\x42\xF6\x00\x00", 7))},
        {"Opaque holding a Counter64", at(23),
         Bytes(kOpaque, std::string("\x9F\x76\x05\x00\xFF\xFF\xFF\xFF", 8))},
    };
    return objects;
}

// True when the build's MIB folder holds SNMPv2-MIB, so that names translate.
bool MibsAvailable() {
    // A missing folder counts as no MIBs. The wildcard accepts the module file with or without an
    // extension.
    const QDir dir(QStringLiteral(ORVANE_BUILD_MIBS));
    return dir.exists() && !dir.entryList({QStringLiteral("SNMPv2-MIB*")}, QDir::Files).isEmpty();
}

bool ProcessGone(qint64 pid) {
    // Signal 0 delivers nothing and only asks whether the process exists. ESRCH is the one error
    // that means it does not; EPERM, for example, would mean it is still there. A child that has
    // ended but was not waited for still exists, so true also means it was reaped. The check for a
    // positive pid comes first because kill treats 0 and negative values as process groups.
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Sends fd 1 and 2 to a temporary file until finish().
class OutputCapture {
public:
    // Text already buffered by stdio is flushed first; otherwise it would be written later and end
    // up in the capture. If the temporary file cannot be opened, nothing is redirected and finish
    // returns an empty array.
    OutputCapture() {
        std::fflush(stdout);
        std::fflush(stderr);
        if (!m_file.open()) {
            return;
        }
        // The duplicates keep the original targets open while descriptors 1 and 2 point to the
        // file, and finish restores from them. Working on descriptors also catches output that C
        // code writes directly, past the C++ streams.
        m_savedOut = ::dup(1);
        m_savedErr = ::dup(2);
        ::dup2(m_file.handle(), 1);
        ::dup2(m_file.handle(), 2);
        m_active = true;
    }
    // Restores the output when a scope is left early. After an explicit finish this call does
    // nothing, because m_active is false by then.
    ~OutputCapture() { finish(); }

    QByteArray finish() {
        if (!m_active) {
            return QByteArray();
        }
        // This flush has to come before the descriptors are restored, or text still in the stdio
        // buffers would go to the terminal and be missing from the result.
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(m_savedOut, 1);
        ::dup2(m_savedErr, 2);
        ::close(m_savedOut);
        ::close(m_savedErr);
        m_active = false;
        // The redirected descriptors share their file position with m_file, so it stands at the
        // end of the captured text and must go back to the start before reading.
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    QTemporaryFile m_file;
    int m_savedOut = -1;
    int m_savedErr = -1;
    bool m_active = false;
};

}  // namespace

// Qt Test calls the private slots in the order of their declaration, with initTestCase before and
// cleanupTestCase after all others. A slot ending in _data fills the table for the slot of the
// same name, which then runs once for each row. The two agents and the MIB tree are set up once
// and shared, while each request test opens its own session.
class TestSnmpLayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void getEveryType_data();
    void getEveryType();
    void getManyInOneRequest();
    void getNext_data();
    void getNext();
    void exceptionsAsNoSuchName_data();
    void exceptionsAsNoSuchName();
    void walkSnmpd();
    void slowAgent();
    void agentStartFailsClearly();
    void timeout();
    void openBadAgent_data();
    void openBadAgent();
    void badRequest_data();
    void badRequest();

    void strToOid_data();
    void strToOid();
    void oidToA_data();
    void oidToA();
    void oidNCmp_data();
    void oidNCmp();
    void oidCmp_data();
    void oidCmp();
    void oidToStr_data();
    void oidToStr();

    void librarySilent();

private:
    // Returns null after a warning when the session cannot be opened, so callers check the result
    // before use.
    std::unique_ptr<Session> openTo(const TestAgent& agent);
    // The list goes in with the names to ask for and comes back with the answer. Status and index
    // are those of the answer and mean something only when the result is true.
    bool ask(std::uint8_t pdu, VarBindList& list, std::int32_t& status, std::int32_t& index,
             const TestAgent& agent);

    // Both agents run for the whole test program. A test that has to stop an agent, as slowAgent
    // does, starts one of its own.
    std::unique_ptr<TestAgent> m_types;
    std::unique_ptr<TestAgent> m_snmpd;
    // What was printed while the modules loaded. It is recorded in initTestCase and judged only in
    // librarySilent, since loading happens once.
    QByteArray m_initOutput;
    // Made in initTestCase, where the library is set up and its modules load.
    std::unique_ptr<orv::mib::MibTree> m_tree;
};

std::unique_ptr<Session> TestSnmpLayer::openTo(const TestAgent& agent) {
    orv::snmp::OpenResult opened = Session::open(
        agent.address().toStdString(), agent.community().toStdString(), kTimeoutMs, kRetries);
    if (!opened.session) {
        qWarning("Open %s failed (%d): %s", qPrintable(agent.address()), opened.error.code,
                 opened.error.reason.c_str());
    }
    // The move is required: a member of a local object is not moved implicitly on return, and a
    // unique_ptr cannot be copied.
    return std::move(opened.session);
}

// One request on a new session; false (with a warning) when it fails.
bool TestSnmpLayer::ask(std::uint8_t pdu, VarBindList& list, std::int32_t& status,
                        std::int32_t& index, const TestAgent& agent) {
    auto session = openTo(agent);
    if (!session) {
        return false;
    }
    // Only a request without a usable answer fails here. An answer that reports an SNMP error
    // still gives true with a non-zero status, which exceptionsAsNoSuchName depends on.
    if (!sendRequest(*session, pdu, list, status, index)) {
        qWarning("Request to %s failed (%d): %s", qPrintable(agent.address()), session->lastError(),
                 session->lastReason().c_str());
        return false;
    }
    return true;
}

void TestSnmpLayer::initTestCase() {
    {
        // The capture must already be active when the tree is created and loads its modules, as
        // output from that moment cannot be collected later. It is finished before the first
        // check, so failure messages reach the terminal.
        OutputCapture capture;
        m_tree = std::make_unique<orv::mib::MibTree>();
        m_tree->loadModules(orv::mib::standardFolders(QStringLiteral(ORVANE_BUILD_MIBS)));
        m_initOutput = capture.finish();
    }
    QVERIFY(orv::snmp::isInitialised());
    // A failed start gives null, and the reason is read right away from lastStartError, before
    // another start can replace it.
    m_types = TestAgent::startSnmpsim(QStringLiteral("types"));
    QVERIFY2(m_types, qPrintable(TestAgent::lastStartError()));
    m_snmpd = TestAgent::startSnmpd();
    QVERIFY2(m_snmpd, qPrintable(TestAgent::lastStartError()));
}

void TestSnmpLayer::cleanupTestCase() {
    // The process ids are collected first because they cannot be asked for once the agent objects
    // are gone. Both agents are stopped before the first check, since a failing QVERIFY2 leaves
    // the function at once.
    std::vector<qint64> pids;
    for (auto* agent : {&m_types, &m_snmpd}) {
        // An agent is null when initTestCase stopped before starting it.
        if (*agent) {
            pids.push_back((*agent)->processId());
            agent->reset();
        }
    }
    for (qint64 pid : pids) {
        QVERIFY2(ProcessGone(pid), qPrintable(QStringLiteral("agent %1 still runs").arg(pid)));
    }
}

void TestSnmpLayer::getEveryType_data() {
    QTest::addColumn<Oid>("name");
    QTest::addColumn<Value>("expected");
    for (const TypedObject& object : TypedObjects()) {
        QTest::newRow(object.label) << object.name << object.value;
    }
}

void TestSnmpLayer::getEveryType() {
    QFETCH(Oid, name);
    QFETCH(Value, expected);
    VarBindList list(1);
    list[0].name = name;
    // Starting from -1 means that the zeros checked below were really written by the request and
    // are not left from the initialisation.
    std::int32_t status = -1;
    std::int32_t index = -1;
    QVERIFY(ask(orv::snmp::kGetRequest, list, status, index, *m_types));
    QCOMPARE(status, 0);
    QCOMPARE(index, 0);
    QCOMPARE(list.size(), std::size_t(1));
    QCOMPARE(Dotted(list[0].name), Dotted(name));
    // The values are compared through Same, and Describe supplies the text, because a plain
    // comparison could not show which member differs.
    QVERIFY2(
        Same(list[0].value, expected),
        qPrintable(
            QStringLiteral("got %1\nwant %2").arg(Describe(list[0].value), Describe(expected))));
}

void TestSnmpLayer::getManyInOneRequest() {
    const auto& objects = TypedObjects();
    VarBindList list;
    for (const TypedObject& object : objects) {
        // A Get carries names only, so the value stays at its default and is filled in from the
        // answer.
        list.push_back(VarBind{object.name, Value()});
    }
    std::int32_t status = -1;
    std::int32_t index = -1;
    QVERIFY(ask(orv::snmp::kGetRequest, list, status, index, *m_types));
    QCOMPARE(status, 0);
    QCOMPARE(index, 0);
    // Checked before the loop, which indexes both lists with the same i. The answer must keep the
    // order of the request, since bindings are matched by position.
    QCOMPARE(list.size(), objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i) {
        QCOMPARE(Dotted(list[i].name), Dotted(objects[i].name));
        QVERIFY2(Same(list[i].value, objects[i].value), objects[i].label);
    }
}

void TestSnmpLayer::getNext_data() {
    QTest::addColumn<Oid>("from");
    QTest::addColumn<Oid>("successor");
    QTest::newRow("scalar to scalar") << kSysDescr0 << kSysObjectId0;
    QTest::newRow("prefix to first object")
        << O(QStringLiteral("1.3.6.1.4.1.99999")) << O(kTypes + QStringLiteral(".1.0"));
    // In text order "10" would come before "9". As numbers, .10.0 follows .9.0, and this row fails
    // if anything sorts them as text.
    QTest::newRow("numeric, not text order")
        << O(kTypes + QStringLiteral(".9.0")) << O(kTypes + QStringLiteral(".10.0"));
    QTest::newRow("across a gap") << O(QStringLiteral("1.3.6.1.2.1.1.7.0"))
                                  << O(kTypes + QStringLiteral(".1.0"));
    QTest::newRow("to the last object")
        << O(kTypes + QStringLiteral(".22.0")) << O(kTypes + QStringLiteral(".23.0"));
    QTest::newRow("from below everything") << O(QStringLiteral("1.3")) << kSysDescr0;
}

void TestSnmpLayer::getNext() {
    QFETCH(Oid, from);
    QFETCH(Oid, successor);
    VarBindList list(1);
    // A GetNext overwrites the name in place: it holds the starting point before the request and
    // the name of the object found after it.
    list[0].name = from;
    std::int32_t status = -1;
    std::int32_t index = -1;
    QVERIFY(ask(orv::snmp::kGetNextRequest, list, status, index, *m_types));
    QCOMPARE(status, 0);
    QCOMPARE(index, 0);
    QCOMPARE(list.size(), std::size_t(1));
    QCOMPARE(Dotted(list[0].name), Dotted(successor));
}

// v2 exceptions in an answer come back as noSuchName with the binding's index.
void TestSnmpLayer::exceptionsAsNoSuchName_data() {
    using namespace orv::snmp;
    // True sends the request to snmpd, false to the simulator with the types data. The expected
    // index counts from 1, as SNMP does.
    QTest::addColumn<bool>("onSnmpd");
    QTest::addColumn<int>("pdu");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("expectedIndex");
    QTest::addColumn<int>("expectedTag");
    const QString descr = Dotted(kSysDescr0);
    const QString missing = kTypes + QStringLiteral(".99.0");
    const QString last = kTypes + QStringLiteral(".23.0");
    // The enumerators and tags are cast to int because the type of each value must match its
    // column exactly.
    QTest::newRow("Get missing instance")
        << false << int(kGetRequest) << QStringList{missing} << 1 << int(kNoSuchInstance);
    QTest::newRow("Get, second missing")
        << false << int(kGetRequest) << QStringList{descr, missing} << 2 << int(kNoSuchInstance);
    QTest::newRow("GetNext past the last")
        << false << int(kGetNextRequest) << QStringList{last} << 1 << int(kEndOfMibView);
    // 1.3.6.1.5 differs from the test subtree at the fifth sub-identifier, 5 against 4, so it
    // sorts after everything served and has no successor.
    QTest::newRow("GetNext past everything")
        << false << int(kGetNextRequest) << QStringList{QStringLiteral("1.3.6.1.5")} << 1
        << int(kEndOfMibView);
    QTest::newRow("GetNext, second past the last")
        << false << int(kGetNextRequest) << QStringList{descr, last} << 2 << int(kEndOfMibView);
    // The two snmpd rows separate the two kinds of missing name. No object is registered under
    // 1.1.99, which gives noSuchObject, while sysDescr exists and only its instance .1 does not,
    // which gives noSuchInstance.
    QTest::newRow("snmpd: Get missing object")
        << true << int(kGetRequest) << QStringList{QStringLiteral("1.3.6.1.2.1.1.99.0")} << 1
        << int(kNoSuchObject);
    QTest::newRow("snmpd: Get missing instance")
        << true << int(kGetRequest) << QStringList{QStringLiteral("1.3.6.1.2.1.1.1.1")} << 1
        << int(kNoSuchInstance);
}

void TestSnmpLayer::exceptionsAsNoSuchName() {
    QFETCH(bool, onSnmpd);
    QFETCH(int, pdu);
    QFETCH(QStringList, names);
    QFETCH(int, expectedIndex);
    QFETCH(int, expectedTag);
    VarBindList list;
    for (const QString& name : names) {
        list.push_back(VarBind{O(name), Value()});
    }
    std::int32_t status = -1;
    std::int32_t index = -1;
    QVERIFY(
        ask(static_cast<std::uint8_t>(pdu), list, status, index, onSnmpd ? *m_snmpd : *m_types));
    // Status 2 is noSuchName. The request itself still counts as answered, so ask has returned
    // true.
    QCOMPARE(status, 2);
    QCOMPARE(index, expectedIndex);
    QCOMPARE(list.size(), std::size_t(names.size()));
    // The index counts from 1 and the list from 0, so index 2 refers to list[1]. The exception tag
    // stays in the binding, and a caller can still tell the three cases apart.
    QCOMPARE(int(list[expectedIndex - 1].value.type), expectedTag);
    // The bindings before the failing one are answered normally.
    for (int i = 0; i < expectedIndex - 1; ++i) {
        // The exception tags are 0x80 to 0x82, and the tags of ordinary values are all lower.
        QVERIFY(list[i].value.type < orv::snmp::kNoSuchObject);
    }
}

void TestSnmpLayer::walkSnmpd() {
    // One session serves the whole walk, so this also exercises many requests in a row on the same
    // session.
    auto session = openTo(*m_snmpd);
    QVERIFY(session);
    Oid last = O(QStringLiteral("1.3"));
    int objects = 0;
    bool sawDescr = false;
    for (;;) {
        VarBindList list(1);
        list[0].name = last;
        std::int32_t status = -1;
        std::int32_t index = -1;
        QVERIFY2(sendRequest(*session, orv::snmp::kGetNextRequest, list, status, index),
                 session->lastReason().c_str());
        QCOMPARE(list.size(), std::size_t(1));
        // The normal way out of the loop: the agent has nothing after the last name. Any other
        // non-zero status fails the check below.
        if (status == 2) {
            QCOMPARE(index, 1);
            QCOMPARE(int(list[0].value.type), int(orv::snmp::kEndOfMibView));
            break;
        }
        QCOMPARE(status, 0);
        // Every name must be greater than the one asked from. An agent or a decoder that repeated
        // a name would otherwise send the walk round in circles.
        QVERIFY2(orv::snmp::oidCmp(list[0].name, last) > 0,
                 qPrintable(Dotted(list[0].name) + QStringLiteral(" after ") + Dotted(last)));
        if (list[0].name == kSysDescr0) {
            sawDescr = true;
            QCOMPARE(QByteArray::fromStdString(list[0].value.bytes),
                     QByteArray("Orvane test agent: snmpd"));
        }
        // The name just received is the starting point of the next request.
        last = list[0].name;
        ++objects;
        // A bound for a walk that keeps rising but never reaches the end of the view.
        QVERIFY2(objects < 200000, "the walk does not end");
    }
    QVERIFY(sawDescr);
    // A lower bound, so that a walk that ends far too early is not taken for a success.
    QVERIFY2(objects > 100, qPrintable(QString::number(objects)));
}

// The slow data answers its subtree late but exactly; the agent ends with its
// TestAgent and its port falls silent.
void TestSnmpLayer::slowAgent() {
    auto slow = TestAgent::startSnmpsim(QStringLiteral("slow"));
    QVERIFY2(slow, qPrintable(TestAgent::lastStartError()));
    QCOMPARE(slow->community(), QStringLiteral("slow"));
    QCOMPARE(slow->address(), QStringLiteral("127.0.0.1:%1").arg(slow->port()));
    auto session = openTo(*slow);
    QVERIFY(session);
    Oid last = O(kSlow);
    // The first request starts from the subtree itself and must find .1.0; each later one starts
    // from the previous answer. Object n holds the integer n, so a late answer matched to the
    // wrong request shows up in the name or in the value.
    for (std::int32_t n = 1; n <= 8; ++n) {
        VarBindList list(1);
        list[0].name = last;
        std::int32_t status = -1;
        std::int32_t index = -1;
        QVERIFY2(sendRequest(*session, orv::snmp::kGetNextRequest, list, status, index),
                 session->lastReason().c_str());
        QCOMPARE(status, 0);
        QCOMPARE(Dotted(list[0].name), kSlow + QStringLiteral(".%1.0").arg(n));
        QVERIFY(Same(list[0].value, Integer(n)));
        last = list[0].name;
    }

    // The process id and the address are copied out now because the next step destroys the agent.
    const qint64 pid = slow->processId();
    QVERIFY(pid > 0);
    const QString address = slow->address();
    slow.reset();
    // Checked without waiting, so the destructor of TestAgent must return only after the process
    // has ended.
    QVERIFY(ProcessGone(pid));
    // Opening succeeds although nobody listens any more, since the silence only shows once a
    // request is sent. The short timeout without retries keeps this wait brief.
    auto [gone, openError] = Session::open(address.toStdString(), "slow", 200, 0);
    const std::string& reason = openError.reason;
    QVERIFY2(gone, reason.c_str());
    VarBindList list(1);
    list[0].name = kSysDescr0;
    std::int32_t status = 0;
    std::int32_t index = 0;
    QVERIFY(!sendRequest(*gone, orv::snmp::kGetRequest, list, status, index));
    QCOMPARE(gone->lastError(), int(orv::snmp::kErrTimeout));
}

void TestSnmpLayer::agentStartFailsClearly() {
    // Has to be set before the call that warns. It also makes the test fail if no such warning
    // appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no-such-data")));
    auto agent = TestAgent::startSnmpsim(QStringLiteral("no-such-data"));
    QVERIFY(!agent);
    QVERIFY2(TestAgent::lastStartError().contains(QStringLiteral("no-such-data.snmprec")),
             qPrintable(TestAgent::lastStartError()));
}

void TestSnmpLayer::timeout() {
    // Zero means that no free port was found. Nothing listens on the port returned, so the request
    // below stays unanswered.
    const quint16 port = TestAgent::freeUdpPort();
    QVERIFY(port != 0);
    const std::string agent = "127.0.0.1:" + std::to_string(port);
    // One retry of 200 ms after the first attempt, so the test waits about 400 ms. Both numbers
    // come back in the reason text checked at the end.
    auto [session, openError] = Session::open(agent, "public", 200, 1);
    const int error = openError.code;
    const std::string& reason = openError.reason;
    QVERIFY2(session, reason.c_str());
    QCOMPARE(error, int(orv::snmp::kErrNone));
    QCOMPARE(session->agent(), agent);
    VarBindList list(1);
    list[0].name = kSysDescr0;
    std::int32_t status = 0;
    std::int32_t index = 0;
    QVERIFY(!sendRequest(*session, orv::snmp::kGetRequest, list, status, index));
    QCOMPARE(session->lastError(), int(orv::snmp::kErrTimeout));
    QCOMPARE(QString::fromStdString(session->lastReason()),
             QStringLiteral("No response from 127.0.0.1:%1 within 200 ms, 1 retries.").arg(port));
}

// Agent texts that cannot be resolved. All of them fail before any name
// server is asked (a name with an empty label is refused locally).
void TestSnmpLayer::openBadAgent_data() {
    // The last two rows have a valid host and fail on the port alone: 70000 is above 65535, and
    // "abc" is no number.
    QTest::addColumn<QString>("agent");
    QTest::newRow("unknown host") << QStringLiteral("no-such-host..invalid");
    QTest::newRow("space in host") << QStringLiteral("no such host");
    QTest::newRow("port too large") << QStringLiteral("127.0.0.1:70000");
    QTest::newRow("port not numeric") << QStringLiteral("127.0.0.1:abc");
}

void TestSnmpLayer::openBadAgent() {
    QFETCH(QString, agent);
    auto [session, openError] = Session::open(agent.toStdString(), "public", 200, 0);
    const int error = openError.code;
    const std::string& reason = openError.reason;
    QVERIFY(!session);
    QCOMPARE(error, int(orv::snmp::kErrBadAgent));
    // The reason has to repeat the agent text as given, so that a message built from it shows what
    // was refused.
    QVERIFY2(QString::fromStdString(reason).contains(agent), reason.c_str());
}

// Requests that are refused before anything is sent.
void TestSnmpLayer::badRequest_data() {
    QTest::addColumn<int>("pdu");
    QTest::addColumn<int>("names");  // number of bindings
    QTest::addColumn<int>("nameLength");
    // With no bindings the name length plays no part.
    QTest::newRow("empty list") << int(orv::snmp::kGetRequest) << 0 << 9;
    QTest::newRow("Response") << 0xA2 << 1 << 9;
    QTest::newRow("SNMPv2-Trap") << 0xA7 << 1 << 9;
    QTest::newRow("GetBulkRequest") << 0xA5 << 1 << 9;
    QTest::newRow("empty name") << int(orv::snmp::kGetRequest) << 1 << 0;
    // An OID may have at most 128 sub-identifiers, so 129 is the first length that must be
    // refused.
    QTest::newRow("name of 129") << int(orv::snmp::kGetNextRequest) << 1 << 129;
}

void TestSnmpLayer::badRequest() {
    QFETCH(int, pdu);
    QFETCH(int, names);
    QFETCH(int, nameLength);
    auto session = openTo(*m_types);
    QVERIFY(session);
    VarBindList list(names);
    for (VarBind& vb : list) {
        // A length of 9 stands for the valid name kSysDescr0, so only the PDU type or the binding
        // count is wrong in those rows. Other lengths give that many ones: 0 an empty name, 129
        // one that is too long.
        vb.name = nameLength == 9 ? kSysDescr0 : Repeated(nameLength);
    }
    std::int32_t status = 0;
    std::int32_t index = 0;
    QVERIFY(!sendRequest(*session, static_cast<std::uint8_t>(pdu), list, status, index));
    QCOMPARE(session->lastError(), int(orv::snmp::kErrBadRequest));
    QVERIFY(!session->lastReason().empty());
    // The session stays usable.
    VarBindList good(1);
    good[0].name = kSysDescr0;
    QVERIFY(sendRequest(*session, orv::snmp::kGetRequest, good, status, index));
    // A successful request must clear the error and the reason left by the refused one before it.
    QCOMPARE(session->lastError(), int(orv::snmp::kErrNone));
    QVERIFY(session->lastReason().empty());
}

void TestSnmpLayer::strToOid_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("expected");
    // Marks rows whose text contains a symbolic name. Purely numeric texts must convert without
    // any MIB module.
    QTest::addColumn<bool>("needsMibs");
    const QString descr = QStringLiteral("1.3.6.1.2.1.1.1.0");
    QTest::newRow("leading dot") << QStringLiteral(".1.3.6.1.2.1.1.1.0") << true << descr << false;
    QTest::newRow("no leading dot") << descr << true << descr << false;
    QTest::newRow("one sub-identifier")
        << QStringLiteral("1") << true << QStringLiteral("1") << false;
    // 4294967295 is 2^32 - 1 and fits into a sub-identifier. The row with 4294967296 below is one
    // more and must be refused, not wrapped round to 0.
    QTest::newRow("largest sub-identifier")
        << QStringLiteral("1.3.4294967295") << true << QStringLiteral("1.3.4294967295") << false;
    QTest::newRow("128 sub-identifiers") << DottedText(128) << true << DottedText(128) << false;
    // The leading dot must not count towards the limit of 128; the matching row with 129 shows
    // that it does not hide an excess either.
    QTest::newRow("128 sub-identifiers, leading dot")
        << QLatin1Char('.') + DottedText(128) << true << DottedText(128) << false;
    QTest::newRow("name") << QStringLiteral("sysDescr.0") << true << descr << true;
    QTest::newRow("module and name")
        << QStringLiteral("SNMPv2-MIB::sysDescr.0") << true << descr << true;

    QTest::newRow("empty") << QString() << false << QString() << false;
    QTest::newRow("empty sub-identifier") << QStringLiteral("1..2") << false << QString() << false;
    QTest::newRow("no OID") << QStringLiteral("abc-not-an-oid") << false << QString() << false;
    QTest::newRow("leading space") << QStringLiteral(" 1.3") << false << QString() << false;
    QTest::newRow("sub-identifier too large")
        << QStringLiteral("1.3.4294967296") << false << QString() << false;
    QTest::newRow("129 sub-identifiers") << DottedText(129) << false << QString() << false;
    QTest::newRow("10000 sub-identifiers") << DottedText(10000) << false << QString() << false;
    QTest::newRow("129 sub-identifiers, leading dot")
        << QLatin1Char('.') + DottedText(129) << false << QString() << false;
}

void TestSnmpLayer::strToOid() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, expected);
    QFETCH(bool, needsMibs);
    if (needsMibs && !MibsAvailable()) {
        QSKIP("no SNMPv2-MIB in the build's MIB folder");
    }
    // Old content in the target shows that a conversion replaces it: valid text must leave exactly
    // the expected OID, and invalid text must leave it empty rather than untouched.
    Oid out = {9, 9, 9};
    QCOMPARE(m_tree->toOid(text.toStdString(), out), valid);
    if (valid) {
        QCOMPARE(Dotted(out), expected);
    } else {
        QVERIFY2(out.empty(), qPrintable(Dotted(out)));
    }
}

void TestSnmpLayer::oidToA_data() {
    QTest::addColumn<Oid>("oid");
    QTest::addColumn<QString>("expected");
    // The empty OID has a defined text, the empty string, and is no error here, unlike in
    // oidToStr.
    QTest::newRow("empty") << Oid() << QString();
    QTest::newRow("zero") << Oid{0} << QStringLiteral("0");
    QTest::newRow("sysDescr.0") << kSysDescr0 << QStringLiteral("1.3.6.1.2.1.1.1.0");
    QTest::newRow("largest") << Oid{4294967295u, 0, 10, 100}
                             << QStringLiteral("4294967295.0.10.100");
    QTest::newRow("128 sub-identifiers") << Repeated(128) << DottedText(128);
}

void TestSnmpLayer::oidToA() {
    QFETCH(Oid, oid);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(orv::snmp::oidToA(oid)), expected);
}

void TestSnmpLayer::oidNCmp_data() {
    QTest::addColumn<Oid>("a");
    QTest::addColumn<Oid>("b");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("sign");
    // Seven sub-identifiers and a true prefix of kSysDescr0. With n = 7 the two are equal, and
    // with n = 9 the missing eighth one makes the shorter OID lower.
    const Oid system = O(QStringLiteral("1.3.6.1.2.1.1"));
    QTest::newRow("equal") << kSysDescr0 << kSysDescr0 << 9 << 0;
    QTest::newRow("both empty") << Oid() << Oid() << 5 << 0;
    QTest::newRow("n zero") << Oid{1} << Oid{2} << 0 << 0;
    QTest::newRow("prefix within n") << system << kSysDescr0 << 7 << 0;
    QTest::newRow("shorter is lower") << system << kSysDescr0 << 9 << -1;
    QTest::newRow("longer is higher") << kSysDescr0 << system << 20 << 1;
    QTest::newRow("difference beyond n") << kSysDescr0 << kSysObjectId0 << 7 << 0;
    QTest::newRow("difference within n") << kSysDescr0 << kSysObjectId0 << 8 << -1;
    // As a signed number 4294967295 would be -1 and sort below 1, so this row fails if the
    // comparison is signed.
    QTest::newRow("unsigned compare") << Oid{1, 4294967295u} << Oid{1, 1} << 2 << 1;
    QTest::newRow("empty against one") << Oid() << Oid{0} << 1 << -1;
}

void TestSnmpLayer::oidNCmp() {
    QFETCH(Oid, a);
    QFETCH(Oid, b);
    QFETCH(int, n);
    QFETCH(int, sign);
    const int ab = orv::snmp::oidNCmp(a, b, std::size_t(n));
    const int ba = orv::snmp::oidNCmp(b, a, std::size_t(n));
    // Only the sign of the result is specified, so any positive or negative number is reduced to 1
    // or -1. The swapped call must give the opposite sign, which checks each row in both
    // directions.
    QCOMPARE((ab > 0) - (ab < 0), sign);
    QCOMPARE((ba > 0) - (ba < 0), -sign);
}

void TestSnmpLayer::oidCmp_data() {
    QTest::addColumn<Oid>("a");
    QTest::addColumn<Oid>("b");
    QTest::addColumn<int>("sign");
    QTest::newRow("equal") << kSysDescr0 << kSysDescr0 << 0;
    QTest::newRow("both empty") << Oid() << Oid() << 0;
    QTest::newRow("prefix is lower") << O(QStringLiteral("1.3.6.1.2.1.1")) << kSysDescr0 << -1;
    QTest::newRow("last differs") << kSysDescr0 << kSysObjectId0 << -1;
    // The first difference decides before the length does: 1 against 2 makes the longer OID the
    // lower one.
    QTest::newRow("first differs, longer") << Oid{1, 3, 6, 1} << Oid{2} << -1;
    QTest::newRow("numeric, not text") << Oid{1, 9} << Oid{1, 10} << -1;
    QTest::newRow("unsigned compare") << Oid{4294967295u} << Oid{2147483648u} << 1;
}

void TestSnmpLayer::oidCmp() {
    QFETCH(Oid, a);
    QFETCH(Oid, b);
    QFETCH(int, sign);
    const int ab = orv::snmp::oidCmp(a, b);
    const int ba = orv::snmp::oidCmp(b, a);
    QCOMPARE((ab > 0) - (ab < 0), sign);
    QCOMPARE((ba > 0) - (ba < 0), -sign);
}

void TestSnmpLayer::oidToStr_data() {
    QTest::addColumn<Oid>("oid");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("needsMibs");
    QTest::newRow("sysDescr.0") << kSysDescr0 << true << QStringLiteral("SNMPv2-MIB::sysDescr.0")
                                << true;
    QTest::newRow("empty") << Oid() << false << QString() << false;
    QTest::newRow("129 sub-identifiers") << Repeated(129) << false << QString() << false;
}

void TestSnmpLayer::oidToStr() {
    QFETCH(Oid, oid);
    QFETCH(bool, valid);
    QFETCH(QString, expected);
    QFETCH(bool, needsMibs);
    if (needsMibs && !MibsAvailable()) {
        QSKIP("no SNMPv2-MIB in the build's MIB folder");
    }
    // The failing rows expect an empty string, so nameOf has to clear the old content even when it
    // returns false.
    std::string out = "stale";
    QCOMPARE(m_tree->nameOf(oid, out), valid);
    QCOMPARE(QString::fromStdString(out), expected);
}

// Nothing of the SNMP library reaches the terminal: not while it loads its
// MIB modules, not when texts, agents or answers are bad.
void TestSnmpLayer::librarySilent() {
    // Output from the module loading in initTestCase, printed as the failure message if there is
    // any.
    QVERIFY2(m_initOutput.isEmpty(), m_initOutput.constData());
    QByteArray output;
    {
        OutputCapture capture;
        Oid oid;
        // A mix of texts that fail in different ways and one name that may translate. The results
        // are ignored because only the output counts here.
        for (const char* text : {"1..2", "abc-not-an-oid", "NO-SUCH-MIB::nothing.0", " 1.3",
                                 "sysDescr.0", "1.3.4294967296"}) {
            m_tree->toOid(text, oid);
        }
        std::string name;
        m_tree->nameOf(kSysDescr0, name);
        m_tree->nameOf(O(QStringLiteral("1.3.6.1.4.1.99999.1.1.0")), name);
        Session::open("no-such-host..invalid", "public", 200, 0);
        auto session =
            Session::open("127.0.0.1:" + std::to_string(TestAgent::freeUdpPort()), "public", 100, 0)
                .session;
        // Inside the capture a plain condition stands in place of a check, so that no test message
        // is mixed into the captured output.
        if (session) {
            VarBindList list(1);
            list[0].name = kSysDescr0;
            std::int32_t status = 0;
            std::int32_t index = 0;
            // Nobody answers on the free port, so this goes through the timeout path, which must
            // be silent as well.
            sendRequest(*session, orv::snmp::kGetRequest, list, status, index);
        }
        // Ends the redirection before the check, so that a failure message reaches the terminal.
        output = capture.finish();
    }
    QVERIFY2(output.isEmpty(), output.constData());
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSnmpLayer)
#include "tst_snmplayer.moc"
