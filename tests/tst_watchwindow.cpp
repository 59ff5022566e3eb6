// The Watch windows: Action > Watch on the selected rows or on the Oid box's
// object; the table's values and rates against snmpsimd's numeric variation
// (tests/data/watch.snmprec: a counter that grows by 1000 a second, a gauge
// around 5000) and snmpd's own counters; the graph's points, bits per
// second, Pause and Resume, the interval, two windows beside a walk, closing
// a window, an agent that stops and comes back, the CSV export, and what a
// screen reader reads of the window.
#include <QtTest>

#include <QAccessible>
#include <QAction>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QValueAxis>
#include <QXYSeries>

#include <memory>

#include "GuiFixture.h"
#include "MainWindow.h"
#include "QuerySettings.h"
#include "TestAgent.h"
#include "mib/MibTree.h"
#include "results/ResultModel.h"
#include "results/ResultView.h"
#include "watch/WatchPoller.h"
#include "watch/WatchSeries.h"
#include "watch/WatchTableModel.h"
#include "watch/WatchWindow.h"

using orv::WatchTableModel;
using orv::WatchWindow;
using orv::test::findByName;
using orv::test::GuiFixture;
using orv::test::MessageCatcher;
using orv::test::ModalDriver;
using orv::test::TestAgent;

namespace {

const QString kIfInOctets = QStringLiteral("1.3.6.1.2.1.2.2.1.10.1");
const QString kGauge = QStringLiteral("1.3.6.1.4.1.99999.5.3.0");
const QString kText = QStringLiteral("1.3.6.1.4.1.99999.5.4.0");
const QString kCounter64 = QStringLiteral("1.3.6.1.4.1.99999.5.2.0");
const QString kSnmpInPkts = QStringLiteral("1.3.6.1.2.1.11.1.0");
const QString kSysUpTime = QStringLiteral("1.3.6.1.2.1.1.3.0");

// The Watch windows open now.
QList<WatchWindow*> watchWindows() {
    QList<WatchWindow*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* watch = qobject_cast<WatchWindow*>(w); watch && watch->isVisible()) {
            found << watch;
        }
    }
    return found;
}

bool waitForPolls(const WatchWindow* window, quint64 polls, int timeoutMs = 15000) {
    return QTest::qWaitFor([&] { return window->data().polls() >= polls; }, timeoutMs);
}

QString cell(const WatchWindow* window, int row, int column) {
    const auto* table = findByName<QTableView>(window, "watchTable");
    return table->model()->index(row, column).data().toString();
}

// The number at the start of a cell ("8000.0 bit/s" -> 8000).
double cellNumber(const WatchWindow* window, int row, int column) {
    return cell(window, row, column).section(QLatin1Char(' '), 0, 0).toDouble();
}

// Whether the graph's value axis shows every point of every line, with round
// ends that are whole steps between its ticks. Its top, in `top`.
bool axisFitsPoints(const WatchWindow* window, double* top = nullptr) {
    const auto* view = findByName<QChartView>(window, "watchGraph");
    const QList<QAbstractAxis*> axes = view->chart()->axes(Qt::Vertical);
    auto* axis = axes.isEmpty() ? nullptr : qobject_cast<QValueAxis*>(axes.first());
    if (!axis || axis->tickCount() < 2) {
        return false;
    }
    int points = 0;
    for (QAbstractSeries* series : view->chart()->series()) {
        for (const QPointF& p : static_cast<QXYSeries*>(series)->points()) {
            ++points;
            if (p.y() < axis->min() || p.y() > axis->max()) {
                return false;
            }
        }
    }
    const double step = (axis->max() - axis->min()) / (axis->tickCount() - 1);
    const double ends = std::remainder(axis->min(), step) + std::remainder(axis->max(), step);
    if (top) {
        *top = axis->max();
    }
    return points > 0 && std::abs(ends) < step * 1e-6;
}

