// The texts of a table of results: rows for the clipboard, CSV records, the
// CSV file and its name, and the search for a text. Core only.
#include <QtTest>

#include <QAbstractTableModel>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "FileSizeLimit.h"
#include "results/ResultsFile.h"
#include "results/TableText.h"

using orv::FindDirection;

namespace {

// A table of texts with headers, as the result list and the table view show them.
class TextTable : public QAbstractTableModel {
public:
    // Both lists are taken by value and moved into the members, so a test can build a table in
    // place from braces, as saveCsv() does for the table without rows.
    TextTable(QStringList headers, QList<QStringList> rows)
        : m_headers(std::move(headers)), m_rows(std::move(rows)) {}
    int rowCount(const QModelIndex& = QModelIndex()) const override {
        return static_cast<int>(m_rows.size());
    }
    int columnCount(const QModelIndex& = QModelIndex()) const override {
        return static_cast<int>(m_headers.size());
    }
    // The index is used unchecked, so it must be valid and inside the table. Roles other than
    // Qt::DisplayRole get an empty QVariant, so a reader of this model has to ask for the display
    // text.
    QVariant data(const QModelIndex& index, int role) const override {
        return role == Qt::DisplayRole ? QVariant(m_rows[index.row()][index.column()]) : QVariant();
    }
    // Only the column titles have a text; the vertical header yields an empty QVariant. The
    // section is not checked against the number of titles.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        return orientation == Qt::Horizontal && role == Qt::DisplayRole
                   ? QVariant(m_headers[section])
                   : QVariant();
    }

private:
    QStringList m_headers;
    // Each row needs as many texts as m_headers has titles, because columnCount() counts the
    // titles and data() then indexes the row with any column below that count.
    QList<QStringList> m_rows;
};

// The positions and texts are relied on by rowsText(), saveCsv() and findRow(). Rows 0 to 2
// contain "sys" and row 3 does not; row 0 has commas and quotes in its value, row 1 has commas,
// and row 2 has an empty value. Changing a row means going through the expected values of those
// tests. A model cannot be copied, so the table has to be returned as a temporary built in the
// return statement.
TextTable Results() {
    return TextTable(
        {"Object Identifier", "Name", "Type", "Value"},
        {{".1.3.6.1.2.1.1.1.0", "SNMPv2-MIB::sysDescr.0", "OCTET STRING", "Linux, \"lab\" box"},
         {".1.3.6.1.2.1.1.3.0", "SNMPv2-MIB::sysUpTime.0", "TimeTicks",
          "1234 (0 days, 0 hours, 0 minutes, 12 seconds)"},
         {".1.3.6.1.2.1.1.5.0", "SNMPv2-MIB::sysName.0", "OCTET STRING", ""},
         {".1.3.6.1.2.1.2.2.1.2.1", "IF-MIB::ifDescr.1", "OCTET STRING", "lo"}});
}

// A file that cannot be opened gives a marker text instead of empty bytes, so a comparison fails
// with a visible reason and is not mistaken for an empty file.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

}  // namespace

// The private slots are the tests. QtTest runs a slot ending in _data before the slot it is named
// after, and then runs that one once for each row added, with QFETCH reading the row's values by
// column name.
class TestTableTextCore : public QObject {
    Q_OBJECT
private slots:
    void rowsText();
    void csvRecord_data();
    void csvRecord();
    void csvFormulaGuard_data();
    void csvFormulaGuard();
    void csvFileName_data();
    void csvFileName();
    void saveCsv();
    void saveCsvFailures_data();
    void saveCsvFailures();
    void saveCsvFailureKeepsTheOldFile();
    void saveCsvKeepsPermissions();
    void findRow_data();
    void findRow();
};

void TestTableTextCore::rowsText() {
    const TextTable table = Results();
    // Selected rows in the order given, tabs between the texts, "\n" after each row.
    QCOMPARE(orv::rowsText(table, {1, 3}),
             QStringLiteral(".1.3.6.1.2.1.1.3.0\tSNMPv2-MIB::sysUpTime.0\tTimeTicks\t"
                            "1234 (0 days, 0 hours, 0 minutes, 12 seconds)\n"
                            ".1.3.6.1.2.1.2.2.1.2.1\tIF-MIB::ifDescr.1\tOCTET STRING\tlo\n"));
    // An empty value leaves its place empty at the end of the line.
    QCOMPARE(orv::rowsText(table, {2}),
             QStringLiteral(".1.3.6.1.2.1.1.5.0\tSNMPv2-MIB::sysName.0\tOCTET STRING\t\n"));
    // With no rows chosen there is not even a line end.
    QCOMPARE(orv::rowsText(table, {}), QString());
}

