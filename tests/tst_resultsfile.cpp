// The results file: the name rule, the bytes written, the file replaced as a
// whole (through links, keeping its mode), and the failures with their texts.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <vector>

#include "FileSizeLimit.h"
#include "results/ResultsFile.h"

using orv::ResultRow;
using orv::ResultsFileError;

namespace {

// A file that cannot be opened gives a marker text instead of an empty array, so it is not
// mistaken for an empty file. Nothing is opened in text mode, so CR LF comes back as written.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray("<cannot read>");
    }
    return file.readAll();
}

// True only if the file opened and took all the bytes. The file is closed on return, so what
// saveResults() finds afterwards is complete.
bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// Reading the folder needs a descriptor of its own, which may be counted too. The number is
// therefore useful just for comparing two calls, one before and one after a save.
int OpenDescriptors() {
    return QDir(QStringLiteral("/proc/self/fd"))
        .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)
        .size();
}

// The names in a folder, hidden ones included, sorted.
QStringList FolderEntries(const QString& folder) {
    // System is needed for links that point to nothing, which Qt otherwise leaves out;
    // symbolicLinks() has such a link. Hidden shows a temporary file whose name starts with a dot.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Rows of about 60 bytes each, numbered so that every line differs.
std::vector<ResultRow> NumberedRows(int count) {
    std::vector<ResultRow> rows;
    for (int i = 0; i < count; ++i) {
        // Row 0 gives a line of 62 bytes with its separators and CR LF. The lines grow slowly as
        // the numbers get more digits, and the size limits in failureKeepsTheOldFile_data() count
        // on these lengths.
        rows.push_back({QStringLiteral(".1.3.6.1.4.1.99999.1.%1").arg(i),
                        QStringLiteral("enterprises.99999.1.%1").arg(i), QStringLiteral("INTEGER"),
                        QString::number(i * 7)});
    }
    return rows;
}

}  // namespace

// Most functions share m_dir and keep apart by using different file names, as nothing is removed
// between them. Those that compare a folder's whole listing make a temporary folder of their own.
class TestResultsFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void fileName_data();
    void fileName();

    void writesRowsByteForByte();
    void emptyListGivesEmptyFile_data();
    void emptyListGivesEmptyFile();
    void truncatesLongerFile();
    void newFileFollowsUmask_data();
    void newFileFollowsUmask();

    void errorText_data();
    void errorText();
    void failures_data();
    void failures();
    void failureKeepsTheOldFile_data();
    void failureKeepsTheOldFile();
    void replacedWholeLeavesNothingElse();
    void keepsPermissions_data();
    void keepsPermissions();
    void symbolicLinks_data();
    void symbolicLinks();
    void deviceIsWrittenInPlace();
    void readOnlyFileIsDenied();
    void readOnlyFolder();

private:
    // Saves `rows` to `path`, expecting a failure with `text` and `err`.
    void expectFailure(const QString& path, const std::vector<ResultRow>& rows, const QString& text,
                       int err);

    QTemporaryDir m_dir;
};

// Makes the obstacles that failures() runs into: a folder in the place of a file, a file in the
// place of a folder, and a link that leads nowhere.
void TestResultsFile::initTestCase() {
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
    QVERIFY(WriteAll(m_dir.filePath(QStringLiteral("plain")), "not a folder"));
    // The link holds the relative name "loop", which is looked up in its own folder and so leads
    // back to itself; following it ends in ELOOP.
    QCOMPARE(
        ::symlink("loop", QFile::encodeName(m_dir.filePath(QStringLiteral("loop"))).constData()),
        0);
}

