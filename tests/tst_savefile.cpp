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

#include "Application.h"
#include "MainWindow.h"
#include "ModalHelpers.h"
#include "ResultModel.h"
#include "render/Render.h"

using orv::MainWindow;
using orv::ResultRow;
using orv::test::ModalDriver;

namespace {

// The file dialog: types `path` and confirms it.
ModalDriver::Handler Choose(const QString& path) {
    return [path](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY2(dialog, w->metaObject()->className());
        // As a user types it: the whole path into the name box, then Save.
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        edit->setText(path);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    };
}

// The file dialog: Cancel.
ModalDriver::Handler CancelDialog() {
    return [](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY2(dialog, w->metaObject()->className());
        QMetaObject::invokeMethod(dialog, &QFileDialog::reject, Qt::QueuedConnection);
    };
}

struct Shown {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool busyCursor = false;
};

// A message box: notes what it shows and presses `answer`.
ModalDriver::Handler Answer(QMessageBox::StandardButton answer, Shown* shown) {
    return [answer, shown](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY2(box, w->metaObject()->className());
        shown->title = box->windowTitle();
        shown->text = box->text();
        shown->icon = box->icon();
        shown->buttons = box->standardButtons();
        shown->busyCursor = QApplication::overrideCursor() != nullptr;
        QAbstractButton* button = box->button(answer);
        QVERIFY(button);
        QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
    };
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray("<cannot read>");
    }
    return file.readAll();
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QByteArray Line(const ResultRow& r) {
    return (r.oid + QStringLiteral(" = ") + r.name + QStringLiteral(" = ") + r.type +
            QStringLiteral(" = ") + r.value)
               .toUtf8() +
           "\r\n";
}

ResultRow NumberedRow(int i) {
    return {QStringLiteral(".1.3.6.1.4.1.99999.1.%1.0").arg(i),
            QStringLiteral("SNMPv2-SMI::enterprises.99999.1.%1.0").arg(i),
            QStringLiteral("INTEGER"), QString::number(i * 7)};
}

}  // namespace

Q_DECLARE_METATYPE(QList<ResultRow>)

class TestSaveFile : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void saveWithoutNameAsksAndCancelChangesNothing();
    void saveAsOffersCurrentName();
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
    void busyCursorWhileWriting();

private:
    void AddRows(int count);
    QByteArray ExpectedBytes() const;
    QString Path(const QString& name) const { return dir_->filePath(name); }

    std::unique_ptr<MainWindow> form_;
    std::unique_ptr<QTemporaryDir> dir_;
    QString previousFolder_;
    QTemporaryDir config_;
};

void TestSaveFile::initTestCase() {
    qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    orv::initialiseApplication();
}

void TestSaveFile::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // The file dialog starts in the current folder.
    previousFolder_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir_->path()));
    form_ = std::make_unique<MainWindow>();
    form_->show();
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