void TestTableTextCore::csvRecord_data() {
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QByteArray>("record");
    // A blank inside a field is no reason for quotes.
    QTest::newRow("plain") << QStringList{"a", "b c", "1"} << QByteArray("a,b c,1\r\n");
    // Empty fields still get their commas, so three fields give two commas and the columns stay
    // aligned.
    QTest::newRow("empty fields") << QStringList{"", "x", ""} << QByteArray(",x,\r\n");
    QTest::newRow("comma") << QStringList{"a,b"} << QByteArray("\"a,b\"\r\n");
    QTest::newRow("quote doubled")
        << QStringList{"say \"hi\""} << QByteArray("\"say \"\"hi\"\"\"\r\n");
    // Line ends inside a field stay as they are, within quotes. A lone "\n" needs the quotes as
    // much as "\r\n" does, since a reader would otherwise start a new record there.
    QTest::newRow("line ends") << QStringList{"a\r\nb", "c\nd"}
                               << QByteArray("\"a\r\nb\",\"c\nd\"\r\n");
    QTest::newRow("equals kept") << QStringList{"a = b"} << QByteArray("a = b\r\n");
    // The record is UTF-8 bytes: U+00F6 becomes the two bytes C3 B6.
    QTest::newRow("UTF-8") << QStringList{QStringLiteral("K\u00f6ln")}
                           << QByteArray("K\xc3\xb6ln\r\n");
}

void TestTableTextCore::csvRecord() {
    QFETCH(QStringList, fields);
    QFETCH(QByteArray, record);
    QCOMPARE(orv::csvRecord(fields), record);
}

// A cell that a spreadsheet would run as a formula is written as text, with
// "'" in front; plain numbers and other texts stay as they are.
void TestTableTextCore::csvFormulaGuard_data() {
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QByteArray>("field");
    // Formula starts.
    QTest::newRow("equals") << "=1+2" << QByteArray("'=1+2");
    // Here the guard and the quoting meet. The "'" stands inside the outer quotes, as part of the
    // field's text, and the quotes of the cell are doubled as in any other field.
    QTest::newRow("equals, a call") << "=HYPERLINK(\"http://x\",\"y\")"
                                    << QByteArray("\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"");
    QTest::newRow("equals alone") << "=" << QByteArray("'=");
    QTest::newRow("plus") << "+A1" << QByteArray("'+A1");
    QTest::newRow("minus") << "-2+3" << QByteArray("'-2+3");
    QTest::newRow("minus alone") << "-" << QByteArray("'-");
    QTest::newRow("at") << "@SUM(A1)" << QByteArray("'@SUM(A1)");
    // A tab in front calls for the guard but not for quotes, while the carriage return in the next
    // row calls for both.
    QTest::newRow("tab") << "\t=1" << QByteArray("'\t=1");
    QTest::newRow("carriage return, quoted") << "\r=1" << QByteArray("\"'\r=1\"");
    QTest::newRow("comma, quoted") << "=1,2" << QByteArray("\"'=1,2\"");
    // A number needs at least one digit. "-.5" and "+5." further down have one on one side of the
    // point and stay numbers.
    QTest::newRow("sign and a point only") << "-." << QByteArray("'-.");
    // The whole cell has to be a number, so a single trailing blank is enough to bring the guard
    // back.
    QTest::newRow("number with a blank") << "-5 " << QByteArray("'-5 ");
    QTest::newRow("number and more") << "-5x" << QByteArray("'-5x");
    QTest::newRow("two signs") << "--5" << QByteArray("'--5");
    QTest::newRow("exponent without digits") << "-1e" << QByteArray("'-1e");
    QTest::newRow("hex") << "-0x1F" << QByteArray("'-0x1F");
    // Plain decimal numbers stay numbers.
    QTest::newRow("negative") << "-5" << QByteArray("-5");
    QTest::newRow("negative fraction") << "-3.25" << QByteArray("-3.25");
    QTest::newRow("positive sign") << "+7" << QByteArray("+7");
    QTest::newRow("point first") << "-.5" << QByteArray("-.5");
    QTest::newRow("point last") << "+5." << QByteArray("+5.");
    QTest::newRow("exponent") << "-1.5e-3" << QByteArray("-1.5e-3");
    QTest::newRow("large negative") << "-2147483648" << QByteArray("-2147483648");
    // Not a formula start.
    QTest::newRow("unsigned number") << "42" << QByteArray("42");
    QTest::newRow("sign inside") << "a=b" << QByteArray("a=b");
    // Only the very first character decides: the blank hides the "=" behind it, and the cell is
    // left alone.
    QTest::newRow("blank first") << " =1" << QByteArray(" =1");
    QTest::newRow("OID") << ".1.3.6.1" << QByteArray(".1.3.6.1");
    QTest::newRow("empty") << "" << QByteArray("");
}

void TestTableTextCore::csvFormulaGuard() {
    QFETCH(QString, cell);
    QFETCH(QByteArray, field);
    QCOMPARE(orv::csvRecord({cell}), field + "\r\n");
    // The same in any column.
    QCOMPARE(orv::csvRecord({QStringLiteral("a"), cell}), "a," + field + "\r\n");
}

void TestTableTextCore::csvFileName_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("kept") << "out.csv"
                          << "out.csv";
    QTest::newRow("upper case kept") << "out.CSV"
                                     << "out.CSV";
    QTest::newRow("added") << "out"
                           << "out.csv";
    QTest::newRow("replaced") << "out.orv"
                              << "out.csv";
    // Only a dot in the last part of the path starts a suffix. Cutting at the last dot of the
    // whole path would turn this one into "my.csv".
    QTest::newRow("dot in a folder") << "my.data/out"
                                     << "my.data/out.csv";
}