void TestResultsFile::fileName_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");

    QTest::newRow("no extension") << "results"
                                  << "results.orv";
    QTest::newRow("other extension") << "results.txt"
                                     << "results.orv";
    QTest::newRow("ending in a dot") << "results."
                                     << "results.orv";
    // Just ".txt" is exchanged, so the earlier ".orv" stays and the result has it twice.
    QTest::newRow("only the last extension counts") << "results.orv.txt"
                                                    << "results.orv.orv";
    // The extension is recognised in any letter case, and the name is then left exactly as it was
    // chosen.
    QTest::newRow("upper case kept") << "results.ORV"
                                     << "results.ORV";
    QTest::newRow("mixed case kept") << "results.oRv"
                                     << "results.oRv";
    QTest::newRow("lower case kept") << "/tmp/results.orv"
                                     << "/tmp/results.orv";
    // The last dot of this path belongs to the folder. Cutting there would give "/my.orv", so the
    // dot must be looked for in the file name alone.
    QTest::newRow("dot in a folder, no extension") << "/my.data/results"
                                                   << "/my.data/results.orv";
    QTest::newRow("dot in a folder, other extension") << "/my.data/results.txt"
                                                      << "/my.data/results.orv";
    // The extension is compared as a whole; starting with ".orv" is not enough.
    QTest::newRow("longer extension") << "/x/results.orvx"
                                      << "/x/results.orv";
}

void TestResultsFile::fileName() {
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QCOMPARE(orv::resultsFileName(chosen), written);
}

void TestResultsFile::writesRowsByteForByte() {
    const QString path = m_dir.filePath(QStringLiteral("rows.orv"));
    const std::vector<ResultRow> rows = {
        {".1.3.6.1.2.1.1.1.0", "sysDescr.0", "OCTET STRING", "Linux box"},
        // Non-ASCII text: o-umlaut, sharp s and two CJK characters.
        {".1.3.6.1.2.1.1.5.0", "sysName.0", "OCTET STRING",
         QStringLiteral("Gr\u00F6\u00DFe \u65E5\u672C")},
        // Empty Name, a Value holding the separator, blanks and quotes kept.
        {".1.3.6.1.4.1.99999.1", "", "OCTET STRING", "  a = \"b\" = c  "},
        // NULL: empty Value.
        {".1.3.6.1.4.1.99999.2", "", "NULL", ""},
        // Longer than any small write buffer.
        {".1.3.6.1.4.1.99999.3", "long", "OCTET STRING", QString(300, QLatin1Char('x'))},
    };
    // The text is UTF-8, each line ends in CR LF, and nothing is quoted or escaped, so the
    // separator inside a value stays as it is. An empty Name still leaves both blanks around it.
    // The literal is split after \x9F because the "e" that follows is a hex digit and would be
    // read as part of the escape.
    const QByteArray expected =
        ".1.3.6.1.2.1.1.1.0 = sysDescr.0 = OCTET STRING = Linux box\r\n"
        ".1.3.6.1.2.1.1.5.0 = sysName.0 = OCTET STRING = Gr\xC3\xB6\xC3\x9F"
        "e \xE6\x97\xA5\xE6\x9C\xAC\r\n"
        ".1.3.6.1.4.1.99999.1 =  = OCTET STRING =   a = \"b\" = c  \r\n"
        ".1.3.6.1.4.1.99999.2 =  = NULL = \r\n"
        ".1.3.6.1.4.1.99999.3 = long = OCTET STRING = " +
        QByteArray(300, 'x') + "\r\n";

    // The same number after the save shows that the file, and any helper file, was closed again.
    const int before = OpenDescriptors();
    orv::saveResults(path, rows);
    QCOMPARE(OpenDescriptors(), before);
    QCOMPARE(ReadAll(path), expected);
}

void TestResultsFile::emptyListGivesEmptyFile_data() {
    // A null array and an empty one are different here: isNull() is what decides whether an
    // earlier file is made.
    QTest::addColumn<QByteArray>("earlier");  // null: no file before
    QTest::newRow("new file") << QByteArray();
    QTest::newRow("replaces earlier content") << QByteArray(".1.3 = a = b = c\r\n");
}

void TestResultsFile::emptyListGivesEmptyFile() {
    QFETCH(QByteArray, earlier);
    // The row's name is part of the file name, so the "new file" case does not find a file left by
    // the other one.
    const QString path =
        m_dir.filePath(QStringLiteral("empty-%1.orv").arg(QTest::currentDataTag()));
    if (!earlier.isNull()) {
        QVERIFY(WriteAll(path, earlier));
    }
    orv::saveResults(path, {});
    // Checked on its own, because QFileInfo also gives size 0 for a file that does not exist.
    QVERIFY(QFile::exists(path));
    QCOMPARE(QFileInfo(path).size(), 0);
}

