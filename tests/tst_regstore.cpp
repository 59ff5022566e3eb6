// The settings store: its file format, the accessor's reads and writes, and the
// way the file is read, kept aside and replaced.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <limits>
#include <memory>

#include <sys/resource.h>
#include <sys/stat.h>

#include "store/RegStore.h"

using orv::RegStore;
using orv::RegValue;
using orv::StoreError;

namespace {

// Key paths given to the store leave out HKEY_CURRENT_USER, which appears in front of them in the
// file. The outer backslashes are optional, as intermediateKeys shows.
const QString kProgramKey = QStringLiteral("\\Software\\Tessarow\\Orvane\\");
// Two levels below kProgramKey, so creating it must also create History Lists in between.
const QString kAgentKey = QStringLiteral("\\Software\\Tessarow\\Orvane\\History Lists\\hlAgent\\");

// A missing or unreadable file gives an empty array, the same as an empty file; the result alone
// cannot tell them apart.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    return f.readAll();
}

// Makes the folder first, because a test starts with an empty configuration folder. The content is
// replaced as a whole, so nothing of a longer old file stays behind.
bool WriteAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A short write counts as a failure too. The file is closed when f goes out of scope, before
    // the caller loads it.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Gives -1 when the file cannot be examined, which equals no real mode and so fails the comparison
// in the caller.
int Mode(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return -1;
    }
    // The mask removes the file type, so a plain file comes out as 0600 and not as 0100600, but it
    // keeps the set-id and sticky bits.
    return static_cast<int>(st.st_mode & 07777);
}

// Every entry of a folder, hidden ones included.
QStringList Entries(const QString& dir) {
    // Hidden and system entries are listed so that a temporary file left behind by a save cannot
    // go unnoticed. Sorting by name gives the comparisons a fixed order.
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Takes ints because values such as 0xff do not fit a signed char in a braced list. Bytes({0xfe,
// 0}) gives the two bytes FE 00.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (const int v : values) {
        out += static_cast<char>(v);
    }
    return out;
}

// A file holding one key: header, the section and the given value lines.
QByteArray OneKeyFile(const QByteArray& valueLines) {
    // The value lines come without a final line end, which is added here. An empty argument gives
    // a key without values, as the "missing boolean" row needs.
    return "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Tessarow\\Orvane]\n" + valueLines + "\n";
}

// The message a read or write throws; empty if it throws nothing.
template <typename F>
QString Thrown(F f) {
    // Other kinds of exception are not caught and fail the test that made the call.
    try {
        f();
    } catch (const StoreError& e) {
        // The standard text carries the same message.
        if (QString::fromUtf8(e.what()) != e.text()) {
            // Returning a different text makes the caller's comparison fail and shows what was
            // wrong in its output.
            return QStringLiteral("what() differs: ") + QString::fromUtf8(e.what());
        }
        return e.text();
    }
    // Because nothing thrown reads as an empty text, a test that expects a message fails when the
    // call succeeds.
    return QString();
}

}  // namespace

// Runs RegStore against real files in a temporary configuration folder that init() makes anew for
// each test. The parse tests write a file by hand, load it and look at the result through the
// accessor; the write tests go the other way and compare the saved bytes. The order of calls is
// the same throughout: load the store, open a key, read or write values, and save, as writes reach
// the file no earlier than save(). Tests of failures also check what is left in the folder, so
// that no half-written or extra file stays.
class TestRegStore : public QObject {
    Q_OBJECT

private:
    // Owns the folder on disk: replacing the pointer in init() deletes the old folder with
    // everything the test before left in it.
    std::unique_ptr<QTemporaryDir> m_home;
    // The folder that holds the settings file while XDG_CONFIG_HOME points to m_home.
    // saveIntoFileParentFails moves that variable, so it does not use this.
    QString folder() const { return m_home->path() + QStringLiteral("/Tessarow"); }

private slots:
    void init();

    void defaultPath();
    void missingFile();
    void parseGood_data();
    void parseGood();
    void parseBad_data();
    void parseBad();
    void badCopyNames();
    void unreadableFile();
    void readFailures_data();
    void readFailures();
    void readOddDwords();
    void writeFailures();
    void writeForms_data();
    void writeForms();
    void longHexWraps();
    void valueOrderOnReplace();
    void intermediateKeys();
    void openKeyKeepsCurrent();
    void caseInsensitiveNames();
    void roundTripHandWritten();
    void roundTripNormalizes();
    void duplicatesMerge();
    void saveMode0600();
    void saveIntoFileParentFails();
    void saveWriteFailureKeepsOldFile();
};

// Qt Test calls this before each test function and before each data row, so no row sees the files
// of another.
void TestRegStore::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    // This has to happen before a test asks for the default path or makes a store. Otherwise the
    // tests would work on the settings of the user who runs them.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home->path()));
}

void TestRegStore::defaultPath() {
    QCOMPARE(RegStore::defaultPath(), m_home->path() + QStringLiteral("/Tessarow/Orvane.reg"));
    RegStore store;
    QCOMPARE(store.path(), RegStore::defaultPath());
}

void TestRegStore::missingFile() {
    RegStore store;
    // Some text is put in first to show that a successful load empties it, rather than just
    // leaving it alone.
    QString error = QStringLiteral("untouched");
    // A missing file is the normal first start and no failure: load() succeeds with a store that
    // has no keys.
    QVERIFY(store.load(&error));
    QVERIFY(error.isEmpty());
    QVERIFY(!store.keyExists(kProgramKey));
    QVERIFY(!store.openKey(kProgramKey, false));
    QVERIFY(store.badCopyPath().isEmpty());
    // Loading must not touch the disk; the folder appears with the first save.
    QVERIFY(!QFileInfo::exists(folder()));

    // An empty store still saves as a valid file, creating the folder.
    QVERIFY2(store.save(&error), qPrintable(error));
    // The header and one blank line are written even without any key, so the next load finds a
    // valid first line.
    QCOMPARE(ReadAll(store.path()), QByteArray("REGEDIT4\n\n"));
}

