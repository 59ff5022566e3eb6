/*
 * Turns a view's selection into sorted row numbers and hands them, with the view's model, to
 * rowsText, whose result replaces the clipboard's text.
 */
#include "results/RowsCopy.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>

#include <algorithm>

#include "results/TableText.h"

namespace orv {

QList<int> selectedRowsOf(const QAbstractItemView& view) {
    QList<int> rows;
    const QModelIndexList selected = view.selectionModel()->selectedRows();
    rows.reserve(selected.size());
    for (const QModelIndex& index : selected) {
        rows << index.row();
    }
    // Qt does not promise selected rows in screen order: rows picked as 7, then 2, must come out
    // as 2, 7.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void copyRows(const QAbstractItemView& view, WithoutSelection without) {
    const QAbstractItemModel& model = *view.model();
    QList<int> rows = selectedRowsOf(view);
    if (rows.isEmpty() && without == WithoutSelection::AllRows) {
        const int count = model.rowCount();
        rows.reserve(count);
        for (int r = 0; r < count; ++r) {
            rows << r;
        }
    }
    QApplication::clipboard()->setText(rowsText(model, rows));
}

}  // namespace orv
