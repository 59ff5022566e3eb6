// The about box: its parts, its icon on every opening, how it closes and
// where it appears.
#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <functional>

#include "GuiFixture.h"
#include "MainWindow.h"
#include "dialogs/AboutDialog.h"

using orv::AboutDialog;
using orv::test::findByName;
using orv::test::GuiFixture;

// Drives the real command on a main window that is opened anew for each test function and data
// row, while the fixture itself is set up once. Each test passes withAbout a lambda that inspects
// the box while it is shown and ends it, then checks the returned result once the command is over.
// A check that fails inside a lambda returns from that lambda only, so the test function still
// continues after withAbout.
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
    // Runs the About command; `drive` works the box while it is shown and
    // closes it. The box's result, or -1 when no box was shown.
    int withAbout(const std::function<void(AboutDialog*)>& drive) {
        return gui.withDialog<AboutDialog>("actAbout", drive);
    }

    GuiFixture gui;
};

void TestAbout::initTestCase() {
    QVERIFY(gui.setUp());
}

void TestAbout::init() {
    QVERIFY(gui.openWindow());
}

// Qt Test calls this after a failed test function too, so the next row does not inherit a window.
void TestAbout::cleanup() {
    gui.closeWindow();
}

void TestAbout::layout() {
    const int result = withAbout([this](AboutDialog* box) {
        QCOMPARE(box->windowTitle(), QStringLiteral("About Orvane"));
        QCOMPARE(box->size(), QSize(353, 89));
        // Equal minimum and maximum sizes mean that the user cannot resize the box.
        QCOMPARE(box->minimumSize(), box->maximumSize());
        QVERIFY(!(box->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(box->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(box->isModal());
        QCOMPARE(box->parentWidget(), gui.window());
        // The main window takes no input meanwhile.
        QCOMPARE(QApplication::activeModalWidget(), box);

        QCOMPARE(findByName<QLabel>(box, "ProgramIcon")->geometry(), QRect(16, 28, 32, 32));
        QCOMPARE(findByName<QLabel>(box, "Name")->text(), QStringLiteral("Orvane"));
        QCOMPARE(findByName<QLabel>(box, "Name")->palette().color(QPalette::WindowText),
                 QColor(Qt::black));
        QCOMPARE(findByName<QLabel>(box, "Version")->text(), QStringLiteral("Version 1.1"));
        QVERIFY(findByName<QLabel>(box, "Copyright")
                    ->text()
                    .startsWith(QStringLiteral("Copyright \u00A9 ")));
        QCOMPARE(findByName<QLabel>(box, "Name")->pos(), QPoint(64, 9));
        QCOMPARE(findByName<QLabel>(box, "Version")->pos(), QPoint(64, 29));
        QCOMPARE(findByName<QLabel>(box, "Copyright")->pos(), QPoint(64, 48));
        // The labels are as large as their texts, and the texts fit in the box
        // left of the button.
        for (QLabel* label : {findByName<QLabel>(box, "Name"), findByName<QLabel>(box, "Version"),
                              findByName<QLabel>(box, "Copyright")}) {
            QCOMPARE(label->size(), label->sizeHint());
            QVERIFY2(label->geometry().right() < findByName<QPushButton>(box, "OKButton")->x() ||
                         label->geometry().top() >
                             findByName<QPushButton>(box, "OKButton")->geometry().bottom(),
                     qPrintable(label->text()));
        }
        QVERIFY(findByName<QLabel>(box, "Version")->geometry().top() >
                findByName<QLabel>(box, "Name")->geometry().bottom());
        QVERIFY(findByName<QLabel>(box, "Copyright")->geometry().top() >
                findByName<QLabel>(box, "Version")->geometry().bottom());
        QVERIFY(findByName<QLabel>(box, "Copyright")->geometry().bottom() < box->height());

        QCOMPARE(findByName<QPushButton>(box, "OKButton")->text(), QStringLiteral("OK"));
        QCOMPARE(findByName<QPushButton>(box, "OKButton")->geometry(), QRect(268, 10, 75, 25));
        QVERIFY(findByName<QPushButton>(box, "OKButton")->isDefault());
        QCOMPARE(box->focusWidget(), findByName<QPushButton>(box, "OKButton"));
        // The button is the only stop of the tab order.
        QTest::keyClick(box->focusWidget(), Qt::Key_Tab);
        QCOMPARE(box->focusWidget(), findByName<QPushButton>(box, "OKButton"));
        // This has to be the last step, because the click closes the box and the checks above need
        // it open.
        QTest::mouseClick(findByName<QPushButton>(box, "OKButton"), Qt::LeftButton);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    // The box is gone once the command has ended.
    QVERIFY(gui.window()->findChild<AboutDialog*>() == nullptr);
}

void TestAbout::iconEachTime() {
    // Each box draws its own icon: two boxes in a row both show it.
    qint64 firstKey = 0;
    for (int i = 0; i < 2; ++i) {
        // A QPointer turns null when its object is deleted, which lets the check after the command
        // tell a destroyed box from one that is merely hidden.
        QPointer<AboutDialog> shown;
        qint64 key = 0;
        const int result = withAbout([&](AboutDialog* box) {
            shown = box;
            const QPixmap icon = findByName<QLabel>(box, "ProgramIcon")->pixmap();
            QVERIFY(!icon.isNull());
            // The size is compared in logical pixels, so a 64 by 64 pixmap with a device pixel
            // ratio of 2 passes as well. The pixel checks below use the image's own width and
            // height for the same reason.
            QCOMPARE(icon.deviceIndependentSize().toSize(), QSize(32, 32));
            // Not a blank picture: the program icon is opaque in its middle.
            const QImage image = icon.toImage();
            QCOMPARE(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 255);
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
            // Copies that share one pixmap's data have the same cache key, so differing keys in
            // the two rounds show that the second box did not reuse the first one's pixmap. The
            // key is kept as a number because the box is gone by the time of the comparison.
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
    // QDialog rejects on Esc by default, so this row pins a behaviour of the box's own: Esc counts
    // as OK, and only the close box row expects Rejected.
    QTest::newRow("Esc") << int(Qt::Key_Escape) << int(QDialog::Accepted);
    // Space works through the focused widget, so this row also depends on the OK button having the
    // focus when the box opens.
    QTest::newRow("Space") << int(Qt::Key_Space) << int(QDialog::Accepted);
    QTest::newRow("close box") << 0 << int(QDialog::Rejected);
}

void TestAbout::closing() {
    QFETCH(int, key);
    QFETCH(int, result);
    const int got = withAbout([key](AboutDialog* box) {
        if (key == 0) {
            box->close();
        } else {
            QTest::keyClick(box->focusWidget(), static_cast<Qt::Key>(key));
        }
        // Checked inside the lambda, so the box must be hidden as soon as the key or close() has
        // been handled, before the command returns.
        QVERIFY(!box->isVisible());
    });
    QCOMPARE(got, result);
    QVERIFY(gui.window()->findChild<AboutDialog*>() == nullptr);
}

// The negative coordinates push the main window far enough out that a box centred on it would
// start off the screen, on one axis or on both.
void TestAbout::placement_data() {
    QTest::addColumn<QPoint>("mainAt");
    QTest::newRow("on the screen") << QPoint(240, 130);
    QTest::newRow("off to the left") << QPoint(-450, 130);
    QTest::newRow("off to the top") << QPoint(240, -320);
    QTest::newRow("off both ways") << QPoint(-450, -320);
}

void TestAbout::placement() {
    QFETCH(QPoint, mainAt);
    gui.window()->resize(571, 375);
    gui.window()->move(mainAt);
    // A window system may apply a move late, so this waits until the frame is really there; the
    // expected place of the box is computed from that frame.
    QTRY_COMPARE(gui.window()->frameGeometry().topLeft(), mainAt);
    withAbout([&](AboutDialog* box) {
        const QRect o = gui.window()->frameGeometry();
        const QRect f = box->frameGeometry();
        // The box is centred on the main window's frame, and each axis is held at 0 on its own.
        // Without window decorations, a 571 by 375 window at (-450, 130) and a 353 by 89 box give
        // left = -450 + 109 = -341, raised to 0, and top = 130 + 143 = 273.
        const int left = qMax(0, o.left() + (o.width() - f.width()) / 2);
        const int top = qMax(0, o.top() + (o.height() - f.height()) / 2);
        QCOMPARE(f.topLeft(), QPoint(left, top));
        // States the clamped edge outright, so a row whose window did not reach far enough out to
        // need the clamp would fail here instead of passing by the formula alone.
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