void TestSaveFile::cleanup() {
    form_.reset();
    QDir::setCurrent(previousFolder_);
    dir_.reset();
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestSaveFile::AddRows(int count) {
    const int first = form_->Results->count();
    for (int i = 0; i < count; ++i) {
        form_->Results->append(NumberedRow(first + i));
    }
}

QByteArray TestSaveFile::ExpectedBytes() const {
    QByteArray bytes;
    for (const ResultRow& r : form_->Results->rows()) {
        bytes += Line(r);
    }
    return bytes;
}

void TestSaveFile::saveWithoutNameAsksAndCancelChangesNothing() {
    AddRows(2);
    ModalDriver driver(false);
    bool stayedOpen = false;
    QFileDialog reference;
    reference.setAcceptMode(QFileDialog::AcceptSave);
    driver.add([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY2(dialog, w->metaObject()->className());
        QCOMPARE(dialog->parentWidget(), form_.get());
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        QVERIFY(!dialog->testOption(QFileDialog::DontConfirmOverwrite));
        QVERIFY(!dialog->testOption(QFileDialog::ReadOnly));
        QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Orvane Files (*.orv)")});
        QCOMPARE(dialog->defaultSuffix(), QString());
        QCOMPARE(dialog->windowTitle(), reference.windowTitle());
        // No folder of its own: the first file dialog of this run (with fresh
        // settings) starts in the current folder.
        QCOMPARE(dialog->directory().absolutePath(), QDir::currentPath());
        QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(),
                 QStringLiteral("*.orv"));
        // Save with the pattern still in the name box keeps the dialog open.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        QMetaObject::invokeMethod(
            dialog,
            [dialog, &stayedOpen] {
                stayedOpen = dialog->isVisible();
                dialog->reject();
            },
            Qt::QueuedConnection);
    });
    driver.add(CancelDialog());
    QVERIFY(form_->execute(form_->actSave));
    QCOMPARE(form_->FileName, QString());
    // Still no name: the next Save asks again.
    QVERIFY(form_->execute(form_->actSave));
    QCOMPARE(driver.seen(), 2);
    QCOMPARE(driver.pending(), 0);
    QVERIFY(stayedOpen);
    QCOMPARE(form_->FileName, QString());
    QVERIFY(driver.unexpected.isEmpty());
    QCOMPARE(QDir(dir_->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
}

void TestSaveFile::saveAsOffersCurrentName() {
    AddRows(1);
    const QString first = Path(QStringLiteral("first.orv"));
    ModalDriver driver(false);
    driver.add(Choose(first));
    QVERIFY(form_->execute(form_->actSaveAs));
    QCOMPARE(form_->FileName, first);
    QCOMPARE(ReadAll(first), ExpectedBytes());

    QString offered;
    QString folder;
    driver.add([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY2(dialog, w->metaObject()->className());
        offered = dialog->selectedFiles().value(0);
        folder = dialog->directory().absolutePath();
        CancelDialog()(w);
    });
    QVERIFY(form_->execute(form_->actSaveAs));
    QCOMPARE(driver.pending(), 0);
    QCOMPARE(offered, first);
    QCOMPARE(folder, dir_->path());
    // Cancel keeps the name.
    QCOMPARE(form_->FileName, first);
    QVERIFY(driver.unexpected.isEmpty());
}

void TestSaveFile::names_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("other extension") << "results.txt"
                                     << "results.orv";
    QTest::newRow("no extension") << "results"
                                  << "results.orv";
    QTest::newRow("ending in a dot") << "results."
                                     << "results.orv";
    QTest::newRow("two extensions") << "results.orv.txt"
                                    << "results.orv.orv";
    QTest::newRow("upper case kept") << "results.ORV"
                                     << "results.ORV";
    QTest::newRow("dot in a folder name") << "my.data/results"
                                          << "my.data/results.orv";
    QTest::newRow("dot in a folder, other extension") << "my.data/results.txt"
                                                      << "my.data/results.orv";
}

void TestSaveFile::names() {
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("my.data")));
    AddRows(3);
    ModalDriver driver(false);
    driver.add(Choose(Path(chosen)));
    QVERIFY(form_->execute(form_->actSaveAs));
    QCOMPARE(driver.pending(), 0);
    QVERIFY2(driver.unexpected.isEmpty(), qPrintable(driver.unexpected.join(u',')));
    QCOMPARE(form_->FileName, Path(written));
    QCOMPARE(ReadAll(Path(written)), ExpectedBytes());
    if (chosen != written) {
        QVERIFY(!QFileInfo::exists(Path(chosen)));
    }
}

void TestSaveFile::contents_data() {
    QTest::addColumn<QList<ResultRow>>("rows");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty list") << QList<ResultRow>() << QByteArray();
    QTest::newRow("separator inside texts")
        << QList<ResultRow>{{".1.3.6.1.2.1.1.5.0", "SNMPv2-MIB::sysName.0", "OCTET STRING",
                             "a = b = c"}}
        << QByteArray(".1.3.6.1.2.1.1.5.0 = SNMPv2-MIB::sysName.0 = OCTET STRING = a = b = c\r\n");
    QTest::newRow("empty name and NULL value")
        << QList<ResultRow>{{".1.3.6.1.4.1.99999.1.11.0", "", "NULL", ""}}
        << QByteArray(".1.3.6.1.4.1.99999.1.11.0 =  = NULL = \r\n");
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
    const QString path = Path(QStringLiteral("contents.orv"));
    // An earlier, longer file is replaced entirely.
    QVERIFY(
        WriteAll(path, QByteArray("earlier content that is longer than any row\r\n").repeated(20)));
    for (const ResultRow& r : rows) {
        form_->Results->append(r);
    }
    form_->FileName = path;
    ModalDriver driver(false);
    QVERIFY(form_->execute(form_->actSave));
    QCOMPARE(driver.seen(), 0);
    QCOMPARE(ReadAll(path), bytes);
}

