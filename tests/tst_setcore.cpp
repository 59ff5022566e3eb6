// Writing values without any window: a value read from its text as the MIB
// types it (net-snmp's reading, with the MIB's enumeration, range and size
// checks), what the MIB says of an object's values, and Sets against snmpd
// with a write community: read back, refused in words, all or nothing. A
// value as typed (type, text or hex) read into the value sent, and the Set
// with its Gets before and after: every type against snmpsimd's write-cache
// variation, refusals and failures against snmpd, and the log's lines.
#include <QtTest>

#include <algorithm>
#include <memory>

#include "TestAgent.h"
#include "mib/MibCatalog.h"
#include "mib/MibFolders.h"
#include "mib/MibTree.h"
#include "render/Render.h"
#include "set/SetEntry.h"
#include "set/SetLog.h"
#include "set/SetOperation.h"
#include "snmp/Library.h"
#include "snmp/Session.h"

using orv::snmp::Oid;
using orv::snmp::Value;
using orv::test::TestAgent;

// Checks the path of a Set from typed text to the agent and back, on one MIB tree and two agents
// that initTestCase starts and the later slots share. The first slots look at the MIB's reading of
// values and send requests themselves through set() and getText(). The later ones go through
// orv::readSetEntry, orv::sendSet and orv::readCurrentValues, with targets and items built by
// snmpdTarget() and item(). Slots run in the order declared, and snmpd keeps what an earlier one
// wrote, so slots that expect a refusal read the old value first and compare it afterwards instead
// of assuming a fixed text.
class TestSetCore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    // Qt Test pairs the slots by name: parseValue_data() fills the table, then parseValue() runs
    // once for each row. The two names must change together, or the test runs without its rows.
    void parseValue_data();
    void parseValue();
    void valueSyntax_data();
    void valueSyntax();

    void setAndReadBack();
    void refusals_data();
    void refusals();
    void allOrNothing();
    void wrongCommunity();
    void unencodableValue();
    void logLines();

    void setEntry_data();
    void setEntry();
    void entryOf_data();
    void entryOf();
    void everyTypeSetAndReadBack_data();
    void everyTypeSetAndReadBack();
    void snmpsimRefusal();
    void sendSetReadsBack();
    void sendSetRefusals_data();
    void sendSetRefusals();
    void sendSetWrongCommunity();
    void sendSetV1Refusals_data();
    void sendSetV1Refusals();
    void sendSetV3ReadOnlyUser();
    void currentValues();
    void setLogHoldsNoSecret();

private:
    // Reads go with "public" whatever is passed, so a target with a wrong write community can
    // still read the values before and after.
    orv::SetTarget snmpdTarget(const QString& writeCommunity) const;
    orv::SetItem item(const char* object, const Value& value) const;

    // A name that does not resolve gives a warning, not a failure, so a misspelt object shows up
    // in the check that uses the OID.
    Oid oidOf(const char* text) const;
    // A Set of `bindings` with `community`; the answer (or nothing, and why).
    std::optional<orv::snmp::Response> set(const QString& community,
                                           const orv::snmp::VarBindList& bindings,
                                           std::string* why = nullptr) const;
    // The bytes of one object read with "public"; empty when the read fails, which looks the same
    // as an object holding an empty string.
    QByteArray getText(const char* name) const;

    // Filled once by initTestCase; later slots only look things up in it.
    orv::mib::MibTree m_tree;
    // set(), getText() and snmpdTarget() use this pointer without a check: initTestCase ends the
    // run when snmpd does not start.
    std::unique_ptr<TestAgent> m_agent;
    // snmpsimd with write-cache objects of every type.
    std::unique_ptr<TestAgent> m_simulator;
};

// Returns a value, so the QVERIFY macros, which leave with a plain return, cannot be used in here;
// a warning in the test output has to do.
Oid TestSetCore::oidOf(const char* text) const {
    Oid id;
    if (!m_tree.toOid(text, id)) {
        qWarning("no OID for %s", text);
    }
    return id;
}

// Qt Test runs this before the other slots and skips them when a check in here fails, so they may
// count on the tree and both agents being there.
void TestSetCore::initTestCase() {
    // Both macros must expand to string literals: the second is joined to "/mibs/good" at compile
    // time.
    const orv::mib::Catalog catalog = m_tree.loadModules(orv::mib::searchFolders(
        QStringLiteral(ORVANE_BUILD_MIBS), {QStringLiteral(ORVANE_TEST_DATA "/mibs/good")}));
    QVERIFY(!catalog.entries.empty());
    // The rows below name several objects of this test module. Checked here, a module that did not
    // load is one clear failure and not a string of puzzling ones.
    QVERIFY(!oidOf("ORVANE-TEST-MIB::orvPortFeatures").empty());
    // sysContact, sysLocation and sysName left writable; "private" may write.
    m_agent = TestAgent::startSnmpd({QStringLiteral("!sysContact"), QStringLiteral("!sysLocation"),
                                     QStringLiteral("!sysName"),
                                     QStringLiteral("rwcommunity private 127.0.0.1")});
    QVERIFY2(m_agent, qPrintable(TestAgent::lastStartError()));
    // The same word is used later as the community, since snmpsim picks the data it answers from
    // by the community of the request.
    m_simulator = TestAgent::startSnmpsim(QStringLiteral("setwrite"));
    QVERIFY2(m_simulator, qPrintable(TestAgent::lastStartError()));
}

