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
#include "DetailDialog.h"
#include "MainWindow.h"
#include "ModalHelpers.h"
#include "QuerySettings.h"
#include "ResultModel.h"
#include "TestAgent.h"
#include "WindowUtil.h"
#include "render/Render.h"

using orv::DetailDialog;
using orv::MainWindow;
using orv::test::ModalDriver;
using orv::test::TestAgent;

namespace {

orv::ResultRow NumberedRow(int i) {
    return {QStringLiteral(".1.3.6.1.4.1.99999.3.%1.0").arg(i),
            QStringLiteral("SNMPv2-SMI::enterprises.99999.3.%1.0").arg(i),
            QStringLiteral("INTEGER"), QString::number(i * 10)};
}

QStringList MemoTexts(const DetailDialog* d) {
    return {d->Memo1->toPlainText(), d->Memo2->toPlainText(), d->Memo3->toPlainText(),
            d->Memo4->toPlainText()};
}

QStringList RowTexts(const orv::ResultRow& r) {
    return {r.oid, r.name, r.type, r.value};
}

int LineCount(const QPlainTextEdit* memo) {
    int lines = 0;
    for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next()) {
        lines += b.layout()->lineCount();
    }
    return lines;
}

}  // namespace

class TestDetail : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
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
    void AddRows(int count);
    void SelectRow(int row);
    int selectedRow() const;
    // Opens the dialog through the Detail command and runs `whileOpen` on it;
    // false when no dialog was shown.
    bool OpenDetail(const std::function<void(DetailDialog*)>& whileOpen);

    std::unique_ptr<MainWindow> form_;
    QTemporaryDir config_;
};

void TestDetail::initTestCase() {
    qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    orv::initialiseApplication();
}

