// The texts of a table of results (the result list, or a table of the table
// view): for the clipboard, as a CSV file, and the search for a text in them.
// Works on any table model's display texts; no widgets.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QAbstractItemModel;

namespace orv {

// The given rows, in the order given: each row's display texts separated by
// tabs, each row ended by "\n". The texts never hold a tab or a line end (a
// value with control bytes is shown as a hex dump), so the lines paste as
// table rows.
QString rowsText(const QAbstractItemModel& model, const QList<int>& rows);

// One CSV record: the fields joined by ",", then CR LF. A field that a
// spreadsheet would take for a formula (it starts with "=", "+", "-", "@", a
// tab or CR, and is not a plain decimal number such as "-5" or "+3.25") gets
// a "'" in front so that it reads as text. A field is quoted (with its quotes
// doubled) when it holds a comma, a quote, CR or LF.
QByteArray csvRecord(const QStringList& fields);

// The name under which a CSV file chosen as `chosen` is written: ".csv" in
// any letter case stays, any other extension is replaced, none is added.
QString csvFileName(const QString& chosen);

// Writes the model to `path` as CSV in UTF-8: the column headers as the first
// record, then one record per row. The file is replaced as a results file is,
// and fails alike: ResultsFileError with the user's text, the old file kept.
void saveCsv(const QString& path, const QAbstractItemModel& model);

enum class FindDirection { Forward, Backward };

// The first row from `start` on (wrapping round at the end, or at the start
// going backward) one of whose display texts holds `text`; -1 when none does
// or `text` is empty. `start` itself is looked at first; a start out of range
// begins at the first row (the last one going backward).
int findRow(const QAbstractItemModel& model, const QString& text, int start,
            FindDirection direction, Qt::CaseSensitivity sensitivity);

}  // namespace orv
