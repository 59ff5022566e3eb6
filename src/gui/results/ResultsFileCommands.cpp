#include "results/ResultsFileCommands.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "Strings.h"
#include "commands/CommandSet.h"
#include "results/ResultModel.h"
#include "results/ResultsFile.h"
#include "widgets/WindowUtil.h"

namespace orv {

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

ResultsFileCommands::ResultsFileCommands(CommandSet& commands, std::function<bool()> maySave,
                                         ResultModel* results, QWidget* window)
    : QObject(window), m_commands(commands), m_results(results), m_window(window) {
    setObjectName(QStringLiteral("ResultsFileCommands"));
    m_save = commands.add(
        "actSave", QStringLiteral("&Save"), QStringLiteral("Save current file."),
        QKeySequence(Qt::CTRL | Qt::Key_S), [this] { save(); }, CommandSet::Need{maySave, {}});
    m_saveAs = commands.add(
        "actSaveAs", QStringLiteral("Save &As..."),
        QStringLiteral("Save current file with different name."), QKeySequence(),
        [this] { saveAs(); }, CommandSet::Need{maySave, {}});
}

void ResultsFileCommands::save() {
    if (m_fileName.isEmpty()) {
        m_commands.execute(m_saveAs);
        return;
    }
    writeResults(m_fileName);
}

void ResultsFileCommands::saveAs() {
    QCoreApplication::processEvents();

    ResultsFileDialog dialog(m_window);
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
    if (renamed != chosen && QFileInfo::exists(renamed) && !confirmReplace(m_window, renamed)) {
        return;
    }
    m_fileName = renamed;
    writeResults(m_fileName);
}

void ResultsFileCommands::writeResults(const QString& fileName) {
    setScreenCursor(ScreenCursor::AppStart);
    try {
        orv::saveResults(fileName, m_results->rows());
    } catch (...) {
        setScreenCursor(ScreenCursor::Default);
        throw;
    }
    setScreenCursor(ScreenCursor::Default);
}

}  // namespace orv
