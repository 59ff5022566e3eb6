// What the MIB says of an object and of its value, without any window: the
// name, module, syntax, units, access, status and description of objects of
// the test module and of the shipped ones, each kind of value as the MIB shows
// it, and objects no module describes.
#include <QtTest>

#include "mib/MibCatalog.h"
#include "mib/MibFolders.h"
#include "mib/MibInfo.h"
#include "mib/MibTree.h"
#include "render/Render.h"
#include "snmp/Library.h"

using orv::mib::ObjectInfo;

// Table-driven checks on one MibTree, which initTestCase() fills once. Each row holds an OID as
// dotted text and a value in pieces; oidOf() and valueOf() turn these into library types,
// describeObject() is asked about them, and the ObjectInfo it returns is compared field by field.
// The values are built in memory, so no agent is needed.
class TestMibInfoCore : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before the first test, and if it fails none of the tests run.
    void initTestCase();

    // Qt Test pairs a slot with its table by the "_data" suffix, so a test and its table must be
    // renamed together.
    void describeValues_data();
    void describeValues();
    void describeUnknown_data();
    void describeUnknown();
    void infoLines();

private:
    // Filled by initTestCase() and shared by all tests, which only query it; a test that loaded
    // other modules would change the results of those after it.
    orv::mib::MibTree m_tree;
};

// Loads the build's MIB folder together with the test data's good modules, then makes sure from
// the catalog that the test module is really there.
void TestMibInfoCore::initTestCase() {
    const orv::mib::Catalog catalog = m_tree.loadModules(orv::mib::searchFolders(
        QStringLiteral(ORVANE_BUILD_MIBS), {QStringLiteral(ORVANE_TEST_DATA "/mibs/good")}));
    bool testModule = false;
    for (const orv::mib::ModuleEntry& e : catalog.entries) {
        // The || keeps a match once it is found, so later entries cannot undo it. An entry with
        // the right name in any other state does not count.
        testModule = testModule || (e.module == QStringLiteral("ORVANE-TEST-MIB") &&
                                    e.state == orv::mib::ModuleState::Loaded);
    }
    // Stops here with one clear failure; otherwise nearly every row below would fail on a wrong
    // name.
    QVERIFY(testModule);
}

namespace {

// ".1.3.6.1" as an OID (the test's own texts are all dotted decimal); empty
// for any other text.
orv::snmp::Oid oidOf(const QString& text) {
    orv::snmp::Oid id;
    // mid(1) drops the leading dot, so ".1.3.6" splits into 1, 3 and 6. Text without that dot
    // would lose a real character, which is why the dot is checked below.
    for (const QString& part : text.mid(1).split(QLatin1Char('.'))) {
        bool ok = false;
        id.push_back(part.toUInt(&ok));
        // An empty part, a part that is not a number and a number beyond 32 bits all fail
        // toUInt(). The whole OID is then dropped, never returned in part: "sysDescr.0" gives an
        // empty one.
        if (!ok || !text.startsWith(QLatin1Char('.'))) {
            return orv::snmp::Oid();
        }
    }
    return id;
}

// Fills only the member that belongs to the tag: `number` feeds the numeric types, `bytes` the
// others. A row therefore leaves the column it does not need at 0 or empty.
orv::snmp::Value valueOf(int tag, const QByteArray& bytes, qlonglong number) {
    orv::snmp::Value v;
    v.type = static_cast<std::uint8_t>(tag);
    switch (tag) {
        case orv::snmp::kInteger:
            v.number = static_cast<std::int32_t>(number);
            break;
        case orv::snmp::kCounter64:
            // The one numeric type that keeps all 64 bits: 4294967296 would become 0 in the 32-bit
            // member used below.
            v.counter64 = static_cast<std::uint64_t>(number);
            break;
        case orv::snmp::kCounter32:
        case orv::snmp::kGauge32:
        case orv::snmp::kUnsigned32:
        case orv::snmp::kTimeTicks:
            v.unsigned32 = static_cast<std::uint32_t>(number);
            break;
        case orv::snmp::kObjectId:
            // For an object identifier the bytes are dotted text, not an encoded OID.
            v.object = oidOf(QString::fromLatin1(bytes));
            break;
        default:
            // toStdString() copies by length, so zero bytes inside an address or a date survive.
            v.bytes = bytes.toStdString();
    }
    return v;
}

// No value: the binding's type has no name of its own, and the detail
// dialog describes the object alone.
constexpr int kNoValue = -1;

}  // namespace

