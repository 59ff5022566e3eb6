/*
 * Shows the four texts of the selected result row, with a MIB area that can extend the dialog
 * downwards. The dialog stores no row number: showItem and step ask the list for its selected row,
 * so the list's selection is the shared state. A step button moves that selection and calls
 * showItem, which refills the memos, the button states and the MIB area. Opening the dialog takes
 * the same path through prepareToShow.
 */
#include "DetailDialog.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTableView>

#include "DetailMibArea.h"
#include "ResultModel.h"
#include "ResultView.h"
#include "WindowUtil.h"

namespace orv {

namespace {

// The client area of the dialog.
constexpr int kClientWidth = 337;
constexpr int kClientHeight = 323;

QLabel* newLabel(QWidget* parent, const char* name, const QString& caption, int left, int top) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    // The label takes the size of its caption, from its top left corner.
    label->move(left, top);
    label->adjustSize();
    return label;
}

// A read-only memo in the button-face colour; its text can be selected and
// copied with the mouse and the keyboard.
QPlainTextEdit* newMemo(QWidget* parent, const char* name, const QRect& place, bool wrap) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(QLatin1String(name));
    memo->setGeometry(place);
    memo->setReadOnly(true);
    // Set after setReadOnly, which replaces the interaction flags with its own choice.
    memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    memo->setTabChangesFocus(true);
    memo->setUndoRedoEnabled(false);
    memo->setFocusPolicy(Qt::StrongFocus);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A wrapped memo breaks even a long word, so it needs no horizontal bar. Its vertical bar is
    // always on, so the wrap width does not change with the length of the text.
    if (wrap) {
        memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        memo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    } else {
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        memo->setWordWrapMode(QTextOption::NoWrap);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    QPalette pal = memo->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    memo->setPalette(pal);
    return memo;
}

// A push button inside a QDialog is auto-default unless told otherwise, so both properties are
// cleared here.
QPushButton* newButton(QWidget* parent, const char* name, const QString& caption,
                       const QRect& place) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(place);
    // No button is the default one: Enter presses none of them.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

}  // namespace

// Neither list nor results is owned, and both must live as long as the dialog is used. They must
// belong together: the row number taken from the list is used as an index into results.
DetailDialog::DetailDialog(QWidget* owner, ResultView* list, const ResultModel* results)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      m_list(list),
      m_results(results) {
    setObjectName(QStringLiteral("DetailForm"));
    setWindowTitle(QStringLiteral("Object Detail"));
    setFont(windowFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);
    setSizeGripEnabled(false);
    setFixedSize(kClientWidth, kClientHeight);

    Memo1 = newMemo(this, "Memo1", QRect(8, 16, 321, 65), true);
    Memo2 = newMemo(this, "Memo2", QRect(8, 96, 321, 65), true);
    Memo3 = newMemo(this, "Memo3", QRect(8, 176, 321, 25), false);
    Memo4 = newMemo(this, "Memo4", QRect(8, 216, 321, 65), true);

    // Each label is made after its memo, because nameByLabel takes both.
    Label1 = newLabel(this, "Label1", QStringLiteral("&Object identifier:"), 8, 2);
    nameByLabel(Label1, Memo1);
    Label2 = newLabel(this, "Label2", QStringLiteral("Na&me:"), 8, 82);
    nameByLabel(Label2, Memo2);
    Label3 = newLabel(this, "Label3", QStringLiteral("&Type:"), 8, 162);
    nameByLabel(Label3, Memo3);
    Label4 = newLabel(this, "Label4", QStringLiteral("&Value:"), 8, 202);
    nameByLabel(Label4, Memo4);

    btnPrev = newButton(this, "btnPrev", QStringLiteral("< &Previos"), QRect(94, 290, 75, 25));
    btnNext = newButton(this, "btnNext", QStringLiteral("&Next >"), QRect(169, 290, 75, 25));
    btnClose = newButton(this, "btnClose", QStringLiteral("&Close"), QRect(254, 290, 75, 25));

    setTabOrder(Memo1, Memo2);
    setTabOrder(Memo2, Memo3);
    setTabOrder(Memo3, Memo4);
    setTabOrder(Memo4, btnPrev);
    setTabOrder(btnPrev, btnNext);
    setTabOrder(btnNext, btnClose);

    // Each button's step, also kept as its "Tag" like the rest of the layout.
    btnPrev->setProperty("Tag", -1);
    btnNext->setProperty("Tag", 1);
    connect(btnPrev, &QPushButton::clicked, this, [this] { step(-1); });
    connect(btnNext, &QPushButton::clicked, this, [this] { step(1); });
    // 1 is the value of QDialog::Accepted, and reject ends with it too, so the result does not
    // tell how the dialog was closed.
    connect(btnClose, &QPushButton::clicked, this, [this] { done(1); });

    // Made last, because it takes btnClose as the control that its own memo follows in the tab
    // order.
    m_mibArea = new DetailMibArea(this, QSize(kClientWidth, kClientHeight), btnClose);
}

// QDialog sends Esc and the title bar's close box here.
void DetailDialog::reject() {
    done(1);
}

void DetailDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a show made by the program centres and fills the dialog; a restore by the window system
    // leaves both as they are.
    if (!event->spontaneous()) {
        centerOverOwner(this, parentWidget());
        prepareToShow();
    }
}

void DetailDialog::prepareToShow() {
    showItem();
}

void DetailDialog::showItem() {
    const int index = selectedRow();
    // With no row selected, the texts and button states shown last stay.
    if (index < 0) {
        return;
    }
    const ResultModel* results = m_results;
    btnPrev->setEnabled(index != 0);
    // With 5 rows Next is off at index 4; with a single row both buttons are off.
    btnNext->setEnabled(index != results->count() - 1);
    const ResultRow& row = results->row(index);
    Memo1->setPlainText(row.oid);
    Memo2->setPlainText(row.name);
    Memo3->setPlainText(row.type);
    Memo4->setPlainText(row.value);
    // Comes with the same row as the memos, and may change the height of the dialog.
    m_mibArea->showRow(row);
}

int DetailDialog::selectedRow() const {
    return m_list->currentSelectedRow();
}

void DetailDialog::step(int delta) {
    const int current = selectedRow();
    if (current < 0) {
        return;
    }
    QTableView* list = m_list;
    // From row 0 a step of -1 asks for row -1; an invalid index ends the step with the selection
    // untouched.
    const QModelIndex target = m_results->index(current + delta, 0);
    if (!target.isValid()) {
        return;
    }

    // Select the row and give it the focus mark; the list must not scroll on
    // its own for that.
    const int left = list->horizontalScrollBar()->value();
    const bool autoScroll = list->hasAutoScroll();
    // With auto-scroll on, the view scrolls to a new current index by itself.
    list->setAutoScroll(false);
    list->selectionModel()->select(target,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // NoUpdate moves just the current index and leaves the selection made above alone.
    list->selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
    list->setAutoScroll(autoScroll);

    // Scroll only when the row is not even partly in view.
    const QRect place = list->visualRect(target);
    // The rectangle is in viewport coordinates. With a viewport 200 pixels high, a row whose top
    // is at 199 stays where it is, while one at 200, or one whose bottom is at -1, is scrolled
    // into view.
    if (place.bottom() < 0 || place.top() >= list->viewport()->height()) {
        list->scrollTo(target, QAbstractItemView::EnsureVisible);
        list->horizontalScrollBar()->setValue(left);
    }

    // Reads the selection back from the list, so it has to follow the selection change.
    showItem();
}

}  // namespace orv
