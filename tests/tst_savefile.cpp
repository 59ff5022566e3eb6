// Save and Save As from the main window: the file dialog, the names under which
// results are written, the bytes, the question before a renamed file is
// replaced, and write failures as the user sees them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <thread>

#include "FileSizeLimit.h"
#include "GuiFixture.h"
#include "MainWindow.h"
#include "render/Render.h"
#include "results/ResultModel.h"

using orv::ResultRow;
using orv::test::chooseFile;
using orv::test::GuiFixture;
using orv::test::ModalDriver;

namespace {

// The file dialog: Cancel.
ModalDriver::Handler cancelDialog() {
    // The handler works on the window it is given. A failed check in it returns from this lambda
    // only, not from the test function that added the handler.
    return [](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY2(dialog, w->metaObject()->className());
        // Queued, so the handler returns to the event loop before the dialog closes.
        QMetaObject::invokeMethod(dialog, &QFileDialog::reject, Qt::QueuedConnection);
    };
}

// A copy of what a message box showed, taken while it was open, so that a test can check it after
// execute() has returned. The defaults, an empty text and NoIcon, remain when no box was answered.
struct Shown {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool busyCursor = false;
};

// A message box: notes what it shows and presses `answer`.
ModalDriver::Handler answerBox(QMessageBox::StandardButton answer, Shown* shown) {
    // `shown` is kept as a plain pointer: the struct it points to must live until the handler has
    // run. The tests keep it as a local that outlasts the execute() call.
    return [answer, shown](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY2(box, w->metaObject()->className());
        shown->title = box->windowTitle();
        shown->text = box->text();
        shown->icon = box->icon();
        shown->buttons = box->standardButtons();
        // True for an override cursor of whatever shape; busyCursorWhileWriting() is the test that
        // checks the shape.
        shown->busyCursor = QApplication::overrideCursor() != nullptr;
        // button() gives null when the box has no such standard button. The texts are noted before
        // this point, so a test can still report them.
        QAbstractButton* button = box->button(answer);
        QVERIFY(button);
        QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
    };
}

// A file that cannot be opened gives a marker text, not an empty array. Otherwise a missing file
// would pass for a saved empty list.
QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray("<cannot read>");
    }
    return file.readAll();
}

// False when the file cannot be opened or takes fewer bytes than given. Leaving the function
// closes the file, so the bytes are in place for the Save that follows.
bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// The expected line is put together here and not by the program's own rendering, so a change of
// the format there fails the tests. Row 2 of numberedRow() gives ".1.3.6.1.4.1.99999.1.2.0 =
// SNMPv2-SMI::enterprises.99999.1.2.0 = INTEGER = 14" and a CR LF.
QByteArray line(const ResultRow& r) {
    return (r.oid + QStringLiteral(" = ") + r.name + QStringLiteral(" = ") + r.type +
            QStringLiteral(" = ") + r.value)
               .toUtf8() +
           "\r\n";
}

// The number goes into the OID, the name and the value, so a row that is lost, doubled or out of
// place shows up when the bytes are compared.
ResultRow numberedRow(int i) {
    return {QStringLiteral(".1.3.6.1.4.1.99999.1.%1.0").arg(i),
            QStringLiteral("SNMPv2-SMI::enterprises.99999.1.%1.0").arg(i),
            QStringLiteral("INTEGER"), QString::number(i * 7)};
}

}  // namespace

// Lets the row list be a column of contents_data(): QTest stores table values by meta type, and
// QFETCH takes them out the same way.
Q_DECLARE_METATYPE(QList<ResultRow>)

class TestSaveFile : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test calls init() and cleanup() around each test function, and around each row of a _data
    // table, so files and names do not carry over from one row to the next.
    void init();
    void cleanup();

    void saveWithoutNameAsksAndCancelChangesNothing();
    void saveAsOffersCurrentName();
    // Qt Test finds the table by the _data suffix: names() runs once per row added here. The two
    // names must stay in step.
    void names_data();
    void names();
    void contents_data();
    void contents();
    void saveAfterSaveAsNeedsNoDialog();
    void renamedNameExists_data();
    void renamedNameExists();
    void chosenNameExistsIsAskedByTheDialog();
    void failures_data();
    void failures();
    void failureAfterSaveAsKeepsName();
    void failurePartWayKeepsTheOldFile();
    void busyCursorWhileWriting();

