// What the main window offers on its results besides the list itself: copying
// and selecting rows, the CSV export, the find bar and the table view. The
// main window's commands run these; their states come from the main window's
// command state rule, which reads the facts below.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QAbstractItemModel;
class QAction;
class QBoxLayout;
class QWidget;

namespace orv::mib {
class MibTree;
}

namespace orv {

class FindBar;
class ResultModel;
class ResultView;
class TableModel;
class TablePanel;

class ResultTools : public QObject {
    Q_OBJECT
public:
    // Adds the table view and the find bar to `layout`, after the list. The
    // table view finds its tables in `mibTree`.
    ResultTools(ResultView* list, ResultModel* results, const mib::MibTree& mibTree,
                QAction* findPrevious, QAction* findNext, QBoxLayout* layout, QWidget* window);

    // Tab goes from `previous` to the table view's controls, then to the find bar's.
    void chainTabOrder(QWidget* previous);

    // The view that shows the results now: the table view or the list.
    ResultView* shownView() const;
    QAbstractItemModel* shownModel() const;
    // Rows of the shown view, and whether any is selected.
    int shownRows() const;
    bool hasSelection() const;

    bool isTableViewShown() const;
    void setTableViewShown(bool shown);
    // The find bar is open with a text to find.
    bool hasFindText() const;

    // The command handlers.
    void copy();
    void selectAll();
    void exportCsv();
    void openFind();
    void findNext();
    void findPrevious();

    // The rows of the shown view that are selected, top to bottom.
    QList<int> selectedRows() const;
    // The last file the export wrote, empty until then.
    QString exportFileName() const { return m_exportFileName; }

    TableModel* tableModel() const { return m_tableModel; }
    TablePanel* tablePanel() const { return m_tablePanel; }
    FindBar* findBar() const { return m_findBar; }

signals:
    // The table view was shown or hidden.
    void tableViewToggled(bool shown);

private:
    enum class From { Current, AfterCurrent, BeforeCurrent };
    void find(From from);
    void goToRow(int row);

    ResultView* m_list;
    ResultModel* m_results;
    TableModel* m_tableModel;
    TablePanel* m_tablePanel;
    FindBar* m_findBar;
    QWidget* m_window;
    QString m_exportFileName;
};

}  // namespace orv
