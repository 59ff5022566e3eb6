// The object detail dialog: layout, stepping through the main list, keys, and
// a walk that keeps adding rows while the dialog is open.
#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTextBlock>
#include <QTextLayout>

#include <deque>
#include <functional>
#include <memory>

#include "Application.h"
#include "GuiFixture.h"
#include "MainWindow.h"
#include "QuerySettings.h"
#include "TestAgent.h"
#include "detail/DetailDialog.h"
#include "render/Render.h"
#include "results/ResultModel.h"
#include "results/ResultView.h"
#include "widgets/WindowUtil.h"

using orv::DetailDialog;
using orv::test::findByName;
using orv::test::GuiFixture;
using orv::test::ModalDriver;
using orv::test::TestAgent;

namespace {

// The detail dialog's text fields and buttons, by object name.
QPlainTextEdit* memoNamed(const QWidget* dialog, const char* name) {
    // Looks the memo up afresh on each call, so a check can name the field it means without
    // keeping pointers from one dialog to the next.
    return findByName<QPlainTextEdit>(dialog, name);
}
QPushButton* buttonNamed(const QWidget* dialog, const char* name) {
    return findByName<QPushButton>(dialog, name);
}

// OID, name and value all carry the number, so a memo showing the wrong row cannot pass for the
// right one: i = 2 gives an OID ending in .3.2.0 and the value 20. The type is the same in each
// row.
orv::ResultRow numberedRow(int i) {
    return {QStringLiteral(".1.3.6.1.4.1.99999.3.%1.0").arg(i),
            QStringLiteral("SNMPv2-SMI::enterprises.99999.3.%1.0").arg(i),
            QStringLiteral("INTEGER"), QString::number(i * 10)};
}

// The order of the memos must match the order of fields in rowTexts(), since the two lists are
// compared whole.
QStringList memoTexts(const DetailDialog* d) {
    return {memoNamed(d, "Memo1")->toPlainText(), memoNamed(d, "Memo2")->toPlainText(),
            memoNamed(d, "Memo3")->toPlainText(), memoNamed(d, "Memo4")->toPlainText()};
}

QStringList rowTexts(const orv::ResultRow& r) {
    return {r.oid, r.name, r.type, r.value};
}

// Counts lines as laid out on screen. A wrapped paragraph is one text block with several layout
// lines, so counting the blocks alone would miss the wrapping that longTexts() checks.
int lineCount(const QPlainTextEdit* memo) {
    int lines = 0;
    for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next()) {
        lines += b.layout()->lineCount();
    }
    return lines;
}

}  // namespace

// Qt Test runs the private slots as tests in the order they are declared. A slot ending in _data
// supplies the rows for the test of the same name, which then runs once for each row. The private
// methods below the slots are helpers and are not run as tests.
class TestDetail : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Runs before each test function and each data row, so every one of them starts with a newly
    // opened window; cleanup() closes it again.
    void init();
    void cleanup();
    void cleanupTestCase();

    void layout();
    void placement_data();
    void placement();
    void buttonStates_data();
    void buttonStates();
    void stepsThroughList();
    void scrollsOnlyWhenRowIsHidden();
    void keys();
    void tabOrder();
    void memosAreReadOnly();
    void longTexts();
    void opensFromEnterDoubleClickAndMenu();
    void nothingOpensWithoutSelection();
    void walkStillAddingRows();

private:
    void addRows(int count);
    void selectRow(int row);
    int selectedRow() const;
    // Opens the dialog through the Detail command and runs `whileOpen` on it;
    // false when no dialog was shown.
    bool openDetail(const std::function<void(DetailDialog*)>& whileOpen);

    // Shared by all tests. It is set up once in initTestCase(), while its window lives only from
    // init() to cleanup().
    GuiFixture gui;
};

void TestDetail::initTestCase() {
    QVERIFY(gui.setUp());
}

void TestDetail::init() {
    QVERIFY(gui.openWindow());
}

void TestDetail::cleanup() {
    gui.closeWindow();
}

void TestDetail::cleanupTestCase() {}