void TestDetail::init() {
    form_ = std::make_unique<MainWindow>();
    form_->show();
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

void TestDetail::cleanup() {
    form_.reset();
}

void TestDetail::cleanupTestCase() {}

void TestDetail::AddRows(int count) {
    const int first = form_->Results->count();
    for (int i = 0; i < count; ++i) {
        form_->Results->append(NumberedRow(first + i));
    }
}

void TestDetail::SelectRow(int row) {
    form_->ListView->setCurrentIndex(form_->Results->index(row, 0));
}

int TestDetail::selectedRow() const {
    const QModelIndexList rows = form_->ListView->selectionModel()->selectedRows();
    return rows.size() == 1 ? rows.first().row() : -1;
}

bool TestDetail::OpenDetail(const std::function<void(DetailDialog*)>& whileOpen) {
    ModalDriver driver;
    bool wasDetail = false;
    driver.add([&](QWidget* w) {
        auto* dialog = qobject_cast<DetailDialog*>(w);
        wasDetail = dialog != nullptr;
        if (dialog) {
            // The checks below type into the dialog: it must have the keyboard,
            // and the driver can see the dialog before its activation arrives.
            QVERIFY(orv::test::giveKeyboard(dialog));
            QVERIFY(QApplication::focusWidget());
            whileOpen(dialog);
        }
    });
    const bool ran = form_->execute(form_->actDetail);
    return ran && wasDetail && driver.seen() == 1;
}

void TestDetail::layout() {
    AddRows(1);
    SelectRow(0);
    QVERIFY(OpenDetail([&](DetailDialog* d) {
        QCOMPARE(d->objectName(), QStringLiteral("DetailForm"));
        QCOMPARE(d->windowTitle(), QStringLiteral("Object Detail"));
        QCOMPARE(d->parentWidget(), form_.get());
        QVERIFY(d->isModal());
        // Fixed client area, no minimise or maximise box.
        QCOMPARE(d->size(), QSize(337, 323));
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
        const Place places[] = {
            {d->Memo1, "Memo1", QRect(8, 16, 321, 65)},
            {d->Memo2, "Memo2", QRect(8, 96, 321, 65)},
            {d->Memo3, "Memo3", QRect(8, 176, 321, 25)},
            {d->Memo4, "Memo4", QRect(8, 216, 321, 65)},
            {d->btnPrev, "btnPrev", QRect(94, 290, 75, 25)},
            {d->btnNext, "btnNext", QRect(169, 290, 75, 25)},
            {d->btnClose, "btnClose", QRect(254, 290, 75, 25)},
        };
        for (const Place& p : places) {
            QCOMPARE(p.w->objectName(), QLatin1String(p.name));
            QCOMPARE(p.w->geometry(), p.rect);
        }

        // Memos: read-only, button-face colour, wrap and scroll bars as laid out.
        for (QPlainTextEdit* m : {d->Memo1, d->Memo2, d->Memo3, d->Memo4}) {
            QVERIFY(m->isReadOnly());
            QCOMPARE(m->palette().color(QPalette::Base), d->palette().color(QPalette::Button));
            QCOMPARE(m->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            const bool wraps = m != d->Memo3;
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
            {d->Label1, "Label1", "&Object identifier:", QPoint(8, 2), d->Memo1},
            {d->Label2, "Label2", "Na&me:", QPoint(8, 82), d->Memo2},
            {d->Label3, "Label3", "&Type:", QPoint(8, 162), d->Memo3},
            {d->Label4, "Label4", "&Value:", QPoint(8, 202), d->Memo4},
        };
        for (const LabelSpec& l : labels) {
            QCOMPARE(l.label->objectName(), QLatin1String(l.name));
            QCOMPARE(l.label->text(), QLatin1String(l.caption));
            QCOMPARE(l.label->pos(), l.at);
            QCOMPARE(l.label->buddy(), l.buddy);
            QVERIFY(l.label->width() >= l.label->sizeHint().width());
            QVERIFY2(l.label->geometry().bottom() < l.buddy->geometry().top(), l.name);
        }

        // Buttons: captions, tags, no default button.
        QCOMPARE(d->btnPrev->text(), QStringLiteral("< &Previos"));
        QCOMPARE(d->btnNext->text(), QStringLiteral("&Next >"));
        QCOMPARE(d->btnClose->text(), QStringLiteral("&Close"));
        QCOMPARE(d->btnPrev->property("Tag").toInt(), -1);
        QCOMPARE(d->btnNext->property("Tag").toInt(), 1);
        for (QPushButton* b : {d->btnPrev, d->btnNext, d->btnClose}) {
            QVERIFY(!b->isDefault());
            QVERIFY(!b->autoDefault());
            const QString plain = QString(b->text()).remove(QLatin1Char('&'));
            QVERIFY2(b->fontMetrics().horizontalAdvance(plain) < b->width() - 6, qPrintable(plain));
        }
        // The focus starts in the first memo.
        QCOMPARE(QApplication::focusWidget(), d->Memo1);
    }));
}

void TestDetail::placement_data() {
    QTest::addColumn<QRect>("owner");
    QTest::newRow("default window") << QRect(189, 104, 571, 375);
    QTest::newRow("odd differences") << QRect(300, 200, 600, 451);
    QTest::newRow("above the screen") << QRect(100, -250, 600, 400);
    QTest::newRow("left of the screen") << QRect(-300, 120, 600, 400);
}

void TestDetail::placement() {
    QFETCH(QRect, owner);
    form_->setGeometry(owner);
    QCoreApplication::processEvents();
    AddRows(2);
    SelectRow(1);
    QVERIFY(OpenDetail([&](DetailDialog* d) {
        const QRect o = form_->frameGeometry();
        const QRect f = d->frameGeometry();
        const int left = std::max(0, o.left() + (o.width() - f.width()) / 2);
        const int top = std::max(0, o.top() + (o.height() - f.height()) / 2);
        QCOMPARE(f.topLeft(), QPoint(left, top));
    }));
}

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
    AddRows(rows);
    SelectRow(selected);
    QVERIFY(OpenDetail([&](DetailDialog* d) {
        QCOMPARE(d->btnPrev->isEnabled(), prev);
        QCOMPARE(d->btnNext->isEnabled(), next);
        QCOMPARE(MemoTexts(d), RowTexts(form_->Results->row(selected)));
    }));
    QCOMPARE(selectedRow(), selected);
}

void TestDetail::stepsThroughList() {
    AddRows(3);
    SelectRow(0);
    QVERIFY(OpenDetail([&](DetailDialog* d) {
        QCOMPARE(MemoTexts(d), RowTexts(form_->Results->row(0)));
        d->btnNext->click();
        QCOMPARE(selectedRow(), 1);
        QCOMPARE(form_->ListView->currentIndex().row(), 1);
        QCOMPARE(MemoTexts(d), RowTexts(form_->Results->row(1)));
        QVERIFY(d->btnPrev->isEnabled());
        QVERIFY(d->btnNext->isEnabled());
        // The focus stays in the dialog.
        QVERIFY(d->isActiveWindow());

        d->btnNext->click();
        QCOMPARE(selectedRow(), 2);
        QCOMPARE(form_->ListView->currentIndex().row(), 2);
        QCOMPARE(MemoTexts(d), RowTexts(form_->Results->row(2)));
        QVERIFY(d->btnPrev->isEnabled());
        QVERIFY(!d->btnNext->isEnabled());
        d->btnClose->click();
        QVERIFY(!d->isVisible());
        QCOMPARE(d->result(), 1);
    }));
    // The third row stays selected, and the next opening starts from it.
    QCOMPARE(selectedRow(), 2);
    QVERIFY(OpenDetail([&](DetailDialog* d) {
        QCOMPARE(MemoTexts(d), RowTexts(form_->Results->row(2)));
        d->btnPrev->click();
        QCOMPARE(selectedRow(), 1);
        QCOMPARE(MemoTexts(d), RowTexts(form_->Results->row(1)));
    }));
    QCOMPARE(selectedRow(), 1);
}

void TestDetail::scrollsOnlyWhenRowIsHidden() {
    AddRows(80);
    QTableView* list = form_->ListView;
    QCoreApplication::processEvents();
    const int rowHeight = list->visualRect(form_->Results->index(0, 0)).height();
    QVERIFY(rowHeight > 0);
    // Make the list's height end in the middle of a row.
    if (list->viewport()->height() % rowHeight < rowHeight / 3) {
        form_->resize(form_->width(), form_->height() + rowHeight / 2);
        QTRY_VERIFY(list->viewport()->height() % rowHeight >= rowHeight / 3);
    }
    const int partly = list->viewport()->height() / rowHeight;  // cut by the bottom edge
    QVERIFY(partly > 1);
    SelectRow(0);
    list->verticalScrollBar()->setValue(0);
    SelectRow(partly - 1);
    QCOMPARE(list->verticalScrollBar()->value(), 0);

    QVERIFY(OpenDetail([&](DetailDialog* d) {
        // The partly visible row: selected, focused, and no scrolling.
        d->btnNext->click();
        QCOMPARE(selectedRow(), partly);
        QCOMPARE(list->currentIndex().row(), partly);
        QCOMPARE(list->verticalScrollBar()->value(), 0);
        const QRect cut = list->visualRect(form_->Results->index(partly, 0));
        QVERIFY(cut.top() < list->viewport()->height());
        QVERIFY(cut.bottom() >= list->viewport()->height());

        // The next one was fully hidden: the list scrolls it into view.
        d->btnNext->click();
        QCOMPARE(selectedRow(), partly + 1);
        QVERIFY(list->verticalScrollBar()->value() > 0);
        const QRect shown = list->visualRect(form_->Results->index(partly + 1, 0));
        QVERIFY(list->viewport()->rect().contains(shown.topLeft()));

        // Back up to a row above the view: it scrolls back.
        const int top = list->indexAt(QPoint(1, 1)).row();
        for (int i = selectedRow(); i >= top; --i) {
            d->btnPrev->click();
        }
        QCOMPARE(selectedRow(), top - 1);
        const QRect above = list->visualRect(form_->Results->index(top - 1, 0));
        QVERIFY(above.top() >= 0);
    }));
}

void TestDetail::keys() {
    AddRows(3);
    SelectRow(0);
    QVERIFY(OpenDetail([&](DetailDialog* d) {
        struct Accel {
            Qt::Key key;
            QWidget* target;
        };
        for (const Accel& a : {Accel{Qt::Key_V, d->Memo4}, Accel{Qt::Key_O, d->Memo1},
                               Accel{Qt::Key_M, d->Memo2}, Accel{Qt::Key_T, d->Memo3}}) {
            QTest::keyClick(QApplication::focusWidget(), a.key, Qt::AltModifier);
            QCOMPARE(QApplication::focusWidget(), a.target);
        }

        // Alt+N and Alt+P step; the focus stays where it was.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
        QTRY_COMPARE(selectedRow(), 1);
        QCOMPARE(MemoTexts(d), RowTexts(form_->Results->row(1)));
        QCOMPARE(QApplication::focusWidget(), d->Memo3);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
        QTRY_COMPARE(selectedRow(), 0);

        // Enter presses no button, neither from a memo nor on a focused button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        d->btnNext->setFocus();
        QCOMPARE(QApplication::focusWidget(), d->btnNext);
        QTest::keyClick(d->btnNext, Qt::Key_Return);
        QTest::keyClick(d->btnNext, Qt::Key_Enter, Qt::KeypadModifier);
        QCoreApplication::processEvents();
        QVERIFY(d->isVisible());
        QCOMPARE(selectedRow(), 0);

        // Alt+N with the last row shown does nothing.
        SelectRow(2);
        d->showItem();
        QVERIFY(!d->btnNext->isEnabled());
        QSignalSpy pressed(d->btnNext, &QPushButton::pressed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
        QCOMPARE(pressed.count(), 0);
        QCOMPARE(selectedRow(), 2);

        // Esc closes, as Close does.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!d->isVisible());
        QCOMPARE(d->result(), 1);
    }));
    // Esc reached the dialog only: the main window is still there and idle.
    QVERIFY(form_->isVisible());
}

void TestDetail::tabOrder() {
    AddRows(3);
    SelectRow(1);
    QVERIFY(OpenDetail([&](DetailDialog* d) {
        const QList<QWidget*> order = {d->Memo2,   d->Memo3,    d->Memo4, d->btnPrev,
                                       d->btnNext, d->btnClose, d->Memo1};
        QCOMPARE(QApplication::focusWidget(), d->Memo1);
        for (QWidget* expected : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected);
        }
    }));
}

void TestDetail::memosAreReadOnly() {
    AddRows(1);
    SelectRow(0);
    const orv::ResultRow row = form_->Results->row(0);
    QVERIFY(OpenDetail([&](DetailDialog* d) {
        QTest::keyClicks(d->Memo1, QStringLiteral("xyz"));
        QTest::keyClick(d->Memo1, Qt::Key_Backspace);
        QTest::keyClick(d->Memo1, Qt::Key_Delete);
        QCOMPARE(d->Memo1->toPlainText(), row.oid);
        // The text can be selected and copied with the keyboard.
        QApplication::clipboard()->clear();
        QTest::keySequence(d->Memo1, QKeySequence::SelectAll);
        QTest::keySequence(d->Memo1, QKeySequence::Copy);
        QCOMPARE(QApplication::clipboard()->text(), row.oid);
    }));
}

void TestDetail::longTexts() {
    QByteArray bytes;
    for (int i = 0; i < 256; ++i) {
        bytes.append(static_cast<char>(i));
    }
    orv::ResultRow row;
    row.oid = QStringLiteral(".1.3.6.1.4.1") + QStringLiteral(".4294967295").repeated(22);
    row.oid.truncate(256);
    row.name = QStringLiteral("SNMPv2-SMI::enterprises.99999.1.10.0");
    row.type = QStringLiteral("OCTET STRING ").repeated(8);
    row.value = orv::hexDump(bytes.constData(), bytes.size());
    form_->Results->append(row);
    SelectRow(0);
    QVERIFY(OpenDetail([&](DetailDialog* d) {
        QCOMPARE(d->Memo4->toPlainText(), row.value);
        QVERIFY(LineCount(d->Memo4) > 4);
        QVERIFY(d->Memo4->verticalScrollBar()->maximum() > 0);
        // A long OID has no blanks and still wraps.
        QVERIFY(LineCount(d->Memo1) > 1);
        QCOMPARE(LineCount(d->Memo3), 1);
        QCOMPARE(d->Memo3->toPlainText(), row.type);
    }));
}

void TestDetail::opensFromEnterDoubleClickAndMenu() {
    AddRows(4);
    SelectRow(2);
    // Enter from an input box.
    form_->cboAgent->setFocus();
    QTRY_VERIFY(form_->cboAgent->hasFocus());
    QStringList seen;
    ModalDriver driver;
    driver.add([&](QWidget* w) {
        auto* d = qobject_cast<DetailDialog*>(w);
        QVERIFY(d);
        seen << d->Memo1->toPlainText();
    });
    QTest::keyClick(form_->cboAgent, Qt::Key_Return);
    QCOMPARE(seen, QStringList{form_->Results->row(2).oid});

    // A double click on a row.
    driver.add([&](QWidget* w) {
        auto* d = qobject_cast<DetailDialog*>(w);
        QVERIFY(d);
        seen << d->Memo1->toPlainText();
    });
    const QRect cell = form_->ListView->visualRect(form_->Results->index(1, 0));
    QTest::mouseClick(form_->ListView->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(form_->ListView->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTRY_COMPARE(seen.size(), 2);
    QCOMPARE(seen[1], form_->Results->row(1).oid);

    // View > Detail.
    driver.add([&](QWidget* w) {
        auto* d = qobject_cast<DetailDialog*>(w);
        QVERIFY(d);
        seen << d->Memo1->toPlainText();
    });
    form_->actDetail->trigger();
    QTRY_COMPARE(seen.size(), 3);
    QCOMPARE(seen[2], form_->Results->row(1).oid);
    QVERIFY(driver.unexpected.isEmpty());
}

void TestDetail::nothingOpensWithoutSelection() {
    AddRows(2);
    form_->ListView->clearSelection();
    ModalDriver driver;
    QVERIFY(!form_->execute(form_->actDetail));
    form_->cboAgent->setFocus();
    QTRY_VERIFY(form_->cboAgent->hasFocus());
    // A dialog would be modal: the key returns only after it has closed.
    QTest::keyClick(form_->cboAgent, Qt::Key_Return);
    QCOMPARE(driver.seen(), 0);
}

void TestDetail::walkStillAddingRows() {
    auto agent = TestAgent::StartSnmpsim(QStringLiteral("slow"));
    QVERIFY2(agent, qPrintable(TestAgent::LastStartError()));
    orv::TimeOut = 5000;
    orv::Retries = 1;
    QVERIFY(form_->execute(form_->actWalk));
    form_->cboAgent->setEditText(agent->Address());
    form_->cboCommunity->setEditText(agent->Community());
    form_->cboOid->setEditText(QStringLiteral(".1.3.6.1.4.1.99999.2"));
    QVERIFY(form_->execute(form_->actRun));
    QTRY_VERIFY_WITH_TIMEOUT(form_->Results->count() >= 2, 15000);

    const int last = form_->Results->count() - 1;
    SelectRow(last);
    QVERIFY(OpenDetail([&](DetailDialog* d) {
        QCOMPARE(MemoTexts(d), RowTexts(form_->Results->row(last)));
        QVERIFY(d->btnPrev->isEnabled());
        QVERIFY(!d->btnNext->isEnabled());
        // Rows keep arriving while the dialog is open; Next stays as it was.
        QTRY_VERIFY_WITH_TIMEOUT(form_->Results->count() > last + 1, 15000);
        QVERIFY(!d->btnNext->isEnabled());
        d->btnPrev->click();
        QCOMPARE(selectedRow(), last - 1);
        QVERIFY(d->btnNext->isEnabled());
        d->btnNext->click();
        QCOMPARE(selectedRow(), last);
        QCOMPARE(MemoTexts(d), RowTexts(form_->Results->row(last)));
        QVERIFY(d->btnNext->isEnabled());
    }));
    QTRY_VERIFY_WITH_TIMEOUT(!form_->isQueryRunning(), 20000);
    QCOMPARE(form_->Results->count(), 8);
    QCOMPARE(form_->Results->row(7).oid, QStringLiteral(".1.3.6.1.4.1.99999.2.8.0"));
}

QTEST_MAIN(TestDetail)
#include "tst_detail.moc"
