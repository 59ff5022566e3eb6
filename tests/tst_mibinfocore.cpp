// What the MIB says of an object and of its value, without any window: the
// name, module, syntax, units, access, status and description of objects of
// the test module and of the shipped ones, each kind of value as the MIB shows
// it, objects no module describes, and a row's value read back from its texts.
#include <QtTest>

#include "mib/MibCatalog.h"
#include "mib/MibFolders.h"
#include "mib/MibInfo.h"
#include "mib/MibTree.h"
#include "mib/RowValue.h"
#include "render/Render.h"

using orv::mib::ObjectInfo;

class TestMibInfoCore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void rowValueRoundTrip_data();
    void rowValueRoundTrip();
    void rowValueRefusesOtherTexts_data();
    void rowValueRefusesOtherTexts();
    void describeValues_data();
    void describeValues();
    void describeUnknown_data();
    void describeUnknown();
    void infoLines();

private:
    orv::mib::MibTree m_tree;
};

void TestMibInfoCore::initTestCase() {
    const orv::mib::Catalog catalog = m_tree.loadModules(orv::mib::searchFolders(
        QStringLiteral(ORVANE_BUILD_MIBS), {QStringLiteral(ORVANE_TEST_DATA "/mibs/good")}));
    bool testModule = false;
    for (const orv::mib::ModuleEntry& e : catalog.entries) {
        testModule = testModule || (e.module == QStringLiteral("ORVANE-TEST-MIB") &&
                                    e.state == orv::mib::ModuleState::Loaded);
    }
    QVERIFY(testModule);
}

void TestMibInfoCore::rowValueRoundTrip_data() {
    QTest::addColumn<int>("tag");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qlonglong>("number");

    QTest::newRow("INTEGER") << int(orv::snmp::kInteger) << QByteArray() << -2147483648LL;
    QTest::newRow("Counter32") << int(orv::snmp::kCounter32) << QByteArray() << 4294967295LL;
    QTest::newRow("Gauge32") << int(orv::snmp::kGauge32) << QByteArray() << 1000LL;
    QTest::newRow("Unsigned32") << int(orv::snmp::kUnsigned32) << QByteArray() << 7LL;
    QTest::newRow("TimeTicks") << int(orv::snmp::kTimeTicks) << QByteArray() << 123456789LL;
    QTest::newRow("Counter64") << int(orv::snmp::kCounter64) << QByteArray() << 4294967296LL;
    QTest::newRow("text") << int(orv::snmp::kOctetString) << QByteArray("core-switch-1") << 0LL;
    QTest::newRow("text like a dump")
        << int(orv::snmp::kOctetString) << QByteArray("41 42 ") << 0LL;
    QTest::newRow("printable byte") << int(orv::snmp::kOctetString) << QByteArray("@") << 0LL;
    QTest::newRow("MAC address") << int(orv::snmp::kOctetString)
                                 << QByteArray::fromHex("001a2b3c4d5e") << 0LL;
    QTest::newRow("empty") << int(orv::snmp::kOctetString) << QByteArray() << 0LL;
    QTest::newRow("BITS") << int(orv::snmp::kBits) << QByteArray::fromHex("a0") << 0LL;
    QTest::newRow("Opaque") << int(orv::snmp::kOpaque) << QByteArray::fromHex("0102feff") << 0LL;
    QTest::newRow("IpAddress") << int(orv::snmp::kIpAddress) << QByteArray::fromHex("c0a80001")
                               << 0LL;
    QTest::newRow("short IpAddress")
        << int(orv::snmp::kIpAddress) << QByteArray::fromHex("c0a8") << 0LL;
    QTest::newRow("NULL") << int(orv::snmp::kNull) << QByteArray() << 0LL;
    QTest::newRow("OBJECT IDENTIFIER") << int(orv::snmp::kObjectId) << QByteArray() << 0LL;
}