bool near(double actual, double expected, double tolerance) {
    return std::abs(actual - expected) <= tolerance;
}

QString accessibleName(QObject* object) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Name) : QString();
}

}  // namespace

class TestWatchWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void commandState();
    void selectedRows();
    void whileModulesLoad();
    void tableShowsEveryDigit();
    void pauseResumeInterval();
    void twoWindowsBesideAWalk();
    void closingStopsPolling();
    void stoppedAgent();
    void exportCsv();
    void screenReader();
    void screenReaderFocus_data();
    void screenReaderFocus();

private:
    // Fills the boxes with `oid` as the Oid box's object (no row selected)
    // and runs Watch; the window that opened, at an interval of 1 s.
    WatchWindow* watchOidBox(const QString& agent, const QString& community, const QString& oid);
    WatchWindow* runWatch();
    void selectRows(const QStringList& oids);

    GuiFixture gui;
    std::unique_ptr<TestAgent> m_snmpsim;
    std::unique_ptr<TestAgent> m_snmpd;
};

void TestWatchWindow::initTestCase() {
    QVERIFY(gui.setUp());
    m_snmpsim = TestAgent::startSnmpsim(QStringLiteral("watch"));
    QVERIFY2(m_snmpsim, qPrintable(TestAgent::lastStartError()));
    m_snmpd = TestAgent::startSnmpd();
    QVERIFY2(m_snmpd, qPrintable(TestAgent::lastStartError()));
}

void TestWatchWindow::init() {
    QVERIFY(gui.openWindow());
}

void TestWatchWindow::cleanup() {
    gui.closeWindow();
    // Closing the main window closes its Watch windows.
    QVERIFY(watchWindows().isEmpty());
}

WatchWindow* TestWatchWindow::runWatch() {
    const QList<WatchWindow*> before = watchWindows();
    if (!gui.triggerAction("actWatch")) {
        return nullptr;
    }
    for (WatchWindow* w : watchWindows()) {
        if (!before.contains(w)) {
            findByName<QSpinBox>(w, "watchInterval")->setValue(1);
            return w;
        }
    }
    return nullptr;
}

WatchWindow* TestWatchWindow::watchOidBox(const QString& agent, const QString& community,
                                          const QString& oid) {
    gui.fill(agent, community, oid);
    gui.list()->clearSelection();
    return runWatch();
}

