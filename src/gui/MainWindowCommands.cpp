#include "MainWindow.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProxyStyle>
#include <QShortcut>
#include <QStatusTipEvent>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "AboutDialog.h"
#include "AgentSettingsDialog.h"
#include "Application.h"
#include "BandGrip.h"
#include "DetailDialog.h"
#include "InputBox.h"
#include "MibFoldersEditor.h"
#include "MibModulesWindow.h"
#include "OptionsDialog.h"
#include "PassphraseStore.h"
#include "Pictures.h"
#include "QuerySettings.h"
#include "QueryThread.h"
#include "ResultModel.h"
#include "ResultTools.h"
#include "ResultView.h"
#include "StatusLine.h"
#include "Strings.h"
#include "UiBridge.h"
#include "UserMibFolders.h"
#include "WalkProgress.h"
#include "WindowUtil.h"
#include "agents/AgentSettings.h"
#include "history/History.h"
#include "mib/MibFolders.h"
#include "query/Query.h"
#include "render/Render.h"
#include "results/ResultsFile.h"
#include "store/RegStore.h"

namespace orv {

// ---------------------------------------------------------------------------
// Save and Save As

namespace {

// The save-file dialog. A name holding a wildcard ("*.orv", which is offered
// while there is no file yet) is a pattern for the list, not a file to write:
// confirming it leaves the dialog open.
class ResultsFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override {
        const QStringList files = selectedFiles();
        if (!files.isEmpty()) {
            const QString name = QFileInfo(files.constFirst()).fileName();
            if (name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'))) {
                return;
            }
        }
        QFileDialog::accept();
    }
};

// Asks before a file of the name that the extension rule made is replaced;
// the file dialog asked only about the name as the user typed it.
bool confirmReplace(QWidget* owner, const QString& path) {
    const QString text = QStringLiteral("%1 already exists.\nDo you want to replace it?")
                             .arg(QDir::toNativeSeparators(path));
    return QMessageBox::question(owner, str::appTitle(), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace

void MainWindow::save() {
    if (m_fileName.isEmpty()) {
        execute(m_saveAsAction);
        return;
    }
    writeResults(m_fileName);
}

void MainWindow::saveAs() {
    QCoreApplication::processEvents();

    ResultsFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Orvane Files (*.orv)"));
    dialog.selectFile(m_fileName.isEmpty() ? QStringLiteral("*.orv") : m_fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    const QString chosen = dialog.selectedFiles().constFirst();

    // Declining to replace the file of the renamed name is a cancel: nothing
    // is written and the current file stays what it was, so that a later Save
    // neither replaces that file nor writes a name without the extension.
    const QString renamed = resultsFileName(chosen);
    if (renamed != chosen && QFileInfo::exists(renamed) && !confirmReplace(this, renamed)) {
        return;
    }
    m_fileName = renamed;
    writeResults(m_fileName);
}

void MainWindow::writeResults(const QString& fileName) {
    setScreenCursor(ScreenCursor::AppStart);
    try {
        orv::saveResults(fileName, m_results->rows());
    } catch (...) {
        setScreenCursor(ScreenCursor::Default);
        throw;
    }
    setScreenCursor(ScreenCursor::Default);
}

// ---------------------------------------------------------------------------
// The Options and About commands

namespace {

// Destroys a dialog when the command ends, however it ends; a dialog already
// taken down with its owner is left alone.
template <class Dialog>
class DialogUse {
public:
    explicit DialogUse(Dialog* dialog) : m_dialog(dialog) {}
    ~DialogUse() { delete m_dialog.data(); }
    DialogUse(const DialogUse&) = delete;
    DialogUse& operator=(const DialogUse&) = delete;
    Dialog* operator->() const { return m_dialog.data(); }
    explicit operator bool() const { return !m_dialog.isNull(); }

private:
    QPointer<Dialog> m_dialog;
};

}  // namespace

void MainWindow::showOptions() {
    DialogUse<OptionsDialog> OptForm(new OptionsDialog(this));
    const int result = OptForm->exec();
    if (result == QDialog::Accepted && OptForm) {
        // Positions are 16-bit; the settings take them widened with their sign.
        TimeOut.store(static_cast<std::int32_t>(OptForm->timeOutPosition()));
        Retries.store(static_cast<std::int32_t>(OptForm->retriesPosition()));
    }
}

void MainWindow::showAgentSettings() {
    DialogUse<AgentSettingsDialog> form(
        new AgentSettingsDialog(this, m_agentBox->currentText(), *m_store, *m_passphrases));
    form->exec();
    updateCommunityCaption();
}

void MainWindow::updateCommunityCaption() {
    const bool v3 = m_store && readAgentSettings(*m_store, m_agentBox->currentText()).version ==
                                   snmp::Version::V3;
    const QString caption = v3 ? QStringLiteral("User") : QStringLiteral("Community");
    if (m_communityLabel->text() != caption) {
        m_communityLabel->setText(caption);
        m_communityBox->setAccessibleName(caption);
        if (m_communityBox->lineEdit()) {
            m_communityBox->lineEdit()->setAccessibleName(caption);
        }
    }
}

void MainWindow::showAbout() {
    DialogUse<AboutDialog> AboutBox(new AboutDialog(this));
    AboutBox->exec();
}

// ---------------------------------------------------------------------------
// The Detail command

void MainWindow::showDetail() {
    auto form = std::make_unique<DetailDialog>(this, m_list, m_results, m_mibTree, m_mibLoader);
    form->exec();
}

// ---------------------------------------------------------------------------
// MIB modules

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
    // Beside the status text: how a walk goes, then the MIB modules.
    m_walkProgress = new WalkProgress(m_results, m_statusLine);
    m_statusLine->addPermanentWidget(m_walkProgress);
    m_mibStatus = new QLabel(m_statusLine);
    m_mibStatus->setObjectName(QStringLiteral("MibStatus"));
    m_mibStatus->setAccessibleName(QStringLiteral("MIB modules"));
    m_mibStatus->setContentsMargins(2, 0, 2, 0);
    m_statusLine->addPermanentWidget(m_mibStatus);

    connect(m_userMibFolders, &UserMibFolders::statusChanged, this, [this] { showMibStatus(); });
    m_userMibFolders->load();
    showMibStatus();
}

const QStringList& MainWindow::mibFolders() const {
    return m_userMibFolders->folders();
}

void MainWindow::setMibFolders(const QStringList& folders) {
    m_userMibFolders->setFolders(folders);
    showMibStatus();
}

void MainWindow::showMibStatus() {
    const QString text = m_userMibFolders->statusText();
    m_mibStatus->setText(text);
    m_mibStatus->setAccessibleDescription(text);
}

void MainWindow::showMibModules() {
    if (!m_mibModules) {
        m_mibModules = new MibModulesWindow(this, m_mibLoader);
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
        new MibFoldersEditor(owner, mib::standardFolders(programMibDir()), mibFolders()));
    const int result = editor->exec();
    if (editor && result == QDialog::Accepted && editor->folders() != mibFolders()) {
        setMibFolders(editor->folders());
    }
    delete editor.data();
}

}  // namespace orv