private:
    void addRows(int count);
    QByteArray expectedBytes() const;
    // Only builds the path; the file need not exist. Usable between init() and cleanup(), while
    // m_dir is set.
    QString filePath(const QString& name) const { return m_dir->filePath(name); }

    GuiFixture gui;
    // Replaced for each run; resetting it removes the folder with everything in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousFolder;
};

void TestSaveFile::initTestCase() {
    QVERIFY(gui.setUp());
}

void TestSaveFile::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The file dialog starts in the current folder.
    m_previousFolder = QDir::currentPath();
    // With the current folder inside the temporary one, a file written under a relative name would
    // land where the tests list the folder's entries.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    QVERIFY(gui.openWindow());
}

void TestSaveFile::cleanup() {
    gui.closeWindow();
    // The folder is left before m_dir.reset() removes it. Otherwise the process would stand in a
    // folder that no longer exists, and the next init() would have no valid path to remember.
    QDir::setCurrent(m_previousFolder);
    m_dir.reset();
    // Checked last, because a failed QVERIFY returns at once and would skip the steps above.
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestSaveFile::addRows(int count) {
    // Numbering goes on from the rows already held: addRows(2) called twice gives rows 0 to 3, not
    // 0, 1, 0, 1. The count is read before the loop because each append raises it.
    const int first = gui.results()->count();
    for (int i = 0; i < count; ++i) {
        gui.results()->append(numberedRow(first + i));
    }
}

// Built from the list as it is at the time of the call, so call it after the last addRows(). An
// empty list gives an empty array.
QByteArray TestSaveFile::expectedBytes() const {
    QByteArray bytes;
    for (const ResultRow& r : gui.results()->rows()) {
        bytes += line(r);
    }
    return bytes;
}

void TestSaveFile::saveWithoutNameAsksAndCancelChangesNothing() {
    addRows(2);
    ModalDriver driver(false);
    bool stayedOpen = false;
    // Never shown: it supplies the title Qt itself gives a save dialog, so the test holds no title
    // text of its own.
    QFileDialog reference;
    reference.setAcceptMode(QFileDialog::AcceptSave);
    driver.add([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY2(dialog, w->metaObject()->className());
        QCOMPARE(dialog->parentWidget(), gui.window());
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        // The tests read and press the dialog's widgets, such as fileNameEdit below, which a
        // native dialog would not offer.
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        // The dialog's own question before replacing a file must stay on;
        // chosenNameExistsIsAskedByTheDialog() depends on it.
        QVERIFY(!dialog->testOption(QFileDialog::DontConfirmOverwrite));
        QVERIFY(!dialog->testOption(QFileDialog::ReadOnly));
        QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Orvane Files (*.orv)")});
        // The dialog passes on the name as typed. The .orv ending that names() expects is
        // therefore added after the dialog has closed.
        QCOMPARE(dialog->defaultSuffix(), QString());
        QCOMPARE(dialog->windowTitle(), reference.windowTitle());
        // No folder of its own: the first file dialog of this run (with fresh
        // settings) starts in the current folder.
        QCOMPARE(dialog->directory().absolutePath(), QDir::currentPath());
        QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(),
                 QStringLiteral("*.orv"));
        // Save with the pattern still in the name box keeps the dialog open.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        // Posted to the same object after accept(), so it runs once accept() has been handled. A
        // dialog still visible then has not taken "*.orv" as a file name, and it is closed by
        // hand.
        QMetaObject::invokeMethod(
            dialog,
            [dialog, &stayedOpen] {
                stayedOpen = dialog->isVisible();
                dialog->reject();
            },
            Qt::QueuedConnection);
    });
    driver.add(cancelDialog());
    // execute() returns true for a cancelled dialog, and in failures() for a failed write as well.
    // Success has to be read from the file name and the file.
    QVERIFY(gui.window()->execute(gui.action("actSave")));
    QCOMPARE(gui.window()->fileName(), QString());
    // Still no name: the next Save asks again.
    QVERIFY(gui.window()->execute(gui.action("actSave")));
    // One dialog for each Save; pressing Save on the pattern brought up no further window.
    QCOMPARE(driver.seen(), 2);
    QCOMPARE(driver.pending(), 0);
    QVERIFY(stayedOpen);
    QCOMPARE(gui.window()->fileName(), QString());
    QVERIFY(driver.unexpected.isEmpty());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
}

