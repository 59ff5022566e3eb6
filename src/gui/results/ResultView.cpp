#include "results/ResultView.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace orv {

namespace {

// Draws cells without the focus frame: the current row shows as selected,
// never one cell of it.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem plain(option);
        plain.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, plain, index);
    }
};

}  // namespace

ResultView::ResultView(QWidget* parent) : QTableView(parent) {
    setTabKeyNavigation(false);
    setItemDelegate(new RowDelegate(this));
}

void ResultView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        emit enterPressed();
        return;
    }
    QTableView::keyPressEvent(event);
}

bool ResultView::onlyRowsBelowSight() const {
    const QAbstractItemModel* rows = model();
    if (!m_laid.valid || !rows || m_laid.rows <= 0 || rows->rowCount() <= m_laid.rows ||
        rows->columnCount() != m_laid.columns) {
        return false;
    }
    // The bottom of the last row that was there: at or below the bottom of
    // the view, so every new row lies out of sight.
    const int last = m_laid.rows - 1;
    return rowViewportPosition(last) + rowHeight(last) >= viewport()->height();
}

void ResultView::doItemsLayout() {
    if (onlyRowsBelowSight()) {
        m_laid.rows = model()->rowCount();
        updateGeometries();
        return;
    }
    QTableView::doItemsLayout();
    const QAbstractItemModel* rows = model();
    m_laid.valid = rows != nullptr;
    m_laid.rows = rows ? rows->rowCount() : 0;
    m_laid.columns = rows ? rows->columnCount() : 0;
}

void ResultView::reset() {
    m_laid.valid = false;
    QTableView::reset();
}

void ResultView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    m_laid.valid = false;
    QTableView::rowsAboutToBeRemoved(parent, start, end);
}

int ResultView::currentSelectedRow() const {
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !selectionModel()->isRowSelected(current.row(), QModelIndex())) {
        return -1;
    }
    return current.row();
}

void ResultView::mousePressEvent(QMouseEvent* event) {
    // A press on the empty part below the rows leaves the selection as it is.
    if (!indexAt(event->position().toPoint()).isValid()) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void ResultView::mouseDoubleClickEvent(QMouseEvent* event) {
    // On a row, the table makes it the selected one as usual; on the empty
    // part, the selection stays. Either way the selected row's detail opens.
    if (indexAt(event->position().toPoint()).isValid()) {
        QTableView::mouseDoubleClickEvent(event);
    }
    event->accept();
    emit doubleClickedAnywhere();
}

QModelIndex ResultView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // Left, Right, Home and End move between rows' cells in a table; here the
    // row is the unit, so they stay on the current row (Ctrl+Home and Ctrl+End
    // still go to the first and the last row).
    switch (action) {
        case MoveLeft:
        case MoveRight:
        case MoveNext:
        case MovePrevious:
            return currentIndex();
        case MoveHome:
        case MoveEnd:
            if (!(modifiers & Qt::ControlModifier)) {
                return currentIndex();
            }
            break;
        default:
            break;
    }
    const QModelIndex target = QTableView::moveCursor(action, modifiers);
    return target.isValid() ? target.siblingAtColumn(0) : target;
}

void ResultView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // One current row: the current index always sits in the first column.
    // The selection stays as the click or key made it (whole rows).
    if (current.isValid() && current.column() != 0) {
        selectionModel()->setCurrentIndex(current.siblingAtColumn(0),
                                          QItemSelectionModel::NoUpdate);
        return;
    }
    QTableView::currentChanged(current, previous);
}

}  // namespace orv