void TestResultsFile::truncatesLongerFile() {
    const QString path = m_dir.filePath(QStringLiteral("longer.orv"));
    // Far longer than the single line saved next; writing over the start without truncating would
    // leave a tail of z's.
    QVERIFY(WriteAll(path, QByteArray(5000, 'z')));
    orv::saveResults(path, {{".1.3.6.1.2.1.1.3.0", "sysUpTime.0", "TimeTicks", "42"}});
    QCOMPARE(ReadAll(path), QByteArray(".1.3.6.1.2.1.1.3.0 = sysUpTime.0 = TimeTicks = 42\r\n"));
}

void TestResultsFile::newFileFollowsUmask_data() {
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("mode");
    // A new file asks for 0666 and the umask takes bits away: 0666 without 022 is 0644. A file
    // created as 0600 and then renamed into place would fail here unless its mode were set.
    QTest::newRow("022") << 022 << 0644;
    QTest::newRow("077") << 077 << 0600;
    QTest::newRow("000") << 0 << 0666;
}

void TestResultsFile::newFileFollowsUmask() {
    QFETCH(int, mask);
    QFETCH(int, mode);
    const QString path = m_dir.filePath(QStringLiteral("mode-%1.orv").arg(QTest::currentDataTag()));
    // The umask belongs to the whole process, so it is put back right after the save and before
    // any check can leave the function.
    const mode_t old = ::umask(static_cast<mode_t>(mask));
    orv::saveResults(path, NumberedRows(1));
    ::umask(old);
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    // st_mode holds the file type as well; the mask leaves the nine permission bits.
    QCOMPARE(static_cast<int>(info.st_mode & 0777), mode);
}

// Codes that mean the same to the user share one text. A code outside these groups is shown by its
// number.
void TestResultsFile::errorText_data() {
    QTest::addColumn<int>("err");
    QTest::addColumn<QString>("text");
    QTest::newRow("ENOENT") << ENOENT << "Invalid filename";
    QTest::newRow("ENOTDIR") << ENOTDIR << "Invalid filename";
    QTest::newRow("EACCES") << EACCES << "File access denied";
    QTest::newRow("EPERM") << EPERM << "File access denied";
    QTest::newRow("EROFS") << EROFS << "File access denied";
    QTest::newRow("EMFILE") << EMFILE << "Too many open files";
    QTest::newRow("ENFILE") << ENFILE << "Too many open files";
    QTest::newRow("ENOSPC") << ENOSPC << "Disk full";
    QTest::newRow("EDQUOT") << EDQUOT << "Disk full";
    // Linux numbers of the codes without a text of their own.
    QTest::newRow("EIO") << EIO << "I/O error 5";
    QTest::newRow("EISDIR") << EISDIR << "I/O error 21";
    QTest::newRow("EFBIG") << EFBIG << "I/O error 27";
    QTest::newRow("large code, no grouping") << 12345 << "I/O error 12345";
}

void TestResultsFile::errorText() {
    QFETCH(int, err);
    QFETCH(QString, text);
    // Only the number is passed, so codes that are hard to cause on a real disk can be tested too.
    QCOMPARE(orv::ioErrorText(err), text);
}

// A failed check in here leaves this helper but not the test that called it; the test is still
// counted as failed.
void TestResultsFile::expectFailure(const QString& path, const std::vector<ResultRow>& rows,
                                    const QString& text, int err) {
    const int before = OpenDescriptors();
    // Without the flag a save that succeeds would pass unnoticed, because the checks in the
    // handler would never run.
    bool thrown = false;
    try {
        orv::saveResults(path, rows);
    } catch (const ResultsFileError& e) {
        thrown = true;
        // The text is available in two forms, text() and what(), and the two must agree; what() is
        // read as UTF-8.
        QCOMPARE(e.text(), text);
        QCOMPARE(e.error(), err);
        QCOMPARE(QString::fromUtf8(e.what()), text);
    }
    QVERIFY2(thrown, "saveResults did not fail");
    // Counted after the exception was handled, so a descriptor left open on the error path shows
    // up here.
    QCOMPARE(OpenDescriptors(), before);
}

