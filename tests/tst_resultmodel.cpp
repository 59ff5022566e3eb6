// The result list's rows keep their binding beside their four texts: every
// kind of value comes back whole (also what the texts cut: octet strings
// beyond 256 bytes, OIDs beyond 255 characters), whether the row streamed in
// as a running query adds it or was appended; the texts stay as rendered;
// rows added without a binding, or bytes that hold none, have none.
#include <QtTest>

#include <string>

#include "results/ResultModel.h"
#include "render/Render.h"

using orv::ResultModel;
using orv::ResultRow;
namespace snmp = orv::snmp;

// Lets whole bindings travel through a test column. The declaration has to come before addColumn
// and QFETCH use the type.
Q_DECLARE_METATYPE(snmp::VarBind)

namespace {

// Base of the other helpers: sets only name and tag, so a member that a helper does not fill keeps
// its default and can be compared as such.
snmp::VarBind bindingOf(snmp::Oid name, std::uint8_t tag) {
    snmp::VarBind b;
    b.name = std::move(name);
    b.value.type = tag;
    return b;
}

snmp::VarBind withNumber(std::int32_t n) {
    snmp::VarBind b = bindingOf({1, 3, 6, 1, 4, 1, 99999, 1, 1, 0}, snmp::kInteger);
    b.value.number = n;
    return b;
}

snmp::VarBind withUnsigned(std::uint8_t tag, std::uint32_t n) {
    snmp::VarBind b = bindingOf({1, 3, 6, 1, 4, 1, 99999, 1, 2, 0}, tag);
    b.value.unsigned32 = n;
    return b;
}

// toStdString takes the array's full length, so zero bytes inside or at the end are kept.
snmp::VarBind withBytes(std::uint8_t tag, const QByteArray& bytes) {
    snmp::VarBind b = bindingOf({1, 3, 6, 1, 4, 1, 99999, 1, 3, 0}, tag);
    b.value.bytes = bytes.toStdString();
    return b;
}

// Every member, not only the one the tag selects: the others stay as made.
void compareBindings(const snmp::VarBind& got, const snmp::VarBind& expected) {
    // A failed QCOMPARE returns from this helper only. The test is marked as failed, but the
    // caller carries on with its next line.
    QCOMPARE(got.name, expected.name);
    QCOMPARE(int(got.value.type), int(expected.value.type));
    QCOMPARE(got.value.number, expected.value.number);
    QCOMPARE(got.value.unsigned32, expected.value.unsigned32);
    QCOMPARE(got.value.counter64, expected.value.counter64);
    // Both conversions go by length, so a lost trailing zero byte shows as a difference.
    QCOMPARE(QByteArray::fromStdString(got.value.bytes),
             QByteArray::fromStdString(expected.value.bytes));
    QCOMPARE(got.value.object, expected.value.object);
}

// The order is that of the model's columns 0 to 3; bindingRoundTrip() indexes this list by column.
QStringList textsOf(const ResultRow& row) {
    return {row.oid, row.name, row.type, row.value};
}

}  // namespace

// Each test builds its own model, fills it through append(), or through stream() with bytes in the
// form pack() writes, and calls flush() before it reads anything back.
class TestResultModel : public QObject {
    Q_OBJECT
private slots:
    void bindingRoundTrip_data();
    void bindingRoundTrip();
    void rowsAcrossBlocks();
    void rowsWithoutBinding_data();
    void rowsWithoutBinding();
    void bytesWithoutBinding_data();
    void bytesWithoutBinding();
};