void TestSaveFile::saveAsOffersCurrentName() {
    addRows(1);
    const QString first = filePath(QStringLiteral("first.orv"));
    ModalDriver driver(false);
    driver.add(chooseFile(first));
    QVERIFY(gui.window()->execute(gui.action("actSaveAs")));
    QCOMPARE(gui.window()->fileName(), first);
    QCOMPARE(readAll(first), expectedBytes());

    QString offered;
    QString folder;
    driver.add([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY2(dialog, w->metaObject()->className());
        // value(0) gives an empty text when nothing is selected, which then fails the comparison
        // below instead of reading past the list.
        offered = dialog->selectedFiles().value(0);
        folder = dialog->directory().absolutePath();
        // cancelDialog() returns a handler, which is called here at once with the same window,
        // after the offered name has been noted.
        cancelDialog()(w);
    });
    QVERIFY(gui.window()->execute(gui.action("actSaveAs")));
    QCOMPARE(driver.pending(), 0);
    QCOMPARE(offered, first);
    QCOMPARE(folder, m_dir->path());
    // Cancel keeps the name.
    QCOMPARE(gui.window()->fileName(), first);
    QVERIFY(driver.unexpected.isEmpty());
}

// Only the last extension of the last path component counts: it is replaced by .orv, or .orv is
// added where there is none. A name that already ends in .ORV keeps its spelling.
void TestSaveFile::names_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("other extension") << "results.txt"
                                     << "results.orv";
    QTest::newRow("no extension") << "results"
                                  << "results.orv";
    QTest::newRow("ending in a dot") << "results."
                                     << "results.orv";
    // Just ".txt" is replaced, so the earlier ".orv" stays and the name ends in it twice.
    QTest::newRow("two extensions") << "results.orv.txt"
                                    << "results.orv.orv";
    QTest::newRow("upper case kept") << "results.ORV"
                                     << "results.ORV";
    // The dot belongs to the folder, so "results" has no extension and gets one; cutting at the
    // last dot of the whole path would give "my.orv".
    QTest::newRow("dot in a folder name") << "my.data/results"
                                          << "my.data/results.orv";
    QTest::newRow("dot in a folder, other extension") << "my.data/results.txt"
                                                      << "my.data/results.orv";
}

void TestSaveFile::names() {
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("my.data")));
    addRows(3);
    ModalDriver driver(false);
    driver.add(chooseFile(filePath(chosen)));
    QVERIFY(gui.window()->execute(gui.action("actSaveAs")));
    QCOMPARE(driver.pending(), 0);
    QVERIFY2(driver.unexpected.isEmpty(), qPrintable(driver.unexpected.join(u',')));
    // The window remembers the name it wrote, not the one picked, so that the next Save goes to
    // the same file.
    QCOMPARE(gui.window()->fileName(), filePath(written));
    QCOMPARE(readAll(filePath(written)), expectedBytes());
    // In the "results.ORV" row both names are the same file, which must exist.
    if (chosen != written) {
        QVERIFY(!QFileInfo::exists(filePath(chosen)));
    }
}