void TestRegStore::parseGood_data() {
    // Each row gives a file with one value and what the store must hold for it: the type number,
    // the raw bytes and the result of the typed read.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<uint>("type");
    QTest::addColumn<QByteArray>("data");
    // An invalid QVariant means that no typed read is tried. QVariant(QString()) is not the same:
    // it holds a string, so readString() is called and must give an empty text.
    QTest::addColumn<QVariant>("read");  // int for ReadInteger, string for ReadString

    // The text is the number in hex: 0x68 = 6 * 16 + 8 = 104. The raw bytes have the lowest one
    // first.
    QTest::newRow("dword") << OneKeyFile("\"Top\"=dword:00000068") << kProgramKey << "Top" << 4u
                           << Bytes({0x68, 0, 0, 0}) << QVariant(104);
    // FFFFFFFE read as a signed 32-bit number is -2. The keyword is accepted in upper case too.
    QTest::newRow("dword negative, upper case")
        << OneKeyFile("\"TimeOut\"=DWORD:FFFFFFFE") << kProgramKey << "TimeOut" << 4u
        << Bytes({0xfe, 0xff, 0xff, 0xff}) << QVariant(-2);
    // Fewer than eight digits are filled up with zeros in front, so 3 becomes 00000003.
    QTest::newRow("dword short") << OneKeyFile("\"Retries\"=dword:3") << kProgramKey << "Retries"
                                 << 4u << Bytes({3, 0, 0, 0}) << QVariant(3);
    // The length 7 counts the closing zero byte, which is stored as part of the string data.
    QTest::newRow("string") << OneKeyFile("\"Item0\"=\"harbor\"") << kProgramKey << "Item0" << 1u
                            << QByteArray("harbor", 7) << QVariant(QStringLiteral("harbor"));
    // In the file each backslash and each quote has a backslash in front. Unescaped, the text has
    // 10 characters, and the closing zero makes 11 bytes.
    QTest::newRow("escapes in data")
        << OneKeyFile("\"Item0\"=\"C:\\\\dir \\\"x\\\"\"") << kProgramKey << "Item0" << 1u
        << QByteArray("C:\\dir \"x\"", 11) << QVariant(QStringLiteral("C:\\dir \"x\""));
    QTest::newRow("escapes in name")
        << OneKeyFile("\"a\\\\b \\\"q\\\"\"=\"v\"") << kProgramKey << "a\\b \"q\"" << 1u
        << QByteArray("v", 2) << QVariant(QStringLiteral("v"));
    // An @ without quotes stands for the default value of the key, which the accessor knows under
    // the empty name.
    QTest::newRow("default value") << OneKeyFile("@=\"dflt\"") << kProgramKey << "" << 1u
                                   << QByteArray("dflt", 5) << QVariant(QStringLiteral("dflt"));
    // An empty quoted text stores one zero byte, while hex(1): in the next row stores none. Both
    // read as an empty string, but the raw data must stay different.
    QTest::newRow("empty string") << OneKeyFile("\"Item1\"=\"\"") << kProgramKey << "Item1" << 1u
                                  << QByteArray(1, '\0') << QVariant(QString());
    QTest::newRow("string without data") << OneKeyFile("\"Item1\"=hex(1):") << kProgramKey
                                         << "Item1" << 1u << QByteArray() << QVariant(QString());
    // The typed read ends at the first zero byte, so B is not returned, yet the raw data keeps all
    // four bytes.
    QTest::newRow("string with inner zero")
        << OneKeyFile("\"Item1\"=hex(1):41,00,42,00") << kProgramKey << "Item1" << 1u
        << Bytes({'A', 0, 'B', 0}) << QVariant(QStringLiteral("A"));
    // The bytes spell %PATH%. readString() accepts type 2 and returns the text without replacing
    // the variable.
    QTest::newRow("expandable string")
        << OneKeyFile("\"Item2\"=hex(2):25,50,41,54,48,25,00") << kProgramKey << "Item2" << 2u
        << QByteArray("%PATH%", 7) << QVariant(QStringLiteral("%PATH%"));
    // Plain hex: without a number in parentheses means type 3.
    QTest::newRow("binary") << OneKeyFile("\"Blob\"=hex:01,02,ff") << kProgramKey << "Blob" << 3u
                            << Bytes({1, 2, 0xff}) << QVariant();
    QTest::newRow("binary empty") << OneKeyFile("\"Blob\"=hex:") << kProgramKey << "Blob" << 3u
                                  << QByteArray() << QVariant();
    QTest::newRow("multi string type 7") << OneKeyFile("\"Multi\"=hex(7):61,00,00") << kProgramKey
                                         << "Multi" << 7u << Bytes({'a', 0, 0}) << QVariant();
    // The type in parentheses is itself a hex number, so b means 11.
    QTest::newRow("qword type 0xb")
        << OneKeyFile("\"Q\"=hex(b):01,00,00,00,00,00,00,00") << kProgramKey << "Q" << 11u
        << Bytes({1, 0, 0, 0, 0, 0, 0, 0}) << QVariant();
    QTest::newRow("type 0 without data") << OneKeyFile("\"None\"=hex(0):") << kProgramKey << "None"
                                         << 0u << QByteArray() << QVariant();
    // A backslash at the end of a line carries the data on to the next one, whose leading blanks
    // are skipped.
    QTest::newRow("continued hex")
        << OneKeyFile("\"Blob\"=hex:01,02,\\\n  03,04,\\\n  05") << kProgramKey << "Blob" << 3u
        << Bytes({1, 2, 3, 4, 5}) << QVariant();
    // The carriage return comes after the backslash here, so line ends must be taken off before
    // looking for the continuation.
    QTest::newRow("continued hex, CR LF")
        << QByteArray(
               "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Tessarow\\Orvane]\r\n"
               "\"Blob\"=hex(2):41,\\\r\n  00\r\n")
        << kProgramKey << "Blob" << 2u << QByteArray("A", 2) << QVariant(QStringLiteral("A"));
    // Blanks around the equals sign and at both ends of a line do not matter, and a comment may be
    // indented.
    QTest::newRow("spaces, comments, blank lines")
        << QByteArray(
               "REGEDIT4\n; written by hand\n\n\n[HKEY_CURRENT_USER\\Software\\Tessarow"
               "\\Orvane]\n  ; a note\n  \"Top\" = dword:00000010  \n\n")
        << kProgramKey << "Top" << 4u << Bytes({16, 0, 0, 0}) << QVariant(16);
    // The length is counted at run time because ü, ß and ✓ take more than one byte each in UTF-8;
    // the 1 is for the closing zero.
    QTest::newRow("UTF-8 text") << OneKeyFile("\"Item0\"=\"Grüße ✓\"") << kProgramKey << "Item0"
                                << 1u
                                << QByteArray("Grüße ✓", static_cast<int>(qstrlen("Grüße ✓")) + 1)
                                << QVariant(QString::fromUtf8("Grüße ✓"));
    // The three bytes of the mark stand before REGEDIT4 and must be skipped, or the header would
    // not match.
    QTest::newRow("byte order mark")
        << QByteArray(
               "\xEF\xBB\xBFREGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Tessarow\\Orvane]\n"
               "\"Top\"=dword:00000001\n")
        << kProgramKey << "Top" << 4u << Bytes({1, 0, 0, 0}) << QVariant(1);
    // Keys of other programs are loaded like the own one, which is what lets a save keep them.
    QTest::newRow("foreign key")
        << QByteArray(
               "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Other Vendor\\App]\n"
               "\"Foo\"=\"bar\"\n")
        << "\\Software\\Other Vendor\\App\\"
        << "Foo" << 1u << QByteArray("bar", 4) << QVariant(QStringLiteral("bar"));
    QTest::newRow("key in other case")
        << QByteArray(
               "REGEDIT4\n\n[hkey_current_user\\SOFTWARE\\tessarow\\ORVANE]\n"
               "\"Retries\"=dword:00000005\n")
        << kProgramKey << "Retries" << 4u << Bytes({5, 0, 0, 0}) << QVariant(5);
}

void TestRegStore::parseGood() {
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(uint, type);
    QFETCH(QByteArray, data);
    QFETCH(QVariant, read);

    // The file has to be there before load(), which is the call that reads it.
    QVERIFY(WriteAll(RegStore::defaultPath(), file));
    RegStore store;
    QString error;
    QVERIFY2(store.load(&error), qPrintable(error));
    QVERIFY(store.keyExists(key));
    QVERIFY(store.openKey(key, false));
    QVERIFY(store.valueExists(name));
    // Exactly this one name: neither a lost value nor an extra one, such as a comment taken for a
    // value, would pass.
    QCOMPARE(store.valueNames(), QStringList{name});
    const std::optional<RegValue> raw = store.readRaw(name);
    QVERIFY(raw.has_value());
    QCOMPARE(raw->type, type);
    QCOMPARE(raw->data, data);
    // The kind of the expected value picks the typed read. For an invalid QVariant neither branch
    // runs, and the raw comparison above is the whole test.
    if (read.typeId() == QMetaType::Int) {
        QCOMPARE(store.readInteger(name), read.toInt());
        // The same number is read as a boolean too, where anything but 0 is true; -2 therefore
        // gives true.
        QCOMPARE(store.readBool(name), read.toInt() != 0);
    } else if (read.typeId() == QMetaType::QString) {
        QCOMPARE(store.readString(name), read.toString());
    }
    // A copy is made for unusable files, so a good one must leave this path empty.
    QVERIFY(store.badCopyPath().isEmpty());
}