void TestDetail::addRows(int count) {
    // Numbering goes on from the rows already there, so in a list filled by this method alone a
    // row's number is also its index: with 3 rows present, addRows(2) appends numbers 3 and 4.
    const int first = gui.results()->count();
    for (int i = 0; i < count; ++i) {
        gui.results()->append(numberedRow(first + i));
    }
}

// Setting the current index also selects it, and may scroll the list to show it. Giving column 0
// is enough only while the view selects whole rows, which selectedRow() needs as well.
void TestDetail::selectRow(int row) {
    gui.list()->setCurrentIndex(gui.results()->index(row, 0));
}

// Gives -1 both for no selection and for more than one row, so comparing with an index also proves
// that exactly one row is selected. selectedRows() counts a row only when all its columns are
// selected.
int TestDetail::selectedRow() const {
    const QModelIndexList rows = gui.list()->selectionModel()->selectedRows();
    return rows.size() == 1 ? rows.first().row() : -1;
}

// The callback is handed to the driver before the command runs, because a modal dialog keeps
// execute() from returning until it is closed. A failed check inside `whileOpen` leaves only that
// lambda; Qt Test has recorded the failure by then, so the test fails even when this method
// returns true.
bool TestDetail::openDetail(const std::function<void(DetailDialog*)>& whileOpen) {
    ModalDriver driver;
    bool wasDetail = false;
    driver.add([&](QWidget* w) {
        auto* dialog = qobject_cast<DetailDialog*>(w);
        // Noted outside the lambda, so that a modal window of another kind turns the result to
        // false and `whileOpen` is not called with a null pointer.
        wasDetail = dialog != nullptr;
        if (dialog) {
            // The checks below type into the dialog: it must have the keyboard,
            // and the driver can see the dialog before its activation arrives.
            QVERIFY(orv::test::giveKeyboard(dialog));
            // Checks pass focusWidget() straight to QTest::keyClick(), which needs a real widget.
            QVERIFY(QApplication::focusWidget());
            whileOpen(dialog);
        }
    });
    const bool ran = gui.window()->execute(gui.action("actDetail"));
    // Exactly one modal window may have appeared; a second one, such as a message box, also makes
    // the result false.
    return ran && wasDetail && driver.seen() == 1;
}

