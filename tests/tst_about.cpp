// The about box: its parts, its icon on every opening, how it closes and
// where it appears.
#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <functional>
#include <memory>

#include "AboutDialog.h"
#include "Application.h"
#include "MainWindow.h"
#include "ModalHelpers.h"

using orv::AboutDialog;
using orv::MainWindow;

namespace {

// Runs the About command; `drive` works the box while it is shown and closes
// it. Returns the box's result, or -1 when no box was shown.
int WithAbout(MainWindow* form, const std::function<void(AboutDialog*)>& drive) {
    bool driven = false;
    int result = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = form->findChild<AboutDialog*>();
        if (driven || !box || !box->isVisible()) {
            return;
        }
        driven = true;
        QObject::connect(box, &QDialog::finished, [&result](int r) { result = r; });
        // Esc is the box's own shortcut: it works in the active window.
        if (!orv::test::giveKeyboard(box)) {
            box->reject();
            QFAIL("the about box did not get the keyboard");
        }
        drive(box);
        if (box->isVisible()) {
            qWarning("the about box was left open");
            box->reject();
        }
    });
    poll.start(5);
    form->execute(form->actAbout);
    return result;
}

}  // namespace

class TestAbout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layout();
    void iconEachTime();
    void closing_data();
    void closing();
    void placement_data();
    void placement();

private:
    std::unique_ptr<MainWindow> form_;
    QTemporaryDir config_;
};

void TestAbout::initTestCase() {
    qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    orv::initialiseApplication();
}

void TestAbout::init() {
    form_ = std::make_unique<MainWindow>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

void TestAbout::cleanup() {
    form_.reset();
}

void TestAbout::layout() {
    const int result = WithAbout(form_.get(), [this](AboutDialog* box) {
        QCOMPARE(box->windowTitle(), QStringLiteral("About Orvane"));
        QCOMPARE(box->size(), QSize(353, 89));
        QCOMPARE(box->minimumSize(), box->maximumSize());
        QVERIFY(!(box->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(box->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(box->isModal());
        QCOMPARE(box->parentWidget(), form_.get());
        // The main window takes no input meanwhile.
        QCOMPARE(QApplication::activeModalWidget(), box);

        QCOMPARE(box->ProgramIcon->geometry(), QRect(16, 28, 32, 32));
        QCOMPARE(box->Name->text(), QStringLiteral("Orvane"));
        QCOMPARE(box->Name->palette().color(QPalette::WindowText), QColor(Qt::black));
        QCOMPARE(box->Version->text(), QStringLiteral("Version 1.1"));
        QVERIFY(box->Copyright->text().startsWith(QStringLiteral("Copyright \u00A9 ")));
        QCOMPARE(box->Name->pos(), QPoint(64, 9));
        QCOMPARE(box->Version->pos(), QPoint(64, 29));
        QCOMPARE(box->Copyright->pos(), QPoint(64, 48));
        // The labels are as large as their texts, and the texts fit in the box
        // left of the button.
        for (QLabel* label : {box->Name, box->Version, box->Copyright}) {
            QCOMPARE(label->size(), label->sizeHint());
            QVERIFY2(label->geometry().right() < box->OKButton->x() ||
                         label->geometry().top() > box->OKButton->geometry().bottom(),
                     qPrintable(label->text()));
        }
        QVERIFY(box->Version->geometry().top() > box->Name->geometry().bottom());
        QVERIFY(box->Copyright->geometry().top() > box->Version->geometry().bottom());
        QVERIFY(box->Copyright->geometry().bottom() < box->height());

        QCOMPARE(box->OKButton->text(), QStringLiteral("OK"));
        QCOMPARE(box->OKButton->geometry(), QRect(268, 10, 75, 25));
        QVERIFY(box->OKButton->isDefault());
        QCOMPARE(box->focusWidget(), box->OKButton);
        // The button is the only stop of the tab order.
        QTest::keyClick(box->focusWidget(), Qt::Key_Tab);
        QCOMPARE(box->focusWidget(), box->OKButton);
        QTest::mouseClick(box->OKButton, Qt::LeftButton);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    // The box is gone once the command has ended.
    QVERIFY(form_->findChild<AboutDialog*>() == nullptr);
}

void TestAbout::iconEachTime() {
    // Each box draws its own icon: two boxes in a row both show it.
    qint64 firstKey = 0;
    for (int i = 0; i < 2; ++i) {
        QPointer<AboutDialog> shown;
        qint64 key = 0;
        const int result = WithAbout(form_.get(), [&](AboutDialog* box) {
            shown = box;
            const QPixmap icon = box->ProgramIcon->pixmap();
            QVERIFY(!icon.isNull());
            QCOMPARE(icon.deviceIndependentSize().toSize(), QSize(32, 32));
            // Not a blank picture: the program icon is opaque in its middle.
            const QImage image = icon.toImage();
            QCOMPARE(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 255);
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
            key = icon.cacheKey();
            QTest::keyClick(box->focusWidget(), Qt::Key_Return);
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(shown.isNull());
        if (i == 0) {
            firstKey = key;
        } else {
            QVERIFY(key != firstKey);
        }
    }
}

void TestAbout::closing_data() {
    QTest::addColumn<int>("key");  // 0: the title bar's close box
    QTest::addColumn<int>("result");

    QTest::newRow("Enter") << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter) << int(QDialog::Accepted);
    QTest::newRow("Esc") << int(Qt::Key_Escape) << int(QDialog::Accepted);
    QTest::newRow("Space") << int(Qt::Key_Space) << int(QDialog::Accepted);
    QTest::newRow("close box") << 0 << int(QDialog::Rejected);
}

void TestAbout::closing() {
    QFETCH(int, key);
    QFETCH(int, result);
    const int got = WithAbout(form_.get(), [key](AboutDialog* box) {
        if (key == 0) {
            box->close();
        } else {
            QTest::keyClick(box->focusWidget(), static_cast<Qt::Key>(key));
        }
        QVERIFY(!box->isVisible());
    });
    QCOMPARE(got, result);
    QVERIFY(form_->findChild<AboutDialog*>() == nullptr);
}

void TestAbout::placement_data() {
    QTest::addColumn<QPoint>("mainAt");
    QTest::newRow("on the screen") << QPoint(240, 130);
    QTest::newRow("off to the left") << QPoint(-450, 130);
    QTest::newRow("off to the top") << QPoint(240, -320);
    QTest::newRow("off both ways") << QPoint(-450, -320);
}

void TestAbout::placement() {
    QFETCH(QPoint, mainAt);
    form_->resize(571, 375);
    form_->move(mainAt);
    QTRY_COMPARE(form_->frameGeometry().topLeft(), mainAt);
    WithAbout(form_.get(), [&](AboutDialog* box) {
        const QRect o = form_->frameGeometry();
        const QRect f = box->frameGeometry();
        const int left = qMax(0, o.left() + (o.width() - f.width()) / 2);
        const int top = qMax(0, o.top() + (o.height() - f.height()) / 2);
        QCOMPARE(f.topLeft(), QPoint(left, top));
        if (mainAt.x() < 0) {
            QCOMPARE(f.left(), 0);
        }
        if (mainAt.y() < 0) {
            QCOMPARE(f.top(), 0);
        }
        box->accept();
    });
}

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