void TestSaveFile::contents_data() {
    QTest::addColumn<QList<ResultRow>>("rows");
    QTest::addColumn<QByteArray>("bytes");

    // No rows means a file of zero bytes: there is no heading and no closing line.
    QTest::newRow("empty list") << QList<ResultRow>() << QByteArray();
    // The separator is not escaped inside a value, so a line cannot be split back into its fields
    // without doubt.
    QTest::newRow("separator inside texts")
        << QList<ResultRow>{{".1.3.6.1.2.1.1.5.0", "SNMPv2-MIB::sysName.0", "OCTET STRING",
                             "a = b = c"}}
        << QByteArray(".1.3.6.1.2.1.1.5.0 = SNMPv2-MIB::sysName.0 = OCTET STRING = a = b = c\r\n");
    // Empty fields keep their separators: two spaces stand between the equals signs, and one space
    // comes before the line end.
    QTest::newRow("empty name and NULL value")
        << QList<ResultRow>{{".1.3.6.1.4.1.99999.1.11.0", "", "NULL", ""}}
        << QByteArray(".1.3.6.1.4.1.99999.1.11.0 =  = NULL = \r\n");
    // The OID ending in 6.0 stays before the one ending in 1.0: saving does not sort. In the
    // literal, \xB6 ends at the "l" since that is no hex digit; a letter from a to f there would
    // become part of the escape.
    QTest::newRow("rows in list order, UTF-8 as held")
        << QList<ResultRow>{{".1.3.6.1.2.1.1.6.0", "SNMPv2-MIB::sysLocation.0", "OCTET STRING",
                             QString::fromUtf8("K\xC3\xB6ln")},
                            {".1.3.6.1.2.1.1.1.0", "SNMPv2-MIB::sysDescr.0", "OCTET STRING",
                             "41 0D 0A "}}
        << QByteArray(
               ".1.3.6.1.2.1.1.6.0 = SNMPv2-MIB::sysLocation.0 = OCTET STRING = "
               "K\xC3\xB6ln\r\n"
               ".1.3.6.1.2.1.1.1.0 = SNMPv2-MIB::sysDescr.0 = OCTET STRING = 41 0D 0A \r\n");
}

void TestSaveFile::contents() {
    QFETCH(QList<ResultRow>, rows);
    QFETCH(QByteArray, bytes);
    const QString path = filePath(QStringLiteral("contents.orv"));
    // An earlier, longer file is replaced entirely.
    QVERIFY(
        writeAll(path, QByteArray("earlier content that is longer than any row\r\n").repeated(20)));
    for (const ResultRow& r : rows) {
        gui.results()->append(r);
    }
    // With a name set, Save goes straight to the file. It replaces the earlier content without a
    // question, hence no window is seen.
    gui.window()->setFileName(path);
    ModalDriver driver(false);
    QVERIFY(gui.window()->execute(gui.action("actSave")));
    QCOMPARE(driver.seen(), 0);
    QCOMPARE(readAll(path), bytes);
}

void TestSaveFile::saveAfterSaveAsNeedsNoDialog() {
    addRows(2);
    const QString path = filePath(QStringLiteral("again.orv"));
    ModalDriver driver(false);
    driver.add(chooseFile(path));
    QVERIFY(gui.window()->execute(gui.action("actSaveAs")));
    QCOMPARE(driver.seen(), 1);
    QCOMPARE(readAll(path), expectedBytes());

    // More rows: Save writes the whole list to the same file, no dialog.
    addRows(2);
    QVERIFY(gui.window()->execute(gui.action("actSave")));
    // seen() counts over the driver's whole life, so it stays at 1 as long as no further dialog
    // appears.
    QCOMPARE(driver.seen(), 1);
    QCOMPARE(readAll(path), expectedBytes());

    // The file was removed meanwhile: Save creates it again.
    QVERIFY(QFile::remove(path));
    QVERIFY(gui.window()->execute(gui.action("actSave")));
    QCOMPARE(driver.seen(), 1);
    QCOMPARE(readAll(path), expectedBytes());

    // Clear results: the same file, now empty.
    QVERIFY(gui.window()->execute(gui.action("actClear")));
    QVERIFY(gui.window()->execute(gui.action("actSave")));
    QCOMPARE(driver.seen(), 1);
    QCOMPARE(gui.window()->fileName(), path);
    QCOMPARE(QFileInfo(path).size(), 0);
}