// In a row that is to be refused, type and bytes are only fillers (0 and empty): parseValue()
// returns before it looks at them.
void TestSetCore::parseValue_data() {
    QTest::addColumn<QString>("object");
    // A type letter as net-snmp's snmpset takes it: '=' asks for the type the MIB gives, the
    // others name the type themselves.
    QTest::addColumn<char>("form");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("bytes");  // of a string, or a number's decimal text
    // Streams the fields in the order of the columns above, which Qt Test checks by type. The type
    // is taken as an int because its column is one; a const char* is stored as a QString.
    auto row = [](const char* name, const char* object, char form, const char* text, bool ok,
                  int type, const QByteArray& bytes) {
        QTest::newRow(name) << object << form << text << ok << type << bytes;
    };
    using namespace orv::snmp;
    row("text as the MIB types it", "SNMPv2-MIB::sysContact.0", '=', "ops team", true, kOctetString,
        "ops team");
    // 256 characters, one more than the 0..255 of sysContact. The temporary array lives until the
    // call ends, and by then the row holds its own copy.
    row("text too long for DisplayString", "SNMPv2-MIB::sysContact.0", '=',
        QByteArray(256, 'x').constData(), false, 0, {});
    row("enumeration by label", "IF-MIB::ifAdminStatus.1", '=', "down", true, kInteger, "2");
    row("enumeration by number", "IF-MIB::ifAdminStatus.1", '=', "3", true, kInteger, "3");
    row("not in the enumeration", "IF-MIB::ifAdminStatus.1", '=', "7", false, 0, {});
    // The letter 'i' names the type without the MIB, yet the enumeration still counts: 0 is none
    // of 1, 2 and 3.
    row("not in the enumeration, as an INTEGER", "IF-MIB::ifAdminStatus.1", 'i', "0", false, 0, {});
    // sysServices goes from 0 to 127, so 200 is a good INTEGER and still refused.
    row("out of the range", "SNMPv2-MIB::sysServices.0", '=', "200", false, 0, {});
    row("no number", "IF-MIB::ifAdminStatus.1", 'i', "many", false, 0, {});
    // The hint splits at the colons and reads each part as one octet in hex, so a single digit is
    // enough: "a" becomes 0a.
    row("MAC by its DISPLAY-HINT", "ORVANE-TEST-MIB::orvPortMac.1", '=', "0:1:2:a:b:c", true,
        kOctetString, QByteArray::fromHex("0001020a0b0c"));
    row("hex bytes", "ORVANE-TEST-MIB::orvPortMac.1", 'x', "00 1a 2b 3c 4d ff", true, kOctetString,
        QByteArray::fromHex("001a2b3c4dff"));
    // Bit 0 is the highest bit of the first octet: fullDuplex(1) is 0x40 and jumboFrames(3) is
    // 0x10, together 0x50.
    row("BITS by name", "ORVANE-TEST-MIB::orvPortFeatures.1", '=', "fullDuplex jumboFrames", true,
        kOctetString, QByteArray::fromHex("50"));
    row("Gauge32", "ORVANE-TEST-MIB::orvPortSpeed.1", '=', "1000000000", true, kGauge32,
        "1000000000");
    // The four octets in order: 192 is c0, 0 is 00, 2 is 02 and 7 is 07.
    row("IpAddress of an object no MIB knows", ".1.3.6.1.4.1.99999.1.0", 'a', "192.0.2.7", true,
        kIpAddress, QByteArray::fromHex("c0000207"));
    // 2^64 - 1, the largest value of the type; a reading through a signed 64-bit number could not
    // hold it.
    row("Counter64 at its top", ".1.3.6.1.4.1.99999.1.0", 'C', "18446744073709551615", true,
        kCounter64, "18446744073709551615");
    row("TimeTicks", ".1.3.6.1.4.1.99999.1.0", 't', "12345", true, kTimeTicks, "12345");
    // '=' needs a MIB object to take the type from. The same OID is accepted in the rows above
    // because their letter gives the type.
    row("no type for an object no MIB knows", ".1.3.6.1.4.1.99999.1.0", '=', "1", false, 0, {});
}

// Compares the outcome first, then the type, then the one field of the Value that this type uses.
void TestSetCore::parseValue() {
    QFETCH(QString, object);
    QFETCH(char, form);
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, type);
    QFETCH(QByteArray, bytes);
    Value value;
    std::string reason;
    const bool parsed = m_tree.parseValue(oidOf(object.toLatin1().constData()), form,
                                          text.toStdString(), value, reason);
    // The reason goes along as the message, so a row refused against expectation says why in the
    // test output.
    QVERIFY2(parsed == ok, reason.c_str());
    // A refusal must come with words, since they are what a user would get to see.
    if (!ok) {
        QVERIFY(!reason.empty());
        return;
    }
    QCOMPARE(int(value.type), type);
    // A Value keeps signed, unsigned 32-bit and 64-bit numbers and bytes in separate fields, and
    // the type says which one counts. The default branch covers the strings and the IpAddress,
    // which are held as bytes.
    switch (value.type) {
        case orv::snmp::kInteger:
            QCOMPARE(QByteArray::number(value.number), bytes);
            break;
        case orv::snmp::kGauge32:
        case orv::snmp::kTimeTicks:
            QCOMPARE(QByteArray::number(value.unsigned32), bytes);
            break;
        case orv::snmp::kCounter64:
            QCOMPARE(QByteArray::number(qulonglong(value.counter64)), bytes);
            break;
        default:
            QCOMPARE(QByteArray::fromStdString(value.bytes), bytes);
    }
}

// Labels and ranges are written as one text each, in the form valueSyntax() builds below, so a row
// also fixes their order.
void TestSetCore::valueSyntax_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("typeName");
    QTest::addColumn<QString>("convention");
    QTest::addColumn<QString>("labels");
    QTest::addColumn<QString>("ranges");
    using namespace orv::snmp;
    QTest::newRow("DisplayString")
        << "SNMPv2-MIB::sysContact.0" << int(kOctetString) << "OCTET STRING"
        << "DisplayString"
        << ""
        << "0..255";
    QTest::newRow("enumeration") << "IF-MIB::ifAdminStatus.1" << int(kInteger) << "INTEGER"
                                 << ""
                                 << "up(1) down(2) testing(3)"
                                 << "";
    // BITS travel as an OCTET STRING, so the type is that of a string and only the name (and the
    // bits flag) tells them apart.
    QTest::newRow("BITS") << "ORVANE-TEST-MIB::orvPortFeatures.1" << int(kOctetString) << "BITS"
                          << ""
                          << "autoNegotiation(0) fullDuplex(1) powerOverEthernet(2) "
                             "jumboFrames(3)"
                          << "";
    // Named without an instance, unlike the other rows: the syntax has to be found for the
    // object's own OID as well.
    QTest::newRow("range") << "ORVANE-TEST-MIB::orvPortIndex" << int(kInteger) << "Integer32"
                           << ""
                           << ""
                           << "1..64";
    QTest::newRow("TimeTicks") << "SNMPv2-MIB::sysUpTime.0" << int(kTimeTicks) << "TimeTicks"
                               << ""
                               << ""
                               << "";
}

// Turns the label and range lists into text and compares them whole, so a missing, extra or
// reordered entry fails the row.
void TestSetCore::valueSyntax() {
    QFETCH(QString, object);
    QFETCH(int, type);
    QFETCH(QString, typeName);
    QFETCH(QString, convention);
    QFETCH(QString, labels);
    QFETCH(QString, ranges);
    orv::mib::ValueSyntax syntax;
    QCOMPARE(m_tree.valueSyntax(oidOf(object.toLatin1().constData()), syntax, true),
             orv::mib::Lookup::Known);
    QCOMPARE(int(syntax.type), type);
    QCOMPARE(syntax.typeName, typeName);
    QCOMPARE(syntax.convention, convention);
    QStringList shownLabels;
    for (const auto& [label, number] : syntax.labels) {
        shownLabels << QStringLiteral("%1(%2)").arg(label).arg(number);
    }
    QCOMPARE(shownLabels.join(QLatin1Char(' ')), labels);
    QStringList shownRanges;
    for (const auto& [low, high] : syntax.ranges) {
        shownRanges << QStringLiteral("%1..%2").arg(low).arg(high);
    }
    QCOMPARE(shownRanges.join(QLatin1Char(' ')), ranges);
    // The flag must follow the type's name in both directions: set for the BITS row and clear for
    // the others.
    QCOMPARE(syntax.bits, typeName == QLatin1String("BITS"));

    // A fresh syntax, as the first one is already filled: the lookup of an unknown object must
    // leave the type at 0.
    orv::mib::ValueSyntax none;
    QCOMPARE(m_tree.valueSyntax(oidOf(".1.3.6.1.4.1.99999.1.0"), none, true),
             orv::mib::Lookup::Unknown);
    QCOMPARE(int(none.type), 0);
}

