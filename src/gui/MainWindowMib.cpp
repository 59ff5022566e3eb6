// The main window's MIB modules: the MIB Modules and MIB Folders commands,
// the load in the background at start and when the folders change, its
// progress and outcome beside the status text, and the folders in the
// settings store.
#include <QAction>
#include <QLabel>
#include <QPointer>

#include "Application.h"
#include "MainWindow.h"
#include "MibFoldersEditor.h"
#include "MibModulesWindow.h"
#include "StatusLine.h"
#include "Strings.h"
#include "mib/MibFolders.h"
#include "mib/MibLoader.h"
#include "store/RegStore.h"

namespace orv {

void MainWindow::createMibCommands() {
    m_mibModulesAction = newCommand(
        "actMibModules", QStringLiteral("MIB &Modules..."),
        QStringLiteral("MIB Modules|Lists every MIB module found, and why one is not loaded."),
        QKeySequence(Qt::CTRL | Qt::Key_M), 0, &MainWindow::showMibModules);
    m_mibFoldersAction = newCommand(
        "actMibFolders", QStringLiteral("MIB &Folders..."),
        QStringLiteral("MIB Folders|Chooses the folders that MIB modules are loaded from."),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M), 0, &MainWindow::showMibFolders);
}

void MainWindow::setUpMibModules() {
    m_mibStatus = new QLabel(m_statusLine);
    m_mibStatus->setObjectName(QStringLiteral("MibStatus"));
    m_mibStatus->setAccessibleName(QStringLiteral("MIB modules"));
    m_mibStatus->setContentsMargins(2, 0, 2, 0);
    m_statusLine->addPermanentWidget(m_mibStatus);

    mib::MibLoader* loader = mib::MibLoader::instance();
    connect(loader, &mib::MibLoader::progress, this, [this] { showMibStatus(); });
    connect(loader, &mib::MibLoader::finished, this, [this] { showMibStatus(); });
    loadMibModules();
    showMibStatus();
}

void MainWindow::loadMibModules() {
    mib::MibLoader::instance()->load(mib::searchFolders(programMibDir(), m_mibFolders));
}

void MainWindow::setMibFolders(const QStringList& folders) {
    m_mibFolders = folders;
    loadMibModules();
    showMibStatus();
}

void MainWindow::showMibStatus() {
    const mib::MibLoader* loader = mib::MibLoader::instance();
    QString text;
    if (loader->isLoading()) {
        text = str::loadingMibModules(loader->done(), loader->total());
    } else if (const auto catalog = loader->catalog()) {
        text = catalog->summary();
    }
    m_mibStatus->setText(text);
    m_mibStatus->setAccessibleDescription(text);
}

void MainWindow::showMibModules() {
    if (!m_mibModules) {
        m_mibModules = new MibModulesWindow(this);
        m_mibModules->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_mibModules, &MibModulesWindow::foldersRequested, this,
                [this] { execute(m_mibFoldersAction); });
    }
    m_mibModules->show();
    m_mibModules->raise();
    m_mibModules->activateWindow();
}

void MainWindow::showMibFolders() {
    // The window that asked is the editor's owner, so it comes back on top.
    QWidget* owner = m_mibModules && m_mibModules->isActiveWindow() ? m_mibModules.data()
                                                                    : static_cast<QWidget*>(this);
    QPointer<MibFoldersEditor> editor(
        new MibFoldersEditor(owner, mib::standardFolders(programMibDir()), m_mibFolders));
    const int result = editor->exec();
    if (editor && result == QDialog::Accepted && editor->folders() != m_mibFolders) {
        setMibFolders(editor->folders());
    }
    delete editor.data();
}

// The user's folders are a multi-string value of the program key, which is
// current when these run. It is written once there is something to keep.
void MainWindow::readMibFolders() {
    const std::optional<RegValue> value = m_store->readRaw(str::mibFolders());
    if (!value) {
        return;
    }
    if (value->type != mib::kFolderListType) {
        throw StoreError(QStringLiteral("Invalid data type for '%1'").arg(str::mibFolders()));
    }
    m_mibFolders = mib::decodeFolderList(value->data);
}

void MainWindow::writeMibFolders() {
    if (m_mibFolders.isEmpty() && !m_store->valueExists(str::mibFolders())) {
        return;
    }
    m_store->writeRaw(str::mibFolders(), mib::kFolderListType, mib::encodeFolderList(m_mibFolders));
}

}  // namespace orv