void TestMibInfoCore::rowValueRoundTrip() {
    QFETCH(int, tag);
    QFETCH(QByteArray, bytes);
    QFETCH(qlonglong, number);
    orv::snmp::Value v;
    v.type = static_cast<std::uint8_t>(tag);
    v.number = static_cast<std::int32_t>(number);
    v.unsigned32 = static_cast<std::uint32_t>(number);
    v.counter64 = static_cast<std::uint64_t>(number);
    v.bytes = bytes.toStdString();
    if (tag == orv::snmp::kObjectId) {
        v.object = {1, 3, 6, 1, 4, 1, 99999, 40};
    }
    const auto back = orv::mib::valueOfRow(orv::typeText(v.type), orv::valueText(v));
    QVERIFY(back);
    QCOMPARE(int(back->type), tag);
    switch (tag) {
        case orv::snmp::kInteger:
            QCOMPARE(back->number, v.number);
            break;
        case orv::snmp::kCounter64:
            QCOMPARE(back->counter64, v.counter64);
            break;
        case orv::snmp::kCounter32:
        case orv::snmp::kGauge32:
        case orv::snmp::kUnsigned32:
        case orv::snmp::kTimeTicks:
            QCOMPARE(back->unsigned32, v.unsigned32);
            break;
        case orv::snmp::kObjectId:
            QCOMPARE(back->object, v.object);
            break;
        default:
            QCOMPARE(QByteArray::fromStdString(back->bytes), bytes);
    }
}

void TestMibInfoCore::rowValueRefusesOtherTexts_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("value");
    QTest::newRow("unexpected type") << "UNEXPECTED TYPE"
                                     << "";
    QTest::newRow("INTEGER with letters") << "INTEGER"
                                          << "12a";
    QTest::newRow("broken dump") << "BITS"
                                 << "A0";
    QTest::newRow("lower-case dump") << "Opaque"
                                     << "a0 ";
    QTest::newRow("IpAddress out of range") << "IpAddress"
                                            << "1.2.3.256";
    QTest::newRow("OID with a name") << "OBJECT IDENTIFIER"
                                     << ".1.3.six";
    QTest::newRow("text beyond Latin-1") << "OCTET STRING" << QString::fromUtf8("\xe2\x82\xac");
}

void TestMibInfoCore::rowValueRefusesOtherTexts() {
    QFETCH(QString, type);
    QFETCH(QString, value);
    QVERIFY(!orv::mib::valueOfRow(type, value));
}