// Opens a session of its own for each call, so one community never carries over to the next. A
// refusal by the agent still counts as an answer: callers have to look at errorStatus, and nullopt
// means that no answer came.
std::optional<orv::snmp::Response> TestSetCore::set(const QString& community,
                                                    const orv::snmp::VarBindList& bindings,
                                                    std::string* why) const {
    auto opened =
        orv::snmp::Session::open(m_agent->address().toStdString(), community.toStdString(), 500, 1);
    // Leaves `why` untouched; the reason goes to the test output only.
    if (!opened.session) {
        qWarning("no session: %s", opened.error.reason.c_str());
        return std::nullopt;
    }
    auto answer = opened.session->request(orv::snmp::kSetRequest, bindings);
    // Copied out here because the session, which holds the reason, ends with this function.
    if (why) {
        *why = opened.session->lastReason();
    }
    return answer;
}

// Reads in a session apart from the one that wrote, so that a value seen here is what the agent
// holds and not an echo of the Set's answer.
QByteArray TestSetCore::getText(const char* name) const {
    auto opened = orv::snmp::Session::open(m_agent->address().toStdString(), "public", 2000, 1);
    if (!opened.session) {
        return {};
    }
    // A Get carries a value in its binding too; the default one only fills the place.
    auto answer = opened.session->request(orv::snmp::kGetRequest, {{oidOf(name), Value{}}});
    // No answer and an error status give the same empty result, so callers that need to know have
    // to check that a value came at all.
    if (!answer || answer->errorStatus != 0) {
        return {};
    }
    return QByteArray::fromStdString(answer->bindings.at(0).value.bytes);
}

namespace {

// The tag is set by hand, without asking the MIB, so the agent alone decides about the binding.
orv::snmp::VarBind textBinding(const Oid& name, const std::string& text) {
    Value value;
    value.type = orv::snmp::kOctetString;
    value.bytes = text;
    return {name, value};
}

}  // namespace

// Two objects in one request, to show that both are written and not only the first.
void TestSetCore::setAndReadBack() {
    // The time in milliseconds makes the text new in each run, so a value left by an earlier Set
    // cannot pass for this one.
    const QByteArray text = "Orvane set " + QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    const auto answer =
        set(QStringLiteral("private"),
            {textBinding(oidOf("SNMPv2-MIB::sysContact.0"), text.toStdString()),
             textBinding(oidOf("SNMPv2-MIB::sysLocation.0"), "rack " + text.toStdString())});
    QVERIFY(answer);
    QCOMPARE(answer->errorStatus, 0);
    QCOMPARE(answer->bindings.size(), std::size_t(2));
    QCOMPARE(getText("SNMPv2-MIB::sysContact.0"), text);
    QCOMPARE(getText("SNMPv2-MIB::sysLocation.0"), "rack " + text);
}

// The statuses are SNMP's own error numbers: 17 is notWritable, 7 wrongType and 8 wrongLength. The
// length is that of the value's bytes, 0 where the value is a number.
void TestSetCore::refusals_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("word");
    QTest::newRow("a configured sysDescr")
        << "SNMPv2-MIB::sysDescr.0" << int(orv::snmp::kOctetString) << 5 << 17 << "notWritable";
    QTest::newRow("a number for a string")
        << "SNMPv2-MIB::sysContact.0" << int(orv::snmp::kInteger) << 0 << 7 << "wrongType";
    QTest::newRow("longer than 255")
        << "SNMPv2-MIB::sysContact.0" << int(orv::snmp::kOctetString) << 300 << 8 << "wrongLength";
}

// Builds the Value by hand and not with parseValue(), which would refuse 300 characters for
// sysContact before anything is sent; here the agent's own answer is wanted.
void TestSetCore::refusals() {
    QFETCH(QString, object);
    QFETCH(int, tag);
    QFETCH(int, length);
    QFETCH(int, status);
    QFETCH(QString, word);
    Value value;
    value.type = static_cast<std::uint8_t>(tag);
    // Bytes and number are both filled and the tag decides which of them counts, so one body
    // serves the rows with strings and the row with a number.
    value.bytes.assign(static_cast<std::size_t>(length), 'x');
    value.number = 5;
    const auto answer =
        set(QStringLiteral("private"), {{oidOf(object.toLatin1().constData()), value}});
    QVERIFY(answer);
    QCOMPARE(answer->errorStatus, status);
    // The index counts from 1, so the only binding of the request is number 1.
    QCOMPARE(answer->errorIndex, 1);
    // The status must also turn into words holding the error's name, not just its number.
    const QString words = QString::fromStdString(orv::snmp::errorStatusText(answer->errorStatus));
    QVERIFY2(words.contains(word), qPrintable(words));
}

void TestSetCore::allOrNothing() {
    const QByteArray before = getText("SNMPv2-MIB::sysContact.0");
    // getText() gives an empty text when it fails; without this check two failed reads would
    // compare equal below and the test would pass for nothing.
    QVERIFY(!before.isEmpty());
    // The second binding is refused: the first is not made either.
    const auto answer =
        set(QStringLiteral("private"), {textBinding(oidOf("SNMPv2-MIB::sysContact.0"), "never set"),
                                        textBinding(oidOf("SNMPv2-MIB::sysDescr.0"), "never set")});
    QVERIFY(answer);
    QCOMPARE(answer->errorStatus, 17);
    // The failing binding is the second one, so the first was acceptable by itself and was dropped
    // only because of its neighbour.
    QCOMPARE(answer->errorIndex, 2);
    QCOMPARE(getText("SNMPv2-MIB::sysContact.0"), before);
}

void TestSetCore::wrongCommunity() {
    const QByteArray before = getText("SNMPv2-MIB::sysContact.0");
    // A read community may not write: snmpd answers noAccess (v2c), or with
    // an unknown community nothing at all.
    const auto readOnly = set(QStringLiteral("public"),
                              {textBinding(oidOf("SNMPv2-MIB::sysContact.0"), "never set")});
    QVERIFY(readOnly);
    // 6 is noAccess: the agent knows the community and answers, but gives it no right to write.
    QCOMPARE(readOnly->errorStatus, 6);
    std::string why;
    // Nothing comes back, so this call lasts the whole wait: 500 ms, then one retry of 500 ms,
    // about a second.
    const auto unknown = set(QStringLiteral("nobody"),
                             {textBinding(oidOf("SNMPv2-MIB::sysContact.0"), "never set")}, &why);
    QVERIFY(!unknown);
    // With no answer there is no error status either; the session's reason is all a caller can
    // show.
    QVERIFY2(!why.empty(), why.c_str());
    QCOMPARE(getText("SNMPv2-MIB::sysContact.0"), before);
}

