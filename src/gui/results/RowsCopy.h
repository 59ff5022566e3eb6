// Copying the rows of a list to the clipboard, as the result list's Copy and
// the Notifications window's Copy do: the rows selected in the view, top to
// bottom, each as rowsText writes it (the display texts separated by tabs).
#pragma once

#include <QList>

class QAbstractItemView;

namespace orv {

// What is copied when no row is selected.
enum class WithoutSelection { Nothing, AllRows };

// The rows selected in the view (whole rows), top to bottom.
QList<int> selectedRowsOf(const QAbstractItemView& view);

// Puts the selected rows of the view on the clipboard; without a selection,
// an empty text or every row of the view's model.
void copyRows(const QAbstractItemView& view, WithoutSelection without);

}  // namespace orv
