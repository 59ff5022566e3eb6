// Save and Save As: the result list into a results file.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "MainForm.h"
#include "ResultModel.h"
#include "Strings.h"
#include "results/ResultsFile.h"

namespace orv {

namespace {

// The save-file dialog. A name holding a wildcard ("*.orv", which is offered
// while there is no file yet) is a pattern for the list, not a file to write:
// confirming it leaves the dialog open.
class TSaveDialog : public QFileDialog {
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
bool ConfirmReplace(QWidget* owner, const QString& path) {
    const QString text = QStringLiteral("%1 already exists.\nDo you want to replace it?")
                             .arg(QDir::toNativeSeparators(path));
    return QMessageBox::question(owner, str::appTitle(), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace

void TMainForm::actSaveExecute() {
    if (FileName.isEmpty()) {
        Execute(actSaveAs);
        return;
    }
    SaveResults(FileName);
}

void TMainForm::actSaveAsExecute() {
    QCoreApplication::processEvents();

    TSaveDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Orvane Files (*.orv)"));
    dialog.selectFile(FileName.isEmpty() ? QStringLiteral("*.orv") : FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    const QString chosen = dialog.selectedFiles().constFirst();

    // Declining to replace the file of the renamed name is a cancel: nothing
    // is written and the current file stays what it was, so that a later Save
    // neither replaces that file nor writes a name without the extension.
    const QString renamed = resultsFileName(chosen);
    if (renamed != chosen && QFileInfo::exists(renamed) && !ConfirmReplace(this, renamed)) {
        return;
    }
    FileName = renamed;
    SaveResults(FileName);
}

void TMainForm::SaveResults(const QString& fileName) {
    SetScreenCursor(ScreenCursor::AppStart);
    try {
        orv::saveResults(fileName, Results->Rows());
    } catch (...) {
        SetScreenCursor(ScreenCursor::Default);
        throw;
    }
    SetScreenCursor(ScreenCursor::Default);
}

}  // namespace orv