void TestWatchWindow::selectRows(const QStringList& oids) {
    QItemSelectionModel* selection = gui.list()->selectionModel();
    selection->clearSelection();
    for (int row = 0; row < gui.results()->count(); ++row) {
        orv::snmp::Oid oid;
        QVERIFY(gui.results()->bindingOid(row, oid));
        QString text = QString::fromStdString(orv::snmp::oidToA(oid));
        if (text.startsWith(QLatin1Char('.'))) {
            text.remove(0, 1);
        }
        if (oids.contains(text)) {
            selection->select(gui.results()->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    QCOMPARE(selection->selectedRows().size(), oids.size());
}

// Watch needs an agent and an object: a selected row with a binding or the
// Oid box's text. A running query does not matter.
void TestWatchWindow::commandState() {
    QAction* watch = gui.action("actWatch");
    QVERIFY(watch);
    QCOMPARE(watch->text(), QStringLiteral("&Watch"));
    QCOMPARE(watch->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    QCOMPARE(watch->statusTip(),
             QStringLiteral("Polls the selected objects and draws how their values move."));

    gui.fill(QString(), QStringLiteral("public"), kSysUpTime);
    gui.window()->updateCommandState(watch);
    QVERIFY(!watch->isEnabled());
    QVERIFY(!gui.window()->execute(watch));
    QVERIFY(watchWindows().isEmpty());

    gui.fill(m_snmpd->address(), QStringLiteral("public"), QString());
    gui.window()->updateCommandState(watch);
    QVERIFY(!watch->isEnabled());

    gui.fill(m_snmpd->address(), QStringLiteral("public"), kSysUpTime);
    gui.window()->updateCommandState(watch);
    QVERIFY(watch->isEnabled());

    // A text that is no OID: an error box, no window.
    gui.fill(m_snmpd->address(), QStringLiteral("public"), QStringLiteral("no-such-object.0"));
    MessageCatcher catcher;
    QVERIFY(gui.triggerAction("actWatch"));
    QTRY_COMPARE(catcher.messages.size(), 1);
    QCOMPARE(catcher.texts().first(),
             QStringLiteral("Invalid Oid, 'no-such-object.0', specified."));
    QVERIFY(watchWindows().isEmpty());
}

// Watch on selected rows of a walk: the window polls those objects; the
// counter's rate, the gauge's value and the text in the table; the graph
// draws the numbers only; bits per second for the octet counter.
void TestWatchWindow::selectedRows() {
    const auto walk = gui.runQuery("actWalk", m_snmpsim->address(), m_snmpsim->community(),
                                   QStringLiteral(".1.3.6.1"));
    QVERIFY(walk.finished);
    QVERIFY(walk.rows.size() >= 8);
    selectRows({kIfInOctets, kGauge, kText});
    // The Oid box is not used when rows are selected.
    gui.box("cboOid")->setEditText(QStringLiteral("not an object"));

    WatchWindow* window = runWatch();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Watch - ") + m_snmpsim->address());
    QCOMPARE(window->data().series().size(), std::size_t(3));
    QVERIFY(waitForPolls(window, 4));

    QCOMPARE(cell(window, 0, WatchTableModel::Name), QStringLiteral("IF-MIB::ifInOctets.1"));
    const double bits = cellNumber(window, 0, WatchTableModel::Rate);
    QVERIFY2(near(bits, 8000, 800), qPrintable(cell(window, 0, WatchTableModel::Rate)));
    QVERIFY(cell(window, 0, WatchTableModel::Rate).endsWith(QStringLiteral("bit/s")));
    QVERIFY(cellNumber(window, 0, WatchTableModel::Change) > 0);
    const double gauge = cellNumber(window, 1, WatchTableModel::LastValue);
    QVERIFY2(near(gauge, 5000, 1020), qPrintable(cell(window, 1, WatchTableModel::LastValue)));
    QCOMPARE(cell(window, 1, WatchTableModel::Rate), QString());
    QVERIFY(cell(window, 2, WatchTableModel::LastValue).contains(QStringLiteral("not a number")));
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(cell(window, row, WatchTableModel::Errors), QStringLiteral("0"));
    }

    // The graph: a point per rate (none for the first answer) and per gauge
    // value; the text is not drawn.
    QVERIFY(window->pointCount(0) >= 3);
    QVERIFY(window->pointCount(1) >= 4);
    QCOMPARE(window->pointCount(2), 0);
    double bitsTop = 0;
    QVERIFY(axisFitsPoints(window, &bitsTop));

    // Octets per second without the check mark: an eighth.
    auto* bitsBox = findByName<QCheckBox>(window, "watchBits");
    QVERIFY(bitsBox->isVisibleTo(window));
    QVERIFY(bitsBox->isChecked());
    bitsBox->setChecked(false);
    const double octets = cellNumber(window, 0, WatchTableModel::Rate);
    QVERIFY2(near(octets, 1000, 100), qPrintable(cell(window, 0, WatchTableModel::Rate)));
    QVERIFY(cell(window, 0, WatchTableModel::Rate).endsWith(QStringLiteral("/s")));
    QVERIFY(near(octets * 8, bits, 800));
    // The axis follows the lines down to the gauge's values and the octets.
    double octetsTop = 0;
    QVERIFY(axisFitsPoints(window, &octetsTop));
    QVERIFY2(octetsTop < bitsTop, qPrintable(QStringLiteral("%1 %2").arg(octetsTop).arg(bitsTop)));
}

// While a MIB load is announced, Watch does not wait for it on the UI
// thread: the Oid box's text cannot be read then (a message says why), and
// selected rows are watched under their numbers.
void TestWatchWindow::whileModulesLoad() {
    const auto walk = gui.runQuery("actWalk", m_snmpsim->address(), m_snmpsim->community(),
                                   QStringLiteral(".1.3.6.1"));
    QVERIFY(walk.finished);
    orv::mib::MibTree& tree = gui.mibTree();
    tree.expectLoad();
    struct LoadEnds {
        orv::mib::MibTree& tree;
        ~LoadEnds() { tree.loadDone(); }
    } ends{tree};

    gui.fill(m_snmpsim->address(), m_snmpsim->community(), QStringLiteral("IF-MIB::ifInOctets.1"));
    gui.list()->clearSelection();
    {
        MessageCatcher catcher;
        QVERIFY(gui.triggerAction("actWatch"));
        QTRY_COMPARE(catcher.messages.size(), 1);
        QCOMPARE(catcher.texts().first(),
                 QStringLiteral("The MIB modules are being loaded. Watch "
                                "'IF-MIB::ifInOctets.1' again when they are loaded."));
        QVERIFY(watchWindows().isEmpty());
    }

    selectRows({kIfInOctets});
    WatchWindow* window = runWatch();
    QVERIFY(window);
    QCOMPARE(cell(window, 0, WatchTableModel::Name), kIfInOctets);
    QVERIFY(waitForPolls(window, 1));
}

// The table's last value of a Counter64 in all its digits (a double would
// round it), the CSV's way.
void TestWatchWindow::tableShowsEveryDigit() {
    orv::watch::WatchData data({orv::snmp::Oid{1, 3, 6, 1, 2, 1, 31, 1, 1, 1, 6, 1}});
    orv::watch::PollResult poll;
    poll.number = 1;
    poll.readings.resize(1);
    poll.readings[0].value.type = orv::snmp::kCounter64;
    poll.readings[0].value.counter64 = 18446744073709551615ull;
    data.add(poll);
    WatchTableModel model(data, {QStringLiteral("IF-MIB::ifHCInOctets.1")});
    QCOMPARE(model.index(0, WatchTableModel::LastValue).data().toString(),
             QStringLiteral("18446744073709551615"));
}

// Pause stops the polls (a request on its way may still report), Resume
// polls again at once; the interval changes the poller's at once.
void TestWatchWindow::pauseResumeInterval() {
    WatchWindow* window = watchOidBox(m_snmpsim->address(), m_snmpsim->community(), kCounter64);
    QVERIFY(window);
    QCOMPARE(window->poller()->interval(), std::chrono::milliseconds(1000));
    auto* status = findByName<QLabel>(window, "watchStatus");
    QCOMPARE(status->text(), QStringLiteral("Polling every 1 s"));
    QVERIFY(waitForPolls(window, 2));
    // The rate of the Counter64 (one million a second).
    QVERIFY(near(cellNumber(window, 0, WatchTableModel::Rate), 1e6, 1e5));
    // No bits for an object that is no interface octet counter.
    QVERIFY(!findByName<QCheckBox>(window, "watchBits")->isVisibleTo(window));

    auto* pause = findByName<QPushButton>(window, "watchPause");
    QCOMPARE(pause->text(), QStringLiteral("&Pause"));
    pause->click();
    QVERIFY(window->poller()->paused());
    QCOMPARE(pause->text(), QStringLiteral("&Resume"));
    QCOMPARE(accessibleName(pause), QStringLiteral("Resume"));
    QCOMPARE(status->text(), QStringLiteral("Paused"));
    QTest::qWait(300);  // a poll on its way reports
    const quint64 paused = window->data().polls();
    QTest::qWait(2500);
    QCOMPARE(window->data().polls(), paused);

    pause->click();
    QVERIFY(!window->poller()->paused());
    QCOMPARE(pause->text(), QStringLiteral("&Pause"));
    QCOMPARE(status->text(), QStringLiteral("Polling every 1 s"));
    QVERIFY(waitForPolls(window, paused + 2));

    auto* interval = findByName<QSpinBox>(window, "watchInterval");
    QCOMPARE(interval->minimum(), 1);
    QCOMPARE(interval->maximum(), 3600);
    interval->setValue(7);
    QCOMPARE(window->poller()->interval(), std::chrono::milliseconds(7000));
    QCOMPARE(status->text(), QStringLiteral("Polling every 7 s"));
}

// Two windows poll beside a walk of the main window, each at its own pace.
void TestWatchWindow::twoWindowsBesideAWalk() {
    WatchWindow* first = watchOidBox(m_snmpsim->address(), m_snmpsim->community(), kIfInOctets);
    WatchWindow* second = watchOidBox(m_snmpd->address(), QStringLiteral("public"), kSnmpInPkts);
    QVERIFY(first && second && first != second);
    QCOMPARE(watchWindows().size(), 2);
    QCOMPARE(second->windowTitle(), QStringLiteral("Watch - ") + m_snmpd->address());
    const quint64 firstBefore = first->data().polls();
    const quint64 secondBefore = second->data().polls();

    const auto walk = gui.runQuery("actWalk", m_snmpd->address(), QStringLiteral("public"),
                                   QStringLiteral(".1.3.6.1.2.1"));
    QVERIFY(walk.finished);
    QVERIFY(walk.rows.size() > 50);
    QVERIFY(walk.messages.isEmpty());

    QVERIFY(waitForPolls(first, firstBefore + 2));
    QVERIFY(waitForPolls(second, secondBefore + 2));
    for (const WatchWindow* w : {first, second}) {
        QCOMPARE(cell(w, 0, WatchTableModel::Errors), QStringLiteral("0"));
        QVERIFY(w->pointCount(0) >= 1);
    }
}

// Closing a window ends its polling: the window and its poller are gone and
// the agent gets no more requests.
void TestWatchWindow::closingStopsPolling() {
    WatchWindow* window = watchOidBox(m_snmpd->address(), QStringLiteral("public"), kSnmpInPkts);
    QVERIFY(window);
    QVERIFY(waitForPolls(window, 2));
    QPointer<WatchWindow> guard(window);
    QPointer<orv::watch::WatchPoller> poller(window->poller());
    QVERIFY(window->close());
    QVERIFY(!poller);
    QTRY_VERIFY(!guard);
    QVERIFY(watchWindows().isEmpty());

    // snmpInPkts counts every request: between two Gets 2.5 s apart only the
    // first Get itself.
    auto packets = [this] {
        const auto get =
            gui.runQuery("actGet", m_snmpd->address(), QStringLiteral("public"), kSnmpInPkts);
        // The list keeps the rows of earlier queries: the Get's row is the last.
        return get.finished && !get.rows.isEmpty() ? get.rows.last().binding.value.unsigned32 : 0u;
    };
    const std::uint32_t before = packets();
    QTest::qWait(2500);
    const std::uint32_t after = packets();
    QVERIFY(before > 0);
    QCOMPARE(after - before, 1u);
}

// An agent that stops: each poll is an error, counted in the table with its
// reason, the status line tells it, and polling goes on; once the agent
// answers again the values come back.
void TestWatchWindow::stoppedAgent() {
    auto agent = TestAgent::startSnmpsim(QStringLiteral("watch"));
    QVERIFY2(agent, qPrintable(TestAgent::lastStartError()));
    orv::QuerySettings quick;
    quick.timeOut = 1000;
    quick.retries = 0;
    gui.window()->setQuerySettings(quick);
    WatchWindow* window = watchOidBox(agent->address(), agent->community(), kIfInOctets);
    QVERIFY(window);
    QCOMPARE(window->poller()->target().timeoutMs, 1000);
    QCOMPARE(window->poller()->target().retries, 0);
    QVERIFY(waitForPolls(window, 3));
    QCOMPARE(cell(window, 0, WatchTableModel::Errors), QStringLiteral("0"));
    const int drawn = window->pointCount(0);
    QVERIFY(drawn >= 2);

    agent->stop();
    QTRY_VERIFY_WITH_TIMEOUT(window->data().series()[0].failures() >= 2, 15000);
    const QString reason = window->data().series()[0].lastFailure();
    QVERIFY(!reason.isEmpty());
    auto* table = findByName<QTableView>(window, "watchTable");
    const QModelIndex errors = table->model()->index(0, WatchTableModel::Errors);
    QVERIFY(errors.data().toInt() >= 2);
    QCOMPARE(errors.data(Qt::ToolTipRole).toString(), reason);
    QCOMPARE(findByName<QLabel>(window, "watchStatus")->text(), reason);
    // A screen reader hears the reason as the cell's description.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(table);
    QVERIFY(iface && iface->tableInterface());
    QAccessibleInterface* errorsCell = iface->tableInterface()->cellAt(0, WatchTableModel::Errors);
    QVERIFY(errorsCell);
    QCOMPARE(errorsCell->text(QAccessible::Description), reason);
    // The points drawn stay; the line ends there.
    QVERIFY(window->pointCount(0) >= drawn);
    const int beforeRestart = window->pointCount(0);

    QVERIFY2(agent->restart(), qPrintable(TestAgent::lastStartError()));
    const orv::watch::Series& series = window->data().series()[0];
    QTRY_VERIFY_WITH_TIMEOUT(!series.samples().back().gap, 15000);
    // Polling goes on without errors.
    const int failures = series.failures();
    QVERIFY(waitForPolls(window, window->data().polls() + 2));
    QCOMPARE(series.failures(), failures);
    // The agent came back restarted (its counter and sysUpTime small again):
    // no rate across it.
    QCOMPARE(series.restarts(), 1);
    QCOMPARE(cell(window, 0, WatchTableModel::Errors), QString::number(failures));
    QTRY_COMPARE_WITH_TIMEOUT(findByName<QLabel>(window, "watchStatus")->text(),
                              QStringLiteral("Polling every 1 s"), 5000);
    // A new line after the gap.
    QVERIFY(window->pointCount(0) > beforeRestart);
}

// Export... writes the samples as CSV; a file that cannot be written is an
// error box and the window polls on.
void TestWatchWindow::exportCsv() {
    WatchWindow* window = watchOidBox(m_snmpsim->address(), m_snmpsim->community(), kIfInOctets);
    QVERIFY(window);
    QVERIFY(waitForPolls(window, 2));
    findByName<QPushButton>(window, "watchPause")->click();
    QTest::qWait(300);  // a poll on its way reports

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("watch.csv"));
    {
        ModalDriver driver(false);
        driver.add(orv::test::chooseFile(path));
        findByName<QPushButton>(window, "watchExport")->click();
        QTRY_COMPARE(driver.pending(), 0);
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), static_cast<int>(window->data().polls()) + 1);
    QCOMPARE(lines.first(), QStringLiteral("Time,Object,Value,Rate,Rate unit,Note"));
    QVERIFY(lines.at(1).contains(QStringLiteral(",IF-MIB::ifInOctets.1,")));
    QVERIFY(lines.last().endsWith(QStringLiteral(",bit/s,")));

    ModalDriver driver(false);
    driver.add(orv::test::chooseFile(dir.filePath(QStringLiteral("missing/watch.csv"))));
    QString text;
    QString caption;
    driver.add([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY2(box, w->metaObject()->className());
        text = box->text();
        caption = box->windowTitle();
        QMetaObject::invokeMethod(box, "accept", Qt::QueuedConnection);
    });
    findByName<QPushButton>(window, "watchExport")->click();
    QTRY_COMPARE(driver.pending(), 0);
    QVERIFY(!text.isEmpty());
    QCOMPARE(caption, QStringLiteral("Orvane"));
    QVERIFY(window->isVisible());
}

// Every control has its label as its name for a screen reader and is
// reached by Tab; the table is read through the table interface, the reason
// of the errors as the cell's description.
void TestWatchWindow::screenReader() {
    WatchWindow* window = watchOidBox(m_snmpsim->address(), m_snmpsim->community(), kIfInOctets);
    QVERIFY(window);
    QVERIFY(waitForPolls(window, 2));
    QVERIFY(orv::test::giveKeyboard(window));

    auto* interval = findByName<QSpinBox>(window, "watchInterval");
    auto* pause = findByName<QPushButton>(window, "watchPause");
    auto* bits = findByName<QCheckBox>(window, "watchBits");
    auto* exportButton = findByName<QPushButton>(window, "watchExport");
    auto* table = findByName<QTableView>(window, "watchTable");
    QCOMPARE(accessibleName(interval), QStringLiteral("Interval"));
    QCOMPARE(accessibleName(pause), QStringLiteral("Pause"));
    QCOMPARE(accessibleName(bits), QStringLiteral("Bits per second"));
    QCOMPARE(accessibleName(exportButton), QStringLiteral("Export..."));
    QCOMPARE(accessibleName(table), QStringLiteral("Values"));
    QCOMPARE(accessibleName(window), QStringLiteral("Watch - ") + m_snmpsim->address());

    // Tab goes through the controls in order, to the table.
    interval->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), interval);
    const QList<QWidget*> order{pause, bits, exportButton, table};
    for (QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), next);
    }

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(table);
    QVERIFY(iface);
    QAccessibleTableInterface* grid = iface->tableInterface();
    QVERIFY(grid);
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(grid->columnCount(), 5);
    const QStringList headers{QStringLiteral("Name"), QStringLiteral("Last value"),
                              QStringLiteral("Change"), QStringLiteral("Rate"),
                              QStringLiteral("Errors")};
    for (int column = 0; column < 5; ++column) {
        QAccessibleInterface* cellIface = grid->cellAt(0, column);
        QVERIFY(cellIface);
        QCOMPARE(cellIface->text(QAccessible::Name), cell(window, 0, column));
        QAccessibleTableCellInterface* tableCell = cellIface->tableCellInterface();
        QVERIFY(tableCell);
        QCOMPARE(tableCell->columnIndex(), column);
        // The column's title as the table tells it. (Qt makes a header cell
        // of columnHeaderCells() anew at each call and never frees it.)
        QCOMPARE(grid->columnDescription(column), headers[column]);
    }
    QCOMPARE(grid->cellAt(0, 0)->text(QAccessible::Name), QStringLiteral("IF-MIB::ifInOctets.1"));
}

void TestWatchWindow::screenReaderFocus_data() {
    QTest::addColumn<QString>("control");
    for (const char* name :
         {"watchInterval", "watchPause", "watchBits", "watchExport", "watchTable"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

// A screen reader or voice control asks for a control of the window
// (QAccessibleActionInterface's setFocusAction, AT-SPI's grabFocus): the
// control takes the keyboard, from wherever it was.
void TestWatchWindow::screenReaderFocus() {
    QFETCH(QString, control);
    WatchWindow* window = watchOidBox(m_snmpsim->address(), m_snmpsim->community(), kIfInOctets);
    QVERIFY(window);
    QVERIFY(orv::test::giveKeyboard(window));
    auto* widget = findByName<QWidget>(window, control.toLatin1().constData());
    QVERIFY(widget);
    QWidget* away = findByName<QWidget>(
        window, control == QLatin1String("watchExport") ? "watchInterval" : "watchExport");
    orv::test::checkFocusWhenAsked(widget, away);
}

QTEST_MAIN(TestWatchWindow)
#include "tst_watchwindow.moc"