void TestRegStore::parseBad_data() {
    // Each row is a file with one fault, the number of the line that the message must name,
    // counted from 1, and the reason in its text.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason");

    // Line 3 holds the key; value lines from line 4 on.
    const QByteArray head =
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Tessarow\\Orvane]\n"
        "\"Top\"=dword:00000001\n";
    // An empty file is not the same as a missing one: a missing file loads as an empty store, this
    // one is refused for its first line.
    QTest::newRow("empty file") << QByteArray() << 1 << "the first line is not REGEDIT4";
    QTest::newRow("no header") << QByteArray("[HKEY_CURRENT_USER\\Software]\n") << 1
                               << "the first line is not REGEDIT4";
    // The header of the newer export format is refused.
    QTest::newRow("other header") << QByteArray("Windows Registry Editor Version 5.00\n\n") << 1
                                  << "the first line is not REGEDIT4";
    QTest::newRow("value before any key")
        << QByteArray("REGEDIT4\n\n\"Top\"=dword:00000001\n") << 3 << "value line outside of a key";
    QTest::newRow("no equals sign") << head + "\"Left\" dword:00000001\n" << 5 << "bad value line";
    QTest::newRow("unterminated name") << head + "\"Left=dword:00000001\n" << 5 << "bad value line";
    QTest::newRow("no name") << head + "Left=dword:00000001\n" << 5 << "bad value line";
    QTest::newRow("unknown data form") << head + "\"Left\"=word:1\n" << 5 << "bad value line";
    QTest::newRow("text after string") << head + "\"A\"=\"b\" c\n" << 5 << "bad value line";
    QTest::newRow("unterminated string") << head + "\"A\"=\"b\n" << 5 << "bad value line";
    // The file holds a backslash followed by the letter n. That is no escape here; the good rows
    // use a backslash just before another one or before a quote.
    QTest::newRow("bad escape") << head + "\"A\"=\"a\\nb\"\n" << 5 << "bad escape in a quoted text";
    QTest::newRow("bad escape in name") << head + "\"A\\t\"=\"b\"\n"
                                        << 5 << "bad escape in a quoted text";
    // Nine digits, one more than 32 bits can take.
    QTest::newRow("dword too long") << head + "\"A\"=dword:123456789\n" << 5 << "bad dword data";
    QTest::newRow("dword empty") << head + "\"A\"=dword:\n" << 5 << "bad dword data";
    QTest::newRow("dword not hex") << head + "\"A\"=dword:0000000g\n" << 5 << "bad dword data";
    QTest::newRow("hex digit") << head + "\"A\"=hex:01,0g\n" << 5 << "bad hex data";
    // Unlike a dword, a byte in a hex list must have both digits.
    QTest::newRow("hex single digit") << head + "\"A\"=hex:01,2\n" << 5 << "bad hex data";
    QTest::newRow("hex double comma") << head + "\"A\"=hex:01,,02\n" << 5 << "bad hex data";
    // A comma at the end is fine just when a backslash continues the list on the next line.
    QTest::newRow("hex trailing comma") << head + "\"A\"=hex:01,02,\n" << 5 << "bad hex data";
    QTest::newRow("hex no comma") << head + "\"A\"=hex:01 02\n" << 5 << "bad hex data";
    // A type that is no hex number makes the whole data form unknown, so the reason speaks of the
    // value line and not of the hex data.
    QTest::newRow("hex bad type") << head + "\"A\"=hex(zz):01\n" << 5 << "bad value line";
    QTest::newRow("hex type no colon") << head + "\"A\"=hex(2)01\n" << 5 << "bad value line";
    QTest::newRow("bad continued line") << head + "\"A\"=hex:01,\\\n  02,\\\n  0x\n"
                                        << 7 << "bad hex data";
    // The file ends right after the backslash. The line reported is the one that asked for more.
    QTest::newRow("continued at end")
        << head + "\"A\"=hex:01,\\" << 5 << "continued line at end of file";
    // A minus sign in front of a key means deletion in the registry format. It is refused, not
    // skipped, so that nobody believes it took effect.
    QTest::newRow("key deletion") << head + "[-HKEY_CURRENT_USER\\Software\\Old]\n"
                                  << 5 << "deleting a key is not supported";
    QTest::newRow("value deletion") << head + "\"Top\"=-\n"
                                    << 5 << "deleting a value is not supported";
    QTest::newRow("key not closed") << head + "[HKEY_CURRENT_USER\\Software\n"
                                    << 5 << "bad key line";
    // Two backslashes in a row leave an empty key name between them.
    QTest::newRow("key with empty name") << head + "[HKEY_CURRENT_USER\\\\Software]\n"
                                         << 5 << "bad key line";
    QTest::newRow("empty key") << head + "[]\n" << 5 << "bad key line";
    // E9 is é in Latin-1. In UTF-8 that byte starts a longer sequence, and the quote after it
    // cannot continue one.
    QTest::newRow("not UTF-8") << head + "\"A\"=\"caf\xE9\"\n" << 5 << "not valid UTF-8 text";
    // The length 10 is given because the constructor would otherwise stop at the zero byte inside
    // the text.
    QTest::newRow("zero byte") << head + QByteArray("\"A\"=\"x\0y\"\n", 10) << 5
                               << "not a text file";
    // A carriage return counts as part of a line end just in front of a line feed; alone it makes
    // the file unusable.
    QTest::newRow("lone CR") << head + "\"A\"=\"x\ry\"\n" << 5 << "not a text file";
}

void TestRegStore::parseBad() {
    QFETCH(QByteArray, file);
    QFETCH(int, line);
    QFETCH(QString, reason);

    const QString path = RegStore::defaultPath();
    QVERIFY(WriteAll(path, file));
    RegStore store;
    QString error;
    QVERIFY(!store.load(&error));
    // The path is used for both %1. All three texts go in with one arg() call, so a percent sign
    // inside one of them is not replaced again.
    QCOMPARE(error, QStringLiteral("Cannot read the settings file '%1', line %2: %3. "
                                   "It has been kept as '%1.bad'.")
                        .arg(path, QString::number(line), reason));
    // Nothing of the file is taken, also not what came before the bad line.
    QVERIFY(!store.keyExists(kProgramKey));
    // The parent key must be gone as well, since a half-loaded tree could be saved over the user's
    // file.
    QVERIFY(!store.keyExists(QStringLiteral("\\Software\\")));
    QCOMPARE(store.badCopyPath(), path + QStringLiteral(".bad"));
    // The copy is compared byte by byte, so the user can repair it and put it back.
    QCOMPARE(ReadAll(path + QStringLiteral(".bad")), file);
    QCOMPARE(ReadAll(path), file);  // in place until a save replaces it
}