// Each row must give its cells in the order of these columns and with exactly their types, hence
// the int(...) casts, the LL suffixes and the explicit QByteArray(); plain literals are taken as
// QString.
void TestMibInfoCore::describeValues_data() {
    QTest::addColumn<QString>("oid");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qlonglong>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("syntax");
    QTest::addColumn<QString>("shown");

    // Prefix of the port table's cells: the rows append column and port, so "3.2" is column 3 of
    // port 2. Scalars take their number and instance 0 instead, as in "3.0".
    const QString port = QStringLiteral(".1.3.6.1.4.1.99999.40.1.10.1.");
    const QString scalar = QStringLiteral(".1.3.6.1.4.1.99999.40.1.");
    QTest::newRow("enumeration") << port + "3.2" << int(orv::snmp::kInteger) << QByteArray() << 2LL
                                 << "orvPortStatus"
                                 << "ORVANE-TEST-MIB"
                                 << "INTEGER { up(1), down(2), testing(3) }"
                                 << "down(2)";
    QTest::newRow("enumeration of a shipped module")
        << ".1.3.6.1.2.1.2.2.1.8.3" << int(orv::snmp::kInteger) << QByteArray() << 2LL
        << "ifOperStatus"
        << "IF-MIB"
        << "INTEGER { up(1), down(2), testing(3), unknown(4), dormant(5), notPresent(6), "
           "lowerLayerDown(7) }"
        << "down(2)";
    QTest::newRow("MAC address") << port + "4.1" << int(orv::snmp::kOctetString)
                                 << QByteArray::fromHex("001a2b3c4d5e") << 0LL << "orvPortMac"
                                 << "ORVANE-TEST-MIB"
                                 << "MacAddress: OCTET STRING (SIZE (6))"
                                 << "00:1a:2b:3c:4d:5e";
    // Four raw bytes become decimal parts: c0, a8, 00, 01 read as 192, 168, 0, 1.
    QTest::newRow("IPv4 address") << port + "5.1" << int(orv::snmp::kOctetString)
                                  << QByteArray::fromHex("c0a80001") << 0LL << "orvPortAddress"
                                  << "ORVANE-TEST-MIB"
                                  << "OrvIpv4Address: OCTET STRING (SIZE (4))"
                                  << "192.168.0.1";
    // Leading zeros of each group are dropped, but the run of zero groups is written out and not
    // shortened to "::".
    QTest::newRow("IPv6 address") << port + "6.1" << int(orv::snmp::kOctetString)
                                  << QByteArray::fromHex("20010db8000000000000000000000001") << 0LL
                                  << "orvPortAddress6"
                                  << "ORVANE-TEST-MIB"
                                  << "OrvIpv6Address: OCTET STRING (SIZE (16))"
                                  << "2001:db8:0:0:0:0:0:1";
    // The bytes read in order: 07e9 is 2025, then 03, 0a (10), 0e (14), 1e (30), 2d (45) and 00
    // tenths; 2b is the character "+", followed by 01 hours and 00 minutes from UTC.
    QTest::newRow("date and time")
        << scalar + "3.0" << int(orv::snmp::kOctetString)
        << QByteArray::fromHex("07e9030a0e1e2d002b0100") << 0LL << "orvBootTime"
        << "ORVANE-TEST-MIB"
        << "DateAndTime: OCTET STRING (SIZE (8 | 11))"
        << "2025-3-10,14:30:45.0,+1:0";
    // BITS count from the highest bit of the first byte: a0 is 1010 0000, so bits 0 and 2 are set.
    QTest::newRow("BITS by name")
        << port + "7.1" << int(orv::snmp::kOctetString) << QByteArray::fromHex("a0") << 0LL
        << "orvPortFeatures"
        << "ORVANE-TEST-MIB"
        << "BITS { autoNegotiation(0), fullDuplex(1), powerOverEthernet(2), jumboFrames(3) }"
        << "autoNegotiation(0) powerOverEthernet(2)";
    // "@" is 0x40, or 0100 0000, so only bit 1 is set. The byte is also a printable character, and
    // must still be read as bits.
    QTest::newRow("BITS shown as text") << port + "7.2" << int(orv::snmp::kOctetString)
                                        << QByteArray("@") << 0LL << "orvPortFeatures"
                                        << "ORVANE-TEST-MIB"
                                        << "BITS { autoNegotiation(0), fullDuplex(1), "
                                           "powerOverEthernet(2), jumboFrames(3) }"
                                        << "fullDuplex(1)";
    QTest::newRow("units") << port + "8.1" << int(orv::snmp::kGauge32) << QByteArray() << 1000LL
                           << "orvPortSpeed"
                           << "ORVANE-TEST-MIB"
                           << "Gauge32"
                           << "1000 Mbit/s";
    // The value is tagged Gauge32 while the object is declared Unsigned32; this must not be shown
    // as a wrong type.
    QTest::newRow("Unsigned32 with units")
        << scalar + "2.0" << int(orv::snmp::kGauge32) << QByteArray() << 86400LL << "orvUptime"
        << "ORVANE-TEST-MIB"
        << "Unsigned32"
        << "86400 seconds";
    // The integer 215 is shown with one decimal place, as 21.5, before the units are added.
    QTest::newRow("decimal places")
        << scalar + "4.0" << int(orv::snmp::kInteger) << QByteArray() << 215LL << "orvTemperature"
        << "ORVANE-TEST-MIB"
        << "OrvTemperature: Integer32 (-1000..2000)"
        << "21.5 degrees Celsius";
    QTest::newRow("display string") << scalar + "1.0" << int(orv::snmp::kOctetString)
                                    << QByteArray("core-switch-1") << 0LL << "orvSystemName"
                                    << "ORVANE-TEST-MIB"
                                    << "DisplayString: OCTET STRING (SIZE (0..64))"
                                    << "core-switch-1";
    // 4294967296 is 2 to the power of 32, the first number that 32 bits cannot hold, so a value
    // cut short on the way would show as 0.
    QTest::newRow("Counter64") << scalar + "5.0" << int(orv::snmp::kCounter64) << QByteArray()
                               << 4294967296LL << "orvOctetsSeen"
                               << "ORVANE-TEST-MIB"
                               << "Counter64"
                               << "4294967296";
    // TimeTicks are hundredths of a second: 12345 is 123.45 seconds, or 2 minutes and 3.45
    // seconds.
    QTest::newRow("TimeTicks") << ".1.3.6.1.2.1.1.3.0" << int(orv::snmp::kTimeTicks) << QByteArray()
                               << 12345LL << "sysUpTime"
                               << "SNMPv2-MIB"
                               << "TimeTicks"
                               << "(12345) 0:02:03.45";
    // Two lookups meet here: the object is named from SNMPv2-MIB, and the OID that is its value
    // from the test module.
    QTest::newRow("OID by name") << ".1.3.6.1.2.1.1.2.0" << int(orv::snmp::kObjectId)
                                 << QByteArray(".1.3.6.1.4.1.99999.40") << 0LL << "sysObjectID"
                                 << "SNMPv2-MIB"
                                 << "OBJECT IDENTIFIER"
                                 << "ORVANE-TEST-MIB::orvTestMib";
    // Text sent for an INTEGER object is shown as the string it is, after a note of the expected
    // type; "up" is not matched to the label up(1).
    QTest::newRow("a type the MIB does not expect")
        << port + "3.1" << int(orv::snmp::kOctetString) << QByteArray("up") << 0LL
        << "orvPortStatus"
        << "ORVANE-TEST-MIB"
        << "INTEGER { up(1), down(2), testing(3) }"
        << "Wrong Type (should be INTEGER): STRING: \"up\"";
    QTest::newRow("no value to read")
        << port + "3.1" << kNoValue << QByteArray("") << 0LL << "orvPortStatus"
        << "ORVANE-TEST-MIB"
        << "INTEGER { up(1), down(2), testing(3) }"
        << "";
}