void TestResultModel::bindingRoundTrip_data() {
    QTest::addColumn<snmp::VarBind>("binding");

    QTest::newRow("INTEGER") << withNumber(42);
    QTest::newRow("INTEGER 0") << withNumber(0);
    QTest::newRow("INTEGER -1") << withNumber(-1);
    // Written as a subtraction because 2147483648 does not fit a 32-bit int, so putting a minus
    // before it would give a wider type.
    QTest::newRow("INTEGER min") << withNumber(-2147483647 - 1);
    QTest::newRow("INTEGER max") << withNumber(2147483647);
    QTest::newRow("Counter32") << withUnsigned(snmp::kCounter32, 4294967295u);
    QTest::newRow("Gauge32") << withUnsigned(snmp::kGauge32, 1000);
    QTest::newRow("Unsigned32") << withUnsigned(snmp::kUnsigned32, 7);
    QTest::newRow("TimeTicks") << withUnsigned(snmp::kTimeTicks, 123456789);
    // Streaming into a row copies the binding, so the same variable can be changed and used again
    // for the next row, here and for the objects and names below.
    snmp::VarBind c64 = bindingOf({1, 3, 6, 1, 4, 1, 99999, 1, 4, 0}, snmp::kCounter64);
    c64.value.counter64 = 18446744073709551615ull;
    QTest::newRow("Counter64 max") << c64;
    c64.value.counter64 = 4294967296ull;
    QTest::newRow("Counter64") << c64;

    QTest::newRow("text") << withBytes(snmp::kOctetString, "core-switch-1");
    // Six characters of real text. A binding rebuilt from the row's text as if it were a dump
    // would hold the two bytes 41 and 42 instead.
    QTest::newRow("text like a dump") << withBytes(snmp::kOctetString, "41 42 ");
    QTest::newRow("printable byte") << withBytes(snmp::kOctetString, "@");
    QTest::newRow("empty") << withBytes(snmp::kOctetString, QByteArray());
    QTest::newRow("MAC address") << withBytes(snmp::kOctetString,
                                              QByteArray::fromHex("001a2b3c4d5e"));
    QTest::newRow("zero bytes") << withBytes(snmp::kOctetString, QByteArray("a\0b\0\0", 5));
    // The "end" lies at bytes 300 to 302, beyond the 256 that the text shows, so only the kept
    // binding can give it back.
    QTest::newRow("text of 300 bytes")
        << withBytes(snmp::kOctetString, QByteArray(300, 'x') + QByteArray("end"));
    QByteArray all;
    // Runs through all 256 byte values twice and then through 0 to 87, so it tests both the
    // content and a length above 256.
    for (int i = 0; i < 600; ++i) {
        all.append(static_cast<char>(i % 256));
    }
    QTest::newRow("600 bytes of every value") << withBytes(snmp::kOctetString, all);
    // The single byte F6 is not valid UTF-8; a detour through a UTF-8 string would change it.
    QTest::newRow("text beyond ASCII") << withBytes(snmp::kOctetString, "K\xf6ln");
    QTest::newRow("DEL") << withBytes(snmp::kOctetString, "a\x7f");
    QTest::newRow("BITS") << withBytes(snmp::kBits, QByteArray::fromHex("a0"));
    QTest::newRow("Opaque") << withBytes(snmp::kOpaque, QByteArray::fromHex("0102feff"));
    QTest::newRow("Opaque like text") << withBytes(snmp::kOpaque, "ABC");
    QTest::newRow("SEQUENCE") << withBytes(snmp::kSequence, QByteArray::fromHex("3000"));
    QTest::newRow("IpAddress") << withBytes(snmp::kIpAddress, QByteArray::fromHex("c0a80001"));
    QTest::newRow("IpAddress 0.0.0.0") << withBytes(snmp::kIpAddress, QByteArray(4, '\0'));
    // Two bytes have to come back as two, not filled up to four.
    QTest::newRow("short IpAddress") << withBytes(snmp::kIpAddress, QByteArray::fromHex("c0a8"));
    // An unknown tag renders as an empty text, yet its bytes, with the zero at the end, have to
    // survive in the binding.
    QTest::newRow("unknown tag with bytes") << withBytes(0x99, QByteArray("raw\0", 4));

    snmp::VarBind object = bindingOf({1, 3, 6, 1, 2, 1, 1, 2, 0}, snmp::kObjectId);
    object.value.object = {1, 3, 6, 1, 4, 1, 99999, 40};
    QTest::newRow("OBJECT IDENTIFIER") << object;
    // 128 numbers of ten digits and 127 dots make 1407 characters, far more than the OID text
    // keeps.
    object.value.object.assign(128, 4294967295u);
    QTest::newRow("OBJECT IDENTIFIER of 128 sub-identifiers") << object;
    object.value.object.clear();
    QTest::newRow("empty OBJECT IDENTIFIER") << object;

    // These tags carry no content, so the tag is all that tells them apart.
    QTest::newRow("NULL") << bindingOf({1, 3, 6, 1, 2, 1, 1, 9, 0}, snmp::kNull);
    QTest::newRow("noSuchObject") << bindingOf({1, 3, 6, 1, 2, 1, 1, 9, 0}, snmp::kNoSuchObject);
    QTest::newRow("noSuchInstance")
        << bindingOf({1, 3, 6, 1, 2, 1, 1, 9, 0}, snmp::kNoSuchInstance);
    QTest::newRow("endOfMibView") << bindingOf({1, 3, 6, 1, 2, 1, 1, 9, 0}, snmp::kEndOfMibView);

    // The name: one sub-identifier, every size of varint, and an OID whose
    // text is cut at 255 characters.
    snmp::VarBind name = withNumber(5);
    name.name = {0};
    QTest::newRow("name of one sub-identifier") << name;
    // The neighbours 127 and 128, 16383 and 16384, and so on lie on both sides of each step at 7,
    // 14, 21 and 28 bits; the last value is the 32-bit maximum.
    name.name = {1, 127, 128, 16383, 16384, 2097151, 2097152, 268435455, 268435456, 4294967295u};
    QTest::newRow("name of every varint size") << name;
    name.name.assign(128, 4294967295u);
    QTest::newRow("name of 128 sub-identifiers") << name;
}

