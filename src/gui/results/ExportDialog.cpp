#include "results/ExportDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "Strings.h"
#include "results/TableText.h"

namespace orv {

QString chooseCsvFile(QWidget* parent, const QString& objectName, const QString& suggested) {
    QFileDialog dialog(parent);
    dialog.setObjectName(objectName);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setWindowTitle(QStringLiteral("Export"));
    dialog.setNameFilter(QStringLiteral("CSV Files (*.csv)"));
    dialog.selectFile(suggested);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    const QString chosen = dialog.selectedFiles().constFirst();
    const QString name = csvFileName(chosen);
    if (name != chosen && QFileInfo::exists(name)) {
        const QString text = QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                 .arg(QDir::toNativeSeparators(name));
        if (QMessageBox::question(parent, str::appTitle(), text, QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::No) != QMessageBox::Yes) {
            return QString();
        }
    }
    return name;
}

}  // namespace orv