// Opens its own session and does not use set(), because the error code is wanted here and set()
// hands out only the reason's text.
void TestSetCore::unencodableValue() {
    auto opened = orv::snmp::Session::open(m_agent->address().toStdString(), "private", 500, 0);
    QVERIFY(opened.session);
    Value exception;
    // endOfMibView is something an agent reports in an answer; it is no value that a Set could
    // carry.
    exception.type = orv::snmp::kEndOfMibView;
    QVERIFY(!opened.session->request(orv::snmp::kSetRequest,
                                     {{oidOf("SNMPv2-MIB::sysContact.0"), exception}}));
    // A timeout would give no answer either; the code shows that the request itself was at fault.
    QCOMPARE(opened.session->lastError(), int(orv::snmp::kErrBadRequest));
}

// Writes two entries in two calls and compares the file's bytes, which fixes the log's format:
// tabs between the fields and one line for an entry.
void TestSetCore::logLines() {
    QTemporaryDir state;
    QVERIFY(state.isValid());
    // Points the log into a temporary folder, so the test neither writes to the user's own log nor
    // finds old lines in it. It has to be set before setLogPath() is asked.
    qputenv("XDG_STATE_HOME", state.path().toUtf8());
    QCOMPARE(orv::setLogPath(), state.filePath(QStringLiteral("orvane/orvane-set.log")));
    // A fixed time, so that the whole first line can be compared, its milliseconds and Z included.
    const QDateTime when =
        QDateTime::fromString(QStringLiteral("2026-12-16T10:00:00.000Z"), Qt::ISODateWithMs);
    // A line break or tab inside a value would split the entry into more lines or fields, so each
    // is expected as a space: "two\nlines\tand a tab" is logged as "two lines and a tab".
    QVERIFY(orv::appendSetLog({{when, "127.0.0.1:1161", "SNMPv2-MIB::sysContact.0", "old",
                                "two\nlines\tand a tab", "set"}}));
    // A second call, to show that it adds to the file and does not replace the first line.
    QVERIFY(orv::appendSetLog({{when, "127.0.0.1:1161", "SNMPv2-MIB::sysDescr.0", "a", "b",
                                "(notWritable) The variable cannot be written or created."}}));
    QFile file(orv::setLogPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 3);  // two lines and the end
    QCOMPARE(lines[0],
             QByteArray("2026-12-16T10:00:00.000Z\t127.0.0.1:1161\tSNMPv2-MIB::sysContact.0"
                        "\told\ttwo lines and a tab\tset"));
    QVERIFY(lines[1].endsWith("\tb\t(notWritable) The variable cannot be written or created."));
    // Gives back the usual log folder for the slots that follow.
    qunsetenv("XDG_STATE_HOME");
}

namespace {

// The value alone, for a SetItem, where textBinding() gives value and OID together for a bare
// request.
Value textValue(const std::string& text) {
    Value value;
    value.type = orv::snmp::kOctetString;
    value.bytes = text;
    return value;
}

}  // namespace

// 500 ms and one retry: ample for an agent on this machine, and short enough for the tests in
// which no answer comes.
orv::SetTarget TestSetCore::snmpdTarget(const QString& writeCommunity) const {
    orv::SetTarget target;
    target.agent = m_agent->address().toStdString();
    target.readOptions = orv::snmp::SessionOptions::v2c("public");
    target.writeOptions = orv::snmp::SessionOptions::v2c(writeCommunity.toStdString());
    target.timeoutMs = 500;
    target.retries = 1;
    return target;
}

// Takes the value as it is, without the MIB's checks, so that wrong types and lengths reach the
// agent. The local variable hides the method of the same name inside the body.
orv::SetItem TestSetCore::item(const char* object, const Value& value) const {
    orv::SetItem item;
    item.object = oidOf(object);
    std::string name;
    // The name is built back from the OID. The refusal tests expect a message to start with it, in
    // the same form as the text the object was given by.
    m_tree.nameOf(item.object, name);
    item.name = QString::fromStdString(name);
    item.value = value;
    item.valueText = orv::valueText(value);
    return item;
}

// A value as the user types it: the type from the MIB or chosen, text or
// hex; the MIB's ranges, sizes and labels checked before anything is sent.
void TestSetCore::setEntry_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sent");    // the value's rendering, or empty when refused
    QTest::addColumn<QString>("reason");  // a part of the reason of a refusal
    // Same order as the columns; a row has either a rendering in `sent` or a part of the reason,
    // and the other stays empty.
    auto row = [](const char* name, const char* object, const char* type, bool hex,
                  const QString& text, const char* sent, const char* reason) {
        QTest::newRow(name) << object << type << hex << text << sent << reason;
    };
    row("text of a DisplayString", "SNMPv2-MIB::sysContact.0", "OCTET STRING", false, "ops team",
        "ops team", "");
    row("DisplayString too long", "SNMPv2-MIB::sysContact.0", "OCTET STRING", false,
        QString(256, QLatin1Char('x')), "", "0..255");
    // The size counts the octets, not the characters typed: 256 bytes written as hex with spaces
    // are 767 characters, and the refusal is for 256 against 255.
    row("hex too long for the size", "SNMPv2-MIB::sysContact.0", "OCTET STRING", true,
        QString(QByteArray(256, 'A').toHex(' ')), "", "0..255");
    // The label with its number in brackets, the very text that entryOf() gives for an
    // enumeration, so what is offered can also be read.
    row("enumeration as offered", "IF-MIB::ifAdminStatus.1", "INTEGER", false, "down (2)", "2", "");
    row("enumeration by label", "IF-MIB::ifAdminStatus.1", "INTEGER", false, "testing", "3", "");
    row("not in the enumeration", "IF-MIB::ifAdminStatus.1", "INTEGER", false, "9", "",
        "up(1), down(2), testing(3)");
    row("out of the range", "SNMPv2-MIB::sysServices.0", "INTEGER", false, "200", "", "0..127");
    row("in the range", "SNMPv2-MIB::sysServices.0", "INTEGER", false, "72", "72", "");
    // Read by the object's DISPLAY-HINT. The next row types the same text as hex for an object
    // without a hint, and both must give the same six octets.
    row("MAC address by its DISPLAY-HINT", "ORVANE-TEST-MIB::orvPortMac.1", "OCTET STRING", false,
        "0:1a:2b:3c:4d:5e", "00 1A 2B 3C 4D 5E", "");
    row("MAC address typed as hex", ".1.3.6.1.4.1.99999.6.2.0", "OCTET STRING", true,
        "0:1a:2b:3c:4d:5e", "00 1A 2B 3C 4D 5E", "");
    row("hex with dashes", ".1.3.6.1.4.1.99999.6.2.0", "OCTET STRING", true, "00-1A-2B", "00 1A 2B",
        "");
    // In one piece the digits are taken in pairs and the 0x in front is dropped: 00, 1a, 2b.
    row("hex in one piece", ".1.3.6.1.4.1.99999.6.2.0", "OCTET STRING", true, "0x001a2b",
        "00 1A 2B", "");
    row("no hex", ".1.3.6.1.4.1.99999.6.2.0", "OCTET STRING", true, "00 zz", "", "not hex");
    // Three digits without a separator do not divide into pairs. Between separators a single digit
    // is fine, as the "0:" of the MAC address rows shows.
    row("odd hex", ".1.3.6.1.4.1.99999.6.2.0", "OCTET STRING", true, "001", "", "not hex");
    // autoNegotiation(0) is 0x80 and jumboFrames(3) is 0x10, together 0x90.
    row("BITS by names", "ORVANE-TEST-MIB::orvPortFeatures.1", "BITS", false,
        "autoNegotiation jumboFrames", "90", "");
    // The refusal lists the names that would have been accepted.
    row("BITS by a name it has not", "ORVANE-TEST-MIB::orvPortFeatures.1", "BITS", false, "turbo",
        "", "autoNegotiation fullDuplex powerOverEthernet jumboFrames");
    row("no type for an object no MIB knows", ".1.3.6.1.4.1.99999.6.1.0", "", false, "1", "",
        "Choose the type");
    // An empty part of a reason is found in any text, so this row and the next ask only that some
    // reason is given.
    row("a type that is not the MIB's", "SNMPv2-MIB::sysContact.0", "INTEGER", false, "5", "", "");
    row("no number", ".1.3.6.1.4.1.99999.6.1.0", "INTEGER", false, "many", "", "");
    // A blank counts as nothing typed when a number is expected.
    row("nothing typed for a number", ".1.3.6.1.4.1.99999.6.1.0", "Counter32", false, " ", "",
        "Type a value");
    // The one row whose empty `sent` does not mean a refusal: a string of no octets is a value.
    // setEntry() knows the row by its name.
    row("empty string", ".1.3.6.1.4.1.99999.6.2.0", "OCTET STRING", false, "", "", "");
    row("Opaque in hex", ".1.3.6.1.4.1.99999.6.8.0", "Opaque", false, "01 02 fe", "01 02 FE", "");
}

