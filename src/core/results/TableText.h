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

// One CSV record: the fields joined by ",", a field quoted (with its quotes
// doubled) when it holds a comma, a quote, CR or LF, then CR LF.
QByteArray csvRecord(const QStringList& fields);

// The name under which a CSV file chosen as `chosen` is written: ".csv" in
// any letter case stays, any other extension is replaced, none is added.
QString csvFileName(const QString& chosen);

// Creates `path` (or empties it) and writes the model as CSV in UTF-8: the
// column headers as the first record, then one record per row. Fails as a
// results file does: ResultsFileError with the user's text, what reached the
// file stays.
void saveCsv(const QString& path, const QAbstractItemModel& model);

enum class FindDirection { Forward, Backward };

// The first row from `start` on (wrapping round at the end, or at the start
// going backward) one of whose display texts holds `text`; -1 when none does
// or `text` is empty. `start` itself is looked at first; a start out of range
// begins at the first row (the last one going backward).
int findRow(const QAbstractItemModel& model, const QString& text, int start,
            FindDirection direction, Qt::CaseSensitivity sensitivity);

}  // namespace orv
