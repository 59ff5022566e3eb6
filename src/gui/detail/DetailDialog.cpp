/*
 * Shows one result row in four read-only text fields and lets the user walk through the rows with
 * two buttons. The dialog keeps no row number of its own: the list's selection is the only state,
 * read anew by selectedRow. step moves that selection and then calls showItem, which fills the
 * fields, sets the buttons and passes the row to the MIB area. The first filling happens in
 * showEvent, so the list needs its selection before the dialog is shown.
 */
#include "detail/DetailDialog.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTableView>

#include "detail/DetailMibArea.h"
#include "results/ResultModel.h"
#include "results/ResultView.h"
#include "widgets/WindowUtil.h"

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
    // Measures the caption in the font inherited from the parent, so the dialog's font must be set
    // before its labels are made.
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
    memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Tab moves on to the next field instead of being taken as text input.
    memo->setTabChangesFocus(true);
    memo->setUndoRedoEnabled(false);
    memo->setFocusPolicy(Qt::StrongFocus);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (wrap) {
        memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        memo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // An always visible bar keeps the wrap width the same for short and long texts.
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    } else {
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        memo->setWordWrapMode(QTextOption::NoWrap);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    QPalette pal = memo->palette();
    // The text background takes the button colour of the memo's own palette, so it follows the
    // desktop's colour scheme.
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    memo->setPalette(pal);
    return memo;
}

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

DetailDialog::DetailDialog(QWidget* owner, ResultView* list, const ResultModel* results,
                           const mib::MibTree& mibTree, const mib::MibLoader& mibLoader)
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
    // Children have fixed places, so the size is fixed too. The memos run from 8 to 329 (8 + 321)
    // and the Close button ends there as well (254 + 75), which leaves a margin of 8 in the width
    // of 337.
    setFixedSize(kClientWidth, kClientHeight);

    // The memos are made before their labels because nameByLabel needs both widgets.
    m_oidText = newMemo(this, "Memo1", QRect(8, 16, 321, 65), true);
    m_nameText = newMemo(this, "Memo2", QRect(8, 96, 321, 65), true);
    m_typeText = newMemo(this, "Memo3", QRect(8, 176, 321, 25), false);
    m_valueText = newMemo(this, "Memo4", QRect(8, 216, 321, 65), true);

    m_oidLabel = newLabel(this, "Label1", QStringLiteral("&Object identifier:"), 8, 2);
    nameByLabel(m_oidLabel, m_oidText);
    m_nameLabel = newLabel(this, "Label2", QStringLiteral("Na&me:"), 8, 82);
    nameByLabel(m_nameLabel, m_nameText);
    m_typeLabel = newLabel(this, "Label3", QStringLiteral("&Type:"), 8, 162);
    nameByLabel(m_typeLabel, m_typeText);
    m_valueLabel = newLabel(this, "Label4", QStringLiteral("&Value:"), 8, 202);
    nameByLabel(m_valueLabel, m_valueText);

    m_previousButton =
        newButton(this, "btnPrev", QStringLiteral("< &Previos"), QRect(94, 290, 75, 25));
    m_nextButton = newButton(this, "btnNext", QStringLiteral("&Next >"), QRect(169, 290, 75, 25));
    m_closeButton = newButton(this, "btnClose", QStringLiteral("&Close"), QRect(254, 290, 75, 25));

    // Each call places its second widget right after its first, so the calls have to run in chain
    // order, from the top field down to Close.
    setTabOrder(m_oidText, m_nameText);
    setTabOrder(m_nameText, m_typeText);
    setTabOrder(m_typeText, m_valueText);
    setTabOrder(m_valueText, m_previousButton);
    setTabOrder(m_previousButton, m_nextButton);
    setTabOrder(m_nextButton, m_closeButton);

    // Each button's step, also kept as its "Tag" like the rest of the layout.
    m_previousButton->setProperty("Tag", -1);
    m_nextButton->setProperty("Tag", 1);
    connect(m_previousButton, &QPushButton::clicked, this, [this] { step(-1); });
    connect(m_nextButton, &QPushButton::clicked, this, [this] { step(1); });
    connect(m_closeButton, &QPushButton::clicked, this, [this] { done(1); });

    m_mibArea = new DetailMibArea(this, QSize(kClientWidth, kClientHeight), m_closeButton, mibTree,
                                  mibLoader);
}

// Escape and the title bar's close button end up here and give the same result, 1, as the Close
// button; the caller cannot tell them apart.
void DetailDialog::reject() {
    done(1);
}

void DetailDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored. The dialog then keeps its place and content.
    if (!event->spontaneous()) {
        centerOverOwner(this, parentWidget());
        prepareToShow();
    }
}

void DetailDialog::prepareToShow() {
    showItem();
}

// Without a selected row the fields and buttons stay as they were.
void DetailDialog::showItem() {
    const int index = selectedRow();
    if (index < 0) {
        return;
    }
    const ResultModel* results = m_results;
    // At the ends of the list one button is disabled: with 3 rows, row 0 disables Previous and row
    // 2 disables Next. With a single row both are disabled.
    m_previousButton->setEnabled(index != 0);
    m_nextButton->setEnabled(index != results->count() - 1);
    const ResultRow& row = results->row(index);
    m_oidText->setPlainText(row.oid);
    m_nameText->setPlainText(row.name);
    m_typeText->setPlainText(row.type);
    m_valueText->setPlainText(row.value);
    m_mibArea->showRow(row);
}

int DetailDialog::selectedRow() const {
    return m_list->currentSelectedRow();
}

// Moves the list's selection by `delta` rows and shows the new row; at either end, or without a
// selection, nothing changes.
void DetailDialog::step(int delta) {
    const int current = selectedRow();
    if (current < 0) {
        return;
    }
    QTableView* list = m_list;
    const QModelIndex target = m_results->index(current + delta, 0);
    // From row 0 a step of -1 asks for row -1; an invalid index ends the step before the selection
    // is touched.
    if (!target.isValid()) {
        return;
    }

    // Select the row and give it the focus mark; the list must not scroll on
    // its own for that.
    const int left = list->horizontalScrollBar()->value();
    // The view scrolls to a new current index when auto scroll is on. The old setting is saved so
    // that it can be put back afterwards.
    const bool autoScroll = list->hasAutoScroll();
    list->setAutoScroll(false);
    list->selectionModel()->select(target,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // NoUpdate moves only the focus mark and leaves the selection made just before as it is.
    list->selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
    list->setAutoScroll(autoScroll);

    // Scroll only when the row is not even partly in view.
    const QRect place = list->visualRect(target);
    // With a viewport 200 high, a row from -10 to 5 still counts as in view, while one that starts
    // at 200 does not.
    if (place.bottom() < 0 || place.top() >= list->viewport()->height()) {
        list->scrollTo(target, QAbstractItemView::EnsureVisible);
        // The target lies in column 0, so scrollTo may also move the list sideways; this restores
        // the user's horizontal position.
        list->horizontalScrollBar()->setValue(left);
    }

    // Has to come last, since showItem reads the row back from the list's selection.
    showItem();
}

}  // namespace orv
