// The MIB tree panel as a feature of the main window: the View > MIB Tree
// command that shows or hides it, the panel docked at the window's left
// (hidden until the user first shows it), and what the store keeps of it:
// shown or hidden, its width and the node last selected.
#pragma once

#include <QObject>

#include "snmp/Oid.h"

class QAction;
class QMainWindow;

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
    MibTreeCommands(CommandSet& commands, const mib::MibTree& tree, const mib::MibLoader& loader,
                    QMainWindow* window);

    // The command, for its menu place.
    QAction* treeCommand() const { return m_command; }
    MibTreePanel* panel() const { return m_panel; }

    bool isShown() const;
    // Shows the panel (at its remembered width) or hides it.
    void setShown(bool shown);

    // The panel's values in the store's current key; each is written once
    // the panel has been shown, so a store without them stays as it was.
    // A value of the wrong type throws StoreError.
    void read(const RegStore& store);
    void write(RegStore& store) const;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void toggle();

    QMainWindow* m_window;
    MibTreePanel* m_panel = nullptr;
    QAction* m_command = nullptr;
    bool m_used = false;  // shown at least once in this run or an earlier one
    int m_width = 0;      // the panel's width when last shown
};

}  // namespace orv
