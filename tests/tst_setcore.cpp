// Writing values without any window: a value read from its text as the MIB
// types it (net-snmp's reading, with the MIB's enumeration, range and size
// checks), what the MIB says of an object's values, and Sets against snmpd
// with a write community: read back, refused in words, all or nothing.
#include <QtTest>

#include <memory>

#include "TestAgent.h"
#include "mib/MibCatalog.h"
#include "mib/MibFolders.h"
#include "mib/MibTree.h"
#include "set/SetLog.h"
#include "snmp/Library.h"
#include "snmp/Session.h"

using orv::snmp::Oid;
using orv::snmp::Value;
using orv::test::TestAgent;

class TestSetCore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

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

private:
    Oid oidOf(const char* text) const;
    // A Set of `bindings` with `community`; the answer (or nothing, and why).
    std::optional<orv::snmp::Response> set(const QString& community,
                                           const orv::snmp::VarBindList& bindings,
                                           std::string* why = nullptr) const;
    QByteArray getText(const char* name) const;

    orv::mib::MibTree m_tree;
    std::unique_ptr<TestAgent> m_agent;
};

Oid TestSetCore::oidOf(const char* text) const {
    Oid id;
    if (!m_tree.toOid(text, id)) {
        qWarning("no OID for %s", text);
    }
    return id;
}

void TestSetCore::initTestCase() {
    const orv::mib::Catalog catalog = m_tree.loadModules(orv::mib::searchFolders(
        QStringLiteral(ORVANE_BUILD_MIBS), {QStringLiteral(ORVANE_TEST_DATA "/mibs/good")}));
    QVERIFY(!catalog.entries.empty());
    QVERIFY(!oidOf("ORVANE-TEST-MIB::orvPortFeatures").empty());
    // sysContact and sysLocation left writable; "private" may write.
    m_agent = TestAgent::startSnmpd({QStringLiteral("!sysContact"), QStringLiteral("!sysLocation"),
                                     QStringLiteral("rwcommunity private 127.0.0.1")});
    QVERIFY2(m_agent, qPrintable(TestAgent::lastStartError()));
}

void TestSetCore::parseValue_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<char>("form");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("bytes");  // of a string, or a number's decimal text
    auto row = [](const char* name, const char* object, char form, const char* text, bool ok,
                  int type, const QByteArray& bytes) {
        QTest::newRow(name) << object << form << text << ok << type << bytes;
    };
    using namespace orv::snmp;
    row("text as the MIB types it", "SNMPv2-MIB::sysContact.0", '=', "ops team", true, kOctetString,
        "ops team");
    row("text too long for DisplayString", "SNMPv2-MIB::sysContact.0", '=',
        QByteArray(256, 'x').constData(), false, 0, {});
    row("enumeration by label", "IF-MIB::ifAdminStatus.1", '=', "down", true, kInteger, "2");
    row("enumeration by number", "IF-MIB::ifAdminStatus.1", '=', "3", true, kInteger, "3");
    row("not in the enumeration", "IF-MIB::ifAdminStatus.1", '=', "7", false, 0, {});
    row("not in the enumeration, as an INTEGER", "IF-MIB::ifAdminStatus.1", 'i', "0", false, 0, {});
    row("out of the range", "SNMPv2-MIB::sysServices.0", '=', "200", false, 0, {});
    row("no number", "IF-MIB::ifAdminStatus.1", 'i', "many", false, 0, {});
    row("MAC by its DISPLAY-HINT", "ORVANE-TEST-MIB::orvPortMac.1", '=', "0:1:2:a:b:c", true,
        kOctetString, QByteArray::fromHex("0001020a0b0c"));
    row("hex bytes", "ORVANE-TEST-MIB::orvPortMac.1", 'x', "00 1a 2b 3c 4d ff", true, kOctetString,
        QByteArray::fromHex("001a2b3c4dff"));
    row("BITS by name", "ORVANE-TEST-MIB::orvPortFeatures.1", '=', "fullDuplex jumboFrames", true,
        kOctetString, QByteArray::fromHex("50"));
    row("Gauge32", "ORVANE-TEST-MIB::orvPortSpeed.1", '=', "1000000000", true, kGauge32,
        "1000000000");
    row("IpAddress of an object no MIB knows", ".1.3.6.1.4.1.99999.1.0", 'a', "192.0.2.7", true,
        kIpAddress, QByteArray::fromHex("c0000207"));
    row("Counter64 at its top", ".1.3.6.1.4.1.99999.1.0", 'C', "18446744073709551615", true,
        kCounter64, "18446744073709551615");
    row("TimeTicks", ".1.3.6.1.4.1.99999.1.0", 't', "12345", true, kTimeTicks, "12345");
    row("no type for an object no MIB knows", ".1.3.6.1.4.1.99999.1.0", '=', "1", false, 0, {});
}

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
    QVERIFY2(parsed == ok, reason.c_str());
    if (!ok) {
        QVERIFY(!reason.empty());
        return;
    }
    QCOMPARE(int(value.type), type);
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
    QTest::newRow("BITS") << "ORVANE-TEST-MIB::orvPortFeatures.1" << int(kOctetString) << "BITS"
                          << ""
                          << "autoNegotiation(0) fullDuplex(1) powerOverEthernet(2) "
                             "jumboFrames(3)"
                          << "";
    QTest::newRow("range") << "ORVANE-TEST-MIB::orvPortIndex" << int(kInteger) << "Integer32"
                           << ""
                           << ""
                           << "1..64";
    QTest::newRow("TimeTicks") << "SNMPv2-MIB::sysUpTime.0" << int(kTimeTicks) << "TimeTicks"
                               << ""
                               << ""
                               << "";
}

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
    QCOMPARE(syntax.bits, typeName == QLatin1String("BITS"));

    orv::mib::ValueSyntax none;
    QCOMPARE(m_tree.valueSyntax(oidOf(".1.3.6.1.4.1.99999.1.0"), none, true),
             orv::mib::Lookup::Unknown);
    QCOMPARE(int(none.type), 0);
}