void TestMibInfoCore::describeValues_data() {
    QTest::addColumn<QString>("oid");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("syntax");
    QTest::addColumn<QString>("shown");

    const QString port = QStringLiteral(".1.3.6.1.4.1.99999.40.1.10.1.");
    const QString scalar = QStringLiteral(".1.3.6.1.4.1.99999.40.1.");
    QTest::newRow("enumeration") << port + "3.2"
                                 << "INTEGER"
                                 << "2"
                                 << "orvPortStatus"
                                 << "ORVANE-TEST-MIB"
                                 << "INTEGER { up(1), down(2), testing(3) }"
                                 << "down(2)";
    QTest::newRow("enumeration of a shipped module")
        << ".1.3.6.1.2.1.2.2.1.8.3"
        << "INTEGER"
        << "2"
        << "ifOperStatus"
        << "IF-MIB"
        << "INTEGER { up(1), down(2), testing(3), unknown(4), dormant(5), notPresent(6), "
           "lowerLayerDown(7) }"
        << "down(2)";
    QTest::newRow("MAC address") << port + "4.1"
                                 << "OCTET STRING"
                                 << "00 1A 2B 3C 4D 5E "
                                 << "orvPortMac"
                                 << "ORVANE-TEST-MIB"
                                 << "MacAddress: OCTET STRING (SIZE (6))"
                                 << "00:1a:2b:3c:4d:5e";
    QTest::newRow("IPv4 address") << port + "5.1"
                                  << "OCTET STRING"
                                  << "C0 A8 00 01 "
                                  << "orvPortAddress"
                                  << "ORVANE-TEST-MIB"
                                  << "OrvIpv4Address: OCTET STRING (SIZE (4))"
                                  << "192.168.0.1";
    QTest::newRow("IPv6 address") << port + "6.1"
                                  << "OCTET STRING"
                                  << "20 01 0D B8 00 00 00 00 00 00 00 00 00 00 00 01 "
                                  << "orvPortAddress6"
                                  << "ORVANE-TEST-MIB"
                                  << "OrvIpv6Address: OCTET STRING (SIZE (16))"
                                  << "2001:db8:0:0:0:0:0:1";
    QTest::newRow("date and time") << scalar + "3.0"
                                   << "OCTET STRING"
                                   << "07 E9 03 0A 0E 1E 2D 00 2B 01 00 "
                                   << "orvBootTime"
                                   << "ORVANE-TEST-MIB"
                                   << "DateAndTime: OCTET STRING (SIZE (8 | 11))"
                                   << "2025-3-10,14:30:45.0,+1:0";
    QTest::newRow("BITS by name")
        << port + "7.1"
        << "OCTET STRING"
        << "A0 "
        << "orvPortFeatures"
        << "ORVANE-TEST-MIB"
        << "BITS { autoNegotiation(0), fullDuplex(1), powerOverEthernet(2), jumboFrames(3) }"
        << "autoNegotiation(0) powerOverEthernet(2)";
    QTest::newRow("BITS shown as text") << port + "7.2"
                                        << "OCTET STRING"
                                        << "@"
                                        << "orvPortFeatures"
                                        << "ORVANE-TEST-MIB"
                                        << "BITS { autoNegotiation(0), fullDuplex(1), "
                                           "powerOverEthernet(2), jumboFrames(3) }"
                                        << "fullDuplex(1)";
    QTest::newRow("units") << port + "8.1"
                           << "Gauge32"
                           << "1000"
                           << "orvPortSpeed"
                           << "ORVANE-TEST-MIB"
                           << "Gauge32"
                           << "1000 Mbit/s";
    QTest::newRow("Unsigned32 with units") << scalar + "2.0"
                                           << "Gauge32"
                                           << "86400"
                                           << "orvUptime"
                                           << "ORVANE-TEST-MIB"
                                           << "Unsigned32"
                                           << "86400 seconds";
    QTest::newRow("decimal places") << scalar + "4.0"
                                    << "INTEGER"
                                    << "215"
                                    << "orvTemperature"
                                    << "ORVANE-TEST-MIB"
                                    << "OrvTemperature: Integer32 (-1000..2000)"
                                    << "21.5 degrees Celsius";
    QTest::newRow("display string") << scalar + "1.0"
                                    << "OCTET STRING"
                                    << "core-switch-1"
                                    << "orvSystemName"
                                    << "ORVANE-TEST-MIB"
                                    << "DisplayString: OCTET STRING (SIZE (0..64))"
                                    << "core-switch-1";
    QTest::newRow("Counter64") << scalar + "5.0"
                               << "Counter64"
                               << "4294967296"
                               << "orvOctetsSeen"
                               << "ORVANE-TEST-MIB"
                               << "Counter64"
                               << "4294967296";
    QTest::newRow("TimeTicks") << ".1.3.6.1.2.1.1.3.0"
                               << "TimeTicks"
                               << "12345 (0 days, 0 hours, 2 minutes, 3 seconds)"
                               << "sysUpTime"
                               << "SNMPv2-MIB"
                               << "TimeTicks"
                               << "(12345) 0:02:03.45";
    QTest::newRow("OID by name") << ".1.3.6.1.2.1.1.2.0"
                                 << "OBJECT IDENTIFIER"
                                 << ".1.3.6.1.4.1.99999.40"
                                 << "sysObjectID"
                                 << "SNMPv2-MIB"
                                 << "OBJECT IDENTIFIER"
                                 << "ORVANE-TEST-MIB::orvTestMib";
    QTest::newRow("a type the MIB does not expect")
        << port + "3.1"
        << "OCTET STRING"
        << "up"
        << "orvPortStatus"
        << "ORVANE-TEST-MIB"
        << "INTEGER { up(1), down(2), testing(3) }"
        << "Wrong Type (should be INTEGER): STRING: \"up\"";
    QTest::newRow("no value to read") << port + "3.1"
                                      << "UNEXPECTED TYPE"
                                      << ""
                                      << "orvPortStatus"
                                      << "ORVANE-TEST-MIB"
                                      << "INTEGER { up(1), down(2), testing(3) }"
                                      << "";
}

