/*
 * Counts the rows a walk adds to the result list and times it. start() notes the list's length and
 * starts the clock, then a timer refreshes the text until finish() or clear() stops it. finish()
 * leaves the totals on show, while clear() empties the label and so hides it.
 */
#include "query/WalkProgress.h"

#include <algorithm>

#include "Strings.h"
#include "results/ResultModel.h"

namespace orv {

WalkProgress::WalkProgress(const ResultModel* results, QWidget* parent)
    : QLabel(parent), m_results(results) {
    setObjectName(QStringLiteral("WalkProgress"));
    setAccessibleName(QStringLiteral("Walk progress"));
    setContentsMargins(2, 0, 2, 0);
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, &WalkProgress::showRunning);
    // Clear results during a walk: the rows after it are still the walk's.
    connect(results, &QAbstractItemModel::modelReset, this, [this] { m_before = 0; });
    hide();
}

void WalkProgress::start() {
    m_before = m_results->count();
    m_clock.start();
    m_tick.start();
    showRunning();
}

void WalkProgress::finish() {
    // Without a running walk the text stays as it is, so a second call cannot replace the totals
    // with a longer time.
    if (!m_tick.isActive()) {
        return;
    }
    m_tick.stop();
    setShown(str::walkDone(rowsSoFar(), static_cast<double>(m_clock.nsecsElapsed()) / 1e9));
}

void WalkProgress::clear() {
    m_tick.stop();
    setShown(QString());
}

void WalkProgress::showRunning() {
    const qint64 rows = rowsSoFar();
    const qint64 ms = m_clock.elapsed();
    // 50 rows after 250 ms show as 200 per second. The call from start() can come at 0 ms, where
    // the division would fail.
    setShown(str::walkRunning(rows, ms > 0 ? rows * 1000 / ms : 0));
}

qint64 WalkProgress::rowsSoFar() const {
    return std::max(0, m_results->count() - m_before);
}

void WalkProgress::setShown(const QString& text) {
    setText(text);
    setAccessibleDescription(text);
    setVisible(!text.isEmpty());
}

}  // namespace orv
