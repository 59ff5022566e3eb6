// The options dialog: what it shows for the session settings, how its
// up-downs step, how it closes, and what a change means for queries.
#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleOptionSpinBox>

#include <functional>
#include <memory>

#include "GuiFixture.h"
#include "MainWindow.h"
#include "QuerySettings.h"
#include "TestAgent.h"
#include "dialogs/OptionsDialog.h"
#include "results/ResultModel.h"

using orv::OptionsDialog;
using orv::test::findByName;
using orv::test::GuiFixture;
using orv::test::TestAgent;

namespace {

// Finds the line edit inside a spin box. QAbstractSpinBox::lineEdit() is protected, so the edit is
// looked up among the direct children of the box by its type.
QLineEdit* editOf(QSpinBox* box) {
    return box->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
}

// The control that has the focus within a window (also while another window
// of the test is active).
QWidget* focusIn(QWidget* window) {
    // QWidget::focusWidget() is null as long as no child of the window has had the focus. Falling
    // back to the window gives a key click a receiver in that case too.
    return window->focusWidget() ? window->focusWidget() : window;
}

// True when the window's focus lies on `control` or on the widget that takes the focus for it. The
// null test comes first: a control without a proxy returns null from focusProxy(), which would
// equal the null focus of a window that has none.
bool hasFocus(QWidget* window, QWidget* control) {
    QWidget* focus = window->focusWidget();
    return focus && (focus == control || focus == control->focusProxy());
}

// A key as the user presses it: to the control that has the focus.
void press(QWidget* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(focusIn(window), static_cast<Qt::Key>(key), modifiers);
}

// A click on the upper or lower arrow button of an up-down.
void clickArrow(QSpinBox* box, bool up) {
    // The spin box's initStyleOption() is protected, so the style option is filled from public
    // properties. Rectangle, frame and button symbols must match those of the box, or the computed
    // arrows would not lie where the box looks for clicks.
    QStyleOptionSpinBox opt;
    opt.initFrom(box);
    opt.rect = box->rect();
    opt.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame |
                      QStyle::SC_SpinBoxEditField;
    opt.buttonSymbols = box->buttonSymbols();
    opt.frame = box->hasFrame();
    // Both directions are marked as enabled whatever the value is, so a click can also be aimed at
    // the arrow of a box that stands at its bound.
    opt.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    const QRect r = box->style()->subControlRect(
        QStyle::CC_SpinBox, &opt, up ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown, box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, r.center());
}

}  // namespace

// Each test function, and each row of its data table, runs between init() and cleanup() and so
// gets a window of its own. A test sets the settings it needs, works the dialog in the lambda it
// passes to withOptions(), and then reads the window's settings. QVERIFY and QCOMPARE return only
// from the function they stand in: a failed check in such a lambda leaves the lambda, not the test
// function.
class TestOptions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layout();
    void focusAndAccelerators();
    void showsSettings_data();
    void showsSettings();
    void stepping_data();
    void stepping();
    void typingChangesNothing();
    void closing_data();
    void closing();
    void placement_data();
    void placement();
    void exitStoresTheChoice();
    void changeDuringWalk();
    void runningQueryKeepsItsSession();

private:
    // Runs the Options command; `drive` works the dialog while it is shown
    // and closes it. False when no dialog was shown.
    bool withOptions(const std::function<void(OptionsDialog*)>& drive) {
        return gui.withDialog<OptionsDialog>("actOptions", drive) != -1;
    }

    GuiFixture gui;
};

// Runs once, before the first init(). Widgets take the default locale when they are created, so it
// has to be set before a window opens; with this one, 6000 would read "6,000" if separators were
// shown.
void TestOptions::initTestCase() {
    QVERIFY(gui.setUp());
    // A locale with a thousands separator, so that leaving it out shows.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestOptions::init() {
    QVERIFY(gui.openWindow());
    // The window has read the stored settings; each test starts from the first-start values.
    gui.window()->setQuerySettings({orv::kDefaultTimeOut, orv::kDefaultRetries});
}

void TestOptions::cleanup() {
    gui.closeWindow();
}