void TestRegStore::badCopyNames() {
    // Three different contents, so that each copy can be recognized at the end and an overwritten
    // one would show.
    const QString path = RegStore::defaultPath();
    const QByteArray bad1 = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\"A\"=-\n";
    const QByteArray bad2 = "REGEDIT4\n[broken\n";
    const QByteArray bad3 = "not a settings file\n";

    QVERIFY(WriteAll(path, bad1));
    ::chmod(QFile::encodeName(path).constData(), 0644);
    RegStore store;
    QVERIFY(!store.load());
    QCOMPARE(store.badCopyPath(), path + QStringLiteral(".bad"));
    // The original was made readable for others with 0644; the copy must not take over that mode.
    QCOMPARE(Mode(store.badCopyPath()), 0600);

    // Saving replaces the file; the copy stays as it was.
    QVERIFY(store.openKey(kProgramKey, true));
    store.writeInteger(QStringLiteral("Top"), 1);
    QString error;
    QVERIFY2(store.save(&error), qPrintable(error));
    QVERIFY(ReadAll(path).contains("\"Top\"=dword:00000001"));
    QCOMPARE(ReadAll(path + QStringLiteral(".bad")), bad1);

    // A later unusable file never overwrites an earlier copy.
    QVERIFY(WriteAll(path, bad2));
    // .bad is taken, so the copy goes to .bad.1, and the next one to .bad.2: the first free number
    // is used.
    QVERIFY(!store.load(&error));
    QCOMPARE(store.badCopyPath(), path + QStringLiteral(".bad.1"));
    QVERIFY(error.endsWith(QStringLiteral("It has been kept as '%1.bad.1'.").arg(path)));
    QVERIFY(WriteAll(path, bad3));
    QVERIFY(!store.load(&error));
    QCOMPARE(store.badCopyPath(), path + QStringLiteral(".bad.2"));
    // Checked once more at the end, when two later failures have had the chance to overwrite it.
    QCOMPARE(ReadAll(path + QStringLiteral(".bad")), bad1);
    QCOMPARE(ReadAll(path + QStringLiteral(".bad.1")), bad2);
    QCOMPARE(ReadAll(path + QStringLiteral(".bad.2")), bad3);

    // A good file loads without any copy.
    QVERIFY2(store.save(&error), qPrintable(error));
    // The path of the last copy is forgotten on a good load, though the copies themselves stay on
    // disk.
    QVERIFY(store.load(&error));
    QVERIFY(store.badCopyPath().isEmpty());
    // Also shows that none of the saves left a temporary file.
    QCOMPARE(Entries(folder()),
             (QStringList{QStringLiteral("Orvane.reg"), QStringLiteral("Orvane.reg.bad"),
                          QStringLiteral("Orvane.reg.bad.1"), QStringLiteral("Orvane.reg.bad.2")}));
}

void TestRegStore::unreadableFile() {
    // A folder where the file should be cannot be read, nor replaced.
    const QString path = RegStore::defaultPath();
    // mkpath() gets the full file path, so a folder named Orvane.reg is made.
    QVERIFY(QDir().mkpath(path));
    RegStore store;
    QString error;
    QVERIFY(!store.load(&error));
    // Just the start of the message is compared, up to the system's text for EISDIR; what follows
    // it is left open.
    QVERIFY2(error.startsWith(QStringLiteral("Cannot read the settings file '%1': %2.")
                                  .arg(path, qt_error_string(EISDIR))),
             qPrintable(error));
    QVERIFY(!store.keyExists(kProgramKey));
    // The store stays usable in memory although its file cannot be read, so the failure shows up
    // again at the save.
    QVERIFY(store.openKey(kProgramKey, true));
    store.writeInteger(QStringLiteral("Top"), 1);
    QVERIFY(!store.save(&error));
    QVERIFY2(error.startsWith(QStringLiteral("Cannot save the settings file '%1': ").arg(path)),
             qPrintable(error));
    // The folder must survive the failed save, and no temporary file or .bad copy may appear
    // beside it.
    QVERIFY(QFileInfo(path).isDir());
    QCOMPARE(Entries(folder()), QStringList{QStringLiteral("Orvane.reg")});
}

void TestRegStore::readFailures_data() {
    // The rows show the order of the checks in a read: data that is too long for a number fails
    // first, with "Failed to get data", and the type is looked at after that, with "Invalid data
    // type".
    QTest::addColumn<QByteArray>("values");  // value lines of the program key
    QTest::addColumn<QString>("read");       // "int", "bool" or "string"
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");

    // Four digits and the closing zero make 5 bytes, more than the 4 of an integer, so the length
    // decides before the type.
    QTest::newRow("integer from 5-byte string") << QByteArray("\"TimeOut\"=\"6000\"") << "int"
                                                << "TimeOut"
                                                << "Failed to get data for 'TimeOut'";
    // "12" takes 3 bytes with its zero and fits, so this time the type is what fails.
    QTest::newRow("integer from 3-byte string") << QByteArray("\"TimeOut\"=\"12\"") << "int"
                                                << "TimeOut"
                                                << "Invalid data type for 'TimeOut'";
    QTest::newRow("integer from 4-byte binary") << QByteArray("\"Top\"=hex:01,00,00,00") << "int"
                                                << "Top"
                                                << "Invalid data type for 'Top'";
    // No bytes at all also fit, which again leaves the type as the reason.
    QTest::newRow("integer from empty string") << QByteArray("\"Top\"=hex(1):") << "int"
                                               << "Top"
                                               << "Invalid data type for 'Top'";
    // The type is right, but 8 bytes are too many: the number is not cut to its first half.
    QTest::newRow("integer from 8 bytes of type 4")
        << QByteArray("\"Top\"=hex(4):01,00,00,00,00,00,00,00") << "int"
        << "Top"
        << "Failed to get data for 'Top'";
    QTest::newRow("boolean from long binary")
        << QByteArray("\"ShowToolBar\"=hex:01,00,00,00,00") << "bool"
        << "ShowToolBar"
        << "Failed to get data for 'ShowToolBar'";
    // "1" is a string of 2 bytes. It is not converted to true.
    QTest::newRow("boolean from string") << QByteArray("\"ShowToolBar\"=\"1\"") << "bool"
                                         << "ShowToolBar"
                                         << "Invalid data type for 'ShowToolBar'";
    // The good strings before it do not matter; each read looks at its own value.
    QTest::newRow("string from dword")
        << QByteArray("\"Item0\"=\"a\"\n\"Item1\"=\"b\"\n\"Item2\"=dword:00000001") << "string"
        << "Item2"
        << "Invalid data type for 'Item2'";
    // Binary data without bytes is still binary and does not pass as an empty string.
    QTest::newRow("string from empty binary") << QByteArray("\"Item0\"=hex:") << "string"
                                              << "Item0"
                                              << "Invalid data type for 'Item0'";
    // A missing value gives the same message as data that is too long, so the text does not tell
    // these two cases apart.
    QTest::newRow("missing integer") << QByteArray("\"Top\"=dword:00000001") << "int"
                                     << "Retries"
                                     << "Failed to get data for 'Retries'";
    QTest::newRow("missing boolean") << QByteArray() << "bool"
                                     << "ShowStatusBar"
                                     << "Failed to get data for 'ShowStatusBar'";
    QTest::newRow("missing string") << QByteArray("\"Item0\"=\"a\"") << "string"
                                    << "Item1"
                                    << "Failed to get data for 'Item1'";
}