// Reads the entry against the tree and compares the rendering of the result; nothing is sent to an
// agent.
void TestSetCore::setEntry() {
    QFETCH(QString, object);
    QFETCH(QString, type);
    QFETCH(bool, hex);
    QFETCH(QString, text);
    QFETCH(QString, sent);
    QFETCH(QString, reason);
    Value value;
    QString why;
    const bool ok = orv::readSetEntry(m_tree, oidOf(object.toLatin1().constData()),
                                      {type, hex, text}, value, why);
    // An empty `sent` marks a refusal, except in the row for the empty string. Its name is spelt
    // out here, so renaming the row means changing both places.
    const bool refused = sent.isEmpty() && QTest::currentDataTag() != QLatin1String("empty string");
    QVERIFY2(ok == !refused, qPrintable(why));
    if (refused) {
        QVERIFY(!why.isEmpty());
        QVERIFY2(why.contains(reason), qPrintable(why));
        // After a refusal the value must still be null, so that no half-read value is left for a
        // caller to send.
        QCOMPARE(int(value.type), int(orv::snmp::kNull));
        return;
    }
    QCOMPARE(orv::valueText(value).trimmed(), sent);
}

// A value read from an agent, typed again: its type, text or hex, an
// enumeration's label.
void TestSetCore::entryOf_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qlonglong>("number");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QString>("text");
    using namespace orv::snmp;
    // The value holds only the number 2; the label comes from the MIB's enumeration.
    QTest::newRow("enumeration") << "IF-MIB::ifAdminStatus.1" << int(kInteger) << QByteArray()
                                 << 2LL << "INTEGER" << false << "down (2)";
    QTest::newRow("printable text") << "SNMPv2-MIB::sysContact.0" << int(kOctetString)
                                    << QByteArray("ops") << 0LL << "OCTET STRING" << false << "ops";
    // 00 and 1A are not printable, so the entry has to switch to hex: shown as text, the octets
    // could not be typed back.
    QTest::newRow("bytes") << "ORVANE-TEST-MIB::orvPortMac.1" << int(kOctetString)
                           << QByteArray::fromHex("001a2b3c4d5e") << 0LL << "OCTET STRING" << true
                           << "00 1A 2B 3C 4D 5E";
    // a0 is 1010 0000 in binary: bits 0 and 2 are set, autoNegotiation and powerOverEthernet.
    QTest::newRow("BITS") << "ORVANE-TEST-MIB::orvPortFeatures.1" << int(kOctetString)
                          << QByteArray::fromHex("a0") << 0LL << "BITS" << false
                          << "autoNegotiation powerOverEthernet";
    // Unsigned32 and Gauge32 share one tag, so the value cannot tell them apart. The MIB decides
    // here; in the next row no MIB knows the object and the name falls to Gauge32.
    QTest::newRow("Unsigned32 of the MIB")
        << "ORVANE-TEST-MIB::orvUptime.0" << int(kGauge32) << QByteArray() << 86400LL
        << "Unsigned32" << false << "86400";
    QTest::newRow("Gauge32 of no MIB") << ".1.3.6.1.4.1.99999.6.6.0" << int(kGauge32)
                                       << QByteArray() << 5LL << "Gauge32" << false << "5";
    // An exception is no value that could be set, so the entry is empty, its type included, and
    // entryOf() leaves out the way back.
    QTest::newRow("exception") << "SNMPv2-MIB::sysContact.0" << int(kNoSuchInstance) << QByteArray()
                               << 0LL << "" << false << "";
}

// Goes both ways: from the value to the entry, then from the entry through readSetEntry() back to
// a value with the same rendering.
void TestSetCore::entryOf() {
    QFETCH(QString, object);
    QFETCH(int, tag);
    QFETCH(QByteArray, bytes);
    QFETCH(qlonglong, number);
    QFETCH(QString, type);
    QFETCH(bool, hex);
    QFETCH(QString, text);
    Value value;
    value.type = static_cast<std::uint8_t>(tag);
    value.bytes = bytes.toStdString();
    // The number goes into the signed and the unsigned field alike, and the type picks one. The
    // rows keep to numbers that fit both, such as 86400.
    value.number = static_cast<std::int32_t>(number);
    value.unsigned32 = static_cast<std::uint32_t>(number);
    orv::mib::ValueSyntax syntax;
    // The result is not checked: for the objects that no MIB knows the syntax stays as
    // constructed, and entryOf() has to cope with that.
    m_tree.valueSyntax(oidOf(object.toLatin1().constData()), syntax, true);
    const orv::SetEntry entry = orv::entryOf(value, syntax);
    QCOMPARE(entry.typeName, type);
    QCOMPARE(entry.hex, hex);
    QCOMPARE(entry.text, text);
    if (!type.isEmpty()) {
        // Typed again, it is the same value.
        Value again;
        QString why;
        QVERIFY2(orv::readSetEntry(m_tree, oidOf(object.toLatin1().constData()), entry, again, why),
                 qPrintable(why));
        QCOMPARE(orv::valueText(again), orv::valueText(value));
    }
}

