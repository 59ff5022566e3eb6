// Watching values as a feature of the main window: the Action > Watch
// command, which opens a Watch window on the selected rows of the result
// list (or the object in the Oid box) of the agent in the Agent box. The
// windows poll on threads of their own, beside the window's query; they are
// closed with the main window.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

#include "QuerySettings.h"
#include "snmp/Oid.h"
#include "snmp/SessionOptions.h"

class QAction;
class QWidget;

namespace orv {

namespace mib {
class MibTree;
}

class CommandSet;
class WatchWindow;

class WatchCommands : public QObject {
    Q_OBJECT
public:
    // What the command reads from the main window when it runs.
    struct Sources {
        std::function<QString()> agent;
        std::function<QString()> community;
        std::function<QString()> oidText;
        // The OIDs of the list's selected rows that have a binding, in order.
        std::function<std::vector<snmp::Oid>()> selectedObjects;
        // Whether the list has selected rows: cheap, for the command's state.
        std::function<bool()> hasSelection;
        // How a query talks to the agent (AgentCommands::sessionOptions).
        std::function<snmp::SessionOptions(const QString& agent, const QString& community)>
            sessionOptions;
        std::function<QuerySettings()> querySettings;
    };

    WatchCommands(CommandSet& commands, const mib::MibTree& tree, Sources sources, QWidget* window);
    ~WatchCommands() override;

    // The command, for its menu place.
    QAction* watchCommand() const { return m_watch; }
    // The Watch windows open now, oldest first.
    QList<WatchWindow*> windows() const;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool mayWatch() const;
    void openWatch();
    void closeAll();

    const mib::MibTree& m_tree;
    Sources m_sources;
    QWidget* m_window;
    QAction* m_watch = nullptr;
    QList<QPointer<WatchWindow>> m_windows;
};

}  // namespace orv