void TestSaveFile::saveAfterSaveAsNeedsNoDialog() {
    AddRows(2);
    const QString path = Path(QStringLiteral("again.orv"));
    ModalDriver driver(false);
    driver.add(Choose(path));
    QVERIFY(form_->execute(form_->actSaveAs));
    QCOMPARE(driver.seen(), 1);
    QCOMPARE(ReadAll(path), ExpectedBytes());

    // More rows: Save writes the whole list to the same file, no dialog.
    AddRows(2);
    QVERIFY(form_->execute(form_->actSave));
    QCOMPARE(driver.seen(), 1);
    QCOMPARE(ReadAll(path), ExpectedBytes());

    // The file was removed meanwhile: Save creates it again.
    QVERIFY(QFile::remove(path));
    QVERIFY(form_->execute(form_->actSave));
    QCOMPARE(driver.seen(), 1);
    QCOMPARE(ReadAll(path), ExpectedBytes());

    // Clear results: the same file, now empty.
    QVERIFY(form_->execute(form_->actClear));
    QVERIFY(form_->execute(form_->actSave));
    QCOMPARE(driver.seen(), 1);
    QCOMPARE(form_->FileName, path);
    QCOMPARE(QFileInfo(path).size(), 0);
}

void TestSaveFile::renamedNameExists_data() {
    QTest::addColumn<bool>("replace");
    QTest::newRow("Yes replaces the file") << true;
    QTest::newRow("No writes nothing") << false;
}

void TestSaveFile::renamedNameExists() {
    QFETCH(bool, replace);
    AddRows(2);
    const QString chosen = Path(QStringLiteral("results"));
    const QString renamed = Path(QStringLiteral("results.orv"));
    const QByteArray earlier("earlier results\r\n");
    QVERIFY(WriteAll(renamed, earlier));

    ModalDriver driver(false);
    Shown question;
    driver.add(Choose(chosen));
    driver.add(Answer(replace ? QMessageBox::Yes : QMessageBox::No, &question));
    QVERIFY(form_->execute(form_->actSaveAs));
    QCOMPARE(driver.pending(), 0);
    QVERIFY(driver.unexpected.isEmpty());

    QCOMPARE(question.title, QStringLiteral("Orvane"));
    QCOMPARE(question.icon, QMessageBox::Question);
    QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY2(question.text.contains(renamed), qPrintable(question.text));
    QVERIFY(!question.busyCursor);

    if (replace) {
        QCOMPARE(ReadAll(renamed), ExpectedBytes());
        QCOMPARE(form_->FileName, renamed);
    } else {
        QCOMPARE(ReadAll(renamed), earlier);
        // Declined: as if cancelled, the current file stays empty and the next
        // Save asks again.
        QVERIFY(form_->FileName.isEmpty());
        driver.add(CancelDialog());
        QVERIFY(form_->execute(form_->actSave));
        QCOMPARE(driver.pending(), 0);
        QCOMPARE(ReadAll(renamed), earlier);
    }
    QVERIFY(!QFileInfo::exists(chosen));
}

void TestSaveFile::chosenNameExistsIsAskedByTheDialog() {
    AddRows(1);
    const QString path = Path(QStringLiteral("kept.orv"));
    const QByteArray earlier("kept\r\n");
    QVERIFY(WriteAll(path, earlier));

    ModalDriver driver(false);
    QPointer<QFileDialog> fileDialog;
    driver.add([&](QWidget* w) {
        fileDialog = qobject_cast<QFileDialog*>(w);
        Choose(path)(w);
    });
    // The dialog's own question: No leaves it open; then Cancel.
    driver.add([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY2(box, w->metaObject()->className());
        QVERIFY(box->button(QMessageBox::No));
        box->button(QMessageBox::No)->click();
        QVERIFY(fileDialog);
        QMetaObject::invokeMethod(fileDialog, &QFileDialog::reject, Qt::QueuedConnection);
    });
    QVERIFY(form_->execute(form_->actSaveAs));
    QCOMPARE(driver.pending(), 0);
    QVERIFY(driver.unexpected.isEmpty());
    QCOMPARE(ReadAll(path), earlier);
    QCOMPARE(form_->FileName, QString());
}