// Every SMI type, typed as a user types it, set on snmpsimd's write-cache
// objects and read back: the rendering of the value read back.
void TestSetCore::everyTypeSetAndReadBack_data() {
    QTest::addColumn<int>("n");  // the object 1.3.6.1.4.1.99999.6.<n>.0
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("INTEGER") << 1 << "INTEGER" << false << "-5"
                             << "-5";
    // 2147483647 is 2^31 - 1, the top of the signed range; the rows for Counter32 and Unsigned32
    // use 2^32 - 1, and the one for Counter64 uses 2^64 - 1.
    QTest::newRow("Integer32") << 1 << "Integer32" << false << "2147483647"
                               << "2147483647";
    QTest::newRow("OCTET STRING text") << 2 << "OCTET STRING" << false << "ops team"
                                       << "ops team";
    QTest::newRow("OCTET STRING hex") << 2 << "OCTET STRING" << true << "00:1a:2b:3c:4d:5e"
                                      << "00 1A 2B 3C 4D 5E";
    // No MIB names the bits of this object, so they are given by number: 0 is 0x80 and 3 is 0x10,
    // together 0x90. Read back, the value is an ordinary string and is shown in hex.
    QTest::newRow("BITS") << 2 << "BITS" << false << "0 3"
                          << "90";
    QTest::newRow("OBJECT IDENTIFIER") << 3 << "OBJECT IDENTIFIER" << false << ".1.3.6.1.2.1.1"
                                       << ".1.3.6.1.2.1.1";
    QTest::newRow("IpAddress") << 4 << "IpAddress" << false << "198.51.100.7"
                               << "198.51.100.7";
    QTest::newRow("Counter32") << 5 << "Counter32" << false << "4294967295"
                               << "4294967295";
    QTest::newRow("Gauge32") << 6 << "Gauge32" << false << "42"
                             << "42";
    // Sets the same object as the Gauge32 row, which works because both types have the same tag on
    // the wire.
    QTest::newRow("Unsigned32") << 6 << "Unsigned32" << false << "4294967295"
                                << "4294967295";
    // TimeTicks are hundredths of a second: 12345 is 123.45 seconds, shown as 2 minutes and 3
    // seconds.
    QTest::newRow("TimeTicks") << 7 << "TimeTicks" << false << "12345"
                               << "12345 (0 days, 0 hours, 2 minutes, 3 seconds)";
    QTest::newRow("Opaque") << 8 << "Opaque" << true << "01 02 fe"
                            << "01 02 FE";
    QTest::newRow("Counter64") << 9 << "Counter64" << false << "18446744073709551615"
                               << "18446744073709551615";
}

// Follows a value the whole way: readSetEntry() turns the text into a value, sendSet() writes it
// and reads it back, and readCurrentValues() reads it once more in a call of its own.
void TestSetCore::everyTypeSetAndReadBack() {
    QFETCH(int, n);
    QFETCH(QString, type);
    QFETCH(bool, hex);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QVERIFY(m_simulator);
    const QByteArray object = QByteArray(".1.3.6.1.4.1.99999.6.") + QByteArray::number(n) + ".0";
    orv::SetItem one;
    QString why;
    // No MIB knows these objects, so the type chosen in the row alone decides how the text is
    // read.
    QVERIFY2(orv::readSetEntry(m_tree, oidOf(object), {type, hex, text}, one.value, why),
             qPrintable(why));
    one.object = oidOf(object);
    one.name = QString::fromLatin1(object);
    orv::SetTarget target;
    target.agent = m_simulator->address().toStdString();
    target.readOptions = orv::snmp::SessionOptions::v2c("setwrite");
    // The community selects snmpsim's data, so the write has to use the same one as the reads to
    // reach the same objects.
    target.writeOptions = target.readOptions;
    target.timeoutMs = 2000;
    target.retries = 1;
    const orv::SetOutcome outcome = orv::sendSet(target, {one});
    QVERIFY2(outcome.kind == orv::SetOutcome::Kind::Done,
             qPrintable(outcome.text + QLatin1Char(' ') + outcome.reason));
    QCOMPARE(outcome.logOutcome, QStringLiteral("set"));
    // Asked apart from the kind, because a Set can be done while the read after it fails; without
    // this check the reason would be lost in the comparison below.
    QVERIFY2(outcome.readBackFailure.isEmpty(), qPrintable(outcome.readBackFailure));
    QCOMPARE(outcome.readBack.size(), std::size_t(1));
    QCOMPARE(outcome.readBack[0].name, one.object);
    QCOMPARE(orv::valueText(outcome.readBack[0].value).trimmed(), shown);
    // Read again on its own: the agent keeps it.
    const orv::CurrentValues now = orv::readCurrentValues(target, {one});
    QVERIFY2(now.failure.isEmpty(), qPrintable(now.failure));
    QCOMPARE(orv::valueText(now.values.at(0)).trimmed(), shown);
}

// snmpsimd refuses a value that its object's list of values says no to,
// and a value of another type: nothing changes.
void TestSetCore::snmpsimRefusal() {
    QVERIFY(m_simulator);
    orv::SetTarget target;
    target.agent = m_simulator->address().toStdString();
    target.readOptions = orv::snmp::SessionOptions::v2c("setwrite");
    target.writeOptions = target.readOptions;
    target.timeoutMs = 2000;
    target.retries = 1;
    orv::SetItem big;
    big.object = oidOf(".1.3.6.1.4.1.99999.6.10.0");
    big.name = QStringLiteral(".1.3.6.1.4.1.99999.6.10.0");
    big.value.type = orv::snmp::kInteger;
    // The value is put together by hand, so nothing on this side objects to 200 and the refusal is
    // the agent's.
    big.value.number = 200;
    orv::SetOutcome outcome = orv::sendSet(target, {big});
    QVERIFY(outcome.kind == orv::SetOutcome::Kind::Refused);
    QVERIFY2(outcome.reason.startsWith(big.name + QStringLiteral(": wrongValue")),
             qPrintable(outcome.reason));
    QVERIFY2(outcome.reason.contains(QStringLiteral("Nothing was changed")),
             qPrintable(outcome.reason));
    // An accepted value comes next: it shows that the object can be written at all, and leaves a
    // known 50 for the last comparison.
    big.value.number = 50;
    outcome = orv::sendSet(target, {big});
    QVERIFY2(outcome.kind == orv::SetOutcome::Kind::Done, qPrintable(outcome.reason));
    QCOMPARE(outcome.readBack.at(0).value.number, 50);

    // A copy of the same object and name with a string in place of the number.
    orv::SetItem wrongType = big;
    wrongType.value = textValue("fifty");
    outcome = orv::sendSet(target, {wrongType});
    QVERIFY(outcome.kind == orv::SetOutcome::Kind::Refused);
    // (snmpsim answers it with the error of an object it has not.)
    QVERIFY2(outcome.reason.startsWith(big.name + QStringLiteral(": ")),
             qPrintable(outcome.reason));
    // Still the 50 from the accepted Set, so the refused string has left no trace.
    const orv::CurrentValues now = orv::readCurrentValues(target, {big});
    QCOMPARE(now.values.at(0).number, 50);
}