void TestRegStore::readFailures() {
    QFETCH(QByteArray, values);
    QFETCH(QString, read);
    QFETCH(QString, name);
    QFETCH(QString, message);

    QVERIFY(WriteAll(RegStore::defaultPath(), OneKeyFile(values)));
    RegStore store;
    QString error;
    QVERIFY2(store.load(&error), qPrintable(error));
    QVERIFY(store.openKey(kProgramKey, false));
    // Kept as a lambda because the same read runs twice: once with the key open and once after it
    // was closed.
    auto doRead = [&] {
        if (read == QLatin1String("int")) {
            store.readInteger(name);
        } else if (read == QLatin1String("bool")) {
            store.readBool(name);
        } else {
            store.readString(name);
        }
    };
    QCOMPARE(Thrown(doRead), message);

    // With no current key every read fails as for a missing value.
    store.closeKey();
    // Even a value with a wrong type now gives "Failed to get data", as without a key the type is
    // never reached.
    QCOMPARE(Thrown(doRead), QStringLiteral("Failed to get data for '%1'").arg(name));
    QVERIFY(!store.valueExists(name));
    QVERIFY(store.valueNames().isEmpty());
}

void TestRegStore::readOddDwords() {
    // Type 4 with fewer than four bytes reads as the number they hold; a boolean
    // is true for any number but 0.
    QVERIFY(WriteAll(RegStore::defaultPath(),
                     OneKeyFile("\"A\"=hex(4):34,12\n\"B\"=hex(4):\n\"C\"=dword:00000007\n"
                                "\"D\"=dword:00000000\n\"E\"=dword:80000000")));
    RegStore store;
    QVERIFY(store.load());
    QVERIFY(store.openKey(kProgramKey, false));
    // The lowest byte comes first: 34,12 is 0x12 * 256 + 0x34 = 0x1234.
    QCOMPARE(store.readInteger(QStringLiteral("A")), 0x1234);
    // Type 4 without any byte counts as 0 and is not an error.
    QCOMPARE(store.readInteger(QStringLiteral("B")), 0);
    QCOMPARE(store.readBool(QStringLiteral("C")), true);
    QCOMPARE(store.readBool(QStringLiteral("D")), false);
    // 80000000 is negative as a signed number. It must still be true, so the test may not be
    // "greater than 0".
    QCOMPARE(store.readBool(QStringLiteral("E")), true);
    QCOMPARE(store.readInteger(QStringLiteral("E")), std::numeric_limits<qint32>::min());
}

void TestRegStore::writeFailures() {
    RegStore store;
    QVERIFY(store.load());
    // No key has been opened yet. A write then throws instead of being dropped silently.
    QCOMPARE(Thrown([&] { store.writeInteger(QStringLiteral("Top"), 1); }),
             QStringLiteral("Failed to set data for 'Top'"));
    QCOMPARE(Thrown([&] { store.writeBool(QStringLiteral("ShowToolBar"), true); }),
             QStringLiteral("Failed to set data for 'ShowToolBar'"));
    QCOMPARE(Thrown([&] { store.writeString(QStringLiteral("Item0"), QStringLiteral("x")); }),
             QStringLiteral("Failed to set data for 'Item0'"));

    // A name that cannot be kept in one line of the file is refused.
    QVERIFY(store.openKey(kProgramKey, true));
    // The name holds a real line feed. Quoted names know no escape for it, so it would break the
    // line when saved.
    QCOMPARE(Thrown([&] { store.writeInteger(QStringLiteral("a\nb"), 1); }),
             QStringLiteral("Failed to set data for 'a\nb'"));
    // The refused write must not leave an empty value behind.
    QVERIFY(store.valueNames().isEmpty());

    // After closing, writes fail again and nothing was stored.
    store.closeKey();
    QCOMPARE(Thrown([&] { store.writeInteger(QStringLiteral("Top"), 1); }),
             QStringLiteral("Failed to set data for 'Top'"));
    // Opening without creating works, because the key made above stays in the store even without
    // values.
    QVERIFY(store.openKey(kProgramKey, false));
    QVERIFY(store.valueNames().isEmpty());
    // Key paths that name no key.
    QVERIFY(!store.openKey(QStringLiteral("\\"), true));
    // A doubled backslash inside the path means a key with an empty name, which is refused even
    // when creating is allowed.
    QVERIFY(!store.openKey(QStringLiteral("\\Software\\\\Orvane\\"), true));
    QVERIFY(!store.keyExists(QString()));
}

void TestRegStore::writeForms_data() {
    // Each row gives a type with its raw bytes and the line that save() must write for them. The
    // readable forms are used where they lose nothing, and hex(type) for everything else.
    QTest::addColumn<uint>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("dword") << 4u << Bytes({0x68, 0, 0, 0}) << QByteArray("\"V\"=dword:00000068");
    QTest::newRow("dword negative")
        << 4u << Bytes({0xff, 0xff, 0xff, 0xff}) << QByteArray("\"V\"=dword:ffffffff");
    QTest::newRow("string") << 1u << QByteArray("harbor", 7) << QByteArray("\"V\"=\"harbor\"");
    // The text has 8 characters and the closing zero makes 9 bytes; the backslash and both quotes
    // are escaped in the file.
    QTest::newRow("string escapes")
        << 1u << QByteArray("C:\\x \"y\"", 9) << QByteArray("\"V\"=\"C:\\\\x \\\"y\\\"\"");
    // ü and ß take two bytes each: 7 bytes of text and the zero make 8.
    QTest::newRow("string UTF-8") << 1u << QByteArray("Grüße", 8) << QByteArray("\"V\"=\"Grüße\"");
    // A tab does not end a line, so the quoted form can hold it as it is.
    QTest::newRow("string with tab") << 1u << QByteArray("a\tb", 4) << QByteArray("\"V\"=\"a\tb\"");
    // One zero byte is an empty string and is written in quotes. The next row has no bytes at all
    // and needs the hex form, or the two would look alike after loading.
    QTest::newRow("empty string") << 1u << QByteArray(1, '\0') << QByteArray("\"V\"=\"\"");
    QTest::newRow("string without data") << 1u << QByteArray() << QByteArray("\"V\"=hex(1):");
    // The quoted form always implies a closing zero. Without one the hex form is needed to get the
    // same single byte back.
    QTest::newRow("string without zero") << 1u << QByteArray("A") << QByteArray("\"V\"=hex(1):41");
    QTest::newRow("string inner zero")
        << 1u << Bytes({'A', 0, 'B', 0}) << QByteArray("\"V\"=hex(1):41,00,42,00");
    // A line feed inside quotes would split the line, so the text goes out as bytes.
    QTest::newRow("string line break")
        << 1u << QByteArray("a\nb", 4) << QByteArray("\"V\"=hex(1):61,0a,62,00");
    // E9 alone is no valid UTF-8, and a file with it in quotes would be refused as a whole by the
    // next load.
    QTest::newRow("string not UTF-8") << 1u << Bytes({0xe9, 0}) << QByteArray("\"V\"=hex(1):e9,00");
    // Quotes stand for type 1 alone, so an expandable string is written in hex even though its
    // text is plain.
    QTest::newRow("expandable") << 2u << QByteArray("%A%", 4)
                                << QByteArray("\"V\"=hex(2):25,41,25,00");
    QTest::newRow("binary") << 3u << Bytes({1, 2}) << QByteArray("\"V\"=hex:01,02");
    QTest::newRow("binary empty") << 3u << QByteArray() << QByteArray("\"V\"=hex:");
    // The dword form needs exactly four bytes. With three, the hex form keeps the real length.
    QTest::newRow("dword of 3 bytes")
        << 4u << Bytes({1, 2, 3}) << QByteArray("\"V\"=hex(4):01,02,03");
    QTest::newRow("type 0") << 0u << QByteArray() << QByteArray("\"V\"=hex(0):");
    // The type is written in hex without leading zeros: 11 becomes b.
    QTest::newRow("type 11") << 11u << Bytes({9, 0, 0, 0, 0, 0, 0, 0})
                             << QByteArray("\"V\"=hex(b):09,00,00,00,00,00,00,00");
    QTest::newRow("large type") << 0x12345678u << Bytes({0xab})
                                << QByteArray("\"V\"=hex(12345678):ab");
}