void TestOptions::layout() {
    QVERIFY(withOptions([this](OptionsDialog* d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("Options"));
        QVERIFY(!(d->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(d->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(d->isModal());
        QCOMPARE(d->parentWidget(), gui.window());

        QCOMPARE(findByName<QGroupBox>(d, "GroupBox")->title(),
                 QStringLiteral("SnmpMgrOpen settings"));
        QCOMPARE(findByName<QLabel>(d, "Label1")->text(),
                 QStringLiteral("Communication &timeout (ms): "));
        QCOMPARE(findByName<QLabel>(d, "Label2")->text(),
                 QStringLiteral("Communication &retry count:"));
        QCOMPARE(findByName<QLabel>(d, "Label1")->buddy(), findByName<QSpinBox>(d, "edtTimeOut"));
        QCOMPARE(findByName<QLabel>(d, "Label2")->buddy(), findByName<QSpinBox>(d, "edtRetries"));

        // One entry for each up-down. maxLength is the number of digits of the maximum: five for
        // 32000, one for 9.
        struct Range {
            QSpinBox* box;
            int min, max, step, maxLength;
        };
        for (const Range& r : {Range{findByName<QSpinBox>(d, "edtTimeOut"), 1000, 32000, 1000, 5},
                               Range{findByName<QSpinBox>(d, "edtRetries"), 1, 9, 1, 1}}) {
            QCOMPARE(r.box->parentWidget(), findByName<QGroupBox>(d, "GroupBox"));
            QCOMPARE(r.box->minimum(), r.min);
            QCOMPARE(r.box->maximum(), r.max);
            QCOMPARE(r.box->singleStep(), r.step);
            QVERIFY(!r.box->wrapping());
            QVERIFY(!r.box->isGroupSeparatorShown());
            QVERIFY(editOf(r.box)->isReadOnly());
            QCOMPARE(editOf(r.box)->maxLength(), r.maxLength);
        }

        // The laid-out geometry, widened by what the font needs beyond the
        // labels' 137 pixels; the labels' texts fit and end before the boxes.
        const int extra = qMax(0, qMax(findByName<QLabel>(d, "Label1")->sizeHint().width(),
                                       findByName<QLabel>(d, "Label2")->sizeHint().width()) -
                                      137);
        // `extra` is 0 as long as both labels need at most 137 pixels. With a label that needs 150
        // it is 13: the dialog becomes 278 wide, the group box 262, and boxes and buttons move
        // right by 13, while the labels stay where they are.
        QCOMPARE(d->size(), QSize(265 + extra, 145));
        QCOMPARE(d->minimumSize(), d->size());
        QCOMPARE(d->maximumSize(), d->size());
        QCOMPARE(findByName<QGroupBox>(d, "GroupBox")->geometry(), QRect(8, 8, 249 + extra, 95));
        QCOMPARE(findByName<QLabel>(d, "Label1")->pos(), QPoint(16, 26));
        QCOMPARE(findByName<QLabel>(d, "Label2")->pos(), QPoint(16, 61));
        // Edit box and up-down side by side: 60 + 15 pixels wide.
        QCOMPARE(findByName<QSpinBox>(d, "edtTimeOut")->geometry(), QRect(157 + extra, 22, 75, 21));
        QCOMPARE(findByName<QSpinBox>(d, "edtRetries")->geometry(), QRect(157 + extra, 57, 75, 21));
        QCOMPARE(findByName<QPushButton>(d, "btnOK")->geometry(), QRect(102 + extra, 112, 75, 25));
        QCOMPARE(findByName<QPushButton>(d, "btnCancel")->geometry(),
                 QRect(182 + extra, 112, 75, 25));
        for (QLabel* label : {findByName<QLabel>(d, "Label1"), findByName<QLabel>(d, "Label2")}) {
            QVERIFY(label->geometry().right() < findByName<QSpinBox>(d, "edtTimeOut")->x());
            QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->text()));
            QVERIFY(label->sizeHint().height() <= label->height());
        }
        QVERIFY(findByName<QGroupBox>(d, "GroupBox")
                    ->fontMetrics()
                    .horizontalAdvance(findByName<QGroupBox>(d, "GroupBox")->title()) <
                findByName<QGroupBox>(d, "GroupBox")->width() - 16);

        QCOMPARE(findByName<QPushButton>(d, "btnOK")->text(), QStringLiteral("OK"));
        QCOMPARE(findByName<QPushButton>(d, "btnCancel")->text(), QStringLiteral("Cancel"));
        // Enter in an edit box presses the default button; stepping() and closing() rely on that
        // being OK.
        QVERIFY(findByName<QPushButton>(d, "btnOK")->isDefault());
        QVERIFY(!findByName<QPushButton>(d, "btnCancel")->isDefault());
        d->reject();
    }));
    // The dialog is gone once the command has ended.
    QVERIFY(gui.window()->findChild<OptionsDialog*>() == nullptr);
}

