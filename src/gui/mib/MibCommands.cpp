/*
 * Ties the MIB module commands to the main window. The constructor makes the folder holder and
 * registers both commands; start() comes later, adds the status label and begins the load. From
 * then on each status change of the folder holder rewrites the label. The catalog window is made
 * on demand and shown again while it is open, and the folders editor runs as a modal dialog whose
 * accepted result goes through setFolders().
 */
#include "mib/MibCommands.h"

#include <QAction>
#include <QDialog>
#include <QLabel>

#include "commands/CommandSet.h"
#include "mib/ApplicationMib.h"
#include "mib/MibFolders.h"
#include "mib/MibFoldersEditor.h"
#include "mib/MibModulesWindow.h"
#include "mib/UserMibFolders.h"
#include "widgets/StatusLine.h"

namespace orv {

MibCommands::MibCommands(CommandSet& commands, mib::MibLoader& loader, QWidget* window)
    : QObject(window), m_commands(commands), m_loader(loader), m_window(window) {
    setObjectName(QStringLiteral("MibCommands"));
    m_userFolders = new UserMibFolders(loader, this);
    // MIB modules load in the background: their commands are always there.
    m_modules = commands.add(
        "actMibModules", QStringLiteral("MIB &Modules..."),
        QStringLiteral("MIB Modules|Lists every MIB module found, and why one is not loaded."),
        QKeySequence(Qt::CTRL | Qt::Key_M), [this] { showModules(); });
    m_folders = commands.add(
        "actMibFolders", QStringLiteral("MIB &Folders..."),
        QStringLiteral("MIB Folders|Chooses the folders that MIB modules are loaded from."),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M), [this] { showFolders(); });
}

const QStringList& MibCommands::folders() const {
    return m_userFolders->folders();
}

void MibCommands::setFolders(const QStringList& folders) {
    m_userFolders->setFolders(folders);
    showStatus();
}

void MibCommands::start(StatusLine* statusLine) {
    m_status = new QLabel(statusLine);
    m_status->setObjectName(QStringLiteral("MibStatus"));
    m_status->setAccessibleName(QStringLiteral("MIB modules"));
    m_status->setContentsMargins(2, 0, 2, 0);
    statusLine->addPermanentWidget(m_status);

    // Connected before load(), so that a status change during that call already reaches the label.
    connect(m_userFolders, &UserMibFolders::statusChanged, this, [this] { showStatus(); });
    m_userFolders->load();
    showStatus();
}

void MibCommands::showStatus() {
    // There is no label until start(), yet setFolders() may be called earlier; the folders are
    // then set and the text follows in start().
    if (!m_status) {
        return;
    }
    const QString text = m_userFolders->statusText();
    m_status->setText(text);
    m_status->setAccessibleDescription(text);
}

void MibCommands::showModules() {
    // The window deletes itself on close, which clears the QPointer, so the next call makes a new
    // one.
    if (!m_modulesWindow) {
        m_modulesWindow = new MibModulesWindow(m_window, m_loader);
        m_modulesWindow->setAttribute(Qt::WA_DeleteOnClose);
        // The request runs the registered command instead of calling showFolders() directly, so it
        // takes the same path as the menu.
        connect(m_modulesWindow, &MibModulesWindow::foldersRequested, this,
                [this] { m_commands.execute(m_folders); });
    }
    m_modulesWindow->show();
    m_modulesWindow->raise();
    m_modulesWindow->activateWindow();
}

void MibCommands::showFolders() {
    // The window that asked is the editor's owner, so it comes back on top.
    QWidget* owner =
        m_modulesWindow && m_modulesWindow->isActiveWindow() ? m_modulesWindow.data() : m_window;
    // exec() runs an event loop in which the owner, and the editor with it, can be destroyed. The
    // QPointer is then null, the result is dropped and the delete does nothing.
    QPointer<MibFoldersEditor> editor(
        new MibFoldersEditor(owner, mib::standardFolders(programMibDir()), folders()));
    const int result = editor->exec();
    // An unchanged list is not set again, since setting it reloads the modules.
    if (editor && result == QDialog::Accepted && editor->folders() != folders()) {
        setFolders(editor->folders());
    }
    delete editor.data();
}

}  // namespace orv
