// The dialogs that ask for a file to write, as every export and save of the
// program asks: a save dialog with a title and a filter, the name with the
// filter's extension added when it has none, and a question before a file
// of that name is replaced which the dialog did not ask about (it asks only
// about the name as typed).
#pragma once

#include <QString>

class QWidget;

namespace orv {

struct FileToWrite {
    QString objectName;  // the dialog's
    QString title;       // "Export", "Save"
    QString filter;      // "CSV Files (*.csv)"
    QString extension;   // ".csv"
    QString suggested;   // the name it starts with
};

// The file to write, or empty when the user cancelled.
QString chooseFileToWrite(QWidget* parent, const FileToWrite& file);

// The Export dialog of a CSV file.
QString chooseCsvFile(QWidget* parent, const QString& objectName, const QString& suggested);

}  // namespace orv
