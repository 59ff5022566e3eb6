// The Export dialog of a CSV file, as every CSV export of the program asks
// for it: a save dialog titled "Export" with the CSV filter, the name with
// ".csv" added when it has no extension, and a question before a file of
// that name is replaced which the dialog did not ask about (it asks only
// about the name as typed).
#pragma once

#include <QString>

class QWidget;

namespace orv {

// The file to write, or empty when the user cancelled. `objectName` names
// the dialog, `suggested` is the name it starts with.
QString chooseCsvFile(QWidget* parent, const QString& objectName, const QString& suggested);

}  // namespace orv
