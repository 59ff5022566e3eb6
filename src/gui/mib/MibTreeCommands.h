// The MIB tree panel as a feature of the main window: the View > MIB Tree
// command that shows or hides it, the panel docked at the window's left
// (hidden until the user first shows it), and what the store keeps of it:
// shown or hidden, its width and the node last selected. Also the commands
// on the selected node (Get, GetNext, Walk, Walk as Table, Copy Name, Copy
// OID), in the panel's context menu and the Action menu, and Show in MIB Tree
// for the result list's current row.
#pragma once

#include <QList>
#include <QObject>

#include <functional>

#include "query/Query.h"
#include "snmp/Oid.h"

class QAction;
class QMainWindow;
class QMenu;

namespace orv {

namespace mib {
class MibLoader;
class MibTree;
}  // namespace mib

class CommandSet;
class MibTreePanel;
class RegStore;

class MibTreeCommands : public QObject {
    Q_OBJECT
public:
    // `mayRun`: whether the window's Run may run now. `currentObject`: the
    // OID of the result list's current row, empty when there is none.
    MibTreeCommands(CommandSet& commands, const mib::MibTree& tree, const mib::MibLoader& loader,
                    std::function<bool()> mayRun, std::function<snmp::Oid()> currentObject,
                    QMainWindow* window);

    // The commands, for their menu places.
    QAction* treeCommand() const { return m_command; }
    QAction* showObjectCommand() const { return m_showObject; }
    // Get, GetNext, Walk, Walk as Table, a separator, Copy Name, Copy OID.
    QMenu* nodeMenu() const { return m_nodeMenu; }
    MibTreePanel* panel() const { return m_panel; }

    bool isShown() const;
    // Shows the panel (at its remembered width) or hides it.
    void setShown(bool shown);

    // The panel's values in the store's current key; each is written once
    // the panel has been shown, so a store without them stays as it was.
    // A value of the wrong type throws StoreError.
    void read(const RegStore& store);
    void write(RegStore& store) const;

signals:
    // A command on the selected node asks the window to run `action` on
    // `text` through its Run; `asTable`: and to show the results as tables.
    void queryRequested(const QString& text, QueryAction action, bool asTable);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void toggle();
    void addNodeCommands(CommandSet& commands, std::function<bool()> mayRun);
    void requestQuery(QueryAction action, bool asTable);
    void copyNode(bool oid);
    void showObject();

    QMainWindow* m_window;
    MibTreePanel* m_panel = nullptr;
    QAction* m_command = nullptr;
    QAction* m_showObject = nullptr;
    QMenu* m_nodeMenu = nullptr;
    CommandSet& m_commands;
    std::function<snmp::Oid()> m_currentObject;
    bool m_used = false;  // shown at least once in this run or an earlier one
    int m_width = 0;      // the panel's width when last shown
};

}  // namespace orv
