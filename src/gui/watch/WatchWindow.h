// A Watch window: polls a few objects of one agent at an interval and shows
// how their values move, in a graph (one line per object over clock time,
// counters as rates per second) and in a table under it. Its controls: the
// interval, Pause/Resume, Export... (the samples as CSV) and, for interface
// octet counters, bits per second. Closing the window stops its polling at
// once.
#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

#include "watch/WatchSeries.h"
#include "watch/WatchTypes.h"

class QChart;
class QChartView;
class QCheckBox;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QPushButton;
class QSpinBox;
class QTableView;
class QValueAxis;

namespace orv {

namespace watch {
class WatchPoller;
}

class WatchTableModel;

class WatchWindow : public QWidget {
    Q_OBJECT
public:
    // How far back the graph reaches.
    static constexpr qint64 kShownSpanMs = 10 * 60 * 1000;

    // Starts polling `target` at once. `names` are the objects' names, in
    // their order (the OID's text where the MIB has none).
    WatchWindow(watch::WatchTarget target, QStringList names, QWidget* parent = nullptr);
    ~WatchWindow() override;

    // The polling, null once the window has been closed.
    watch::WatchPoller* poller() const { return m_poller.get(); }
    const watch::WatchData& data() const { return m_data; }
    const QString& agent() const { return m_agent; }

    // Points drawn of object `index` (over all its segments).
    int pointCount(int index) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The segments (continuous runs of points) of one object in the graph;
    // the first one is named in the legend.
    struct Line {
        std::vector<QLineSeries*> segments;
    };

    void build();
    void stopPolling();
    void takePoll(const watch::PollResult& result);
    void togglePause();
    void changeInterval(int seconds);
    void exportCsv();
    void updateGraph();
    void updateStatus();
    // The point of a sample in the graph: a counter's rate, another number's
    // value; none for a gap or a counter without a rate.
    bool pointOf(const watch::Series& series, const watch::Sample& sample, double& y) const;
    QLineSeries* segment(std::size_t object, std::size_t index);

    QString m_agent;
    QStringList m_names;
    watch::WatchData m_data;
    std::unique_ptr<watch::WatchPoller> m_poller;
    QString m_lastError;  // the reason of a failure in the latest poll

    QChart* m_chart = nullptr;
    QChartView* m_chartView = nullptr;
    QDateTimeAxis* m_timeAxis = nullptr;
    QValueAxis* m_valueAxis = nullptr;
    std::vector<Line> m_lines;
    QTableView* m_table = nullptr;
    WatchTableModel* m_model = nullptr;
    QSpinBox* m_interval = nullptr;
    QPushButton* m_pause = nullptr;
    QPushButton* m_export = nullptr;
    QCheckBox* m_bits = nullptr;
    QLabel* m_status = nullptr;
};

}  // namespace orv