void TestOptions::focusAndAccelerators() {
    QVERIFY(withOptions([](OptionsDialog* d) {
        // The focus starts in the timeout box and goes round with Tab.
        QTRY_VERIFY(hasFocus(d, findByName<QSpinBox>(d, "edtTimeOut")));
        // The list starts behind the timeout box and ends with it, so four Tabs prove both the
        // order and the way back from the last control to the first.
        const QList<QWidget*> order = {
            findByName<QSpinBox>(d, "edtRetries"), findByName<QPushButton>(d, "btnOK"),
            findByName<QPushButton>(d, "btnCancel"), findByName<QSpinBox>(d, "edtTimeOut")};
        for (QWidget* next : order) {
            press(d, Qt::Key_Tab);
            QVERIFY2(hasFocus(d, next), qPrintable(next->objectName()));
        }
        press(d, Qt::Key_Backtab);
        QVERIFY(hasFocus(d, findByName<QPushButton>(d, "btnCancel")));

        // Alt+R and Alt+T put the focus in the boxes their labels name.
        press(d, Qt::Key_R, Qt::AltModifier);
        QVERIFY(hasFocus(d, findByName<QSpinBox>(d, "edtRetries")));
        press(d, Qt::Key_T, Qt::AltModifier);
        QVERIFY(hasFocus(d, findByName<QSpinBox>(d, "edtTimeOut")));
        d->reject();
    }));
}

// The expected values follow one rule: keep the low 16 bits of the setting, read them as a signed
// number, then limit the result to the range of the box, 1000 to 32000 or 1 to 9. The settings
// themselves may lie outside these ranges.
void TestOptions::showsSettings_data() {
    QTest::addColumn<int>("timeOut");
    QTest::addColumn<int>("retries");
    QTest::addColumn<int>("shownTimeOut");
    QTest::addColumn<int>("shownRetries");

    QTest::newRow("first start") << 6000 << 3 << 6000 << 3;
    QTest::newRow("timeout below the range") << 500 << 3 << 1000 << 3;
    // 32500 still fits in a signed 16-bit number (up to 32767), so it stays positive and is cut to
    // the maximum, while 40000 turns negative and ends at the minimum.
    QTest::newRow("timeout above the range") << 32500 << 3 << 32000 << 3;
    // Low 16 bits of 40000 read with their sign: -25536, below the minimum.
    QTest::newRow("timeout 40000") << 40000 << 3 << 1000 << 3;
    // 70000 = 65536 + 4464: inside the range, and no multiple of the increment.
    QTest::newRow("timeout 70000") << 70000 << 3 << 4464 << 3;
    QTest::newRow("timeout negative") << -1 << 3 << 1000 << 3;
    QTest::newRow("bounds") << 1000 << 1 << 1000 << 1;
    QTest::newRow("upper bounds") << 32000 << 9 << 32000 << 9;
    QTest::newRow("retries 0") << 6000 << 0 << 6000 << 1;
    QTest::newRow("retries 12") << 6000 << 12 << 6000 << 9;
    // 65541 = 65536 + 5, so 5 is left; cutting the full number to the range would have given 9.
    QTest::newRow("retries 65541") << 6000 << 65541 << 6000 << 5;
    QTest::newRow("retries negative") << 6000 << -5 << 6000 << 1;
}

void TestOptions::showsSettings() {
    QFETCH(int, timeOut);
    QFETCH(int, retries);
    QFETCH(int, shownTimeOut);
    QFETCH(int, shownRetries);

    // Cancel keeps the settings as they were; OK takes what was shown.
    for (const bool ok : {false, true}) {
        gui.window()->setQuerySettings({timeOut, retries});
        QVERIFY(withOptions([&](OptionsDialog* d) {
            QCOMPARE(editOf(findByName<QSpinBox>(d, "edtTimeOut"))->text(),
                     QString::number(shownTimeOut));
            QCOMPARE(editOf(findByName<QSpinBox>(d, "edtRetries"))->text(),
                     QString::number(shownRetries));
            QCOMPARE(d->timeOutPosition(), shownTimeOut);
            QCOMPARE(d->retriesPosition(), shownRetries);
            QTest::mouseClick(
                ok ? findByName<QPushButton>(d, "btnOK") : findByName<QPushButton>(d, "btnCancel"),
                Qt::LeftButton);
        }));
        // OK writes the shown value even when nothing was stepped: a setting of 40000 becomes
        // 1000. Cancel leaves the 40000 in place.
        QCOMPARE(gui.window()->querySettings().timeOut, ok ? shownTimeOut : timeOut);
        QCOMPARE(gui.window()->querySettings().retries, ok ? shownRetries : retries);
    }
}