void TestResultModel::bindingRoundTrip() {
    QFETCH(snmp::VarBind, binding);
    const ResultRow rendered =
        orv::renderBinding(binding, QStringLiteral("ORVANE-TEST-MIB::orvThing.0"));
    // Checks the rendered row before it goes into a model, so that a difference found later
    // belongs to the model.
    compareBindings(rendered.binding, binding);
    QVERIFY(rendered.hasBinding());

    // Streamed as a running query adds it, then appended; between others.
    ResultModel model;
    // The first and last rows hold 1 and 2, so a read that slips into a neighbouring row is
    // noticed.
    model.append(orv::renderBinding(withNumber(1), QString()));
    std::string packed;
    ResultModel::pack(rendered, packed);
    // The same row goes in twice, streamed as row 1 and appended as row 2. Rows have to keep the
    // order of the calls although they arrive in two ways.
    model.stream(packed);
    model.append(rendered);
    model.append(orv::renderBinding(withNumber(2), QString()));
    model.flush();
    QCOMPARE(model.count(), 4);
    // Both ways in have to give the same answers from every accessor used below.
    for (int row : {1, 2}) {
        QVERIFY(model.hasBinding(row));
        compareBindings(model.binding(row), binding);
        const ResultRow back = model.row(row);
        QCOMPARE(textsOf(back), textsOf(rendered));
        compareBindings(back.binding, binding);
        for (int column = 0; column < 4; ++column) {
            QCOMPARE(model.text(row, column), textsOf(rendered)[column]);
            QCOMPARE(model.data(model.index(row, column), Qt::DisplayRole).toString(),
                     textsOf(rendered)[column]);
        }
        // Starts with leftover numbers, so bindingOid() has to replace the content and not add to
        // it.
        snmp::Oid id{9, 9, 9};
        QVERIFY(model.bindingOid(row, id));
        QCOMPARE(id, binding.name);
        snmp::VarBind valueOnly;
        // The name is copied from the expected binding, which leaves only the value to be tested
        // by the comparison.
        valueOnly.name = binding.name;
        valueOnly.value = model.bindingValue(row);
        compareBindings(valueOnly, binding);
    }
    // The neighbours keep theirs.
    QCOMPARE(model.binding(0).value.number, 1);
    QCOMPARE(model.binding(3).value.number, 2);
    // rows() hands out every row at once and has to carry the bindings along with the texts.
    const std::vector<ResultRow> rows = model.rows();
    QCOMPARE(rows.size(), std::size_t(4));
    compareBindings(rows[1].binding, binding);
}

void TestResultModel::rowsAcrossBlocks() {
    // Rows of 2 KiB fill several blocks; one row larger than a block gets
    // one of its own.
    ResultModel model;
    std::string packed;
    const int count = 2000;
    for (int i = 0; i < count; ++i) {
        snmp::VarBind b = withBytes(snmp::kOctetString, QByteArray(2000, 'a' + i % 26));
        // The letters repeat after 26 rows, so the row number is added to the name to make each
        // row recognisable.
        b.name.push_back(static_cast<std::uint32_t>(i));
        // The oversized row stands in the middle, with ordinary rows before and after it that must
        // not be disturbed.
        if (i == count / 2) {
            b.value.bytes.assign(ResultModel::kBlockBytes + 10, '\x01');
        }
        // The buffer is reused, so pack() has to replace what it held; leftovers would put the
        // first row in front again. The model also needs its own copy, as the next pass overwrites
        // these bytes.
        ResultModel::pack(orv::renderBinding(b, QString()), packed);
        model.stream(packed);
    }
    model.flush();
    QCOMPARE(model.count(), count);
    for (int i = 0; i < count; ++i) {
        // Reading starts only after all rows are in, so early rows have to stay valid while later
        // blocks are added.
        const snmp::VarBind b = model.binding(i);
        QCOMPARE(b.name.back(), static_cast<std::uint32_t>(i));
        const std::size_t size = i == count / 2 ? ResultModel::kBlockBytes + 10 : 2000;
        QCOMPARE(b.value.bytes.size(), size);
        // The last byte shows that the end of the value is right: row 27 ends in "b", the large
        // row in 01.
        QCOMPARE(b.value.bytes.back(), i == count / 2 ? '\x01' : static_cast<char>('a' + i % 26));
    }
}