void TestRegStore::writeForms() {
    QFETCH(uint, type);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, line);

    RegStore store;
    QVERIFY(store.load());
    QVERIFY(store.openKey(kProgramKey, true));
    // writeRaw() stores type and bytes without checking that they match, which makes odd values
    // such as a dword of 3 bytes possible.
    store.writeRaw(QStringLiteral("V"), type, data);
    QString error;
    QVERIFY2(store.save(&error), qPrintable(error));
    const QByteArray file = ReadAll(store.path());
    // The bracket in front and the line end behind make sure that this is the whole line and the
    // first one in its section.
    QVERIFY2(file.contains("]\n" + line + "\n"), file.constData());

    // Read back as the same type and bytes, and written again the same way.
    RegStore again;
    QVERIFY2(again.load(&error), qPrintable(error));
    QVERIFY(again.openKey(kProgramKey, false));
    const std::optional<RegValue> raw = again.readRaw(QStringLiteral("V"));
    QVERIFY(raw.has_value());
    QCOMPARE(raw->type, type);
    QCOMPARE(raw->data, data);
    QVERIFY(again.save(&error));
    // A second save must give the same bytes, otherwise the file would change with each run of the
    // program.
    QCOMPARE(ReadAll(again.path()), file);
}

void TestRegStore::longHexWraps() {
    QByteArray blob;
    // 200 bytes need 200 * 3 - 1 = 599 characters as a hex list, so several line breaks are
    // certain.
    for (int i = 0; i < 200; ++i) {
        blob += static_cast<char>(i);
    }
    RegStore store;
    QVERIFY(store.load());
    QVERIFY(store.openKey(kProgramKey, true));
    store.writeRaw(QStringLiteral("Blob"), orv::kRegBinary, blob);
    // The long name leaves less room on the first line, so the place of the first break must
    // depend on the name.
    store.writeRaw(QStringLiteral("A rather long value name for a value of type seven"), 7, blob);
    QVERIFY(store.save());
    const QByteArray file = ReadAll(store.path());
    // A break comes after a comma: backslash, line end, two blanks.
    QVERIFY(file.contains(",\\\n  "));
    for (const QByteArray& l : file.split('\n')) {
        // The split removes just the line end, so the limit of 80 includes the backslash.
        QVERIFY2(l.size() <= 80, l.constData());
    }

    RegStore again;
    QVERIFY(again.load());
    QVERIFY(again.openKey(kProgramKey, false));
    QCOMPARE(again.readRaw(QStringLiteral("Blob"))->data, blob);
    QCOMPARE(
        again.readRaw(QStringLiteral("a rather long value name for a value of type seven"))->data,
        blob);
    QVERIFY(again.save());
    QCOMPARE(ReadAll(again.path()), file);
}

void TestRegStore::valueOrderOnReplace() {
    RegStore store;
    QVERIFY(store.load());
    QVERIFY(store.openKey(kProgramKey, true));
    store.writeInteger(QStringLiteral("Top"), 1);
    store.writeInteger(QStringLiteral("Left"), 2);
    store.writeBool(QStringLiteral("ShowToolBar"), true);
    store.writeString(QStringLiteral("Item0"), QStringLiteral("a"));
    // Replacing, also with another type, keeps the place.
    store.writeInteger(QStringLiteral("Top"), 104);
    // A number becomes a string under the same name. Deleting and adding it again would move Left
    // to the end.
    store.writeString(QStringLiteral("Left"), QStringLiteral("now text"));
    store.writeBool(QStringLiteral("ShowToolBar"), false);
    store.writeInteger(QStringLiteral("Retries"), 3);
    // Four names from the first round in their old order, then the one new name at the end.
    QCOMPARE(store.valueNames(), (QStringList{QStringLiteral("Top"), QStringLiteral("Left"),
                                              QStringLiteral("ShowToolBar"),
                                              QStringLiteral("Item0"), QStringLiteral("Retries")}));
    QCOMPARE(store.readInteger(QStringLiteral("Top")), 104);
    QCOMPARE(store.readString(QStringLiteral("Left")), QStringLiteral("now text"));
    QCOMPARE(store.readBool(QStringLiteral("ShowToolBar")), false);

    QString error;
    QVERIFY2(store.save(&error), qPrintable(error));
    // The order in the file is that of valueNames(). Parent keys get sections of their own without
    // values, and a boolean is written as a dword of 0 or 1.
    QCOMPARE(ReadAll(store.path()), QByteArray("REGEDIT4\n"
                                               "\n"
                                               "[HKEY_CURRENT_USER\\Software]\n"
                                               "\n"
                                               "[HKEY_CURRENT_USER\\Software\\Tessarow]\n"
                                               "\n"
                                               "[HKEY_CURRENT_USER\\Software\\Tessarow\\Orvane]\n"
                                               "\"Top\"=dword:00000068\n"
                                               "\"Left\"=\"now text\"\n"
                                               "\"ShowToolBar\"=dword:00000000\n"
                                               "\"Item0\"=\"a\"\n"
                                               "\"Retries\"=dword:00000003\n"
                                               "\n"));
}

void TestRegStore::intermediateKeys() {
    RegStore store;
    QVERIFY(store.load());
    QVERIFY(!store.keyExists(kAgentKey));
    QVERIFY(store.openKey(kAgentKey, true));
    for (const char* key :
         {"\\Software\\", "\\Software\\Tessarow\\", "\\Software\\Tessarow\\Orvane\\",
          "\\Software\\Tessarow\\Orvane\\History Lists\\"}) {
        // The second argument prints the key that is missing.
        QVERIFY2(store.keyExists(QString::fromLatin1(key)), key);
    }
    // Paths without the outer backslashes name the same key.
    QVERIFY(store.keyExists(QStringLiteral("Software\\Tessarow\\Orvane\\History Lists\\hlAgent")));
    // Written before the program key gets its value, to show below that the order of writing does
    // not decide the order of sections.
    store.writeString(QStringLiteral("Item0"), QStringLiteral("10.0.0.1"));
    store.closeKey();
    QVERIFY(store.openKey(QStringLiteral("\\Software\\Tessarow\\Orvane\\History Lists\\hlOid\\"),
                          true));
    store.closeKey();
    QVERIFY(store.openKey(kProgramKey, true));
    // 6000 is 0x1770, the form expected in the file.
    store.writeInteger(QStringLiteral("TimeOut"), 6000);
    store.closeKey();

    QVERIFY(store.save());
    // A key stands before its subkeys, and subkeys stand in the order of their creation, so
    // TimeOut comes before the history lists although it was written last.
    QCOMPARE(ReadAll(store.path()),
             QByteArray("REGEDIT4\n"
                        "\n"
                        "[HKEY_CURRENT_USER\\Software]\n"
                        "\n"
                        "[HKEY_CURRENT_USER\\Software\\Tessarow]\n"
                        "\n"
                        "[HKEY_CURRENT_USER\\Software\\Tessarow\\Orvane]\n"
                        "\"TimeOut\"=dword:00001770\n"
                        "\n"
                        "[HKEY_CURRENT_USER\\Software\\Tessarow\\Orvane\\History Lists]\n"
                        "\n"
                        "[HKEY_CURRENT_USER\\Software\\Tessarow\\Orvane\\History Lists\\hlAgent]\n"
                        "\"Item0\"=\"10.0.0.1\"\n"
                        "\n"
                        "[HKEY_CURRENT_USER\\Software\\Tessarow\\Orvane\\History Lists\\hlOid]\n"
                        "\n"));

    // A file that names a key without its parents: the parents exist as well.
    QVERIFY(
        WriteAll(store.path(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\A\\B]\n\"X\"=\"y\"\n"));
    // load() replaces all that was in the store, so the keys made above are gone and just the
    // content of the new file counts.
    QVERIFY(store.load());
    QVERIFY(store.keyExists(QStringLiteral("\\Software\\A\\")));
    QVERIFY(store.openKey(QStringLiteral("\\Software\\A\\"), false));
    // A key that exists just because of its subkey can be opened and has no values.
    QVERIFY(store.valueNames().isEmpty());
}

