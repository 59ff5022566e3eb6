// The result list's view: a table whose unit is the row. Tab and Shift+Tab
// leave it like any other control, the arrows move one current row (there is
// no cell cursor), Enter with any modifier asks for the row's detail, and so
// does a double-click anywhere in it. Several rows can be selected (Shift and
// Ctrl with the arrows or the mouse); what concerns one row follows the
// current row.
#pragma once

#include <QTableView>

namespace orv {

class ResultView : public QTableView {
    Q_OBJECT
public:
    explicit ResultView(QWidget* parent = nullptr);

    // The current row when it is selected, else -1: the row that Detail shows.
    int currentSelectedRow() const;

    // Lays the rows out again. When rows have only been added below the ones
    // in sight since the last time, nothing in sight changed: only the scroll
    // bar follows, and the rows are not painted again (a walk adds rows many
    // times a second, long after the view is full).
    void doItemsLayout() override;
    void reset() override;

signals:
    // Enter or keypad Enter, whatever modifiers are held.
    void enterPressed();
    // A double-click on a row or on the empty part below the rows.
    void doubleClickedAnywhere();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

private:
    // What the last layout saw; anything else than more rows below those
    // in sight needs a full one again. (A change of size or a scroll paints
    // what it shows by itself.)
    struct Laid {
        bool valid = false;
        int rows = 0;
        int columns = 0;
    };
    bool onlyRowsBelowSight() const;
    Laid m_laid;
};

}  // namespace orv