void TestMibInfoCore::describeValues() {
    QFETCH(QString, oid);
    QFETCH(QString, type);
    QFETCH(QString, value);
    QFETCH(QString, name);
    QFETCH(QString, module);
    QFETCH(QString, syntax);
    QFETCH(QString, shown);
    const ObjectInfo info = orv::mib::describeRow(m_tree, {oid, QString(), type, value}, true);
    QCOMPARE(int(info.lookup), int(ObjectInfo::Lookup::Known));
    QCOMPARE(info.name, name);
    QCOMPARE(info.module, module);
    QCOMPARE(info.syntax, syntax);
    QCOMPARE(info.value, shown);
    QCOMPARE(info.instance, oid.section(QLatin1Char('.'), -1));
}

void TestMibInfoCore::describeUnknown_data() {
    QTest::addColumn<QString>("oid");
    QTest::addColumn<QString>("nearest");
    QTest::newRow("below enterprises") << ".1.3.6.1.4.1.99999.3.1.0"
                                       << "SNMPv2-SMI::enterprises";
    QTest::newRow("a table, not an object") << ".1.3.6.1.2.1.2.2"
                                            << "IF-MIB::ifTable";
    QTest::newRow("below a root") << ".2.999.1"
                                  << "joint-iso-ccitt";
    QTest::newRow("not an OID") << "sysDescr.0"
                                << "";
}

void TestMibInfoCore::describeUnknown() {
    QFETCH(QString, oid);
    QFETCH(QString, nearest);
    const ObjectInfo info = orv::mib::describeRow(m_tree, {oid, QString(), "INTEGER", "1"}, true);
    QCOMPARE(int(info.lookup), int(ObjectInfo::Lookup::Unknown));
    QCOMPARE(info.nearest, nearest);
    QCOMPARE(orv::mib::unknownText(info), QStringLiteral("MIB: unknown"));
    QVERIFY(orv::mib::unknownDetail(info).startsWith(
        QStringLiteral("No loaded MIB module describes this object")));
    QVERIFY(!orv::mib::infoText(info).contains(QLatin1Char('\n')));
}

void TestMibInfoCore::infoLines() {
    const ObjectInfo info =
        orv::mib::describeRow(m_tree,
                              {QStringLiteral(".1.3.6.1.4.1.99999.40.1.1.0"), QString(),
                               QStringLiteral("OCTET STRING"), QStringLiteral("core-switch-1")},
                              true);
    QCOMPARE(orv::mib::infoText(info),
             QStringLiteral("Name: orvSystemName\n"
                            "Module: ORVANE-TEST-MIB\n"
                            "Instance: 0\n"
                            "Syntax: DisplayString: OCTET STRING (SIZE (0..64))\n"
                            "Display hint: 255a\n"
                            "Access: read-write\n"
                            "Status: current\n"
                            "Value: core-switch-1\n"
                            "Description:\n"
                            "The name given to the device.\n"
                            "Empty until one is given."));
}

QTEST_GUILESS_MAIN(TestMibInfoCore)
#include "tst_mibinfocore.moc"