void TestResultModel::rowsWithoutBinding_data() {
    // Rows made of texts alone, whatever the texts say.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("value");
    // This text could be read as a number, yet no binding may be made up from it.
    QTest::newRow("INTEGER") << "INTEGER"
                             << "1";
    QTest::newRow("unexpected type") << "UNEXPECTED TYPE"
                                     << "";
    QTest::newRow("INTEGER with letters") << "INTEGER"
                                          << "12a";
    // A rendered dump ends in a space, which is missing here.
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

void TestResultModel::rowsWithoutBinding() {
    QFETCH(QString, type);
    QFETCH(QString, value);
    // Only the four texts are given, so the row's binding stays at its default.
    const ResultRow row{QStringLiteral(".1.3.6.1.2.1.1.1.0"),
                        QStringLiteral("SNMPv2-MIB::sysDescr.0"), type, value};
    QVERIFY(!row.hasBinding());
    ResultModel model;
    model.append(row);
    std::string packed;
    ResultModel::pack(row, packed);
    model.stream(packed);
    model.flush();
    QCOMPARE(model.count(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(textsOf(model.row(i)), textsOf(row));
        QVERIFY(!model.hasBinding(i));
        QVERIFY(!model.row(i).hasBinding());
        // Asking for a binding that is not there gives a default one, so callers need hasBinding()
        // to tell it from a real NULL.
        compareBindings(model.binding(i), snmp::VarBind());
        // Filled beforehand to show that a failed bindingOid() empties its argument and leaves no
        // old OID behind.
        snmp::Oid id{1, 2};
        QVERIFY(!model.bindingOid(i, id));
        QVERIFY(id.empty());
        QCOMPARE(int(model.bindingValue(i).type), int(snmp::kNull));
    }
}

void TestResultModel::bytesWithoutBinding_data() {
    QTest::addColumn<QByteArray>("packed");
    std::string good;
    snmp::VarBind b = withBytes(snmp::kOctetString, QByteArray(40, '\x02'));
    // The name text is "name" in every row of this table, because the test expects it in column 1
    // whatever happens to the binding.
    ResultModel::pack(orv::renderBinding(b, QStringLiteral("name")), good);
    // Four texts and nothing after them.
    QTest::newRow("texts alone") << QByteArray(
        ".1.3\0name\0INTEGER\0"
        "5",
        19);
    // The 20 bytes include the zero that ends the fourth text. The literal is split before the 5
    // because "\05" would be read as one octal escape.
    QTest::newRow("texts and their end") << QByteArray(
        ".1.3\0name\0INTEGER\0"
        "5\0",
        20);
    // A binding cut short anywhere reads as none.
    for (const std::size_t cut :
         {std::size_t(1), std::size_t(5), std::size_t(20), std::size_t(50)}) {
        // Dropping bytes from the end leaves the texts whole. The largest cut, 50, is more than
        // the 40 bytes of the octet string.
        QTest::addRow("binding cut %zu bytes short", cut)
            << QByteArray::fromStdString(good.substr(0, good.size() - cut));
    }
}

void TestResultModel::bytesWithoutBinding() {
    QFETCH(QByteArray, packed);
    ResultModel model;
    // The explicit length is needed because the packed bytes contain zeros between the texts.
    model.stream(std::string_view(packed.constData(), static_cast<std::size_t>(packed.size())));
    model.flush();
    QCOMPARE(model.count(), 1);
    // A damaged binding gives the plain default, never a half-filled one.
    compareBindings(model.binding(0), snmp::VarBind());
    QVERIFY(!model.row(0).hasBinding());
    // Neither the result nor the OID is checked, since both depend on where the bytes end; the
    // call only has to return.
    snmp::Oid id;
    // The OID alone may be whole; the value is not there.
    model.bindingOid(0, id);
    QCOMPARE(int(model.bindingValue(0).type), int(snmp::kNull));
    // The texts stay readable even when the binding behind them is cut.
    QCOMPARE(model.text(0, 1), QStringLiteral("name"));
}

QTEST_MAIN(TestResultModel)
#include "tst_resultmodel.moc"
