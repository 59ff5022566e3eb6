// How every value type is rendered into the four texts of a row.
#include <QtTest>

#include "render/Render.h"

using orv::snmp::Oid;
using orv::snmp::Value;
using orv::snmp::VarBind;

// QTest::addColumn and QFETCH pass column values through QMetaType, so Value has to be declared to
// it before its first use below. The macro specialises a Qt template and therefore stands outside
// the unnamed namespace.
Q_DECLARE_METATYPE(Value)

namespace {

// Sets the tag and the one member that goes with it, as the other helpers do; the remaining
// members keep their defaults.
Value Int(std::int32_t n) {
    Value v;
    v.type = orv::snmp::kInteger;
    v.number = n;
    return v;
}
// The tag is an argument because Counter32, Gauge32, Unsigned32 and TimeTicks all keep their
// number in unsigned32. The tag alone decides the text: 0x42 shows the bare number, 0x43 adds the
// duration in brackets.
Value U32(std::uint8_t tag, std::uint32_t n) {
    Value v;
    v.type = tag;
    v.unsigned32 = n;
    return v;
}
Value C64(std::uint64_t n) {
    Value v;
    v.type = orv::snmp::kCounter64;
    v.counter64 = n;
    return v;
}
Value Bytes(std::uint8_t tag, const QByteArray& bytes) {
    Value v;
    v.type = tag;
    // The explicit size carries zero bytes across: 00 FF stays two bytes, where assigning from the
    // pointer alone would stop at the first zero.
    v.bytes.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return v;
}
Value Object(const Oid& id) {
    Value v;
    v.type = orv::snmp::kObjectId;
    v.object = id;
    return v;
}
Value Tag(std::uint8_t tag) {
    Value v;
    v.type = tag;
    return v;
}

// A dotted OID text of exactly `chars` characters ("1.1.1...").
Oid OidOfLength(int chars) {
    Oid id{1};
    int length = 1;
    // The first sub-identifier gives one character and each further ".1" two, so this loop reaches
    // odd lengths only. For 255 it ends exactly there with 128 sub-identifiers; for 300 it stops
    // at 299. An argument below 1 still gives the one-character OID.
    while (length + 2 <= chars) {
        id.push_back(1);
        length += 2;
    }
    if (length < chars) {
        id.back() = 10;  // one more digit
    }
    return id;
}

}  // namespace

// Qt Test finds the private slots through the meta-object and runs value() and oidText() once for
// each row that the slot of the same name with _data adds.
class TestRender : public QObject {
    Q_OBJECT
private slots:
    void value_data();
    void value();
    void oidText_data();
    void oidText();
    void longOctetString();
    void row();
};