void TestSaveFile::renamedNameExists_data() {
    QTest::addColumn<bool>("replace");
    QTest::newRow("Yes replaces the file") << true;
    QTest::newRow("No writes nothing") << false;
}

void TestSaveFile::renamedNameExists() {
    QFETCH(bool, replace);
    addRows(2);
    // No file has the chosen name, so the file dialog has nothing to ask. The clash arises only
    // once "results" has become "results.orv", and the question then comes from the window.
    const QString chosen = filePath(QStringLiteral("results"));
    const QString renamed = filePath(QStringLiteral("results.orv"));
    const QByteArray earlier("earlier results\r\n");
    QVERIFY(writeAll(renamed, earlier));

    ModalDriver driver(false);
    Shown question;
    driver.add(chooseFile(chosen));
    // Handlers are used in the order they are added: the file dialog first, then the question.
    driver.add(answerBox(replace ? QMessageBox::Yes : QMessageBox::No, &question));
    QVERIFY(gui.window()->execute(gui.action("actSaveAs")));
    QCOMPARE(driver.pending(), 0);
    QVERIFY(driver.unexpected.isEmpty());

    QCOMPARE(question.title, QStringLiteral("Orvane"));
    QCOMPARE(question.icon, QMessageBox::Question);
    QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
    // The question has to name the renamed file, since that is not the name the user picked.
    QVERIFY2(question.text.contains(renamed), qPrintable(question.text));
    QVERIFY(!question.busyCursor);

    if (replace) {
        QCOMPARE(readAll(renamed), expectedBytes());
        QCOMPARE(gui.window()->fileName(), renamed);
    } else {
        QCOMPARE(readAll(renamed), earlier);
        // Declined: as if cancelled, the current file stays empty and the next
        // Save asks again.
        QVERIFY(gui.window()->fileName().isEmpty());
        driver.add(cancelDialog());
        QVERIFY(gui.window()->execute(gui.action("actSave")));
        QCOMPARE(driver.pending(), 0);
        QCOMPARE(readAll(renamed), earlier);
    }
    QVERIFY(!QFileInfo::exists(chosen));
}

void TestSaveFile::chosenNameExistsIsAskedByTheDialog() {
    addRows(1);
    const QString path = filePath(QStringLiteral("kept.orv"));
    const QByteArray earlier("kept\r\n");
    QVERIFY(writeAll(path, earlier));

    ModalDriver driver(false);
    // Shared by the two handlers. A QPointer turns null if the dialog is destroyed in between,
    // which the check in the second handler would catch.
    QPointer<QFileDialog> fileDialog;
    driver.add([&](QWidget* w) {
        fileDialog = qobject_cast<QFileDialog*>(w);
        chooseFile(path)(w);
    });
    // The dialog's own question: No leaves it open; then Cancel.
    driver.add([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY2(box, w->metaObject()->className());
        QVERIFY(box->button(QMessageBox::No));
        box->button(QMessageBox::No)->click();
        QVERIFY(fileDialog);
        // The dialog is still waiting for the answer to its question while this handler runs, so
        // its rejection is queued and not called directly.
        QMetaObject::invokeMethod(fileDialog, &QFileDialog::reject, Qt::QueuedConnection);
    });
    QVERIFY(gui.window()->execute(gui.action("actSaveAs")));
    QCOMPARE(driver.pending(), 0);
    QVERIFY(driver.unexpected.isEmpty());
    QCOMPARE(readAll(path), earlier);
    QCOMPARE(gui.window()->fileName(), QString());
}

void TestSaveFile::failures_data() {
    QTest::addColumn<QString>("target");  // relative to the test folder, or absolute
    QTest::addColumn<QString>("message");
    QTest::newRow("folder does not exist") << "missing/results.orv"
                                           << "Invalid filename.";
    QTest::newRow("a file used as a folder") << "plain.orv/results.orv"
                                             << "Invalid filename.";
    // 21 is EISDIR on Linux. Errors without a text of their own are reported by number.
    QTest::newRow("a folder as the file") << "folder.orv"
                                          << "I/O error 21.";
    // /dev/full can be opened, but each write to it fails for lack of space, so this row reaches
    // the write and not just the opening.
    QTest::newRow("full disk") << "/dev/full"
                               << "Disk full.";
}

