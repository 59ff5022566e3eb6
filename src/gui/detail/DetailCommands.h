// The detail dialog as a feature of the main window: the Detail command, run
// from the menu, by Enter in the list or by a double-click on it.
#pragma once

#include <QObject>

class QAction;
class QWidget;

namespace orv {

namespace mib {
class MibLoader;
class MibTree;
}  // namespace mib

class CommandSet;
class ResultModel;
class ResultTools;
class ResultView;

class DetailCommands : public QObject {
    Q_OBJECT
public:
    // Detail shows the rows of `results` that `list` selects, while the list
    // (not the table view of `tools`) is shown and has a selected row; what
    // the MIB says of a row comes from `mibTree`.
    DetailCommands(CommandSet& commands, ResultView* list, const ResultModel* results,
                   const ResultTools* tools, const mib::MibTree& mibTree,
                   const mib::MibLoader& mibLoader, QWidget* window);

    // The command, for its menu place.
    QAction* detailCommand() const { return m_detail; }

private:
    void showDetail();

    ResultView* m_list;
    const ResultModel* m_results;
    const mib::MibTree& m_mibTree;
    const mib::MibLoader& m_mibLoader;
    QWidget* m_window;
    QAction* m_detail = nullptr;
};

}  // namespace orv