void TestOptions::stepping_data() {
    QTest::addColumn<bool>("retriesBox");
    QTest::addColumn<int>("setting");
    QTest::addColumn<int>("steps");  // up when positive, down when negative
    QTest::addColumn<bool>("byKeys");
    QTest::addColumn<QString>("shown");

    for (const bool keys : {true, false}) {
        const char* how = keys ? "keys" : "arrows";
        auto row = [how](const char* what) -> QTestData& {
            return QTest::addRow("%s, %s", what, how);
        };
        row("timeout up to the maximum") << false << 31000 << 1 << keys << "32000";
        row("timeout stops at the maximum") << false << 31000 << 3 << keys << "32000";
        row("timeout stops at the minimum") << false << 1000 << -2 << keys << "1000";
        row("timeout down") << false << 6000 << -1 << keys << "5000";
        row("off the multiples stays off") << false << 70000 << 1 << keys << "5464";
        // The box starts at 4464, and 4464 + 27 * 1000 = 31464 is the last value below the
        // maximum. The 28th step in the next row would give 32464 and is cut to 32000.
        row("off the multiples up to the bound") << false << 70000 << 27 << keys << "31464";
        row("off the multiples ends at the bound") << false << 70000 << 28 << keys << "32000";
        // 3464, 2464, 1464, and then 464 would be below the range, so the fourth step ends at
        // 1000.
        row("off the multiples down to the bound") << false << 70000 << -4 << keys << "1000";
        row("retries up to the maximum") << true << 8 << 1 << keys << "9";
        row("retries stop at the maximum") << true << 8 << 3 << keys << "9";
        row("retries stop at the minimum") << true << 1 << -2 << keys << "1";
        row("retries down") << true << 3 << -1 << keys << "2";
    }
}

void TestOptions::stepping() {
    QFETCH(bool, retriesBox);
    QFETCH(int, setting);
    QFETCH(int, steps);
    QFETCH(bool, byKeys);
    QFETCH(QString, shown);

    // Only the setting under test is replaced. The other keeps its default, so the last check can
    // tell whether the wrong box was stepped.
    orv::QuerySettings settings;
    (retriesBox ? settings.retries : settings.timeOut) = setting;
    gui.window()->setQuerySettings(settings);
    const int otherBefore = retriesBox ? settings.timeOut : settings.retries;
    QVERIFY(withOptions([&](OptionsDialog* d) {
        QSpinBox* box = retriesBox ? findByName<QSpinBox>(d, "edtRetries")
                                   : findByName<QSpinBox>(d, "edtTimeOut");
        if (byKeys) {
            box->setFocus();
            QVERIFY(hasFocus(d, box));
        }
        for (int i = 0; i < qAbs(steps); ++i) {
            if (byKeys) {
                press(d, steps > 0 ? Qt::Key_Up : Qt::Key_Down);
            } else {
                clickArrow(box, steps > 0);
            }
        }
        QCOMPARE(editOf(box)->text(), shown);
        // Enter in the edit box is OK.
        press(d, Qt::Key_Return);
        QVERIFY(!d->isVisible());
        QCOMPARE(d->result(), int(QDialog::Accepted));
    }));
    const orv::QuerySettings after = gui.window()->querySettings();
    QCOMPARE(retriesBox ? after.retries : after.timeOut, shown.toInt());
    QCOMPARE(retriesBox ? after.timeOut : after.retries, otherBefore);
}