void TestSaveFile::failures() {
    QFETCH(QString, target);
    QFETCH(QString, message);
    if (target == QLatin1String("/dev/full") && !QFileInfo::exists(target)) {
        QSKIP("This system has no /dev/full");
    }
    // Both obstacles are made for every row: plain.orv is a file where a folder is needed,
    // folder.orv a folder where a file is needed.
    QVERIFY(writeAll(filePath(QStringLiteral("plain.orv")), "x"));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder.orv")));
    addRows(3);
    const QString path = QDir::isAbsolutePath(target) ? target : filePath(target);
    gui.window()->setFileName(path);

    ModalDriver driver(false);
    Shown report;
    driver.add(answerBox(QMessageBox::Ok, &report));
    QVERIFY(gui.window()->execute(gui.action("actSave")));
    QCOMPARE(driver.pending(), 0);
    QVERIFY(driver.unexpected.isEmpty());
    QCOMPARE(report.text, message);
    QCOMPARE(report.title, QStringLiteral("Orvane"));
    QCOMPARE(report.icon, QMessageBox::Critical);
    QCOMPARE(report.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The cursor was back to normal when the report showed.
    QVERIFY(!report.busyCursor);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    // Name and list stay; the window is still there.
    QCOMPARE(gui.window()->fileName(), path);
    QCOMPARE(gui.results()->count(), 3);
    QVERIFY(gui.window()->isVisible());
}

// A Save that fails part-way (here: the files of the process may not grow
// past 1000 bytes) reports why and leaves the earlier file as it was, with
// nothing else beside it.
void TestSaveFile::failurePartWayKeepsTheOldFile() {
    const QString path = filePath(QStringLiteral("results.orv"));
    addRows(1);
    gui.window()->setFileName(path);
    ModalDriver driver(false);
    QVERIFY(gui.window()->execute(gui.action("actSave")));
    QCOMPARE(driver.pending(), 0);
    const QByteArray earlier = readAll(path);
    QCOMPARE(earlier, expectedBytes());

    // The shortest line of numberedRow() has 78 bytes, so the single row saved before fits under
    // the limit of 1000, while 101 rows need at least 7878 bytes and must fail.
    addRows(100);
    Shown report;
    driver.add(answerBox(QMessageBox::Ok, &report));
    {
        // The block ends the limit's life right after this one Save, before the test goes on to
        // read the file and list the folder.
        orv::test::FileSizeLimit limit(1000);
        QVERIFY(limit.ok());
        QVERIFY(gui.window()->execute(gui.action("actSave")));
    }
    QCOMPARE(driver.pending(), 0);
    QVERIFY(driver.unexpected.isEmpty());
    // 27 is EFBIG on Linux, the error for a file grown past the limit.
    QCOMPARE(report.text, QStringLiteral("I/O error 27."));
    QCOMPARE(report.icon, QMessageBox::Critical);
    QCOMPARE(readAll(path), earlier);
    // Hidden and system entries are listed too, so that a temporary file left behind by the failed
    // Save would be noticed.
    QCOMPARE(QDir(m_dir->path())
                 .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("results.orv")});
    QCOMPARE(gui.window()->fileName(), path);
}