void TestRegStore::openKeyKeepsCurrent() {
    RegStore store;
    QVERIFY(store.load());
    QVERIFY(store.openKey(kProgramKey, true));
    QVERIFY(store.hasCurrentKey());
    // Neither a look at another key nor a failed open changes the current key.
    QVERIFY(!store.keyExists(kAgentKey));
    QVERIFY(!store.openKey(kAgentKey, false));
    QVERIFY(store.hasCurrentKey());
    QVERIFY(!store.keyExists(kAgentKey));
    // This write proves where the current key is: Top must land in the program key and not in the
    // one that failed to open.
    store.writeInteger(QStringLiteral("Top"), 5);
    QCOMPARE(store.valueNames(), QStringList{QStringLiteral("Top")});

    // A successful open replaces the current key.
    QVERIFY(store.openKey(kAgentKey, true));
    // The agent key is current now, and a value of its parent is not visible in it.
    QVERIFY(!store.valueExists(QStringLiteral("Top")));
    QVERIFY(store.openKey(kProgramKey, false));
    QCOMPARE(store.readInteger(QStringLiteral("Top")), 5);

    // Loading drops the current key.
    QVERIFY(store.load());
    // The loaded content takes the place of the old tree, so a caller has to open a key again
    // after each load.
    QVERIFY(!store.hasCurrentKey());
}

void TestRegStore::caseInsensitiveNames() {
    RegStore store;
    QVERIFY(store.load());
    QVERIFY(store.openKey(QStringLiteral("\\Software\\Tessarow\\Orvane\\"), true));
    store.writeInteger(QStringLiteral("TimeOut"), 6000);
    store.writeString(QStringLiteral("Item0"), QStringLiteral("a"));
    QVERIFY(store.valueExists(QStringLiteral("timeout")));
    QCOMPARE(store.readInteger(QStringLiteral("TIMEOUT")), 6000);
    // Another spelling meets the same value and replaces its data; the name keeps the spelling it
    // was created with.
    store.writeInteger(QStringLiteral("TIMEOUT"), 7000);
    store.writeString(QStringLiteral("ITEM0"), QStringLiteral("b"));
    QCOMPARE(store.valueNames(), (QStringList{QStringLiteral("TimeOut"), QStringLiteral("Item0")}));
    QCOMPARE(store.readInteger(QStringLiteral("TimeOut")), 7000);

    QVERIFY(store.keyExists(QStringLiteral("\\SOFTWARE\\tessarow\\ORVANE\\")));
    // The existing part of the path is found in spite of its case, and just the last key is new.
    QVERIFY(store.openKey(QStringLiteral("\\software\\TESSAROW\\orvane\\History Lists\\"), true));
    QVERIFY(store.save());
    const QByteArray file = ReadAll(store.path());
    // A second section with other capitals would mean that a second key had been made.
    QCOMPARE(file.count("[HKEY_CURRENT_USER\\Software\\Tessarow\\Orvane]"), 1);
    QVERIFY(file.contains("[HKEY_CURRENT_USER\\Software\\Tessarow\\Orvane\\History Lists]\n"));
    // 7000 is 0x1b58. Both lines show the later data under the first spelling.
    QVERIFY(file.contains("\"TimeOut\"=dword:00001b58\n\"Item0\"=\"b\"\n"));
}

void TestRegStore::roundTripHandWritten() {
    // Canonical form, as a person might keep it: foreign keys and values,
    // including a note between the history items.
    const QByteArray file =
        "REGEDIT4\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software]\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software\\Other Vendor]\n"
        "@=\"default text\"\n"
        "\"Path\"=hex(2):25,48,4f,4d,45,25,00\n"
        "\"Flags\"=hex:00,ff\n"
        "\"Multi\"=hex(7):61,00,62,00,00\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software\\Tessarow]\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software\\Tessarow\\Orvane]\n"
        "\"Top\"=dword:00000068\n"
        "\"Left\"=dword:fffffff6\n"
        "\"WindowState\"=dword:00000001\n"
        "\"Comment\"=\"kept \\\"as is\\\" in C:\\\\Notes\"\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software\\Tessarow\\Orvane\\History Lists]\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software\\Tessarow\\Orvane\\History Lists\\hlAgent]\n"
        "\"Item0\"=\"router.example\"\n"
        "\"Note\"=\"added by hand — ünïcode\"\n"
        "\"Item1\"=\"\"\n"
        "\"Item2\"=hex(1):\n"
        "\n"
        "[HKEY_LOCAL_MACHINE\\Software]\n"
        "\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Stray]\n"
        "\"Odd\"=hex(4):01,02\n"
        "\n";
    const QString path = RegStore::defaultPath();
    QVERIFY(WriteAll(path, file));
    RegStore store;
    QString error;
    QVERIFY2(store.load(&error), qPrintable(error));
    QVERIFY2(store.save(&error), qPrintable(error));
    // Equal byte for byte: order, foreign types, keys under HKEY_LOCAL_MACHINE and the dword of
    // two bytes all survive a load and a save without changes.
    QCOMPARE(ReadAll(path), file);

    // The history key lists the note among the items, in file order, and
    // writing the items leaves the note where it is.
    QVERIFY(store.openKey(kAgentKey, false));
    QCOMPARE(store.valueNames(), (QStringList{QStringLiteral("Item0"), QStringLiteral("Note"),
                                              QStringLiteral("Item1"), QStringLiteral("Item2")}));
    QStringList texts;
    for (const QString& name : store.valueNames()) {
        // The note is read like the items, since it is a string too, so there are four texts and
        // not three.
        texts << store.readString(name);
    }
    QCOMPARE(texts,
             (QStringList{QStringLiteral("router.example"),
                          QString::fromUtf8("added by hand — ünïcode"), QString(), QString()}));
    // The texts move by one place because the note counts as the second: Item1 takes the text of
    // the note, Item2 the empty text of Item1, and Item3 is new.
    for (int i = 0; i < 4; ++i) {
        store.writeString(QStringLiteral("Item%1").arg(i), texts[i]);
    }
    store.closeKey();
    QVERIFY(store.save());
    // Item2 was hex(1): without any bytes and is "" now, because writeString() stores a closing
    // zero even for an empty text. Item3 goes to the end, and Note keeps its place.
    QVERIFY(
        ReadAll(path).contains("[HKEY_CURRENT_USER\\Software\\Tessarow\\Orvane\\History "
                               "Lists\\hlAgent]\n"
                               "\"Item0\"=\"router.example\"\n"
                               "\"Note\"=\"added by hand — ünïcode\"\n"
                               "\"Item1\"=\"added by hand — ünïcode\"\n"
                               "\"Item2\"=\"\"\n"
                               "\"Item3\"=\"\"\n"
                               "\n"));
    // Writing in one key must not change the odd value in another.
    QVERIFY(
        ReadAll(path).contains("[HKEY_LOCAL_MACHINE\\Software\\Stray]\n\"Odd\"=hex(4):01,02\n"));
}