void TestResultsFile::failures_data() {
    QTest::addColumn<QString>("path");  // %1 stands for the temporary folder
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<int>("err");
    QTest::addColumn<QString>("text");

    QTest::newRow("missing folder")
        << "%1/no-such-folder/results.orv" << 3 << ENOENT << "Invalid filename";
    QTest::newRow("folder as target") << "%1/folder" << 3 << EISDIR << "I/O error 21";
    QTest::newRow("regular file used as folder")
        << "%1/plain/results.orv" << 3 << ENOTDIR << "Invalid filename";
    // 40 is ELOOP on Linux, a code without a text of its own.
    QTest::newRow("link to itself") << "%1/loop" << 3 << ELOOP << "I/O error 40";
    // One short row stays in the buffer until the close.
    QTest::newRow("full device, shows at the close") << "/dev/full" << 1 << ENOSPC << "Disk full";
    // Far more than any write buffer holds: fails during the rows.
    QTest::newRow("full device, shows at a write") << "/dev/full" << 5000 << ENOSPC << "Disk full";
}

void TestResultsFile::failures() {
    QFETCH(QString, path);
    QFETCH(int, rowCount);
    QFETCH(int, err);
    QFETCH(QString, text);
    if (path == QLatin1String("/dev/full") && !QFile::exists(path)) {
        QSKIP("This system has no /dev/full");
    }
    // Just the paths in the temporary folder have a place for the argument; calling arg() on
    // "/dev/full" would make Qt print a warning.
    if (path.contains(QLatin1String("%1"))) {
        path = path.arg(m_dir.path());
    }
    expectFailure(path, NumberedRows(rowCount), text, err);
}

void TestResultsFile::failureKeepsTheOldFile_data() {
    QTest::addColumn<QByteArray>("earlier");  // null: no file before
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<int>("limit");
    // A limit inside a line and not on a buffer boundary: the write that
    // crosses it is cut short, the next one fails.
    QTest::newRow("earlier file, fails at a write") << QByteArray("kept\r\n") << 200 << 1001;
    QTest::newRow("no file before, fails at a write") << QByteArray() << 200 << 1001;
    // One short row stays in the buffer until the close.
    QTest::newRow("earlier file, fails at the close") << QByteArray("kept\r\n") << 1 << 10;
    // 3000 bytes could not be written back under a limit of 1001, so the old content survives just
    // when the save leaves that file alone until the new one is complete.
    QTest::newRow("earlier file longer than the limit") << QByteArray(3000, 'k') << 200 << 1001;
}

// A write that fails part-way (as on a full disk) leaves the earlier file as
// it was, or no file where there was none, and nothing else in the folder.
void TestResultsFile::failureKeepsTheOldFile() {
    QFETCH(QByteArray, earlier);
    QFETCH(int, rowCount);
    QFETCH(int, limit);
    // A folder of its own, so that its listing can be compared as a whole before and after.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("results.orv"));
    if (!earlier.isNull()) {
        QVERIFY(WriteAll(path, earlier));
    }
    const QStringList before = FolderEntries(dir.path());
    {
        // The limit applies to the whole process, so it is kept to this block; the checks and the
        // second save below run without it.
        orv::test::FileSizeLimit sizeLimit(static_cast<rlim_t>(limit));
        QVERIFY(sizeLimit.ok());
        expectFailure(path, NumberedRows(rowCount), QStringLiteral("I/O error 27"), EFBIG);
    }
    // The same names as before mean that no partly written helper file was left and no file was
    // created where none had been.
    QCOMPARE(FolderEntries(dir.path()), before);
    if (earlier.isNull()) {
        QVERIFY(!QFileInfo::exists(path));
    } else {
        QCOMPARE(ReadAll(path), earlier);
    }
    // Without the limit the same save goes through.
    orv::saveResults(path, NumberedRows(rowCount));
    // Each row ends in one CR LF, so the count of them is the count of rows written.
    QCOMPARE(ReadAll(path).count("\r\n"), rowCount);
}

void TestResultsFile::replacedWholeLeavesNothingElse() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("results.orv"));
    QVERIFY(WriteAll(path, QByteArray(5000, 'z')));
    orv::saveResults(path, NumberedRows(3));
    // A helper file used for the replacement must be gone or renamed by now; the listing would
    // show it even with a hidden name.
    QCOMPARE(FolderEntries(dir.path()), QStringList{QStringLiteral("results.orv")});
    QCOMPARE(ReadAll(path).count("\r\n"), 3);
}