void TestMibInfoCore::describeValues() {
    QFETCH(QString, oid);
    QFETCH(int, tag);
    QFETCH(QByteArray, bytes);
    QFETCH(qlonglong, number);
    QFETCH(QString, name);
    QFETCH(QString, module);
    QFETCH(QString, syntax);
    QFETCH(QString, shown);
    const orv::snmp::Value value = valueOf(tag, bytes, number);
    // A null value asks about the object alone. The Value is built for such a row too, but not
    // handed over.
    const ObjectInfo info =
        m_tree.describeObject(oidOf(oid), tag == kNoValue ? nullptr : &value, true);
    QCOMPARE(int(info.lookup), int(ObjectInfo::Lookup::Known));
    QCOMPARE(info.name, name);
    QCOMPARE(info.module, module);
    QCOMPARE(info.syntax, syntax);
    QCOMPARE(info.value, shown);
    // Takes the last number of the OID as the instance, so this holds only for rows whose index is
    // one number, such as port 2 in "3.2".
    QCOMPARE(info.instance, oid.section(QLatin1Char('.'), -1));
}

void TestMibInfoCore::describeUnknown_data() {
    QTest::addColumn<QString>("oid");
    QTest::addColumn<QString>("nearest");
    // Nothing describes this branch of 99999, so the nearest named node is expected further up, at
    // enterprises.
    QTest::newRow("below enterprises") << ".1.3.6.1.4.1.99999.3.1.0"
                                       << "SNMPv2-SMI::enterprises";
    // The OID has a name of its own, but a table holds no value itself, so the lookup is Unknown
    // and the nearest node is the table.
    QTest::newRow("a table, not an object") << ".1.3.6.1.2.1.2.2"
                                            << "IF-MIB::ifTable";
    QTest::newRow("below a root") << ".2.999.1"
                                  << "joint-iso-ccitt";
    // oidOf() turns this into an empty OID, for which there is no nearest node to name.
    QTest::newRow("not an OID") << "sysDescr.0"
                                << "";
}