void TestSaveFile::failures_data() {
    QTest::addColumn<QString>("target");  // relative to the test folder, or absolute
    QTest::addColumn<QString>("message");
    QTest::newRow("folder does not exist") << "missing/results.orv"
                                           << "Invalid filename.";
    QTest::newRow("a file used as a folder") << "plain.orv/results.orv"
                                             << "Invalid filename.";
    QTest::newRow("a folder as the file") << "folder.orv"
                                          << "I/O error 21.";
    QTest::newRow("full disk") << "/dev/full"
                               << "Disk full.";
}

void TestSaveFile::failures() {
    QFETCH(QString, target);
    QFETCH(QString, message);
    if (target == QLatin1String("/dev/full") && !QFileInfo::exists(target)) {
        QSKIP("This system has no /dev/full");
    }
    QVERIFY(WriteAll(Path(QStringLiteral("plain.orv")), "x"));
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("folder.orv")));
    AddRows(3);
    const QString path = QDir::isAbsolutePath(target) ? target : Path(target);
    form_->FileName = path;

    ModalDriver driver(false);
    Shown report;
    driver.add(Answer(QMessageBox::Ok, &report));
    QVERIFY(form_->execute(form_->actSave));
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
    QCOMPARE(form_->FileName, path);
    QCOMPARE(form_->Results->count(), 3);
    QVERIFY(form_->isVisible());
}

void TestSaveFile::failureAfterSaveAsKeepsName() {
    // "out" becomes "out.orv", which is a folder: the user is asked, says Yes,
    // and the write fails.
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("out.orv")));
    AddRows(1);
    ModalDriver driver(false);
    Shown question;
    Shown report;
    driver.add(Choose(Path(QStringLiteral("out"))));
    driver.add(Answer(QMessageBox::Yes, &question));
    driver.add(Answer(QMessageBox::Ok, &report));
    QVERIFY(form_->execute(form_->actSaveAs));
    QCOMPARE(driver.pending(), 0);
    QCOMPARE(question.icon, QMessageBox::Question);
    QCOMPARE(report.text, QStringLiteral("I/O error 21."));
    QCOMPARE(form_->FileName, Path(QStringLiteral("out.orv")));

    // The next Save tries the same file again, without a dialog.
    Shown again;
    driver.add(Answer(QMessageBox::Ok, &again));
    QVERIFY(form_->execute(form_->actSave));
    QCOMPARE(driver.pending(), 0);
    QCOMPARE(again.text, QStringLiteral("I/O error 21."));
    QVERIFY(driver.unexpected.isEmpty());

    // Once the folder is gone, the same Save succeeds.
    QVERIFY(QDir(Path(QStringLiteral("out.orv"))).removeRecursively());
    QVERIFY(form_->execute(form_->actSave));
    QCOMPARE(ReadAll(Path(QStringLiteral("out.orv"))), ExpectedBytes());
}

void TestSaveFile::busyCursorWhileWriting() {
    // A pipe as the target: the writer blocks once the pipe is full, and a
    // reader looks at the cursor before it takes anything out of the pipe.
    AddRows(5000);
    const QByteArray expected = ExpectedBytes();
    QVERIFY(expected.size() > 4 * 65536);
    const QString fifo = Path(QStringLiteral("pipe.orv"));
    const QByteArray native = QFile::encodeName(fifo);
    QCOMPARE(::mkfifo(native.constData(), 0600), 0);

    std::atomic<int> shape{-1};
    QByteArray received;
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
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
            received.append(buffer, static_cast<int>(n));
        }
        ::close(fd);
    });
    form_->FileName = fifo;
    ModalDriver driver(false);
    const bool ran = form_->execute(form_->actSave);
    // Should the save not have opened the pipe, release the reader.
    const int release = ::open(native.constData(), O_WRONLY | O_NONBLOCK);
    if (release >= 0) {
        ::close(release);
    }
    reader.join();
    QVERIFY(ran);
    QCOMPARE(driver.seen(), 0);
    QCOMPARE(shape.load(), static_cast<int>(Qt::BusyCursor));
    QCOMPARE(received.size(), expected.size());
    QVERIFY(received == expected);
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

QTEST_MAIN(TestSaveFile)
#include "tst_savefile.moc"