void TestOptions::typingChangesNothing() {
    QVERIFY(withOptions([](OptionsDialog* d) {
        for (QSpinBox* box :
             {findByName<QSpinBox>(d, "edtTimeOut"), findByName<QSpinBox>(d, "edtRetries")}) {
            box->setFocus();
            QVERIFY(hasFocus(d, box));
            const QString before = editOf(box)->text();
            const int position = box->value();
            QTest::keyClicks(focusIn(d), QStringLiteral("75"));
            // In a plain QSpinBox, Page Up and Page Down move the value by ten increments, so they
            // are tried along with the editing keys.
            for (const int key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Minus, Qt::Key_PageUp,
                                  Qt::Key_PageDown, Qt::Key_End, Qt::Key_Backspace}) {
                press(d, key);
            }
            // Ctrl+A selects the whole text, so in an editable box the 2 typed next would replace
            // the number and not just be added to it.
            press(d, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(focusIn(d), QStringLiteral("2"));
            press(d, Qt::Key_V, Qt::ControlModifier);
            press(d, Qt::Key_X, Qt::ControlModifier);
            // Nor does the wheel turn the number.
            QWheelEvent wheel(QPointF(10, 10), box->mapToGlobal(QPointF(10, 10)), QPoint(),
                              QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            QApplication::sendEvent(box, &wheel);
            QCOMPARE(editOf(box)->text(), before);
            QCOMPARE(box->value(), position);
        }
        // The dialog is closed with OK and not with Cancel, so that a change hidden from the boxes
        // would still reach the settings and fail the checks below.
        QTest::mouseClick(findByName<QPushButton>(d, "btnOK"), Qt::LeftButton);
    }));
    QCOMPARE(gui.window()->querySettings().timeOut, orv::kDefaultTimeOut);
    QCOMPARE(gui.window()->querySettings().retries, orv::kDefaultRetries);
}

// The key column mixes three ways of closing, which closing() tells apart by sign: 0, negative, or
// a key code. `applied` says whether the stepped values must arrive in the settings.
void TestOptions::closing_data() {
    QTest::addColumn<QString>("target");  // the control clicked, or that has the focus
    QTest::addColumn<int>("key");         // 0: a click on the target; -1: the close box
    QTest::addColumn<bool>("applied");

    QTest::newRow("OK button") << "btnOK" << 0 << true;
    QTest::newRow("Enter in the timeout box") << "edtTimeOut" << int(Qt::Key_Return) << true;
    QTest::newRow("Enter in the retries box") << "edtRetries" << int(Qt::Key_Return) << true;
    QTest::newRow("keypad Enter in the timeout box") << "edtTimeOut" << int(Qt::Key_Enter) << true;
    QTest::newRow("Enter on the OK button") << "btnOK" << int(Qt::Key_Return) << true;
    // The focused button comes before the default one: Enter on Cancel cancels although OK is the
    // default.
    QTest::newRow("Enter on the Cancel button") << "btnCancel" << int(Qt::Key_Return) << false;
    QTest::newRow("Cancel button") << "btnCancel" << 0 << false;
    QTest::newRow("Esc in the timeout box") << "edtTimeOut" << int(Qt::Key_Escape) << false;
    QTest::newRow("Esc on the OK button") << "btnOK" << int(Qt::Key_Escape) << false;
    // The target plays no part in closing here, but it must name an existing control, because
    // closing() looks it up and checks it for each row.
    QTest::newRow("close box") << "edtRetries" << -1 << false;
}

void TestOptions::closing() {
    QFETCH(QString, target);
    QFETCH(int, key);
    QFETCH(bool, applied);

    gui.window()->setQuerySettings({6000, 3});
    QVERIFY(withOptions([&](OptionsDialog* d) {
        // Step both values first: whatever was stepped, only OK takes it.
        findByName<QSpinBox>(d, "edtTimeOut")->setFocus();
        press(d, Qt::Key_Up);
        findByName<QSpinBox>(d, "edtRetries")->setFocus();
        press(d, Qt::Key_Down);
        QCOMPARE(editOf(findByName<QSpinBox>(d, "edtTimeOut"))->text(), QStringLiteral("7000"));
        QCOMPARE(editOf(findByName<QSpinBox>(d, "edtRetries"))->text(), QStringLiteral("2"));

        auto* control = d->findChild<QWidget*>(target);
        QVERIFY(control);
        if (key == 0) {
            QTest::mouseClick(control, Qt::LeftButton);
        } else if (key < 0) {
            // QDialog treats close() as a rejection, which is also what the close box in the title
            // bar causes.
            d->close();
        } else {
            control->setFocus();
            // If the control had refused the focus, the key would go to another one and the row
            // could pass for the wrong reason.
            QVERIFY(hasFocus(d, control));
            press(d, key);
        }
        QVERIFY(!d->isVisible());
    }));
    QCOMPARE(gui.window()->querySettings().timeOut, applied ? 7000 : 6000);
    QCOMPARE(gui.window()->querySettings().retries, applied ? 2 : 3);
}

void TestOptions::placement_data() {
    QTest::addColumn<QPoint>("mainAt");
    QTest::newRow("on the screen") << QPoint(200, 150);
    QTest::newRow("off to the left") << QPoint(-400, 150);
    QTest::newRow("off to the top") << QPoint(200, -300);
    QTest::newRow("off both ways") << QPoint(-500, -400);
}

void TestOptions::placement() {
    QFETCH(QPoint, mainAt);
    gui.window()->resize(571, 375);
    gui.window()->move(mainAt);
    // A window manager may apply the move later, so the position is polled. The dialog is placed
    // relative to this frame and must not open before it has arrived.
    QTRY_COMPARE(gui.window()->frameGeometry().topLeft(), mainAt);
    QVERIFY(withOptions([&](OptionsDialog* d) {
        const QRect o = gui.window()->frameGeometry();
        const QRect f = d->frameGeometry();
        // The dialog is centred on the main window's frame, then kept at coordinates of at least
        // 0. Without frame borders and with a dialog of 265 by 145 the offsets are (571 - 265) / 2
        // = 153 and (375 - 145) / 2 = 115: a window at 200, 150 gives 353, 265, and one at x =
        // -400 gives -247, which becomes 0.
        const int left = qMax(0, o.left() + (o.width() - f.width()) / 2);
        const int top = qMax(0, o.top() + (o.height() - f.height()) / 2);
        QCOMPARE(f.topLeft(), QPoint(left, top));
        // Compared with a plain 0 as well, which proves that the row really reached the limit; the
        // formula alone would also agree with a positive position.
        if (mainAt.x() < 0) {
            QCOMPARE(f.left(), 0);
        }
        if (mainAt.y() < 0) {
            QCOMPARE(f.top(), 0);
        }
        d->reject();
    }));
}

void TestOptions::exitStoresTheChoice() {
    QVERIFY(withOptions([](OptionsDialog* d) {
        clickArrow(findByName<QSpinBox>(d, "edtTimeOut"), false);
        clickArrow(findByName<QSpinBox>(d, "edtRetries"), true);
        QTest::mouseClick(findByName<QPushButton>(d, "btnOK"), Qt::LeftButton);
    }));
    QCOMPARE(gui.window()->querySettings().timeOut, 5000);
    QCOMPARE(gui.window()->querySettings().retries, 4);
    gui.closeWindow();
    // The next start reads what the exit stored.
    QVERIFY(gui.openWindow(true));
    // Unlike in init(), nothing has set the settings since this window opened, so the numbers must
    // come from what was stored.
    QCOMPARE(gui.window()->querySettings().timeOut, 5000);
    QCOMPARE(gui.window()->querySettings().retries, 4);
}

void TestOptions::changeDuringWalk() {
    std::unique_ptr<TestAgent> slow = TestAgent::startSnmpsim(QStringLiteral("slow"));
    QVERIFY2(slow, qPrintable(TestAgent::lastStartError()));
    gui.window()->setQuerySettings({5000, 2});
    QVERIFY(gui.window()->execute(gui.action("actWalk")));
    gui.fill(slow->address(), slow->community(), QStringLiteral(".1.3.6.1.4.1.99999.2"));
    QVERIFY(gui.window()->execute(gui.action("actRun")));
    QTRY_VERIFY_WITH_TIMEOUT(gui.results()->count() >= 1, 10000);

    // The flags start as false and are set inside the lambda, so if a failed check leaves it
    // early, the checks behind withOptions() fail as well.
    bool walkWentOn = false;
    bool walkRanAtOk = false;
    QVERIFY(withOptions([&](OptionsDialog* d) {
        // Rows keep arriving while the dialog is open.
        const int rows = gui.results()->count();
        QTRY_VERIFY_WITH_TIMEOUT(gui.results()->count() > rows, 10000);
        walkWentOn = true;
        findByName<QSpinBox>(d, "edtTimeOut")->setFocus();
        press(d, Qt::Key_Down);
        findByName<QSpinBox>(d, "edtRetries")->setFocus();
        press(d, Qt::Key_Up);
        // Taken just before OK, so that the change is known to fall into a running walk.
        walkRanAtOk = gui.window()->isQueryRunning();
        QTest::mouseClick(findByName<QPushButton>(d, "btnOK"), Qt::LeftButton);
    }));
    QVERIFY(walkWentOn);
    QVERIFY(walkRanAtOk);
    QCOMPARE(gui.window()->querySettings().timeOut, 4000);
    QCOMPARE(gui.window()->querySettings().retries, 3);

    // The walk ends as it would have: all eight objects of the subtree.
    QTRY_VERIFY_WITH_TIMEOUT(!gui.window()->isQueryRunning(), 20000);
    QCOMPARE(gui.results()->count(), 8);
    QCOMPARE(gui.results()->rows().back().oid, QStringLiteral(".1.3.6.1.4.1.99999.2.8.0"));
}

// Two queries run against a silent port, and the dialog changes the settings during the first. The
// timeout messages then tell which values each query used: the first those from its start, the
// second the new ones.
void TestOptions::runningQueryKeepsItsSession() {
    // No agent at this port: a query ends with a timeout message that names
    // the timeout and retry count of its session.
    const quint16 port = TestAgent::freeUdpPort();
    QVERIFY(port != 0);
    const QString agent = QStringLiteral("127.0.0.1:%1").arg(port);
    gui.fill(agent, QStringLiteral("public"), QStringLiteral(".1.3.6.1.2.1.1.1.0"));

    // The query's message waits until the dialog is through: until then the
    // worker stays inside its query, whatever the timing.
    bool optionsDone = true;
    QStringList reasons;
    QTimer closer;
    // The query's message box waits for a click while the test itself waits for the query, so a
    // timer closes it. The lambda refers to optionsDone and reasons, which are declared before the
    // timer and therefore outlive it.
    connect(&closer, &QTimer::timeout, this, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (optionsDone && box && box->isVisible()) {
                reasons << box->informativeText();
                box->accept();
            }
        }
    });
    closer.start(10);

    // 300 is below the dialog's range: the box shows 1000, and OK stores 1000 although only the
    // retries are stepped, from 1 to 2.
    gui.window()->setQuerySettings({300, 1});
    QVERIFY(gui.window()->execute(gui.action("actRun")));
    // The session is open once the query is busy; the dialog changes the settings now.
    optionsDone = false;
    // The dialog must not open before this, because a change made before the session is open would
    // already count for this query.
    QTRY_VERIFY_WITH_TIMEOUT(gui.window()->isBusy(), 10000);
    bool queryRanAtOk = false;
    QVERIFY(withOptions([&](OptionsDialog* d) {
        QCOMPARE(editOf(findByName<QSpinBox>(d, "edtTimeOut"))->text(), QStringLiteral("1000"));
        clickArrow(findByName<QSpinBox>(d, "edtRetries"), true);
        queryRanAtOk = gui.window()->isQueryRunning();
        QTest::mouseClick(findByName<QPushButton>(d, "btnOK"), Qt::LeftButton);
        optionsDone = true;
    }));
    // Set once more in case a failed check left the lambda before its last line. Otherwise the
    // message would stay open and the wait for the query would run into its limit.
    optionsDone = true;
    QVERIFY(queryRanAtOk);
    QCOMPARE(gui.window()->querySettings().timeOut, 1000);
    QCOMPARE(gui.window()->querySettings().retries, 2);
    QTRY_VERIFY_WITH_TIMEOUT(!gui.window()->isQueryRunning(), 20000);
    // Exactly one message, with the 300 ms and 1 retry from the start of the query, though the
    // settings are 1000 and 2 by now.
    QCOMPARE(
        reasons,
        QStringList{QStringLiteral("No response from %1 within 300 ms, 1 retries.").arg(agent)});

    // The next query opens its session with the new settings.
    reasons.clear();
    QVERIFY(gui.window()->execute(gui.action("actRun")));
    QTRY_VERIFY_WITH_TIMEOUT(!gui.window()->isQueryRunning(), 20000);
    QCOMPARE(
        reasons,
        QStringList{QStringLiteral("No response from %1 within 1000 ms, 2 retries.").arg(agent)});
}

// QTEST_MAIN provides a main() that creates the QApplication and runs the private slots. The class
// is defined in this source file and not in a header, so its moc code is included behind it.
QTEST_MAIN(TestOptions)
#include "tst_options.moc"