void TestRender::value_data() {
    // The column names have to match the QFETCH names in value(), and each row streams its cells
    // in this order with these types. Qt Test turns the plain string literals into QString.
    QTest::addColumn<Value>("value");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");

    QTest::newRow("integer -1") << Int(-1) << "INTEGER"
                                << "-1";
    QTest::newRow("integer min") << Int(INT32_MIN) << "INTEGER"
                                 << "-2147483648";
    QTest::newRow("integer max") << Int(INT32_MAX) << "INTEGER"
                                 << "2147483647";
    QTest::newRow("integer 0") << Int(0) << "INTEGER"
                               << "0";
    QTest::newRow("counter32 max") << U32(0x41, 0xFFFFFFFFu) << "Counter32"
                                   << "4294967295";
    QTest::newRow("gauge32 max") << U32(0x42, 0xFFFFFFFFu) << "Gauge32"
                                 << "4294967295";
    QTest::newRow("unsigned32 max") << U32(0x47, 0xFFFFFFFFu) << "Unsigned32"
                                    << "4294967295";
    QTest::newRow("gauge32 12345") << U32(0x42, 12345) << "Gauge32"
                                   << "12345";
    // The first number that needs a 33rd bit: cut to 32 bits it would show as 0.
    QTest::newRow("counter64 2^32") << C64(4294967296ull) << "Counter64"
                                    << "4294967296";
    // This is 2^63, which would come out negative if the counter were formatted as a signed
    // number.
    QTest::newRow("counter64 top bit") << C64(9223372036854775808ull) << "Counter64"
                                       << "9223372036854775808";
    QTest::newRow("counter64 max") << C64(18446744073709551615ull) << "Counter64"
                                   << "18446744073709551615";
    QTest::newRow("ticks 0") << U32(0x43, 0) << "TimeTicks"
                             << "0 (0 days, 0 hours, 0 minutes, 0 seconds)";
    // Ticks are hundredths of a second and the fraction is dropped, not rounded: 99 ticks are
    // still 0 seconds.
    QTest::newRow("ticks 99") << U32(0x43, 99) << "TimeTicks"
                              << "99 (0 days, 0 hours, 0 minutes, 0 seconds)";
    QTest::newRow("ticks 1 hour") << U32(0x43, 360000) << "TimeTicks"
                                  << "360000 (0 days, 1 hours, 0 minutes, 0 seconds)";
    QTest::newRow("ticks 1 day 1 s") << U32(0x43, 8640123) << "TimeTicks"
                                     << "8640123 (1 days, 0 hours, 0 minutes, 1 seconds)";
    // 123456789 ticks are 1234567 whole seconds: 14 days take 1209600, 6 hours 21600 and 56
    // minutes 3360, which leaves 7.
    QTest::newRow("ticks example") << U32(0x43, 123456789) << "TimeTicks"
                                   << "123456789 (14 days, 6 hours, 56 minutes, 7 seconds)";
    QTest::newRow("ticks max") << U32(0x43, 4294967295u) << "TimeTicks"
                               << "4294967295 (497 days, 2 hours, 27 minutes, 52 seconds)";
    QTest::newRow("octets abc") << Bytes(0x04, "abc") << "OCTET STRING"
                                << "abc";
    // DEL (7F) counts as printable, so this string stays text.
    QTest::newRow("octets with DEL")
        << Bytes(0x04, QByteArray("\x41\x7F", 2)) << "OCTET STRING" << QString::fromLatin1("A\x7F");
    QTest::newRow("octets blank") << Bytes(0x04, " ") << "OCTET STRING"
                                  << " ";
    // One byte that is not printable turns the whole string into a dump, the "A" included. Each
    // byte gives two upper-case digits and a space, so the text ends in a space.
    QTest::newRow("octets CR LF") << Bytes(0x04, QByteArray("\x41\x0D\x0A", 3)) << "OCTET STRING"
                                  << "41 0D 0A ";
    QTest::newRow("octets 0x80") << Bytes(0x04, QByteArray("\x80", 1)) << "OCTET STRING"
                                 << "80 ";
    // The length has to be given: built from the literal alone, the array would end at the leading
    // zero byte and be empty.
    QTest::newRow("octets 00 FF") << Bytes(0x04, QByteArray("\x00\xFF", 2)) << "OCTET STRING"
                                  << "00 FF ";
    QTest::newRow("octets accented") << Bytes(0x04, QByteArray("caf\xC3\xA9")) << "OCTET STRING"
                                     << "63 61 66 C3 A9 ";
    QTest::newRow("octets empty") << Bytes(0x04, QByteArray()) << "OCTET STRING"
                                  << "";
    QTest::newRow("bits A0") << Bytes(0x03, QByteArray("\xA0", 1)) << "BITS"
                             << "A0 ";
    QTest::newRow("bits empty") << Bytes(0x03, QByteArray()) << "BITS"
                                << "";
    QTest::newRow("sequence") << Bytes(0x30, QByteArray("\x02\x01\x05", 3)) << "SEQUENCE"
                              << "02 01 05 ";
    QTest::newRow("sequence empty") << Bytes(0x30, QByteArray()) << "SEQUENCE"
                                    << "";
    // Opaque is dumped even when its bytes are printable; only OCTET STRING is tested for being
    // text. BITS and SEQUENCE give dumps as well.
    QTest::newRow("opaque printable bytes dumped") << Bytes(0x44, "ab") << "Opaque"
                                                   << "61 62 ";
    QTest::newRow("opaque empty") << Bytes(0x44, QByteArray()) << "Opaque"
                                  << "";
    QTest::newRow("ip address") << Bytes(0x40, QByteArray("\xC0\xA8\x00\x01", 4)) << "IpAddress"
                                << "192.168.0.1";
    QTest::newRow("ip address 255") << Bytes(0x40, QByteArray("\xFF\xFF\xFF\xFF", 4)) << "IpAddress"
                                    << "255.255.255.255";
    // The fifth byte, 07, is left out of the text.
    QTest::newRow("ip address long uses first four")
        << Bytes(0x40, QByteArray("\x0A\x00\x00\x01\x07", 5)) << "IpAddress"
        << "10.0.0.1";
    // Fewer than four bytes make no address, so they are shown as a dump instead.
    QTest::newRow("ip address short dumped")
        << Bytes(0x40, QByteArray("\x0A\x00", 2)) << "IpAddress"
        << "0A 00 ";
    QTest::newRow("null") << Tag(0x05) << "NULL"
                          << "";
    QTest::newRow("object id") << Object({1, 3, 6, 1, 4, 1}) << "OBJECT IDENTIFIER"
                               << ".1.3.6.1.4.1";
    QTest::newRow("object id max sub-id") << Object({1, 3, 4294967295u}) << "OBJECT IDENTIFIER"
                                          << ".1.3.4294967295";
    // From here on come tags without a type text of their own; they share one type text and an
    // empty value.
    QTest::newRow("tag 0x45") << Tag(0x45) << "UNEXPECTED TYPE"
                              << "";
    QTest::newRow("tag 0x00") << Tag(0x00) << "UNEXPECTED TYPE"
                              << "";
    QTest::newRow("tag 0x01") << Tag(0x01) << "UNEXPECTED TYPE"
                              << "";
    QTest::newRow("tag 0x07") << Tag(0x07) << "UNEXPECTED TYPE"
                              << "";
    QTest::newRow("tag 0x31") << Tag(0x31) << "UNEXPECTED TYPE"
                              << "";
    QTest::newRow("tag 0x48") << Tag(0x48) << "UNEXPECTED TYPE"
                              << "";
    QTest::newRow("tag 0x80 noSuchObject") << Tag(0x80) << "UNEXPECTED TYPE"
                                           << "";
    // This row carries a byte, which shows that the empty text comes from the tag and not from
    // missing content.
    QTest::newRow("tag 0xFF") << Bytes(0xFF, "x") << "UNEXPECTED TYPE"
                              << "";
}