void TestRegStore::roundTripNormalizes() {
    // CR LF ends, comments, blank lines, spacing and short forms are read, and
    // written back in the canonical form; no key or value is lost.
    const QString path = RegStore::defaultPath();
    QVERIFY(WriteAll(path,
                     "REGEDIT4\r\n"
                     "; settings\r\n"
                     "[HKEY_CURRENT_USER\\Software]\r\n"
                     "[HKEY_CURRENT_USER\\Software\\Tessarow\\Orvane]\r\n"
                     "\r\n\r\n"
                     "  \"Top\" = DWORD:68\r\n"
                     "\"Blob\"=HEX:01,\\\r\n"
                     "     02\r\n"
                     "\"Str\"=hex(1):41,00\r\n"
                     "\"=\"=\"\"\r\n"));
    RegStore store;
    QVERIFY(store.load());
    QVERIFY(store.save());
    // The key that was left out between the two gets its section. DWORD:68 is filled up to eight
    // digits, the two hex lines become one, and 41,00 turns into "A". The last value has = as its
    // name, which works because a name ends at its closing quote and not at the first equals sign.
    QCOMPARE(ReadAll(path), QByteArray("REGEDIT4\n"
                                       "\n"
                                       "[HKEY_CURRENT_USER\\Software]\n"
                                       "\n"
                                       "[HKEY_CURRENT_USER\\Software\\Tessarow]\n"
                                       "\n"
                                       "[HKEY_CURRENT_USER\\Software\\Tessarow\\Orvane]\n"
                                       "\"Top\"=dword:00000068\n"
                                       "\"Blob\"=hex:01,02\n"
                                       "\"Str\"=\"A\"\n"
                                       "\"=\"=\"\"\n"
                                       "\n"));
}

void TestRegStore::duplicatesMerge() {
    // As when a registry export is imported: a key named twice is one key, and a
    // value named twice takes the later data at its first place.
    QVERIFY(WriteAll(RegStore::defaultPath(),
                     "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Tessarow\\Orvane]\n"
                     "\"Top\"=dword:00000001\n\"Left\"=dword:00000002\n\n"
                     "[HKEY_CURRENT_USER\\Software\\Tessarow\\ORVANE]\n"
                     "\"TOP\"=dword:00000003\n\"Width\"=dword:00000004\n"));
    RegStore store;
    QVERIFY(store.load());
    QVERIFY(store.openKey(kProgramKey, false));
    // Width from the second section joins the first one, and Top keeps its first spelling in spite
    // of TOP further down.
    QCOMPARE(store.valueNames(),
             (QStringList{QStringLiteral("Top"), QStringLiteral("Left"), QStringLiteral("Width")}));
    // The later line wins: 3 and not 1.
    QCOMPARE(store.readInteger(QStringLiteral("Top")), 3);
}

void TestRegStore::saveMode0600() {
    const QString path = RegStore::defaultPath();
    RegStore store;
    QVERIFY(store.load());
    QVERIFY(store.openKey(QStringLiteral("\\Software\\Tessarow\\Orvane\\History "
                                         "Lists\\hlCommunity\\"),
                          true));
    store.writeString(QStringLiteral("Item0"), QStringLiteral("s3cret"));
    const mode_t oldMask = ::umask(0);  // the file mode must not depend on the umask
    // The result is kept and checked later, because a failing QVERIFY would leave the function
    // with the umask still at 0.
    const bool saved = store.save();
    ::umask(oldMask);
    QVERIFY(saved);
    QCOMPARE(Mode(path), 0600);
    // Nothing but the settings file may remain; a leftover temporary file would hold the same
    // text.
    QCOMPARE(Entries(folder()), QStringList{QStringLiteral("Orvane.reg")});

    // An old file readable by others is replaced by one that is not.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
    QVERIFY(store.load());
    QVERIFY(store.save());
    // The store was saved without any change, yet the mode is strict again: it does not come from
    // the old file.
    QCOMPARE(Mode(path), 0600);
    QCOMPARE(Entries(folder()), QStringList{QStringLiteral("Orvane.reg")});
    QVERIFY(ReadAll(path).contains("\"Item0\"=\"s3cret\""));
}

void TestRegStore::saveIntoFileParentFails() {
    // The configuration folder is a plain file: nothing can be created below it.
    const QString plain = m_home->path() + QStringLiteral("/plain");
    QVERIFY(WriteAll(plain, "x"));
    // Replaces the value set by init(), which sets it again before the next test.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(plain));
    RegStore store;
    QCOMPARE(store.path(), plain + QStringLiteral("/Tessarow/Orvane.reg"));
    QString error;
    // A path that leads through a plain file counts as a missing file, so the problem shows up at
    // the save.
    QVERIFY(store.load(&error));  // nothing stored yet
    QVERIFY(store.openKey(kProgramKey, true));
    store.writeInteger(QStringLiteral("Top"), 1);
    QVERIFY(!store.save(&error));
    // The third text is the system's message for ENOTDIR: the folder cannot be made because its
    // parent is a plain file.
    QCOMPARE(error,
             QStringLiteral("Cannot save the settings file '%1': cannot create the folder "
                            "'%2': %3.")
                 .arg(store.path(), plain + QStringLiteral("/Tessarow"), qt_error_string(ENOTDIR)));
    // The file that stands in the way must neither be changed nor removed.
    QCOMPARE(ReadAll(plain), QByteArray("x"));
    QCOMPARE(Entries(m_home->path()), QStringList{QStringLiteral("plain")});
}

void TestRegStore::saveWriteFailureKeepsOldFile() {
    // A file size limit makes the new file's writing fail, also for root.
    const QString path = RegStore::defaultPath();
    RegStore store;
    QVERIFY(store.load());
    QVERIFY(store.openKey(kProgramKey, true));
    store.writeInteger(QStringLiteral("Top"), 1);
    QVERIFY(store.save());
    // Taken before the failing save, to compare with afterwards.
    const QByteArray old = ReadAll(path);

    // 200 characters make the new file much longer than the 16 bytes allowed below.
    store.writeString(QStringLiteral("Item0"), QString(200, u'x'));
    struct rlimit saved {};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
    struct rlimit small = saved;
    // Just the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without special rights.
    small.rlim_cur = 16;
    // By default this signal ends the process when a write passes the limit. Ignored, the write
    // fails with EFBIG instead and save() can report it.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
    QString error;
    // The result is checked after the limit and the handler are restored. Otherwise a failed check
    // would leave the limit on for the tests that follow and for any log file.
    const bool ok = store.save(&error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!ok);
    QCOMPARE(error, QStringLiteral("Cannot save the settings file '%1': cannot write the new "
                                   "file: %2.")
                        .arg(path, qt_error_string(EFBIG)));
    // The old settings are still complete, so a failed save costs just the latest changes.
    QCOMPARE(ReadAll(path), old);
    // The partly written new file must have been removed.
    QCOMPARE(Entries(folder()), QStringList{QStringLiteral("Orvane.reg")});

    // Once the limit is gone the same store saves.
    QVERIFY2(store.save(&error), qPrintable(error));
    // Item0 was still in memory after the failure, so the second attempt writes it without a new
    // load.
    QVERIFY(ReadAll(path).contains("\"Item0\"=\"xxxx"));
}

// Makes a main() without a graphical application. The moc code included below belongs to the class
// with Q_OBJECT defined in this source file.
QTEST_GUILESS_MAIN(TestRegStore)
#include "tst_regstore.moc"