void TestTableTextCore::csvFileName() {
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QCOMPARE(orv::csvFileName(chosen), written);
    // The results file's rule is unchanged by it.
    QCOMPARE(orv::resultsFileName(QStringLiteral("out.csv")), QStringLiteral("out.orv"));
}

void TestTableTextCore::saveCsv() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // The old content is far longer than the CSV text that follows, so any of it left behind the
    // new end would show in the comparison.
    old.write(QByteArray(5000, 'x'));
    old.close();

    orv::saveCsv(path, Results());
    QCOMPARE(ReadAll(path),
             QByteArray("Object Identifier,Name,Type,Value\r\n"
                        ".1.3.6.1.2.1.1.1.0,SNMPv2-MIB::sysDescr.0,OCTET STRING,"
                        "\"Linux, \"\"lab\"\" box\"\r\n"
                        ".1.3.6.1.2.1.1.3.0,SNMPv2-MIB::sysUpTime.0,TimeTicks,"
                        "\"1234 (0 days, 0 hours, 0 minutes, 12 seconds)\"\r\n"
                        ".1.3.6.1.2.1.1.5.0,SNMPv2-MIB::sysName.0,OCTET STRING,\r\n"
                        ".1.3.6.1.2.1.2.2.1.2.1,IF-MIB::ifDescr.1,OCTET STRING,lo\r\n"));
    // No rows: the header alone.
    orv::saveCsv(path, TextTable({"Index", "ifDescr"}, {}));
    QCOMPARE(ReadAll(path), QByteArray("Index,ifDescr\r\n"));
}

void TestTableTextCore::saveCsvFailures_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("text");
    QTest::newRow("no such folder") << "missing/out.csv"
                                    << "Invalid filename";
    // The path is the temporary folder itself; 21 is EISDIR on Linux.
    QTest::newRow("a folder") << "."
                              << "I/O error 21";
    // /dev/full is a Linux device that can be opened but answers writes with "no space left",
    // which gives a full disk without filling one.
    QTest::newRow("disk full") << "/dev/full"
                               << "Disk full";
}

void TestTableTextCore::saveCsvFailures() {
    QFETCH(QString, where);
    QFETCH(QString, text);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // An absolute path is used as it stands; the others lie in a fresh temporary folder, where
    // "missing" cannot exist.
    const QString path = where.startsWith(QLatin1Char('/')) ? where : dir.filePath(where);
    try {
        orv::saveCsv(path, Results());
        QFAIL("no failure");
    } catch (const orv::ResultsFileError& e) {
        QCOMPARE(e.text(), text);
    }
}