std::optional<orv::snmp::Response> TestSetCore::set(const QString& community,
                                                    const orv::snmp::VarBindList& bindings,
                                                    std::string* why) const {
    auto opened =
        orv::snmp::Session::open(m_agent->address().toStdString(), community.toStdString(), 500, 1);
    if (!opened.session) {
        qWarning("no session: %s", opened.error.reason.c_str());
        return std::nullopt;
    }
    auto answer = opened.session->request(orv::snmp::kSetRequest, bindings);
    if (why) {
        *why = opened.session->lastReason();
    }
    return answer;
}

QByteArray TestSetCore::getText(const char* name) const {
    auto opened = orv::snmp::Session::open(m_agent->address().toStdString(), "public", 2000, 1);
    if (!opened.session) {
        return {};
    }
    auto answer = opened.session->request(orv::snmp::kGetRequest, {{oidOf(name), Value{}}});
    if (!answer || answer->errorStatus != 0) {
        return {};
    }
    return QByteArray::fromStdString(answer->bindings.at(0).value.bytes);
}

namespace {

orv::snmp::VarBind textBinding(const Oid& name, const std::string& text) {
    Value value;
    value.type = orv::snmp::kOctetString;
    value.bytes = text;
    return {name, value};
}

}  // namespace

void TestSetCore::setAndReadBack() {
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

void TestSetCore::refusals() {
    QFETCH(QString, object);
    QFETCH(int, tag);
    QFETCH(int, length);
    QFETCH(int, status);
    QFETCH(QString, word);
    Value value;
    value.type = static_cast<std::uint8_t>(tag);
    value.bytes.assign(static_cast<std::size_t>(length), 'x');
    value.number = 5;
    const auto answer =
        set(QStringLiteral("private"), {{oidOf(object.toLatin1().constData()), value}});
    QVERIFY(answer);
    QCOMPARE(answer->errorStatus, status);
    QCOMPARE(answer->errorIndex, 1);
    const QString words = QString::fromStdString(orv::snmp::errorStatusText(answer->errorStatus));
    QVERIFY2(words.contains(word), qPrintable(words));
}

void TestSetCore::allOrNothing() {
    const QByteArray before = getText("SNMPv2-MIB::sysContact.0");
    QVERIFY(!before.isEmpty());
    // The second binding is refused: the first is not made either.
    const auto answer =
        set(QStringLiteral("private"), {textBinding(oidOf("SNMPv2-MIB::sysContact.0"), "never set"),
                                        textBinding(oidOf("SNMPv2-MIB::sysDescr.0"), "never set")});
    QVERIFY(answer);
    QCOMPARE(answer->errorStatus, 17);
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
    QCOMPARE(readOnly->errorStatus, 6);
    std::string why;
    const auto unknown = set(QStringLiteral("nobody"),
                             {textBinding(oidOf("SNMPv2-MIB::sysContact.0"), "never set")}, &why);
    QVERIFY(!unknown);
    QVERIFY2(!why.empty(), why.c_str());
    QCOMPARE(getText("SNMPv2-MIB::sysContact.0"), before);
}

void TestSetCore::unencodableValue() {
    auto opened = orv::snmp::Session::open(m_agent->address().toStdString(), "private", 500, 0);
    QVERIFY(opened.session);
    Value exception;
    exception.type = orv::snmp::kEndOfMibView;
    QVERIFY(!opened.session->request(orv::snmp::kSetRequest,
                                     {{oidOf("SNMPv2-MIB::sysContact.0"), exception}}));
    QCOMPARE(opened.session->lastError(), int(orv::snmp::kErrBadRequest));
}

void TestSetCore::logLines() {
    QTemporaryDir state;
    QVERIFY(state.isValid());
    qputenv("XDG_STATE_HOME", state.path().toUtf8());
    QCOMPARE(orv::setLogPath(), state.filePath(QStringLiteral("orvane/orvane-set.log")));
    const QDateTime when =
        QDateTime::fromString(QStringLiteral("2026-12-16T10:00:00.000Z"), Qt::ISODateWithMs);
    QVERIFY(orv::appendSetLog({{when, "127.0.0.1:1161", "SNMPv2-MIB::sysContact.0", "old",
                                "two\nlines\tand a tab", "set"}}));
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
    qunsetenv("XDG_STATE_HOME");
}

QTEST_GUILESS_MAIN(TestSetCore)
#include "tst_setcore.moc"
