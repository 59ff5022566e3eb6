#include "MainWindow.h"

#include <QComboBox>
#include <QPointer>

#include "dialogs/AboutDialog.h"
#include "dialogs/OptionsDialog.h"
#include "mib/MibCommands.h"
#include "query/WalkProgress.h"
#include "results/ResultModel.h"
#include "results/ResultView.h"
#include "widgets/StatusLine.h"

namespace orv {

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
    DialogUse<OptionsDialog> OptForm(new OptionsDialog(this, m_querySettings));
    const int result = OptForm->exec();
    if (result == QDialog::Accepted && OptForm) {
        // Positions are 16-bit; the settings take them widened with their sign.
        m_querySettings.timeOut = static_cast<std::int32_t>(OptForm->timeOutPosition());
        m_querySettings.retries = static_cast<std::int32_t>(OptForm->retriesPosition());
    }
}

void MainWindow::showAbout() {
    DialogUse<AboutDialog> AboutBox(new AboutDialog(this));
    AboutBox->exec();
}

// ---------------------------------------------------------------------------
// Beside the status text

void MainWindow::setUpStatusPanels() {
    // How a walk goes, then the MIB modules.
    m_walkProgress = new WalkProgress(m_results, m_statusLine);
    m_statusLine->addPermanentWidget(m_walkProgress);
    m_mib->start(m_statusLine);
}

const QStringList& MainWindow::mibFolders() const {
    return m_mib->folders();
}

void MainWindow::setMibFolders(const QStringList& folders) {
    m_mib->setFolders(folders);
}

}  // namespace orv