// sysContact, sysName and sysLocation in one request with the write
// community, read back with the read community.
void TestSetCore::sendSetReadsBack() {
    // One stamp for the three texts, new in each run, so values from an earlier Set cannot match.
    const std::string stamp = std::to_string(QDateTime::currentMSecsSinceEpoch());
    const orv::SetOutcome outcome =
        orv::sendSet(snmpdTarget(QStringLiteral("private")),
                     {item("SNMPv2-MIB::sysContact.0", textValue("contact " + stamp)),
                      item("SNMPv2-MIB::sysName.0", textValue("name-" + stamp)),
                      item("SNMPv2-MIB::sysLocation.0", textValue("room " + stamp))});
    QVERIFY2(outcome.kind == orv::SetOutcome::Kind::Done, qPrintable(outcome.reason));
    QCOMPARE(outcome.readBack.size(), std::size_t(3));
    // The values read back stand in the order of the items sent, so they can be compared by
    // position.
    QCOMPARE(outcome.readBack[0].value.bytes, "contact " + stamp);
    QCOMPARE(outcome.readBack[1].value.bytes, "name-" + stamp);
    QCOMPARE(outcome.readBack[2].value.bytes, "room " + stamp);
    // Read once more with getText(), which uses nothing of sendSet(), so a mistake in its read
    // back would show.
    QCOMPARE(getText("SNMPv2-MIB::sysName.0"), QByteArray::fromStdString("name-" + stamp));
}

// snmpd's own refusals, each naming the failing object and the error in
// words, and saying that nothing was changed; the other objects of the
// request are unchanged too.
void TestSetCore::sendSetRefusals_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("word");
    QTest::newRow("notWritable") << "SNMPv2-MIB::sysDescr.0" << int(orv::snmp::kOctetString) << 5
                                 << "notWritable";
    // Length 0 here, since the value is the number 5; the row for wrongLength sends 300 octets
    // where 255 are the most.
    QTest::newRow("wrongType") << "SNMPv2-MIB::sysLocation.0" << int(orv::snmp::kInteger) << 0
                               << "wrongType";
    QTest::newRow("wrongLength") << "SNMPv2-MIB::sysLocation.0" << int(orv::snmp::kOctetString)
                                 << 300 << "wrongLength";
}

void TestSetCore::sendSetRefusals() {
    QFETCH(QString, object);
    QFETCH(int, tag);
    QFETCH(int, length);
    QFETCH(QString, word);
    const QByteArray before = getText("SNMPv2-MIB::sysContact.0");
    Value value;
    value.type = static_cast<std::uint8_t>(tag);
    value.bytes.assign(static_cast<std::size_t>(length), 'x');
    value.number = 5;
    // A good binding first and the failing one second: the index must then be 2, and the unchanged
    // sysContact shows that the good one was not made either.
    const std::vector<orv::SetItem> items{item("SNMPv2-MIB::sysContact.0", textValue("never set")),
                                          item(object.toLatin1().constData(), value)};
    const orv::SetOutcome outcome = orv::sendSet(snmpdTarget(QStringLiteral("private")), items);
    QVERIFY(outcome.kind == orv::SetOutcome::Kind::Refused);
    QCOMPARE(outcome.errorIndex, 2);
    QVERIFY2(outcome.text.endsWith(QStringLiteral("refused the Set.")), qPrintable(outcome.text));
    QVERIFY2(outcome.reason.startsWith(object + QStringLiteral(": ") + word),
             qPrintable(outcome.reason));
    QVERIFY2(outcome.reason.endsWith(
                 QStringLiteral("Nothing was changed: an agent makes all of a Set or none of it.")),
             qPrintable(outcome.reason));
    // The log's wording keeps the number of the failing binding, as the same outcome is written on
    // the line of each object.
    QVERIFY2(outcome.logOutcome.startsWith(QStringLiteral("refused: ") + word) &&
                 outcome.logOutcome.endsWith(QStringLiteral("(binding 2)")),
             qPrintable(outcome.logOutcome));
    // Nothing was written, so there is nothing to read back.
    QVERIFY(outcome.readBack.empty());
    QCOMPARE(getText("SNMPv2-MIB::sysContact.0"), before);
}

// A write community the agent does not know: snmpd does not answer; the
// message says so, and what to check.
void TestSetCore::sendSetWrongCommunity() {
    const QByteArray before = getText("SNMPv2-MIB::sysContact.0");
    const orv::SetOutcome outcome =
        orv::sendSet(snmpdTarget(QStringLiteral("not-the-community")),
                     {item("SNMPv2-MIB::sysContact.0", textValue("never set"))});
    // Failed stands for a Set without an answer and Refused for one the agent answered with an
    // error; after the first, the agent's word on the value is not known.
    QVERIFY(outcome.kind == orv::SetOutcome::Kind::Failed);
    QVERIFY2(outcome.text.endsWith(QStringLiteral("did not answer the Set.")),
             qPrintable(outcome.text));
    QVERIFY2(outcome.reason.contains(QStringLiteral("No response from")) &&
                 outcome.reason.contains(QStringLiteral("write community")),
             qPrintable(outcome.reason));
    // The message tells the user to check the write community but must not show it.
    QVERIFY(!outcome.reason.contains(QStringLiteral("not-the-community")));
    QVERIFY(outcome.logOutcome.startsWith(QStringLiteral("no answer: ")));
    // The read community may not write: refused in words.
    const orv::SetOutcome readOnly = orv::sendSet(
        snmpdTarget(QStringLiteral("public")), {item("SNMPv2-MIB::sysContact.0", textValue("x"))});
    QVERIFY(readOnly.kind == orv::SetOutcome::Kind::Refused);
    QVERIFY2(
        readOnly.reason.startsWith(QStringLiteral("SNMPv2-MIB::sysContact.0: noAccess. Nothing")),
        qPrintable(readOnly.reason));
    QCOMPARE(getText("SNMPv2-MIB::sysContact.0"), before);
}

// A v1 agent's own refusals, in its words.
void TestSetCore::sendSetV1Refusals_data() {
    // SNMPv1 has no notWritable, wrongType or wrongLength, so the older and coarser words are
    // expected, and a row may list more than one.
    QTest::addColumn<QString>("object");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QStringList>("words");  // one of them
    QTest::newRow("not writable") << "SNMPv2-MIB::sysDescr.0" << int(orv::snmp::kOctetString)
                                  << QStringList{"noSuchName", "readOnly"};
    QTest::newRow("a number for a string")
        << "SNMPv2-MIB::sysContact.0" << int(orv::snmp::kInteger) << QStringList{"badValue"};
}

void TestSetCore::sendSetV1Refusals() {
    QFETCH(QString, object);
    QFETCH(int, tag);
    QFETCH(QStringList, words);
    orv::SetTarget target = snmpdTarget(QStringLiteral("private"));
    // Only the version changes, the communities stay. The reads around the Set are moved to v1 as
    // well.
    target.writeOptions.version = orv::snmp::Version::V1;
    target.readOptions.version = orv::snmp::Version::V1;
    // Starts as a string, then the tag is replaced: with kInteger the number 1 counts and the text
    // "v1" is left unused.
    Value value = textValue("v1");
    value.type = static_cast<std::uint8_t>(tag);
    value.number = 1;
    const orv::SetOutcome outcome =
        orv::sendSet(target, {item(object.toLatin1().constData(), value)});
    QVERIFY(outcome.kind == orv::SetOutcome::Kind::Refused);
    // The word may follow the object's name directly or in brackets, as in "name: badValue" or
    // "name: (badValue"; either form passes.
    const bool named = std::any_of(words.begin(), words.end(), [&](const QString& word) {
        return outcome.reason.startsWith(object + QStringLiteral(": ") + word) ||
               outcome.reason.startsWith(object + QStringLiteral(": (") + word);
    });
    QVERIFY2(named, qPrintable(outcome.reason));
    QVERIFY(outcome.reason.contains(QStringLiteral("Nothing was changed")));
}

