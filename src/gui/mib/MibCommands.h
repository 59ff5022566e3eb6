// The MIB modules as a feature of the main window: the MIB Modules and MIB
// Folders commands, the user's folders and their load, the catalog window,
// and the load's state beside the status text.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

class QAction;
class QLabel;
class QWidget;

namespace orv {

namespace mib {
class MibLoader;
}

class CommandSet;
class MibModulesWindow;
class StatusLine;
class UserMibFolders;

class MibCommands : public QObject {
    Q_OBJECT
public:
    // The modules are loaded by `loader`.
    MibCommands(CommandSet& commands, mib::MibLoader& loader, QWidget* window);

    // The commands, for their menu places.
    QAction* modulesCommand() const { return m_modules; }
    QAction* foldersCommand() const { return m_folders; }

    // The user's MIB folders (read from and written to the store by the window).
    UserMibFolders* userFolders() const { return m_userFolders; }
    // Setting them loads the modules again (in the background).
    const QStringList& folders() const;
    void setFolders(const QStringList& folders);

    // Shows the load's state in `statusLine` and starts the first load.
    void start(StatusLine* statusLine);

private:
    void showModules();
    void showFolders();
    void showStatus();

    CommandSet& m_commands;
    mib::MibLoader& m_loader;
    QWidget* m_window;
    QAction* m_modules = nullptr;
    QAction* m_folders = nullptr;
    UserMibFolders* m_userFolders = nullptr;
    QLabel* m_status = nullptr;
    QPointer<MibModulesWindow> m_modulesWindow;
};

}  // namespace orv