void TestMibInfoCore::describeUnknown() {
    QFETCH(QString, oid);
    QFETCH(QString, nearest);
    // Every row gets a valid integer, so the Unknown result comes from the OID and not from a
    // missing value.
    const orv::snmp::Value one = valueOf(orv::snmp::kInteger, QByteArray(), 1);
    const ObjectInfo info = m_tree.describeObject(oidOf(oid), &one, true);
    QCOMPARE(int(info.lookup), int(ObjectInfo::Lookup::Unknown));
    QCOMPARE(info.nearest, nearest);
    QCOMPARE(orv::mib::unknownText(info), QStringLiteral("MIB: unknown"));
    QVERIFY(orv::mib::unknownDetail(info).startsWith(
        QStringLiteral("No loaded MIB module describes this object")));
    // An unknown object takes a single line, unlike the block of labelled lines checked in
    // infoLines().
    QVERIFY(!orv::mib::infoText(info).contains(QLatin1Char('\n')));
}

void TestMibInfoCore::infoLines() {
    const orv::snmp::Value name = valueOf(orv::snmp::kOctetString, QByteArray("core-switch-1"), 0);
    const ObjectInfo info =
        m_tree.describeObject(oidOf(QStringLiteral(".1.3.6.1.4.1.99999.40.1.1.0")), &name, true);
    // Compares the whole text, so the labels, their order and the line break inside the
    // description all count.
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

// Creates no GUI application, so code reached from this test must not need widgets.
QTEST_GUILESS_MAIN(TestMibInfoCore)
#include "tst_mibinfocore.moc"
