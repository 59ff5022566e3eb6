/*
 * Shows one watch: takes the results of a WatchPoller and redraws a chart, a table and a status
 * line from them. The constructor builds the widgets first and starts the poller after that. Each
 * poll then goes through takePoll(), which adds it to m_data before the table model and
 * updateGraph() read from there. The chart draws an object as one or more line segments kept in
 * m_lines, where an index means the same object as in m_data and m_names. Closing or deleting the
 * window ends the polling.
 */
#include "watch/WatchWindow.h"

#include <QAccessible>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

#include "Strings.h"
#include "results/ExportDialog.h"
#include "watch/WatchCsv.h"
#include "watch/WatchPoller.h"
#include "watch/WatchTableModel.h"
#include "widgets/AccessibleItemView.h"

namespace orv {

namespace {

constexpr int kValueTicks = 6;

// A round number near `x`: 1, 2 or 5 times a power of ten, at least `x`
// when `atLeast`.
double roundNumber(double x, bool atLeast) {
    // x must be above zero for the logarithm. For 0.034 the power is 0.01 and q is 3.4, which
    // gives 0.05 in both modes.
    const double power = std::pow(10.0, std::floor(std::log10(x)));
    const double q = x / power;
    double r = 10;
    if (atLeast) {
        r = q <= 1 ? 1 : q <= 2 ? 2 : q <= 5 ? 5 : 10;
    } else {
        r = q < 1.5 ? 1 : q < 3 ? 2 : q < 7 ? 5 : 10;
    }
    return r * power;
}

// Widens [low, high] to round ends with round steps between the ticks;
// `ticks` comes in as the wanted count and goes out as the count that fits.
void roundRange(double& low, double& high, int& ticks) {
    // From 95 to 105 with 6 ticks, the span of 10 over 5 gaps gives a step of 2, the ends move out
    // to 94 and 106, and 7 ticks fit. The wanted count must be at least 2.
    const double step = roundNumber(roundNumber(high - low, true) / (ticks - 1), false);
    const double first = std::floor(low / step);
    const double last = std::ceil(high / step);
    ticks = static_cast<int>(last - first) + 1;
    low = first * step;
    high = last * step;
}

}  // namespace

WatchWindow::WatchWindow(watch::WatchTarget target, QStringList names, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_agent(QString::fromStdString(target.agent)),
      m_names(std::move(names)),
      m_data(target.objects) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("WatchWindow"));
    // Its table or tree takes the keyboard when a screen reader asks.
    AccessibleItemView::install();
    setWindowTitle(QStringLiteral("Watch - ") + m_agent);
    // segment() reads m_names by object index without a check, so a short list is filled up with
    // empty names.
    while (m_names.size() < static_cast<int>(target.objects.size())) {
        m_names << QString();
    }
    m_lines.resize(target.objects.size());
    build();

    // The target is moved away here, so all reads of it come before. The widgets must exist too,
    // since takePoll() and updateStatus() write to them.
    m_poller = std::make_unique<watch::WatchPoller>(std::move(target));
    // Connected before start() so that no result is missed. With the window as receiver, Qt runs
    // the slot in the window's thread even if the signal is emitted in another.
    connect(m_poller.get(), &watch::WatchPoller::polled, this, &WatchWindow::takePoll);
    m_poller->start();
    updateStatus();
}

WatchWindow::~WatchWindow() {
    stopPolling();
}

