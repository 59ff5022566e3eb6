// The panel beside the status text that tells how a walk goes: the rows so
// far and the rows per second while it runs, then how many rows it gave and
// how long it took. It counts the rows of the result list that came after
// the walk began, a few times a second, so a fast walk costs it nothing per row.
#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

namespace orv {

class ResultModel;

class WalkProgress : public QLabel {
    Q_OBJECT
public:
    WalkProgress(const ResultModel* results, QWidget* parent = nullptr);

    // A walk has begun (its session is open); rows added from now on are its own.
    void start();
    // The walk has ended: every row of it is in the list.
    void finish();
    // Another kind of query has begun: nothing to tell.
    void clear();

    // How often the figures change while a walk runs.
    static constexpr int kTickMs = 250;

private:
    void showRunning();
    qint64 rowsSoFar() const;
    void setShown(const QString& text);

    const ResultModel* m_results;
    QElapsedTimer m_clock;
    QTimer m_tick;
    int m_before = 0;
};

}  // namespace orv
