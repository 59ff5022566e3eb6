// What the main window offers on its results besides the list itself: copying
// and selecting rows, the CSV export, the find bar and the table view, with
// their commands (Export, Copy, Select All, Find, Find Next, Find Previous, As
// Table). The window gives the commands their menu places; their states come
// from the window's command state rule, told here what each one needs.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

#include "snmp/Oid.h"

class QAbstractItemModel;
class QAction;
class QBoxLayout;
class QWidget;

namespace orv::mib {
class MibTree;
}

namespace orv {

class CommandSet;
class FindBar;
class ResultModel;
class ResultView;
class TableModel;
class TablePanel;

class ResultTools : public QObject {
    Q_OBJECT
public:
    // Adds the table view and the find bar to `layout`, after the list, and
    // the commands to `commands`. Export is enabled while `mayExport` says so
    // (not while a query is busy, as Save). The table view finds its tables
    // in `mibTree`.
    ResultTools(CommandSet& commands, std::function<bool()> mayExport, ResultView* list,
                ResultModel* results, const mib::MibTree& mibTree, QBoxLayout* layout,
                QWidget* window);

    // The commands, for their menu places.
    QAction* exportCommand() const { return m_export; }
    QAction* copyCommand() const { return m_copy; }
    QAction* selectAllCommand() const { return m_selectAll; }
    QAction* findCommand() const { return m_find; }
    QAction* findNextCommand() const { return m_findNext; }
    QAction* findPreviousCommand() const { return m_findPrevious; }
    QAction* tableViewCommand() const { return m_tableView; }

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
    // While the list is the view shown: the object of its current row, and
    // the objects of its selected rows (those with a binding), top to bottom,
    // and whether any row is selected. Empty (false) in the table view.
    snmp::Oid currentObject() const;
    std::vector<snmp::Oid> selectedObjects() const;
    bool listHasSelection() const;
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
    void createCommands(CommandSet& commands, std::function<bool()> mayExport);
    void find(From from);
    void goToRow(int row);

    ResultView* m_list;
    ResultModel* m_results;
    TableModel* m_tableModel;
    TablePanel* m_tablePanel;
    FindBar* m_findBar;
    QWidget* m_window;
    QString m_exportFileName;

    QAction* m_export = nullptr;
    QAction* m_copy = nullptr;
    QAction* m_selectAll = nullptr;
    QAction* m_find = nullptr;
    QAction* m_findNext = nullptr;
    QAction* m_findPrevious = nullptr;
    QAction* m_tableView = nullptr;
};

}  // namespace orv