void TestSaveFile::failureAfterSaveAsKeepsName() {
    // "out" becomes "out.orv", which is a folder: the user is asked, says Yes,
    // and the write fails.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("out.orv")));
    addRows(1);
    ModalDriver driver(false);
    Shown question;
    Shown report;
    driver.add(chooseFile(filePath(QStringLiteral("out"))));
    driver.add(answerBox(QMessageBox::Yes, &question));
    driver.add(answerBox(QMessageBox::Ok, &report));
    QVERIFY(gui.window()->execute(gui.action("actSaveAs")));
    QCOMPARE(driver.pending(), 0);
    QCOMPARE(question.icon, QMessageBox::Question);
    QCOMPARE(report.text, QStringLiteral("I/O error 21."));
    // Unlike an answer of No, a Yes settles the name, even though the write then fails.
    QCOMPARE(gui.window()->fileName(), filePath(QStringLiteral("out.orv")));

    // The next Save tries the same file again, without a dialog.
    Shown again;
    driver.add(answerBox(QMessageBox::Ok, &again));
    QVERIFY(gui.window()->execute(gui.action("actSave")));
    QCOMPARE(driver.pending(), 0);
    QCOMPARE(again.text, QStringLiteral("I/O error 21."));
    QVERIFY(driver.unexpected.isEmpty());

    // Once the folder is gone, the same Save succeeds.
    QVERIFY(QDir(filePath(QStringLiteral("out.orv"))).removeRecursively());
    // No handler is added for this Save, since a successful one shows no window.
    QVERIFY(gui.window()->execute(gui.action("actSave")));
    QCOMPARE(readAll(filePath(QStringLiteral("out.orv"))), expectedBytes());
}

void TestSaveFile::busyCursorWhileWriting() {
    // A pipe as the target: the writer blocks once the pipe is full, and a
    // reader looks at the cursor before it takes anything out of the pipe.
    addRows(5000);
    const QByteArray expected = expectedBytes();
    // A Linux pipe holds 65536 bytes by default. The content must be well above that, or the save
    // could finish before the reader looks at the cursor. 5000 rows of at least 78 bytes make
    // 390000 or more.
    QVERIFY(expected.size() > 4 * 65536);
    const QString fifo = filePath(QStringLiteral("pipe.orv"));
    const QByteArray native = QFile::encodeName(fifo);
    QCOMPARE(::mkfifo(native.constData(), 0600), 0);

    // Stays at -1 if the reader never gets the pipe open, which matches no cursor shape and fails
    // the check below.
    std::atomic<int> shape{-1};
    QByteArray received;
    // Opening a pipe blocks until the other end is opened as well, so reader and writer need a
    // thread each. `native`, `shape` and `received` are used by reference and must outlive the
    // thread.
    std::thread reader([&] {
        const int fd = ::open(native.constData(), O_RDONLY);
        if (fd < 0) {
            return;
        }
        // The UI thread is inside the write now; it set the cursor before
        // opening the file and cannot finish before this reader has read.
        const QCursor* cursor = QApplication::overrideCursor();
        shape = cursor ? static_cast<int>(cursor->shape()) : static_cast<int>(Qt::ArrowCursor);
        char buffer[4096];
        ssize_t n = 0;
        // read() returns 0 once the pipe is empty and no writer has it open, which ends the loop.
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
            received.append(buffer, static_cast<int>(n));
        }
        ::close(fd);
    });
    gui.window()->setFileName(fifo);
    ModalDriver driver(false);
    // The result is kept and checked after the join: a QVERIFY that failed here would return with
    // the thread still joinable, and destroying such a std::thread ends the program.
    const bool ran = gui.window()->execute(gui.action("actSave"));
    // Should the save not have opened the pipe, release the reader.
    const int release = ::open(native.constData(), O_WRONLY | O_NONBLOCK);
    // Opening and closing the write end is enough: a reader still blocked in open() goes on, and
    // then reads the end of the data.
    if (release >= 0) {
        ::close(release);
    }
    // `received` has no lock; it may be read only after the join.
    reader.join();
    QVERIFY(ran);
    QCOMPARE(driver.seen(), 0);
    QCOMPARE(shape.load(), static_cast<int>(Qt::BusyCursor));
    QCOMPARE(received.size(), expected.size());
    QVERIFY(received == expected);
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

// Supplies main() with the application object the widgets need. The class is declared in this
// source file, so its moc output has to be included after it.
QTEST_MAIN(TestSaveFile)
#include "tst_savefile.moc"