void TestDetail::layout() {
    addRows(1);
    selectRow(0);
    QVERIFY(openDetail([&](DetailDialog* d) {
        QCOMPARE(d->objectName(), QStringLiteral("DetailForm"));
        QCOMPARE(d->windowTitle(), QStringLiteral("Object Detail"));
        QCOMPARE(d->parentWidget(), gui.window());
        QVERIFY(d->isModal());
        // Fixed client area, no minimise or maximise box.
        QCOMPARE(d->size(), QSize(337, 323));
        // Minimum and maximum equal to the size are what keep the user from resizing the dialog.
        QCOMPARE(d->minimumSize(), QSize(337, 323));
        QCOMPARE(d->maximumSize(), QSize(337, 323));
        QVERIFY(!(d->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(d->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(d->windowFlags() & Qt::WindowContextHelpButtonHint));
        QCOMPARE(d->font().pixelSize(), orv::windowFont().pixelSize());
        QCOMPARE(d->palette().color(QPalette::Window), d->palette().color(QPalette::Button));

        struct Place {
            QWidget* w;
            const char* name;
            QRect rect;
        };
        // Places are in the dialog's client coordinates and leave a margin of 8 pixels: the memos
        // end at 8 + 321 = 329 of 337, btnClose at 254 + 75 = 329 as well, and the button row at
        // 290 + 25 = 315 of 323. Previous and Next touch, since 94 + 75 = 169.
        const Place places[] = {
            {memoNamed(d, "Memo1"), "Memo1", QRect(8, 16, 321, 65)},
            {memoNamed(d, "Memo2"), "Memo2", QRect(8, 96, 321, 65)},
            {memoNamed(d, "Memo3"), "Memo3", QRect(8, 176, 321, 25)},
            {memoNamed(d, "Memo4"), "Memo4", QRect(8, 216, 321, 65)},
            {buttonNamed(d, "btnPrev"), "btnPrev", QRect(94, 290, 75, 25)},
            {buttonNamed(d, "btnNext"), "btnNext", QRect(169, 290, 75, 25)},
            {buttonNamed(d, "btnClose"), "btnClose", QRect(254, 290, 75, 25)},
        };
        for (const Place& p : places) {
            QCOMPARE(p.w->objectName(), QLatin1String(p.name));
            QCOMPARE(p.w->geometry(), p.rect);
        }

        // Memos: read-only, button-face colour, wrap and scroll bars as laid out.
        for (QPlainTextEdit* m : {memoNamed(d, "Memo1"), memoNamed(d, "Memo2"),
                                  memoNamed(d, "Memo3"), memoNamed(d, "Memo4")}) {
            QVERIFY(m->isReadOnly());
            QCOMPARE(m->palette().color(QPalette::Base), d->palette().color(QPalette::Button));
            QCOMPARE(m->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            // Memo3 holds the type on a single line and is only 25 pixels high, so it neither
            // wraps nor has a scroll bar.
            const bool wraps = m != memoNamed(d, "Memo3");
            QCOMPARE(m->lineWrapMode(),
                     wraps ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
            QCOMPARE(m->verticalScrollBarPolicy(),
                     wraps ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        }

        // Labels: captions, places, buddies, and their text is not cut off.
        struct LabelSpec {
            QLabel* label;
            const char* name;
            const char* caption;
            QPoint at;
            QWidget* buddy;
        };
        const LabelSpec labels[] = {
            {findByName<QLabel>(d, "Label1"), "Label1", "&Object identifier:", QPoint(8, 2),
             memoNamed(d, "Memo1")},
            {findByName<QLabel>(d, "Label2"), "Label2", "Na&me:", QPoint(8, 82),
             memoNamed(d, "Memo2")},
            {findByName<QLabel>(d, "Label3"), "Label3", "&Type:", QPoint(8, 162),
             memoNamed(d, "Memo3")},
            {findByName<QLabel>(d, "Label4"), "Label4", "&Value:", QPoint(8, 202),
             memoNamed(d, "Memo4")},
        };
        for (const LabelSpec& l : labels) {
            QCOMPARE(l.label->objectName(), QLatin1String(l.name));
            QCOMPARE(l.label->text(), QLatin1String(l.caption));
            QCOMPARE(l.label->pos(), l.at);
            QCOMPARE(l.label->buddy(), l.buddy);
            QVERIFY(l.label->width() >= l.label->sizeHint().width());
            // QRect::bottom() is the last pixel row inside the rectangle, so the strict comparison
            // means label and memo share none. Label1 starts at 2 and Memo1 at 16, which leaves
            // the label at most 14 pixels of height.
            QVERIFY2(l.label->geometry().bottom() < l.buddy->geometry().top(), l.name);
        }

        // Buttons: captions, tags, no default button.
        QCOMPARE(buttonNamed(d, "btnPrev")->text(), QStringLiteral("< &Previos"));
        QCOMPARE(buttonNamed(d, "btnNext")->text(), QStringLiteral("&Next >"));
        QCOMPARE(buttonNamed(d, "btnClose")->text(), QStringLiteral("&Close"));
        // The sign of each tag is the direction in which the button moves through the list.
        QCOMPARE(buttonNamed(d, "btnPrev")->property("Tag").toInt(), -1);
        QCOMPARE(buttonNamed(d, "btnNext")->property("Tag").toInt(), 1);
        for (QPushButton* b :
             {buttonNamed(d, "btnPrev"), buttonNamed(d, "btnNext"), buttonNamed(d, "btnClose")}) {
            // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would
            // then press one of them. keys() checks the behaviour that follows from these two
            // settings.
            QVERIFY(!b->isDefault());
            QVERIFY(!b->autoDefault());
            // The ampersand marks the shortcut letter and is not drawn as a character, so it must
            // not count towards the width. Six pixels are kept for the button's edges: a 75 pixel
            // button needs a caption narrower than 69.
            const QString plain = QString(b->text()).remove(QLatin1Char('&'));
            QVERIFY2(b->fontMetrics().horizontalAdvance(plain) < b->width() - 6, qPrintable(plain));
        }
        // The focus starts in the first memo.
        QCOMPARE(QApplication::focusWidget(), memoNamed(d, "Memo1"));
    }));
}

// Leaving window frames aside, the default window puts the dialog at x = 189 + (571 - 337) / 2 =
// 306 and y = 104 + (375 - 323) / 2 = 130. The second row has an odd difference in width, 600 -
// 337 = 263, which halves to 131. The last two rows give a negative coordinate, which must become
// 0.
void TestDetail::placement_data() {
    QTest::addColumn<QRect>("owner");
    QTest::newRow("default window") << QRect(189, 104, 571, 375);
    QTest::newRow("odd differences") << QRect(300, 200, 600, 451);
    QTest::newRow("above the screen") << QRect(100, -250, 600, 400);
    QTest::newRow("left of the screen") << QRect(-300, 120, 600, 400);
}

void TestDetail::placement() {
    QFETCH(QRect, owner);
    gui.window()->setGeometry(owner);
    // Lets the new geometry take effect before the dialog is placed by it.
    QCoreApplication::processEvents();
    addRows(2);
    selectRow(1);
    QVERIFY(openDetail([&](DetailDialog* d) {
        const QRect o = gui.window()->frameGeometry();
        const QRect f = d->frameGeometry();
        // Centred over the main window, frames included, but never left of or above 0. For the row
        // above the screen, again without frames, -250 + (400 - 323) / 2 = -212 becomes 0.
        const int left = std::max(0, o.left() + (o.width() - f.width()) / 2);
        const int top = std::max(0, o.top() + (o.height() - f.height()) / 2);
        QCOMPARE(f.topLeft(), QPoint(left, top));
    }));
}

// Previous needs a row above the selected one and Next a row below it. With three rows and index 2
// selected, there is a row 1 but no row 3, so only Previous is enabled.
void TestDetail::buttonStates_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("prev");
    QTest::addColumn<bool>("next");
    QTest::newRow("one row") << 1 << 0 << false << false;
    QTest::newRow("first of three") << 3 << 0 << false << true;
    QTest::newRow("middle of three") << 3 << 1 << true << true;
    QTest::newRow("last of three") << 3 << 2 << true << false;
}

void TestDetail::buttonStates() {
    QFETCH(int, rows);
    QFETCH(int, selected);
    QFETCH(bool, prev);
    QFETCH(bool, next);
    addRows(rows);
    selectRow(selected);
    QVERIFY(openDetail([&](DetailDialog* d) {
        QCOMPARE(buttonNamed(d, "btnPrev")->isEnabled(), prev);
        QCOMPARE(buttonNamed(d, "btnNext")->isEnabled(), next);
        QCOMPARE(memoTexts(d), rowTexts(gui.results()->row(selected)));
    }));
    // Opening and closing the dialog without a step must leave the selection alone.
    QCOMPARE(selectedRow(), selected);
}

void TestDetail::stepsThroughList() {
    addRows(3);
    selectRow(0);
    QVERIFY(openDetail([&](DetailDialog* d) {
        QCOMPARE(memoTexts(d), rowTexts(gui.results()->row(0)));
        buttonNamed(d, "btnNext")->click();
        QCOMPARE(selectedRow(), 1);
        // Qt keeps the current index apart from the selection, and arrow keys in the list start
        // from the current index, so a step has to move both.
        QCOMPARE(gui.list()->currentIndex().row(), 1);
        QCOMPARE(memoTexts(d), rowTexts(gui.results()->row(1)));
        QVERIFY(buttonNamed(d, "btnPrev")->isEnabled());
        QVERIFY(buttonNamed(d, "btnNext")->isEnabled());
        // The focus stays in the dialog.
        QVERIFY(d->isActiveWindow());

        buttonNamed(d, "btnNext")->click();
        QCOMPARE(selectedRow(), 2);
        QCOMPARE(gui.list()->currentIndex().row(), 2);
        QCOMPARE(memoTexts(d), rowTexts(gui.results()->row(2)));
        QVERIFY(buttonNamed(d, "btnPrev")->isEnabled());
        QVERIFY(!buttonNamed(d, "btnNext")->isEnabled());
        buttonNamed(d, "btnClose")->click();
        QVERIFY(!d->isVisible());
        // 1 is QDialog::Accepted. keys() expects the same result after Esc.
        QCOMPARE(d->result(), 1);
    }));
    // The third row stays selected, and the next opening starts from it.
    QCOMPARE(selectedRow(), 2);
    QVERIFY(openDetail([&](DetailDialog* d) {
        QCOMPARE(memoTexts(d), rowTexts(gui.results()->row(2)));
        buttonNamed(d, "btnPrev")->click();
        QCOMPARE(selectedRow(), 1);
        QCOMPARE(memoTexts(d), rowTexts(gui.results()->row(1)));
    }));
    QCOMPARE(selectedRow(), 1);
}

void TestDetail::scrollsOnlyWhenRowIsHidden() {
    addRows(80);
    QTableView* list = gui.list();
    QCoreApplication::processEvents();
    // The first row's height stands for all rows in the sums below.
    const int rowHeight = list->visualRect(gui.results()->index(0, 0)).height();
    QVERIFY(rowHeight > 0);
    // Make the list's height end in the middle of a row.
    if (list->viewport()->height() % rowHeight < rowHeight / 3) {
        // With rows of 18 pixels and a viewport of 200, the remainder is 2, less than a third of a
        // row. Growing the window by 9 makes it 209 % 18 = 11. Half a row added to a remainder
        // below a third never reaches a full row, so the last row stays cut.
        gui.window()->resize(gui.window()->width(), gui.window()->height() + rowHeight / 2);
        QTRY_VERIFY(list->viewport()->height() % rowHeight >= rowHeight / 3);
    }
    // With the list at the top, this quotient is the index of the cut row: 209 / 18 = 11, so rows
    // 0 to 10 show in full and row 11 only in part.
    const int partly = list->viewport()->height() / rowHeight;  // cut by the bottom edge
    QVERIFY(partly > 1);
    selectRow(0);
    list->verticalScrollBar()->setValue(0);
    selectRow(partly - 1);
    // Makes sure the starting point is right: the last fully visible row is selected and the list
    // has not moved, so any later scrolling comes from the dialog's buttons.
    QCOMPARE(list->verticalScrollBar()->value(), 0);

    QVERIFY(openDetail([&](DetailDialog* d) {
        // The partly visible row: selected, focused, and no scrolling.
        buttonNamed(d, "btnNext")->click();
        QCOMPARE(selectedRow(), partly);
        QCOMPARE(list->currentIndex().row(), partly);
        QCOMPARE(list->verticalScrollBar()->value(), 0);
        const QRect cut = list->visualRect(gui.results()->index(partly, 0));
        // The row begins inside the viewport and ends beyond it. In the example above it covers
        // pixels 198 to 215 of a viewport that ends at 208.
        QVERIFY(cut.top() < list->viewport()->height());
        QVERIFY(cut.bottom() >= list->viewport()->height());

        // The next one was fully hidden: the list scrolls it into view.
        buttonNamed(d, "btnNext")->click();
        QCOMPARE(selectedRow(), partly + 1);
        QVERIFY(list->verticalScrollBar()->value() > 0);
        const QRect shown = list->visualRect(gui.results()->index(partly + 1, 0));
        QVERIFY(list->viewport()->rect().contains(shown.topLeft()));

        // Back up to a row above the view: it scrolls back.
        const int top = list->indexAt(QPoint(1, 1)).row();
        // One click for each row from the selected one up to and including `top`, so the selection
        // ends one row above the view. From row 12 with `top` at 2 that is 11 clicks, ending on
        // row 1.
        for (int i = selectedRow(); i >= top; --i) {
            buttonNamed(d, "btnPrev")->click();
        }
        QCOMPARE(selectedRow(), top - 1);
        const QRect above = list->visualRect(gui.results()->index(top - 1, 0));
        // visualRect() is in viewport coordinates, so a row still hidden above the view would have
        // a negative top.
        QVERIFY(above.top() >= 0);
    }));
}

void TestDetail::keys() {
    addRows(3);
    selectRow(0);
    QVERIFY(openDetail([&](DetailDialog* d) {
        struct Accel {
            Qt::Key key;
            QWidget* target;
        };
        // Each letter is the one marked in a label's caption, and the label passes the focus to
        // its buddy. Memo4 comes first because Memo1 has the focus on opening, and Alt+O would
        // then prove nothing.
        for (const Accel& a :
             {Accel{Qt::Key_V, memoNamed(d, "Memo4")}, Accel{Qt::Key_O, memoNamed(d, "Memo1")},
              Accel{Qt::Key_M, memoNamed(d, "Memo2")}, Accel{Qt::Key_T, memoNamed(d, "Memo3")}}) {
            QTest::keyClick(QApplication::focusWidget(), a.key, Qt::AltModifier);
            QCOMPARE(QApplication::focusWidget(), a.target);
        }

        // Alt+N and Alt+P step; the focus stays where it was.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
        // A button's shortcut presses it at once but releases it a moment later by timer, so the
        // step has to be waited for. The checks with click() elsewhere need no waiting.
        QTRY_COMPARE(selectedRow(), 1);
        QCOMPARE(memoTexts(d), rowTexts(gui.results()->row(1)));
        // Memo3 was the last field reached by the shortcuts above.
        QCOMPARE(QApplication::focusWidget(), memoNamed(d, "Memo3"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
        QTRY_COMPARE(selectedRow(), 0);

        // Enter presses no button, neither from a memo nor on a focused button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        buttonNamed(d, "btnNext")->setFocus();
        QCOMPARE(QApplication::focusWidget(), buttonNamed(d, "btnNext"));
        QTest::keyClick(buttonNamed(d, "btnNext"), Qt::Key_Return);
        // The keypad's Enter is a key code of its own in Qt, so it is tried as well as Return.
        QTest::keyClick(buttonNamed(d, "btnNext"), Qt::Key_Enter, Qt::KeypadModifier);
        QCoreApplication::processEvents();
        QVERIFY(d->isVisible());
        QCOMPARE(selectedRow(), 0);

        // Alt+N with the last row shown does nothing.
        selectRow(2);
        // The selection was changed in the list behind the dialog and not by its buttons, so the
        // dialog is told to show the selected row again.
        d->showItem();
        QVERIFY(!buttonNamed(d, "btnNext")->isEnabled());
        // Watches pressed() and not clicked(): a shortcut emits pressed() immediately and
        // clicked() only after its delay, so a count of 0 right after the key is a real answer.
        QSignalSpy pressed(buttonNamed(d, "btnNext"), &QPushButton::pressed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
        QCOMPARE(pressed.count(), 0);
        QCOMPARE(selectedRow(), 2);

        // Esc closes, as Close does.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!d->isVisible());
        // QDialog's own handling of Esc rejects the dialog with result 0, so 1 shows that Esc ends
        // it in the same way as the Close button.
        QCOMPARE(d->result(), 1);
    }));
    // Esc reached the dialog only: the main window is still there and idle.
    QVERIFY(gui.window()->isVisible());
}

void TestDetail::tabOrder() {
    addRows(3);
    // The middle row keeps both Previous and Next enabled. Tab skips a disabled button, so the
    // first or last row would give a shorter round.
    selectRow(1);
    QVERIFY(openDetail([&](DetailDialog* d) {
        const QList<QWidget*> order = {memoNamed(d, "Memo2"),     memoNamed(d, "Memo3"),
                                       memoNamed(d, "Memo4"),     buttonNamed(d, "btnPrev"),
                                       buttonNamed(d, "btnNext"), buttonNamed(d, "btnClose"),
                                       memoNamed(d, "Memo1")};
        QCOMPARE(QApplication::focusWidget(), memoNamed(d, "Memo1"));
        // Seven Tabs go once round the dialog and end where they began, in Memo1. Tab can leave
        // the memos because they are read-only; an editable QPlainTextEdit would by default take
        // it as text.
        for (QWidget* expected : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected);
        }
    }));
}

// Typing, Backspace and Delete must leave the text as it was, while selecting and copying still
// work. The clipboard is cleared before the copy, so text left there earlier cannot satisfy the
// last check.
void TestDetail::memosAreReadOnly() {
    addRows(1);
    selectRow(0);
    const orv::ResultRow row = gui.results()->row(0);
    QVERIFY(openDetail([&](DetailDialog* d) {
        QTest::keyClicks(memoNamed(d, "Memo1"), QStringLiteral("xyz"));
        QTest::keyClick(memoNamed(d, "Memo1"), Qt::Key_Backspace);
        QTest::keyClick(memoNamed(d, "Memo1"), Qt::Key_Delete);
        QCOMPARE(memoNamed(d, "Memo1")->toPlainText(), row.oid);
        // The text can be selected and copied with the keyboard.
        QApplication::clipboard()->clear();
        QTest::keySequence(memoNamed(d, "Memo1"), QKeySequence::SelectAll);
        QTest::keySequence(memoNamed(d, "Memo1"), QKeySequence::Copy);
        QCOMPARE(QApplication::clipboard()->text(), row.oid);
    }));
}

void TestDetail::longTexts() {
    QByteArray bytes;
    for (int i = 0; i < 256; ++i) {
        bytes.append(static_cast<char>(i));
    }
    orv::ResultRow row;
    // 4294967295 is the largest value a 32-bit sub-identifier can have. The prefix of 12
    // characters and 22 parts of 11 make 254 characters without a blank.
    row.oid = QStringLiteral(".1.3.6.1.4.1") + QStringLiteral(".4294967295").repeated(22);
    row.oid.truncate(256);
    row.name = QStringLiteral("SNMPv2-SMI::enterprises.99999.1.10.0");
    // 8 times 13 characters, far more than the memo is wide and full of blanks where it could
    // wrap, yet Memo3 must keep it on one line.
    row.type = QStringLiteral("OCTET STRING ").repeated(8);
    row.value = orv::hexDump(bytes.constData(), bytes.size());
    gui.results()->append(row);
    selectRow(0);
    QVERIFY(openDetail([&](DetailDialog* d) {
        QCOMPARE(memoNamed(d, "Memo4")->toPlainText(), row.value);
        QVERIFY(lineCount(memoNamed(d, "Memo4")) > 4);
        // A maximum above 0 means that there is text outside the visible part to scroll to.
        QVERIFY(memoNamed(d, "Memo4")->verticalScrollBar()->maximum() > 0);
        // A long OID has no blanks and still wraps.
        QVERIFY(lineCount(memoNamed(d, "Memo1")) > 1);
        QCOMPARE(lineCount(memoNamed(d, "Memo3")), 1);
        QCOMPARE(memoNamed(d, "Memo3")->toPlainText(), row.type);
    }));
}

// Each opening adds the OID it shows to `seen`, so the list's length counts the openings and its
// entries tell which row was shown. A callback is added to the driver before each action that
// opens a dialog.
void TestDetail::opensFromEnterDoubleClickAndMenu() {
    addRows(4);
    selectRow(2);
    QComboBox* agent = gui.box("cboAgent");
    orv::ResultView* list = gui.list();
    // Enter from an input box.
    agent->setFocus();
    QTRY_VERIFY(agent->hasFocus());
    QStringList seen;
    ModalDriver driver;
    driver.add([&](QWidget* w) {
        auto* d = qobject_cast<DetailDialog*>(w);
        QVERIFY(d);
        seen << memoNamed(d, "Memo1")->toPlainText();
    });
    QTest::keyClick(agent, Qt::Key_Return);
    // No waiting here: the key click returns only once the modal dialog has closed, and by then
    // the callback has run.
    QCOMPARE(seen, QStringList{gui.results()->row(2).oid});

    // A double click on a row.
    driver.add([&](QWidget* w) {
        auto* d = qobject_cast<DetailDialog*>(w);
        QVERIFY(d);
        seen << memoNamed(d, "Memo1")->toPlainText();
    });
    const QRect cell = list->visualRect(gui.results()->index(1, 0));
    // Row 2 is still selected at this point, so the OID of row 1 below also proves that the mouse
    // moved the selection before the dialog opened.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTRY_COMPARE(seen.size(), 2);
    QCOMPARE(seen[1], gui.results()->row(1).oid);

    // View > Detail.
    driver.add([&](QWidget* w) {
        auto* d = qobject_cast<DetailDialog*>(w);
        QVERIFY(d);
        seen << memoNamed(d, "Memo1")->toPlainText();
    });
    gui.action("actDetail")->trigger();
    QTRY_COMPARE(seen.size(), 3);
    // Row 1 again, since the double click left it selected.
    QCOMPARE(seen[2], gui.results()->row(1).oid);
    QVERIFY(driver.unexpected.isEmpty());
}

void TestDetail::nothingOpensWithoutSelection() {
    addRows(2);
    // clearSelection() leaves the current index as it is, so the command has to go by the
    // selection alone.
    gui.list()->clearSelection();
    ModalDriver driver;
    // The driver has no callback here; it only counts modal windows, and execute() has to report
    // that the command did not run.
    QVERIFY(!gui.window()->execute(gui.action("actDetail")));
    QComboBox* agent = gui.box("cboAgent");
    agent->setFocus();
    QTRY_VERIFY(agent->hasFocus());
    // A dialog would be modal: the key returns only after it has closed.
    QTest::keyClick(agent, Qt::Key_Return);
    QCOMPARE(driver.seen(), 0);
}

void TestDetail::walkStillAddingRows() {
    auto agent = TestAgent::startSnmpsim(QStringLiteral("slow"));
    QVERIFY2(agent, qPrintable(TestAgent::lastStartError()));
    gui.window()->setQuerySettings({5000, 1});
    QVERIFY(gui.window()->execute(gui.action("actWalk")));
    gui.fill(agent->address(), agent->community(), QStringLiteral(".1.3.6.1.4.1.99999.2"));
    QVERIFY(gui.window()->execute(gui.action("actRun")));
    // At least two rows are needed, so that the last one has a row above it and Previous is
    // enabled.
    QTRY_VERIFY_WITH_TIMEOUT(gui.results()->count() >= 2, 15000);

    // The last row at this moment only. The walk is still running, so later rows land below it.
    const int last = gui.results()->count() - 1;
    selectRow(last);
    QVERIFY(openDetail([&](DetailDialog* d) {
        QCOMPARE(memoTexts(d), rowTexts(gui.results()->row(last)));
        QVERIFY(buttonNamed(d, "btnPrev")->isEnabled());
        QVERIFY(!buttonNamed(d, "btnNext")->isEnabled());
        // Rows keep arriving while the dialog is open; Next stays as it was.
        QTRY_VERIFY_WITH_TIMEOUT(gui.results()->count() > last + 1, 15000);
        // The buttons are set when the dialog shows a row, not when the list grows. Stepping to
        // Previous and back to Next shows the same row again, and this time the new rows below it
        // enable Next.
        QVERIFY(!buttonNamed(d, "btnNext")->isEnabled());
        buttonNamed(d, "btnPrev")->click();
        QCOMPARE(selectedRow(), last - 1);
        QVERIFY(buttonNamed(d, "btnNext")->isEnabled());
        buttonNamed(d, "btnNext")->click();
        QCOMPARE(selectedRow(), last);
        QCOMPARE(memoTexts(d), rowTexts(gui.results()->row(last)));
        QVERIFY(buttonNamed(d, "btnNext")->isEnabled());
    }));
    // The total is final only once the query has ended, so the count must not be checked before.
    QTRY_VERIFY_WITH_TIMEOUT(!gui.window()->isQueryRunning(), 20000);
    QCOMPARE(gui.results()->count(), 8);
    // Index 7 is the eighth and last row, and the agent's objects are numbered from 1, hence the 8
    // in the OID.
    QCOMPARE(gui.results()->row(7).oid, QStringLiteral(".1.3.6.1.4.1.99999.2.8.0"));
}

// Supplies main() with the application object that the widgets need. The include after it brings
// in the moc code for the Q_OBJECT class defined in this source file.
QTEST_MAIN(TestDetail)
#include "tst_detail.moc"