// An SNMPv3 user that may only read: the Set is refused, nothing changes.
void TestSetCore::sendSetV3ReadOnlyUser() {
    // An agent of its own, because the shared one has no SNMPv3 user. It is held by a local
    // variable and so is gone when the slot ends.
    auto agent = TestAgent::startSnmpd(
        {QStringLiteral("!sysContact"),
         QStringLiteral("createUser reader SHA-256 \"reader auth pass\" AES \"reader priv pass\""),
         QStringLiteral("rouser reader priv")});
    QVERIFY2(agent, qPrintable(TestAgent::lastStartError()));
    orv::snmp::SessionOptions v3;
    // User, protocols and passphrases must agree with the createUser line above, and the level
    // with the "priv" of rouser. SNMPv3 passphrases need at least 8 characters.
    v3.version = orv::snmp::Version::V3;
    v3.securityName = "reader";
    v3.securityLevel = orv::snmp::SecurityLevel::AuthPriv;
    v3.authProtocol = orv::snmp::AuthProtocol::Sha256;
    v3.authPassphrase = orv::snmp::Secret(std::string("reader auth pass"));
    v3.privProtocol = orv::snmp::PrivProtocol::Aes;
    v3.privPassphrase = orv::snmp::Secret(std::string("reader priv pass"));
    orv::SetTarget target;
    target.agent = agent->address().toStdString();
    target.readOptions = v3;
    target.writeOptions = v3;
    target.timeoutMs = 1000;
    target.retries = 1;
    const std::vector<orv::SetItem> items{
        item("SNMPv2-MIB::sysContact.0", textValue("never set by a reader"))};
    // This read has to work first: it shows that the user and both passphrases are right, so the
    // refusal after it can only be about the right to write.
    const orv::CurrentValues before = orv::readCurrentValues(target, items);
    QVERIFY2(before.failure.isEmpty(), qPrintable(before.failure));
    const orv::SetOutcome outcome = orv::sendSet(target, items);
    QVERIFY2(outcome.kind == orv::SetOutcome::Kind::Refused, qPrintable(outcome.reason));
    // Either word passes, as both say that the user may not do this.
    QVERIFY2(outcome.reason.startsWith(QStringLiteral("SNMPv2-MIB::sysContact.0: noAccess")) ||
                 outcome.reason.startsWith(
                     QStringLiteral("SNMPv2-MIB::sysContact.0: authorizationError")),
             qPrintable(outcome.reason));
    const orv::CurrentValues after = orv::readCurrentValues(target, items);
    QCOMPARE(after.values.at(0).bytes, before.values.at(0).bytes);
}

// The values before a Set: an object the agent does not have is its
// exception; a read that fails says why.
void TestSetCore::currentValues() {
    // Only the OIDs matter for a read, so the items carry default values. The second object
    // exists, but not its instance 99.
    const std::vector<orv::SetItem> items{item("SNMPv2-MIB::sysName.0", Value{}),
                                          item("SNMPv2-MIB::sysORDescr.99", Value{})};
    // The write community "x" is unknown to the agent, and the read works all the same: only the
    // read options are used.
    const orv::CurrentValues now = orv::readCurrentValues(snmpdTarget(QStringLiteral("x")), items);
    QVERIFY2(now.failure.isEmpty(), qPrintable(now.failure));
    // One value for each item, in their order, even where the agent has none: the missing instance
    // keeps its place as an exception.
    QCOMPARE(now.values.size(), std::size_t(2));
    QCOMPARE(int(now.values[0].type), int(orv::snmp::kOctetString));
    QCOMPARE(int(now.values[1].type), int(orv::snmp::kNoSuchInstance));
    QCOMPARE(orv::describeValue(now.values[1], {}), QStringLiteral("noSuchInstance"));

    // Now the read community is the unknown one: the failure is told in words, and the list of
    // values stays empty instead of holding fillers.
    orv::SetTarget nobody = snmpdTarget(QStringLiteral("x"));
    nobody.readOptions = orv::snmp::SessionOptions::v2c("nobody");
    const orv::CurrentValues none = orv::readCurrentValues(nobody, items);
    QVERIFY(none.values.empty());
    QVERIFY2(none.failure.startsWith(QStringLiteral("No response from")), qPrintable(none.failure));
}

// One line per binding with the values before and after and the outcome;
// no community of the request goes in.
void TestSetCore::setLogHoldsNoSecret() {
    QTemporaryDir state;
    QVERIFY(state.isValid());
    // A fresh folder, so the file holds the lines of this slot and no others.
    qputenv("XDG_STATE_HOME", state.path().toUtf8());
    const std::vector<orv::SetItem> items{
        item("SNMPv2-MIB::sysContact.0", textValue("log contact")),
        item("SNMPv2-MIB::sysDescr.0", textValue("log descr"))};
    // The Set is sent with "private" and its reads use "public": the two words looked for in the
    // log at the end.
    const orv::SetTarget target = snmpdTarget(QStringLiteral("private"));
    const orv::SetOutcome refused = orv::sendSet(target, items);
    QVERIFY(refused.kind == orv::SetOutcome::Kind::Refused);
    const QDateTime when = QDateTime::currentDateTimeUtc();
    // The old values are given in the order of the items, one for each, since the lines are built
    // by pairing them.
    QVERIFY(orv::appendSetLog(orv::setLogLines(when, m_agent->address(), items,
                                               {QStringLiteral("before"), QStringLiteral("descr")},
                                               refused)));
    QFile file(orv::setLogPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    const QList<QByteArray> lines = text.split('\n');
    QCOMPARE(lines.size(), 3);
    const QList<QByteArray> first = lines[0].split('\t');
    // Six fields: time, agent, object, value before, value after, outcome.
    QCOMPARE(first.size(), 6);
    QCOMPARE(first[1], m_agent->address().toUtf8());
    QCOMPARE(first[2], QByteArray("SNMPv2-MIB::sysContact.0"));
    QCOMPARE(first[3], QByteArray("before"));
    QCOMPARE(first[4], QByteArray("log contact"));
    // The failing binding is the second, sysDescr, yet the line of sysContact carries the refusal
    // too, because the whole Set was dropped.
    QVERIFY(first[5].startsWith("refused: notWritable"));
    QCOMPARE(lines[1].split('\t').at(2), QByteArray("SNMPv2-MIB::sysDescr.0"));
    // This holds only while the logged names and values do not contain these words themselves;
    // keep that in mind when changing the texts above.
    QVERIFY(!text.contains("private"));
    QVERIFY(!text.contains("public"));
    qunsetenv("XDG_STATE_HOME");
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestSetCore)
#include "tst_setcore.moc"