// A write that fails part-way leaves the earlier file whole and no other
// file in the folder.
void TestTableTextCore::saveCsvFailureKeepsTheOldFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    const QByteArray earlier("Index,ifDescr\r\n1,lo\r\n");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    QCOMPARE(old.write(earlier), earlier.size());
    old.close();
    QList<QStringList> rows;
    // The new text must be longer than the limit of 300 set below. The header takes 15 bytes, ten
    // rows like "0,eth0" take 8 each and ninety like "10,eth10" take 10 each with their line ends,
    // 995 in all.
    for (int i = 0; i < 100; ++i) {
        rows << QStringList{QString::number(i), QStringLiteral("eth%1").arg(i)};
    }
    const TextTable table({"Index", "ifDescr"}, rows);
    {
        // The limit object lives only in this block and is destroyed before the files are read
        // back and listed.
        orv::test::FileSizeLimit limit(300);
        QVERIFY(limit.ok());
        try {
            orv::saveCsv(path, table);
            QFAIL("no failure");
        } catch (const orv::ResultsFileError& e) {
            // 27 is EFBIG on Linux, the error for a file that grows past the permitted size.
            QCOMPARE(e.text(), QStringLiteral("I/O error 27"));
        }
    }
    QCOMPARE(ReadAll(path), earlier);
    // Hidden and system entries are listed too, so a leftover temporary file is noticed even if
    // its name starts with a dot.
    const QStringList entries =
        QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(entries, QStringList{QStringLiteral("out.csv")});
}

// The export replaces an existing file with one of the same mode.
void TestTableTextCore::saveCsvKeepsPermissions() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(5000, 'x'));
    old.close();
    // The encoded name is kept in a variable because chmod() and stat() both use the pointer into
    // it.
    const QByteArray native = QFile::encodeName(path);
    QCOMPARE(::chmod(native.constData(), 0640), 0);
    // The mask belongs to the whole process, so the former one is put back after the save. Under
    // 022 a file created with the usual 0666 would get 0644, so finding 0640 at the end shows that
    // the mode came from the old file.
    const mode_t mask = ::umask(022);
    orv::saveCsv(path, TextTable({"Index", "ifDescr"}, {{"1", "lo"}}));
    ::umask(mask);
    QCOMPARE(ReadAll(path), QByteArray("Index,ifDescr\r\n1,lo\r\n"));
    struct stat info {};
    QCOMPARE(::stat(native.constData(), &info), 0);
    // The mask 07777 drops the file type bits from st_mode and keeps the permissions with the
    // set-ID and sticky bits.
    QCOMPARE(static_cast<int>(info.st_mode & 07777), 0640);
}

void TestTableTextCore::findRow_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<int>("found");
    // The search includes the start row, so a caller that wants the next match has to start one
    // row further, as the following case does.
    QTest::newRow("start row itself") << "sys" << 0 << false << false << 0;
    QTest::newRow("next one") << "sys" << 1 << false << false << 1;
    QTest::newRow("any column") << "TimeTicks" << 0 << false << false << 1;
    // Rows 1, 2 and 3 do not match, then the search goes on at row 0.
    QTest::newRow("wraps at the end") << "sysDescr" << 1 << false << false << 0;
    QTest::newRow("backward") << "sys" << 3 << true << false << 2;
    // Going back from row 2 passes 1 and 0 and continues at the last row, 3.
    QTest::newRow("backward wraps") << "ifDescr" << 2 << true << false << 3;
    QTest::newRow("case ignored") << "LAB" << 2 << false << false << 0;
    QTest::newRow("case matched") << "LAB" << 0 << false << true << -1;
    QTest::newRow("case matched, found") << "lab" << 3 << false << true << 0;
    // Row 9 does not exist in a table of four, so a forward search begins at row 0.
    QTest::newRow("start out of range") << "sys" << 9 << false << false << 0;
    // Without a valid start a backward search begins at the last row. Row 3 has no "sys", so row 2
    // is found.
    QTest::newRow("backward from nowhere") << "sys" << -1 << true << false << 2;
    QTest::newRow("nothing") << "nowhere" << 0 << false << false << -1;
    // An empty text finds nothing, although strictly it is contained in every cell.
    QTest::newRow("empty text") << "" << 0 << false << false << -1;
}

void TestTableTextCore::findRow() {
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(bool, backward);
    QFETCH(bool, matchCase);
    QFETCH(int, found);
    QCOMPARE(orv::findRow(Results(), text, start,
                          backward ? FindDirection::Backward : FindDirection::Forward,
                          matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive),
             found);
}

// This main creates a QCoreApplication only, so the tests run without a display. The .moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTableTextCore)
#include "tst_tabletextcore.moc"