// A new file under the umask 022 would get 0644, which is none of these modes. 0600 would be
// widened, 0660 would lose the group's write bit and 0755 its execute bits.
void TestResultsFile::keepsPermissions_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("0640") << 0640;
    QTest::newRow("0600") << 0600;
    QTest::newRow("0660") << 0660;
    QTest::newRow("0755") << 0755;
    QTest::newRow("0604") << 0604;
}

// An existing file keeps its mode, whatever the umask would give a new one.
void TestResultsFile::keepsPermissions() {
    QFETCH(int, mode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("results.orv"));
    QVERIFY(WriteAll(path, "old\r\n"));
    const QByteArray native = QFile::encodeName(path);
    // chmod() is not subject to the umask, so the file has exactly the mode of the data row.
    QCOMPARE(::chmod(native.constData(), static_cast<mode_t>(mode)), 0);
    const mode_t old = ::umask(022);
    orv::saveResults(path, NumberedRows(2));
    ::umask(old);
    struct stat info {};
    QCOMPARE(::stat(native.constData(), &info), 0);
    // The wider mask takes in the set-user-ID, set-group-ID and sticky bits, so the file must not
    // have gained one of those either.
    QCOMPARE(static_cast<int>(info.st_mode & 07777), mode);
    QCOMPARE(ReadAll(path).count("\r\n"), 2);
}

void TestResultsFile::symbolicLinks_data() {
    QTest::addColumn<QString>("linkTo");     // what the link "results.orv" holds
    QTest::addColumn<QString>("target");     // the file written, in the test's folder
    QTest::addColumn<bool>("targetBefore");  // whether it exists before the save
    QTest::newRow("relative") << "data/real.orv"
                              << "data/real.orv" << true;
    QTest::newRow("absolute") << "%1/data/real.orv"
                              << "data/real.orv" << true;
    // "data/second.orv" is itself a link holding "real.orv". That name counts from the folder
    // "data" where the second link lies; taken from the top folder it would name another file.
    QTest::newRow("link to a link") << "data/second.orv"
                                    << "data/real.orv" << true;
    // The link points to nothing before the save, which then has to create the file at the far end
    // and not put one in the link's place.
    QTest::newRow("to a file not there yet") << "data/new.orv"
                                             << "data/new.orv" << false;
}

// Saving through a symbolic link replaces the file it points to; the link
// stays, and neither folder keeps anything else.
void TestResultsFile::symbolicLinks() {
    QFETCH(QString, linkTo);
    QFETCH(QString, target);
    QFETCH(bool, targetBefore);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("data")));
    const QString real = dir.filePath(QStringLiteral("data/real.orv"));
    // Made in all cases, also where the link points to new.orv; the folder "data" then holds
    // real.orv and second.orv before the save.
    QVERIFY(WriteAll(real, "old\r\n"));
    // 0600 is narrower than what a new file gets under a usual umask, so a mode that was not
    // carried over is noticed at the end.
    QCOMPARE(::chmod(QFile::encodeName(real).constData(), 0600), 0);
    QCOMPARE(::symlink("real.orv", QFile::encodeName(dir.filePath("data/second.orv")).constData()),
             0);
    const QString link = dir.filePath(QStringLiteral("results.orv"));
    QCOMPARE(::symlink(QFile::encodeName(linkTo.arg(dir.path())).constData(),
                       QFile::encodeName(link).constData()),
             0);
    // Makes sure that the case is set up as its row says before anything is saved.
    QCOMPARE(QFileInfo::exists(dir.filePath(target)), targetBefore);
    const QStringList top = FolderEntries(dir.path());
    const QString linked = QFileInfo(link).symLinkTarget();
    const QStringList data = FolderEntries(dir.filePath(QStringLiteral("data")));

    orv::saveResults(link, NumberedRows(2));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), linked);
    // Read once by its real path and once through the link: both have to give the new rows, which
    // shows that the link still leads to the file written.
    const QByteArray written = ReadAll(dir.filePath(target));
    QCOMPARE(written.count("\r\n"), 2);
    QCOMPARE(ReadAll(link), written);
    QCOMPARE(FolderEntries(dir.path()), top);
    // Where the target was missing, its name is the one addition allowed in "data". The list is
    // sorted again because FolderEntries() returns sorted names: new.orv, real.orv, second.orv.
    QStringList expected = data;
    if (!targetBefore) {
        expected << QFileInfo(target).fileName();
        expected.sort();
    }
    QCOMPARE(FolderEntries(dir.filePath(QStringLiteral("data"))), expected);
    // Just an earlier file has a mode to keep; a newly created one follows the umask.
    if (targetBefore) {
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(real).constData(), &info), 0);
        QCOMPARE(static_cast<int>(info.st_mode & 07777), 0600);
    }
}