void WatchWindow::build() {
    m_chart = new QChart();
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    m_timeAxis = new QDateTimeAxis(m_chart);
    m_timeAxis->setFormat(QStringLiteral("HH:mm:ss"));
    m_timeAxis->setTickCount(6);
    m_valueAxis = new QValueAxis(m_chart);
    m_valueAxis->setLabelFormat(QStringLiteral("%.6g"));
    m_valueAxis->setTickCount(kValueTicks);
    m_chart->addAxis(m_timeAxis, Qt::AlignBottom);
    m_chart->addAxis(m_valueAxis, Qt::AlignLeft);
    // Starting ranges, the last minute and 0 to 1, which hold until updateGraph() replaces them.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    m_timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(now - 60000),
                         QDateTime::fromMSecsSinceEpoch(now));
    m_valueAxis->setRange(0, 1);

    m_chartView = new QChartView(m_chart, this);
    m_chartView->setObjectName(QStringLiteral("watchGraph"));
    m_chartView->setAccessibleName(QStringLiteral("Graph"));
    m_chartView->setAccessibleDescription(
        QStringLiteral("The values over time; the numbers are in the table below."));
    // No antialiasing: ten windows of twenty lines redrawn every second
    // cost a fifth more CPU time with it.
    m_chartView->setRenderHint(QPainter::Antialiasing, false);
    m_chartView->setMinimumHeight(200);
    m_chartView->setFocusPolicy(Qt::NoFocus);

    m_model = new WatchTableModel(m_data, m_names, this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("watchTable"));
    m_table->setAccessibleName(QStringLiteral("Values"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table instead of stepping through its cells.
    m_table->setTabKeyNavigation(false);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->resizeSection(WatchTableModel::Name, 260);
    m_table->horizontalHeader()->resizeSection(WatchTableModel::LastValue, 160);

    auto* intervalLabel = new QLabel(QStringLiteral("&Interval:"), this);
    m_interval = new QSpinBox(this);
    m_interval->setObjectName(QStringLiteral("watchInterval"));
    m_interval->setAccessibleName(QStringLiteral("Interval"));
    m_interval->setRange(static_cast<int>(watch::kMinInterval.count() / 1000),
                         static_cast<int>(watch::kMaxInterval.count() / 1000));
    m_interval->setValue(static_cast<int>(watch::kDefaultInterval.count() / 1000));
    m_interval->setSuffix(QStringLiteral(" s"));
    intervalLabel->setBuddy(m_interval);
    // Connected after setValue(): changeInterval() ends in updateStatus(), which needs m_status,
    // and that label is created further down.
    connect(m_interval, &QSpinBox::valueChanged, this, &WatchWindow::changeInterval);

    m_pause = new QPushButton(QStringLiteral("&Pause"), this);
    m_pause->setObjectName(QStringLiteral("watchPause"));
    m_pause->setAccessibleName(QStringLiteral("Pause"));
    connect(m_pause, &QPushButton::clicked, this, &WatchWindow::togglePause);

    m_bits = new QCheckBox(QStringLiteral("&Bits per second"), this);
    m_bits->setObjectName(QStringLiteral("watchBits"));
    m_bits->setAccessibleName(QStringLiteral("Bits per second"));
    // Matches the model's own starting value. The model hears only of later toggles, so the two
    // defaults have to agree.
    m_bits->setChecked(true);
    bool octets = false;
    for (const watch::Series& series : m_data.series()) {
        octets = octets || series.bitsPerSecond();
    }
    // Only interface octet counters have bits.
    m_bits->setVisible(octets);
    connect(m_bits, &QCheckBox::toggled, this, [this](bool on) {
        m_model->setBitsPerSecond(on);
        updateGraph();
    });

    m_export = new QPushButton(QStringLiteral("&Export..."), this);
    m_export->setObjectName(QStringLiteral("watchExport"));
    m_export->setAccessibleName(QStringLiteral("Export..."));
    connect(m_export, &QPushButton::clicked, this, [this] {
        // An exception must not leave a slot and run into Qt's event loop, so a failed export ends
        // in a message box.
        try {
            exportCsv();
        } catch (const std::exception& e) {
            QMessageBox::critical(this, str::appTitle(), QString::fromUtf8(e.what()));
        }
    });

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("watchStatus"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* controls = new QHBoxLayout();
    controls->addWidget(intervalLabel);
    controls->addWidget(m_interval);
    controls->addWidget(m_pause);
    controls->addWidget(m_bits);
    controls->addStretch(1);
    controls->addWidget(m_export);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(m_chartView);
    splitter->addWidget(m_table);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    splitter->setSizes({380, 140});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(splitter, 1);
    layout->addWidget(m_status);

    setTabOrder(m_interval, m_pause);
    setTabOrder(m_pause, m_bits);
    setTabOrder(m_bits, m_export);
    setTabOrder(m_export, m_table);
    resize(760, 560);
}

void WatchWindow::stopPolling() {
    // Runs twice for a closed window, from closeEvent() and from the destructor; the second time
    // there is nothing left to stop.
    if (m_poller) {
        m_poller->stop();
        m_poller.reset();
    }
}

void WatchWindow::closeEvent(QCloseEvent* event) {
    // With WA_DeleteOnClose the deletion comes later, from the event loop, so waiting for the
    // destructor would let the polling run on.
    stopPolling();
    event->accept();
}

void WatchWindow::takePoll(const watch::PollResult& result) {
    m_data.add(result);
    // Only the latest poll counts: an error goes away with the next poll that is fully answered.
    // If several objects fail, the first one in order gives the text.
    m_lastError.clear();
    for (const watch::Reading& reading : result.readings) {
        if (!reading.answered()) {
            m_lastError = reading.reason;
            break;
        }
    }
    m_model->refresh();
    updateGraph();
    updateStatus();
}

void WatchWindow::togglePause() {
    if (!m_poller) {
        return;
    }
    if (m_poller->paused()) {
        m_poller->resume();
        // build() set an accessible name of its own, which does not follow the text, so both are
        // changed together.
        m_pause->setText(QStringLiteral("&Pause"));
        m_pause->setAccessibleName(QStringLiteral("Pause"));
    } else {
        m_poller->pause();
        m_pause->setText(QStringLiteral("&Resume"));
        m_pause->setAccessibleName(QStringLiteral("Resume"));
    }
    updateStatus();
}

void WatchWindow::changeInterval(int seconds) {
    if (m_poller) {
        m_poller->setInterval(std::chrono::seconds(seconds));
    }
    updateStatus();
}

void WatchWindow::updateStatus() {
    QString text;
    // Paused hides an error, and an error hides the interval.
    if (m_poller && m_poller->paused()) {
        text = QStringLiteral("Paused");
    } else if (!m_lastError.isEmpty()) {
        text = m_lastError;
    } else {
        text = QStringLiteral("Polling every %1 s").arg(m_interval->value());
    }
    // This runs after each poll; without the test a screen reader would be told of a change
    // although the text is the same.
    if (m_status->text() != text) {
        m_status->setText(text);
        QAccessibleEvent event(m_status, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void WatchWindow::exportCsv() {
    const QString name =
        chooseCsvFile(this, QStringLiteral("WatchExportDialog"), QStringLiteral("watch.csv"));
    if (name.isEmpty()) {
        return;
    }
    // Gets all of m_data, not just the span in the graph. An exception from here is caught by the
    // button's handler in build().
    watch::saveCsv(name, m_data, m_names);
}

bool WatchWindow::pointOf(const watch::Series& series, const watch::Sample& sample,
                          double& y) const {
    // On false, y is left as it was and updateGraph() ends the current run.
    if (!sample.drawable()) {
        return false;
    }
    if (watch::isCounter(sample.type())) {
        const std::optional<double> rate =
            m_bits->isChecked() ? series.shownRate(sample) : sample.rate;
        if (!rate) {
            return false;
        }
        y = *rate;
        return true;
    }
    y = sample.number();
    return true;
}

QLineSeries* WatchWindow::segment(std::size_t object, std::size_t index) {
    Line& line = m_lines[object];
    while (line.segments.size() <= index) {
        auto* series = new QLineSeries(m_chart);
        // The chart takes ownership and assigns a theme colour here. Axes can be attached only to
        // a series already in the chart, so this comes before attachAxis().
        m_chart->addSeries(series);
        if (!line.segments.empty()) {
            series->setColor(line.segments.front()->color());
        }
        series->attachAxis(m_timeAxis);
        series->attachAxis(m_valueAxis);
        if (line.segments.empty()) {
            series->setName(m_names[static_cast<int>(object)]);
        } else {
            // One name per object in the legend: the later segments share the
            // first one's colour and have no marker.
            const QList<QLegendMarker*> markers = m_chart->legend()->markers(series);
            for (QLegendMarker* marker : markers) {
                marker->setVisible(false);
            }
        }
        line.segments.push_back(series);
    }
    return line.segments[index];
}

void WatchWindow::updateGraph() {
    // The newest time of any sample; the graph shows the span before it.
    qint64 newest = 0;
    for (const watch::Series& series : m_data.series()) {
        if (!series.samples().empty()) {
            newest = std::max(newest, series.samples().back().wallMs);
        }
    }
    if (newest == 0) {
        return;
    }
    const qint64 from = newest - kShownSpanMs;
    qint64 oldest = newest;
    // Inverted limits: low stays above high if no point is drawn, and the value axis is then left
    // alone.
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();

    for (std::size_t i = 0; i < m_data.series().size(); ++i) {
        const watch::Series& series = m_data.series()[i];
        // Continuous runs of points; a gap (or a counter without a rate)
        // ends a run.
        std::vector<QList<QPointF>> runs;
        // The values 5, 7, gap, 9 give two runs, 5 to 7 and 9 alone, so no line is drawn across
        // the gap.
        bool open = false;
        // The binary search below needs the samples sorted by wallMs.
        const auto& samples = series.samples();
        // The samples in the span: found from the newest end.
        auto first =
            std::partition_point(samples.begin(), samples.end(),
                                 [from](const watch::Sample& s) { return s.wallMs < from; });
        for (auto it = first; it != samples.end(); ++it) {
            double y = 0;
            if (!pointOf(series, *it, y)) {
                open = false;
                continue;
            }
            if (!open) {
                runs.emplace_back();
                open = true;
            }
            runs.back().append(QPointF(static_cast<qreal>(it->wallMs), y));
            oldest = std::min(oldest, it->wallMs);
            low = std::min(low, y);
            high = std::max(high, y);
        }
        // An object that has segments but no runs goes on, so that points which left the span are
        // cleared.
        if (runs.empty() && m_lines[i].segments.empty()) {
            continue;  // nothing drawn of it yet (or not a number)
        }
        for (std::size_t r = 0; r < runs.size(); ++r) {
            segment(i, r)->replace(runs[r]);
        }
        // Segments no longer needed are emptied, the first (named) one kept.
        std::vector<QLineSeries*>& segments = m_lines[i].segments;
        // With 3 segments and no runs, keep is 1: the first is emptied and two are removed. With 2
        // runs, none is emptied and one is removed.
        const std::size_t keep = std::max<std::size_t>(runs.size(), 1);
        for (std::size_t r = runs.size(); r < keep; ++r) {
            segments[r]->clear();
        }
        while (segments.size() > keep) {
            QLineSeries* extra = segments.back();
            segments.pop_back();
            // removeSeries() hands ownership back, so the series has to be deleted here.
            m_chart->removeSeries(extra);
            delete extra;
        }
    }

    // With a single time, or no point at all, the axis gets a span of one second instead of zero
    // width.
    if (oldest >= newest) {
        oldest = newest - 1000;
    }
    m_timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(oldest),
                         QDateTime::fromMSecsSinceEpoch(newest));
    if (low <= high) {
        // The range must not be empty, since roundRange() needs a span above zero. 100 to 300 gets
        // a margin of 10; a flat line at 1000 gets 50 and one at 0 gets 1.
        const double margin =
            low < high ? (high - low) * 0.05 : std::max(1.0, std::abs(low) * 0.05);
        // Round ticks. Each change of the axis lays out every line again,
        // so the range and the tick count are set only when they change.
        double bottom = low - margin;
        double top = high + margin;
        int ticks = kValueTicks;
        roundRange(bottom, top, ticks);
        // Rounded ends often stay the same through small moves of the data, so an exact comparison
        // is enough to skip the layout.
        if (bottom != m_valueAxis->min() || top != m_valueAxis->max()) {
            m_valueAxis->setRange(bottom, top);
        }
        if (ticks != m_valueAxis->tickCount()) {
            m_valueAxis->setTickCount(ticks);
        }
    }
}

int WatchWindow::pointCount(int index) const {
    int count = 0;
    // An index out of range counts as no points.
    if (index >= 0 && index < static_cast<int>(m_lines.size())) {
        for (const QLineSeries* series : m_lines[static_cast<std::size_t>(index)].segments) {
            count += static_cast<int>(series->count());
        }
    }
    return count;
}

}  // namespace orv
