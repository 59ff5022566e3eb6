/*
 * Flattens the samples of all series into one time-ordered table and writes it as CSV. csvRows()
 * collects pointers to the samples, sorts them and renders each as six text fields; saveCsv()
 * turns the rows into records for a FileWriter. Sorting uses the monotonic clock while the Time
 * column shows the wall clock, so the times shown can step back if the system clock was changed.
 */
#include "watch/WatchCsv.h"

#include <QDateTime>

#include <algorithm>
#include <tuple>
#include <vector>

#include "render/Render.h"
#include "results/FileWriter.h"
#include "results/TableText.h"

namespace orv::watch {

namespace {

QString timeText(qint64 wallMs) {
    // The first conversion finds the local offset valid at that moment, summer time included. The
    // second fixes it, because Qt prints an offset such as +02:00 only for times that carry one
    // explicitly.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(wallMs);
    return QDateTime::fromMSecsSinceEpoch(wallMs, Qt::OffsetFromUTC, local.offsetFromUtc())
        .toString(Qt::ISODateWithMs);
}

// The first match wins: a sample marked both restarted and wrapped is noted only as "agent
// restarted".
QString noteText(const Sample& sample) {
    if (sample.gap) {
        return QStringLiteral("gap: ") + sample.reason();
    }
    if (sample.restarted) {
        return QStringLiteral("agent restarted");
    }
    if (sample.reset) {
        return QStringLiteral("counter reset");
    }
    if (sample.wrapped) {
        return QStringLiteral("counter wrapped");
    }
    return QString();
}

}  // namespace

QList<QStringList> csvRows(const WatchData& data, const QStringList& names) {
    QList<QStringList> rows;
    rows << QStringList{QStringLiteral("Time"),      QStringLiteral("Object"),
                        QStringLiteral("Value"),     QStringLiteral("Rate"),
                        QStringLiteral("Rate unit"), QStringLiteral("Note")};
    // Every sample by its time, then by its object.
    std::vector<std::tuple<qint64, std::size_t, const Sample*>> order;
    const std::vector<Series>& series = data.series();
    for (std::size_t i = 0; i < series.size(); ++i) {
        for (const Sample& sample : series[i].samples()) {
            order.emplace_back(sample.monotonicNs, i, &sample);
        }
    }
    // Only time and series index are compared, so the pointers never affect the order.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    for (const auto& [time, i, sample] : order) {
        Q_UNUSED(time);
        const Series& s = series[i];
        const int index = static_cast<int>(i);
        // The list may be shorter than the series; objects beyond its end show their OID.
        const QString object = index < names.size() && !names[index].isEmpty()
                                   ? names[index]
                                   : oidText(s.oid()).mid(1);
        // Without a rate, both rate fields stay empty and the row keeps its six columns.
        const std::optional<double> rate = s.shownRate(*sample);
        rows << QStringList{
            timeText(sample->wallMs),
            object,
            sample->gap ? QString() : rawValueText(sample->value()),
            rate ? QString::number(*rate, 'f', 3) : QString(),
            rate ? (s.bitsPerSecond() ? QStringLiteral("bit/s") : QStringLiteral("/s")) : QString(),
            noteText(*sample)};
    }
    return rows;
}

void saveCsv(const QString& path, const WatchData& data, const QStringList& names) {
    FileWriter file(path);
    for (const QStringList& row : csvRows(data, names)) {
        const QByteArray record = csvRecord(row);
        file.write(record.constData(), static_cast<std::size_t>(record.size()));
    }
    file.close();
}

}  // namespace orv::watch