void TestRender::value() {
    QFETCH(Value, value);
    QFETCH(QString, type);
    QFETCH(QString, text);
    // The type text depends on the tag alone, the value text on the whole value. A failed QCOMPARE
    // leaves the function, so a wrong type text hides the second comparison for that row.
    QCOMPARE(orv::typeText(value.type), type);
    QCOMPARE(orv::valueText(value), text);
}

void TestRender::oidText_data() {
    QTest::addColumn<Oid>("id");
    QTest::addColumn<QString>("text");
    QTest::newRow("sysDescr") << Oid{1, 3, 6, 1, 2, 1, 1, 1, 0} << ".1.3.6.1.2.1.1.1.0";
    QTest::newRow("single") << Oid{1} << ".1";
    QTest::newRow("max sub-id") << Oid{4294967295u, 0} << ".4294967295.0";
    // The limit of 255 does not count the leading dot, so this OID is the longest that is kept
    // whole.
    const Oid exact = OidOfLength(255);
    QTest::newRow("255 chars kept")
        << exact << "." + QString::fromStdString(orv::snmp::oidToA(exact));
    const Oid longer = OidOfLength(300);
    // The cut counts characters, not sub-identifiers, so it can fall inside a number.
    QTest::newRow("300 chars cut")
        << longer << "." + QString::fromStdString(orv::snmp::oidToA(longer)).left(255);
}

void TestRender::oidText() {
    QFETCH(Oid, id);
    QFETCH(QString, text);
    const QString got = orv::oidText(id);
    QCOMPARE(got, text);
    // 255 characters and the leading dot.
    QVERIFY(got.size() <= 256);
}

void TestRender::longOctetString() {
    // Only the first 256 bytes are tested and shown.
    QByteArray printable(300, 'x');
    QCOMPARE(orv::valueText(Bytes(0x04, printable)), QString(256, QLatin1Char('x')));
    // The byte that is not printable sits at index 256, just past the tested part, so the string
    // still counts as text.
    QByteArray tail = QByteArray(256, 'y') + QByteArray("\x01", 1);
    QCOMPARE(orv::valueText(Bytes(0x04, tail)), QString(256, QLatin1Char('y')));
    QByteArray binary(300, '\x01');
    const QString dump = orv::valueText(Bytes(0x04, binary));
    // Three characters for each of the 256 bytes shown, 768 in all.
    QCOMPARE(dump.size(), 256 * 3);
    QVERIFY(dump.startsWith(QStringLiteral("01 01 ")));
    // The same limit holds for a type that is dumped without the printable test.
    QCOMPARE(orv::valueText(Bytes(0x44, binary)).size(), 256 * 3);
}

void TestRender::row() {
    // The OID text comes from the binding's own name, while the Name text is the string handed in,
    // taken over unchanged.
    VarBind vb{Oid{1, 3, 6, 1, 2, 1, 1, 3, 0}, U32(0x43, 8640123)};
    const orv::ResultRow row = orv::renderBinding(vb, QStringLiteral("SNMPv2-MIB::sysUpTime.0"));
    QCOMPARE(row.oid, QStringLiteral(".1.3.6.1.2.1.1.3.0"));
    QCOMPARE(row.name, QStringLiteral("SNMPv2-MIB::sysUpTime.0"));
    QCOMPARE(row.type, QStringLiteral("TimeTicks"));
    QCOMPARE(row.value, QStringLiteral("8640123 (1 days, 0 hours, 0 minutes, 1 seconds)"));
    // No name from the interface: still a row, with an empty Name.
    QVERIFY(orv::renderBinding(vb, QString()).name.isEmpty());
}

// Rendering needs no window system, so a core application is enough. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestRender)
#include "tst_render.moc"
