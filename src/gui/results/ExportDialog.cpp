/*
 * Asks the user for the name of a file to write and returns it without writing anything. An empty
 * string comes back when the user backs out, be it in the dialog or at the replace question, so
 * callers have one case to check.
 */
#include "results/ExportDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "Strings.h"
#include "results/ResultsFile.h"

namespace orv {

QString chooseFileToWrite(QWidget* parent, const FileToWrite& file) {
    QFileDialog dialog(parent);
    dialog.setObjectName(file.objectName);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setWindowTitle(file.title);
    dialog.setNameFilter(file.filter);
    dialog.selectFile(file.suggested);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    const QString chosen = dialog.selectedFiles().constFirst();
    const QString name = fileNameWithExtension(chosen, file.extension);
    // With ".csv" as the extension, a typed "walk" becomes "walk.csv". The dialog looked only for
    // "walk", so an existing "walk.csv" needs this second question; an unchanged name was already
    // asked about.
    if (name != chosen && QFileInfo::exists(name)) {
        const QString text = QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                 .arg(QDir::toNativeSeparators(name));
        // No is the default button, so a stray Enter does not agree to the replacement.
        if (QMessageBox::question(parent, str::appTitle(), text, QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::No) != QMessageBox::Yes) {
            return QString();
        }
    }
    return name;
}

QString chooseCsvFile(QWidget* parent, const QString& objectName, const QString& suggested) {
    return chooseFileToWrite(
        parent, {objectName, QStringLiteral("Export"), QStringLiteral("CSV Files (*.csv)"),
                 QStringLiteral(".csv"), suggested});
}

}  // namespace orv
