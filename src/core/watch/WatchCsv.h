// The samples of a watch as CSV: one record per sample, oldest first.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "watch/WatchSeries.h"

namespace orv::watch {

// The records of the export, the column headers first:
//   Time       the wall-clock time of the answer (or gap), local time in
//              ISO 8601 with milliseconds and the offset from UTC;
//   Object     names[i] for the i-th object when given and not empty, else
//              the dotted OID;
//   Value      the raw value: a number in decimal for the numeric types, the
//              value as the result list shows it for the others; empty for a gap;
//   Rate       per second (bits per second for an interface octet counter),
//              with three decimals; empty when there is none;
//   Rate unit  "/s", "bit/s" or empty;
//   Note       "gap: " and the reason, "counter wrapped", "agent restarted".
// Samples of the same time keep the order of the objects.
QList<QStringList> csvRows(const WatchData& data, const QStringList& names = {});

// Writes csvRows to `path` in UTF-8 through the CSV writer of the result
// list (fields that a spreadsheet would run as a formula are guarded), the
// file replaced as a whole. Throws ResultsFileError with the user's text.
void saveCsv(const QString& path, const WatchData& data, const QStringList& names = {});

}  // namespace orv::watch