// A device cannot be replaced by renaming: it is written in place and stays.
void TestResultsFile::deviceIsWrittenInPlace() {
    const QString path = QStringLiteral("/dev/null");
    struct stat before {};
    QCOMPARE(::stat("/dev/null", &before), 0);
    orv::saveResults(path, NumberedRows(3));
    struct stat after {};
    QCOMPARE(::stat("/dev/null", &after), 0);
    // Still a character device with the same device number and inode, so the node was written to
    // and not exchanged. A rename would have left a regular file with another inode under this
    // name.
    QVERIFY(S_ISCHR(after.st_mode));
    QCOMPARE(after.st_rdev, before.st_rdev);
    QCOMPARE(after.st_ino, before.st_ino);
}

void TestResultsFile::readOnlyFileIsDenied() {
    const QString path = m_dir.filePath(QStringLiteral("readonly.orv"));
    QVERIFY(WriteAll(path, "kept\r\n"));
    QVERIFY(QFile::setPermissions(
        path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // Root may write in spite of the permission bits, so the test tries it out instead of asking
    // for the user ID.
    const int probe = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (probe >= 0) {
        ::close(probe);
        QSKIP("This process may write read-only files (root), so no access error can be caused");
    }
    // The folder is writable, so renaming a new file over this one would work. The refusal has to
    // come from the mode of the file itself.
    expectFailure(path, NumberedRows(2), QStringLiteral("File access denied"), EACCES);
    QCOMPARE(ReadAll(path), QByteArray("kept\r\n"));
}

// In a folder where no file may be created, a new file is refused, and an
// existing file that may be written is still saved (in place).
void TestResultsFile::readOnlyFolder() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("results.orv"));
    // Written while the folder still allows it; afterwards no file can be created there.
    QVERIFY(WriteAll(path, "old\r\n"));
    const QByteArray folder = QFile::encodeName(dir.path());
    // 0555 lets the folder be listed and entered, but no name in it can be added, removed or
    // exchanged.
    QCOMPARE(::chmod(folder.constData(), 0555), 0);
    // Tries to create a file, since the permission bits do not stop root. If it works, the probe
    // is removed and the folder made writable again before the test is skipped.
    const int probe = ::open((folder + "/probe").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (probe >= 0) {
        ::close(probe);
        ::unlink((folder + "/probe").constData());
        ::chmod(folder.constData(), 0700);
        QSKIP("This process may create files in read-only folders (root)");
    }
    expectFailure(dir.filePath(QStringLiteral("new.orv")), NumberedRows(2),
                  QStringLiteral("File access denied"), EACCES);
    // Neither a helper file nor a rename is possible here, so the save has to write into the
    // existing file.
    orv::saveResults(path, NumberedRows(2));
    // The file is read and the folder's mode put back before the result is checked: a failed check
    // leaves the function at once, and the temporary folder could then not be removed.
    const QByteArray written = ReadAll(path);
    QCOMPARE(::chmod(folder.constData(), 0700), 0);
    QCOMPARE(written.count("\r\n"), 2);
    // Neither the refused new.orv nor a helper file may be there.
    QCOMPARE(FolderEntries(dir.path()), QStringList{QStringLiteral("results.orv")});
}

// This main function creates no application object, so saving and the error texts are tested
// without one.
QTEST_APPLESS_MAIN(TestResultsFile)
#include "tst_resultsfile.moc"
