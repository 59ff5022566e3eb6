// One measured run of Orvane's main window, offscreen: the time from the
// start of the process to the window shown, then one walk driven through the
// window's commands (boxes, Walk, Run) until the worker has ended. Prints one
// line of key=value pairs for scripts/bench:
//
//   orvane_bench <agent> <community> <oid> [--parts] [--results] [--table-stream]
//
// startup-ms   process start (as the kernel counts it) to the window exposed
// walk-ms      Run to the worker's end
// rows         rows in the list afterwards
// first-row-ms Run to the first row in the list
// stall-ms     the longest lateness of a 5 ms timer on the UI thread during the walk
// rss-growth   peak resident size during the walk minus the size before it (bytes)
//
// With a fourth argument "--parts" it also measures, after the window's walk,
// the two parts of a row's cost:
// layer-ms     the same walk through the SNMP layer with each row named and
//              rendered as the worker does it, but not handed to the window
// paints       how often the result list was painted during the walk
// handoff-us   one round trip of an empty operation from a worker thread
//              to the UI thread and back (UiBridge::call), averaged
//
// With "--results", after the walk, the work on its rows through the commands:
// copy-ms        Select All, then Copy of every row of the list to the clipboard
// table-view-ms  As Table until the table view has taken in every row
// table-stall-ms the longest lateness of the 5 ms timer meanwhile
//
// With "--table-stream" the table view is shown before Run, so that stall-ms
// is the longest stall while the walk streams into the table view.
//
//   orvane_bench --mib-tree <folder> <text>
//
// loads the program's and the system's MIB modules and those of <folder> into
// the main window, then, with the 5 ms timer watching the UI thread:
// mib-nodes       the nodes of the tree (the search index's size)
// mib-tree-open-ms View > MIB Tree until the panel's tree has been painted
// mib-index-ms    from then until the search index is ready (a thread's work)
// mib-search-ms   the longest of the keystrokes typing <text> into the
//                 search field, each until the panel has been painted again
// mib-search-matches the matches of the whole text
// mib-stall-ms    the longest lateness of the timer over all of it
//
//   orvane_bench --watch <agent> <community>
//
// opens 10 Watch windows of 20 objects each (snmpd's snmp group counters) at
// a 1 s interval, 100 ms apart, and lets them poll for 30 s, then 30 s more:
// watch-cpu-percent the process's CPU time over the first 30 s (all its
//                   threads), as a share of one core
// watch-stall-ms    the longest lateness of the 5 ms timer over the next 30 s
//                   (the timer's own wake-ups are kept out of the CPU time)
// watch-samples     the samples the windows took in over the first 30 s
//
//   orvane_bench --traps
//
// listens through the Notifications window (its command's receiver, on
// 127.0.0.1 and ::1 at a free high port) and sends it SNMPv2c traps
// (IF-MIB::linkDown with three bindings) from a thread of its own over one
// net-snmp session, paced at rising rates (1,000, 2,000, 4,000 ... a second),
// each for 10 s, until a rate is not held. A rate is held when the sender kept
// its pace, the receiver dropped nothing, and every trap sent is in the
// window's list within 2 s after the last (its rows, and those the list let go
// beyond the 100,000 it keeps). A line for each rate (with the UI thread's
// CPU time as a share of one core), then:
// traps-per-s-no-loss the highest rate held (0: not even the first)
// traps-stall-ms      the longest lateness of the 5 ms timer while the rates
//                     held were sent and listed
//
//   orvane_bench <agent> <user> <oid> --v3-layer
//
// walks through the SNMP layer alone (as layer-ms above, no window) with
// SNMPv3 authPriv, SHA-256 and AES-256, as <user>; the authentication and the
// privacy passphrase are the first two lines of standard input (never
// arguments). Prints layer-ms and layer-rows.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include "Application.h"
#include "MainWindow.h"
#include "mib/MibLoader.h"
#include "mib/MibTree.h"
#include "mib/MibTreePanel.h"
#include "notify/NotificationCommands.h"
#include "notify/NotificationsWindow.h"
#include "query/UiBridge.h"
#include "render/Render.h"
#include "results/ResultModel.h"
#include "results/ResultTools.h"
#include "results/ResultView.h"
#include "results/TableModel.h"
#include "snmp/Library.h"
#include "snmp/Oid.h"
#include "snmp/Session.h"
#include "watch/WatchPoller.h"
#include "watch/WatchSeries.h"
#include "watch/WatchWindow.h"

namespace {

// Milliseconds since the kernel started this process.
double sinceProcessStart() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray s = stat.readAll();
    // Field 22 (starttime) counts from the field after the command's ")".
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    const double start = fields.value(19).toDouble() / double(sysconf(_SC_CLK_TCK));
    const double now = uptime.readAll().split(' ').value(0).toDouble();
    return (now - start) * 1000.0;
}

// A value of /proc/self/status in bytes ("VmRSS", "VmHWM").
qint64 statusBytes(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLongLong() *
                   1024;
        }
    }
    return -1;
}

// Starts the peak resident size afresh.
void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) {
        f.write("5");
    }
}

// The walk of the window without the window: names, values and rendering as
// the worker makes them. Milliseconds, -1 on failure.
double layerWalk(const orv::mib::MibTree& tree, const char* agent,
                 const orv::snmp::SessionOptions& options, const QString& oidText, int& rows) {
    rows = 0;
    orv::snmp::Oid start;
    const bool whole = oidText.compare(QStringLiteral("ALL"), Qt::CaseInsensitive) == 0;
    if (!tree.toOid(whole ? std::string("1") : oidText.toStdString(), start)) {
        return -1;
    }
    auto session = orv::snmp::Session::open(agent, options, 5000, 1).session;
    if (!session) {
        return -1;
    }
    QElapsedTimer clock;
    clock.start();
    orv::snmp::VarBindList list{orv::snmp::VarBind{start, orv::snmp::Value{}}};
    for (;;) {
        std::optional<orv::snmp::Response> response =
            session->request(orv::snmp::kGetNextRequest, list);
        if (!response || response->errorStatus != 0) {
            break;
        }
        list = std::move(response->bindings);
        if (!whole && orv::snmp::oidNCmp(start, list.front().name, start.size()) != 0) {
            break;
        }
        std::string name;
        tree.nameOf(list.front().name, name);
        orv::ResultRow row = orv::renderBinding(
            list.front(), QString::fromUtf8(name.data(), static_cast<int>(name.size())));
        ++rows;
        list.resize(1);
    }
    return clock.nsecsElapsed() / 1e6;
}

// Average round trip of an empty operation handed from a worker thread to
// the UI thread, in microseconds.
double handoff(int count) {
    orv::UiBridge bridge;
    std::atomic<bool> done{false};
    QElapsedTimer clock;
    clock.start();
    std::thread worker([&] {
        for (int i = 0; i < count; ++i) {
            bridge.call([] {});
        }
        done = true;
    });
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    const double us = clock.nsecsElapsed() / 1e3 / count;
    worker.join();
    return us;
}

// A part of the main window by object name; null (and a message) when missing.
template <class T>
T* part(const QWidget* window, const char* objectName) {
    T* found = window->findChild<T*>(QLatin1String(objectName));
    if (!found) {
        std::fprintf(stderr, "the main window has no %s\n", objectName);
    }
    return found;
}

// Counts the paint events of one widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The longest lateness of a 5 ms timer on the UI thread while it runs: how
// long at most the thread was kept from its events.
class StallTimer {
public:
    StallTimer() {
        m_tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_stall = qMax(m_stall, now - m_last - kTickMs * 1000000LL);
            m_last = now;
        });
    }
    // Starts watching, the longest stall afresh.
    void start() {
        m_stall = 0;
        m_clock.start();
        m_last = 0;
        m_tick.start(kTickMs);
    }
    void stop() { m_tick.stop(); }
    double longestMs() const { return m_stall / 1e6; }

private:
    static constexpr int kTickMs = 5;
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_stall = 0;
};

}  // namespace

// The SNMPv3 walk of --v3-layer: the passphrases from standard input.
int v3LayerWalk(const char* agent, const char* user, const QString& oidText) {
    orv::snmp::SessionOptions options;
    options.version = orv::snmp::Version::V3;
    options.securityName = user;
    options.securityLevel = orv::snmp::SecurityLevel::AuthPriv;
    options.authProtocol = orv::snmp::AuthProtocol::Sha256;
    options.privProtocol = orv::snmp::PrivProtocol::Aes256;
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) {
        return 1;
    }
    QByteArray auth = in.readLine().chopped(1);
    QByteArray priv = in.readLine().chopped(1);
    options.authPassphrase = orv::snmp::Secret(auth.constData(), std::size_t(auth.size()));
    options.privPassphrase = orv::snmp::Secret(priv.constData(), std::size_t(priv.size()));
    auth.fill('\0');
    priv.fill('\0');
    orv::initialiseApplication();
    orv::ApplicationMib mib;
    // Names come from the MIB modules, as in the window: loaded first.
    while (mib.loader().isLoading()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    int rows = 0;
    const double ms = layerWalk(mib.tree(), agent, options, oidText, rows);
    if (ms < 0 || rows == 0) {
        std::fprintf(stderr, "the SNMPv3 walk failed\n");
        return 1;
    }
    std::printf("layer-ms=%.1f layer-rows=%d\n", ms, rows);
    return 0;
}

// The MIB tree panel of --mib-tree.
int mibTreeBench(const QString& folder, const QString& text) {
    orv::initialiseApplication();
    orv::ApplicationMib mib;
    auto form = std::make_unique<orv::MainWindow>(mib.tree(), mib.loader());
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) {
        std::fprintf(stderr, "the main window was not shown\n");
        return 1;
    }
    form->setMibFolders({folder});
    while (mib.loader().isLoading() || !mib.loader().catalog()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    QTest::qWait(200);
    auto* command = part<QAction>(form.get(), "actMibTree");
    auto* panel = part<orv::MibTreePanel>(form.get(), "MibTreePanel");
    if (!command || !panel) {
        return 1;
    }
    // A store of an earlier run may show the panel at start: hidden first.
    if (panel->isVisible() && !form->execute(command)) {
        return 1;
    }
    QTest::qWait(100);
    PaintCounter painted;
    panel->treeView()->viewport()->installEventFilter(&painted);

    QElapsedTimer clock;
    clock.start();
    StallTimer stall;
    stall.start();
    // Until the panel has been painted (again).
    auto untilPainted = [&] {
        const int before = painted.paints;
        while (painted.paints == before) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
    };

    const qint64 open = clock.nsecsElapsed();
    if (!form->execute(command)) {
        std::fprintf(stderr, "MIB Tree did not run\n");
        return 1;
    }
    untilPainted();
    const qint64 opened = clock.nsecsElapsed();
    while (!panel->isSearchReady()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    const qint64 indexed = clock.nsecsElapsed();
    QTest::qWait(100);

    QLineEdit* field = panel->searchField();
    qint64 longest = 0;
    for (const QChar c : text) {
        const qint64 start = clock.nsecsElapsed();
        QTest::keyClicks(field, QString(c));
        untilPainted();
        longest = qMax(longest, clock.nsecsElapsed() - start);
        // The user's pace between two keys.
        QTest::qWait(30);
    }
    stall.stop();
    std::printf(
        "mib-nodes=%d mib-tree-open-ms=%.1f mib-index-ms=%.1f mib-search-ms=%.1f "
        "mib-search-matches=%d mib-stall-ms=%.1f\n",
        panel->indexSize(), (opened - open) / 1e6, (indexed - opened) / 1e6, longest / 1e6,
        panel->matchCount(), stall.longestMs());
    std::fflush(stdout);
    return 0;
}

// CPU time of the whole process (every thread), in seconds.
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The Watch windows of --watch.
int watchBench(const char* agent, const char* community) {
    orv::initialiseApplication();
    orv::ApplicationMib mib;
    while (mib.loader().isLoading() || !mib.loader().catalog()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    constexpr int kWindows = 10;
    constexpr int kObjects = 20;
    constexpr int kSeconds = 30;
    orv::watch::WatchTarget target;
    target.agent = agent;
    target.options = orv::snmp::SessionOptions::v2c(community);
    target.timeoutMs = 2000;
    target.retries = 1;
    QStringList names;
    // snmpInPkts (11.1) and the counters after it, skipping the unused 11.7.
    for (std::uint32_t n = 1; target.objects.size() < kObjects; ++n) {
        if (n != 7) {
            target.objects.push_back({1, 3, 6, 1, 2, 1, 11, n, 0});
            names << QStringLiteral("snmp.%1.0").arg(n);
        }
    }
    std::vector<std::unique_ptr<orv::WatchWindow>> windows;
    for (int i = 0; i < kWindows; ++i) {
        windows.push_back(std::make_unique<orv::WatchWindow>(target, names));
        windows.back()->show();
        auto* interval = windows.back()->findChild<QSpinBox*>(QStringLiteral("watchInterval"));
        if (!interval) {
            std::fprintf(stderr, "the Watch window has no interval\n");
            return 1;
        }
        interval->setValue(1);
        // Opened one after the other, as a user opens them, not in the same
        // millisecond.
        QTest::qWait(100);
    }
    QTest::qWait(1500);

    QElapsedTimer clock;
    StallTimer stall;
    auto samples = [&] {
        long long count = 0;
        for (const auto& window : windows) {
            for (const orv::watch::Series& series : window->data().series()) {
                count += static_cast<long long>(series.samples().size());
            }
        }
        return count;
    };
    // An event loop that sleeps between events, as the program's does (a
    // loop of processEvents would spin and count its own spinning).
    auto runFor = [](int seconds) {
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
    };
    // First the CPU time alone: the 5 ms timer's 200 wake-ups a second
    // would count in it. Then the same time again with the timer watching.
    const long long samplesBefore = samples();
    const double cpuBefore = processCpuSeconds();
    clock.start();
    runFor(kSeconds);
    const double cpu = processCpuSeconds() - cpuBefore;
    const double wall = clock.nsecsElapsed() / 1e9;
    const long long taken = samples() - samplesBefore;
    stall.start();
    runFor(kSeconds);
    stall.stop();
    std::printf("watch-cpu-percent=%.2f watch-stall-ms=%.1f watch-samples=%lld\n",
                cpu / wall * 100.0, stall.longestMs(), taken);
    std::fflush(stdout);
    windows.clear();
    orv::watch::WatchPoller::waitForStoppedThreads(std::chrono::seconds(10));
    return 0;
}

// CPU time of the calling thread, in seconds.
double threadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The sender of --traps: one net-snmp session of SNMPv2c to 127.0.0.1:port,
// used from one thread at a time.
class TrapSender {
public:
    explicit TrapSender(quint16 port) {
        std::string peer = "udp:127.0.0.1:" + std::to_string(port);
        std::string community = "public";
        auto lock = orv::snmp::detail::lockNetSnmp();
        netsnmp_session s;
        snmp_sess_init(&s);
        s.version = SNMP_VERSION_2c;
        s.peername = peer.data();
        s.community = reinterpret_cast<u_char*>(community.data());
        s.community_len = community.size();
        m_handle = snmp_sess_open(&s);
    }
    ~TrapSender() {
        if (m_handle) {
            auto lock = orv::snmp::detail::lockNetSnmp();
            snmp_sess_close(m_handle);
        }
    }
    TrapSender(const TrapSender&) = delete;
    TrapSender& operator=(const TrapSender&) = delete;
    bool isOpen() const { return m_handle != nullptr; }

    // Sends `rate` traps a second for `seconds`, paced by the clock: those
    // due are sent each time the thread wakes, every 100 us or so. The traps
    // sent; `elapsed` the seconds it took.
    long send(int rate, int seconds, double& elapsed) {
        using Clock = std::chrono::steady_clock;
        const long total = long(rate) * seconds;
        long sent = 0;
        const Clock::time_point start = Clock::now();
        while (sent < total) {
            const double since = std::chrono::duration<double>(Clock::now() - start).count();
            const long due = std::min(total, long(since * rate) + 1);
            if (sent < due) {
                auto lock = orv::snmp::detail::lockNetSnmp();
                for (; sent < due; ++sent) {
                    if (!sendOne(sent)) {
                        break;
                    }
                }
                if (sent < due) {
                    break;
                }
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        }
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        return sent;
    }

private:
    // IF-MIB::linkDown of interface n % 48 + 1: sysUpTime.0, snmpTrapOID.0,
    // ifIndex, ifAdminStatus and ifOperStatus. With the library's lock held.
    bool sendOne(long n) {
        static const oid sysUpTime0[] = {1, 3, 6, 1, 2, 1, 1, 3, 0};
        static const oid snmpTrapOid0[] = {1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};
        static const oid linkDown[] = {1, 3, 6, 1, 6, 3, 1, 1, 5, 3};
        const long index = n % 48 + 1;
        const oid ifIndex[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 1, oid(index)};
        const oid ifAdminStatus[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 7, oid(index)};
        const oid ifOperStatus[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 8, oid(index)};
        netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_TRAP2);
        if (!pdu) {
            return false;
        }
        const u_long ticks = static_cast<u_long>(n);
        const long up = 1;
        const long down = 2;
        snmp_pdu_add_variable(pdu, sysUpTime0, OID_LENGTH(sysUpTime0), ASN_TIMETICKS, &ticks,
                              sizeof ticks);
        snmp_pdu_add_variable(pdu, snmpTrapOid0, OID_LENGTH(snmpTrapOid0), ASN_OBJECT_ID, linkDown,
                              sizeof linkDown);
        snmp_pdu_add_variable(pdu, ifIndex, OID_LENGTH(ifIndex), ASN_INTEGER, &index, sizeof index);
        snmp_pdu_add_variable(pdu, ifAdminStatus, OID_LENGTH(ifAdminStatus), ASN_INTEGER, &up,
                              sizeof up);
        snmp_pdu_add_variable(pdu, ifOperStatus, OID_LENGTH(ifOperStatus), ASN_INTEGER, &down,
                              sizeof down);
        if (snmp_sess_send(m_handle, pdu) == 0) {
            snmp_free_pdu(pdu);
            return false;
        }
        return true;
    }

    void* m_handle = nullptr;
};

// A UDP port of 127.0.0.1 that was free a moment ago; 0 when none.
quint16 freeUdpPort() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    quint16 port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0) {
        close(fd);
    }
    return port;
}

// The Notifications window of --traps.
int trapsBench() {
    orv::initialiseApplication();
    orv::ApplicationMib mib;
    while (mib.loader().isLoading() || !mib.loader().catalog()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    auto form = std::make_unique<orv::MainWindow>(mib.tree(), mib.loader());
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) {
        std::fprintf(stderr, "the main window was not shown\n");
        return 1;
    }
    auto* commands = form->findChild<orv::NotificationCommands*>();
    orv::NotificationsWindow* window = commands ? commands->showWindow() : nullptr;
    auto* list = window ? part<QTableView>(window, "lstNotifications") : nullptr;
    if (!list) {
        std::fprintf(stderr, "no Notifications window\n");
        return 1;
    }
    quint16 port = 0;
    for (int attempt = 0; attempt < 5 && !commands->isListening(); ++attempt) {
        port = freeUdpPort();
        commands->setPort(port);
        commands->setLoopbackOnly(true);
        commands->listen();
    }
    if (!commands->isListening()) {
        std::fprintf(stderr, "not listening: %s\n", qPrintable(commands->lastError()));
        return 1;
    }
    QTest::qWait(200);
    TrapSender sender(port);
    if (!sender.isOpen()) {
        std::fprintf(stderr, "the sender's session did not open\n");
        return 1;
    }
    // Every notification taken in so far: the list's rows and those the
    // list let go to keep to its limit.
    auto listed = [&] {
        return static_cast<long>(list->model()->rowCount()) +
               static_cast<long>(commands->store().dropped());
    };
    auto dropped = [&] {
        const orv::notify::DropCounts d = commands->drops();
        return d.badCommunity + d.unknownUser + d.wrongDigest + d.notDecodable;
    };

    constexpr int kSeconds = 10;
    constexpr int kGraceMs = 2000;
    int held = 0;
    double heldStallMs = 0;
    StallTimer stall;
    for (int rate = 1000; rate <= 256000; rate *= 2) {
        const long before = listed();
        const double cpuBefore = threadCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        stall.start();
        // The sender on its thread; the UI thread runs its event loop (which
        // sleeps between events, as the program's does) until it is done.
        QEventLoop loop;
        long sent = 0;
        double elapsed = 0;
        std::thread thread([&] {
            sent = sender.send(rate, kSeconds, elapsed);
            QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
        });
        loop.exec();
        thread.join();
        // Then until every trap is listed, or the grace time has passed.
        QElapsedTimer grace;
        grace.start();
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, [&] {
            if (listed() - before >= sent || grace.elapsed() > kGraceMs) {
                loop.quit();
            }
        });
        check.start(10);
        loop.exec();
        check.stop();
        stall.stop();
        const double uiCpu = (threadCpuSeconds() - cpuBefore) / (wall.nsecsElapsed() / 1e9);
        const long got = listed() - before;
        const bool paced = sent == long(rate) * kSeconds && elapsed < kSeconds + 0.5;
        const bool ok = paced && got == sent && dropped() == 0;
        std::printf(
            "rate=%d sent=%ld seconds=%.2f listed=%ld receiver-drops=%llu stall-ms=%.1f "
            "ui-cpu-percent=%.0f held=%d\n",
            rate, sent, elapsed, got, static_cast<unsigned long long>(dropped()), stall.longestMs(),
            uiCpu * 100.0, ok ? 1 : 0);
        std::fflush(stdout);
        if (!ok) {
            break;
        }
        held = rate;
        heldStallMs = qMax(heldStallMs, stall.longestMs());
    }
    commands->stopListening();
    std::printf("traps-per-s-no-loss=%d traps-stall-ms=%.1f\n", held, heldStallMs);
    std::fflush(stdout);
    return 0;
}

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc == 5 && QByteArray(argv[4]) == "--v3-layer") {
        return v3LayerWalk(argv[1], argv[2], QString::fromLocal8Bit(argv[3]));
    }
    if (argc == 2 && QByteArray(argv[1]) == "--traps") {
        return trapsBench();
    }
    if (argc == 4 && QByteArray(argv[1]) == "--watch") {
        return watchBench(argv[2], argv[3]);
    }
    if (argc == 4 && QByteArray(argv[1]) == "--mib-tree") {
        return mibTreeBench(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    bool parts = false;
    bool results = false;
    bool tableStream = false;
    for (int i = 4; i < argc; ++i) {
        const QByteArray flag(argv[i]);
        parts = parts || flag == "--parts";
        results = results || flag == "--results";
        tableStream = tableStream || flag == "--table-stream";
        if (flag != "--parts" && flag != "--results" && flag != "--table-stream") {
            argc = 0;
        }
    }
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: orvane_bench <agent> <community> <oid> [--parts] [--results] "
                     "[--table-stream]\n");
        return 2;
    }
    orv::initialiseApplication();
    orv::ApplicationMib mib;
    auto form = std::make_unique<orv::MainWindow>(mib.tree(), mib.loader());
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) {
        std::fprintf(stderr, "the main window was not shown\n");
        return 1;
    }
    const double startupMs = sinceProcessStart();
    // Let the first paint and any start-up work settle.
    QTest::qWait(200);

    auto* agent = part<QComboBox>(form.get(), "cboAgent");
    auto* community = part<QComboBox>(form.get(), "cboCommunity");
    auto* oid = part<QComboBox>(form.get(), "cboOid");
    auto* list = part<orv::ResultView>(form.get(), "ListView");
    auto* walk = part<QAction>(form.get(), "actWalk");
    auto* run = part<QAction>(form.get(), "actRun");
    auto* selectAll = part<QAction>(form.get(), "actSelectAll");
    auto* copy = part<QAction>(form.get(), "actCopy");
    auto* tableView = part<QAction>(form.get(), "actTableView");
    auto* model = list ? qobject_cast<orv::ResultModel*>(list->model()) : nullptr;
    // The result tools have no name of their own; the window has one of them.
    auto* tools = form->findChild<orv::ResultTools*>();
    if (!agent || !community || !oid || !model || !walk || !run || !selectAll || !copy ||
        !tableView || !tools) {
        return 1;
    }
    agent->setEditText(QString::fromLocal8Bit(argv[1]));
    community->setEditText(QString::fromLocal8Bit(argv[2]));
    oid->setEditText(QString::fromLocal8Bit(argv[3]));
    if (!form->execute(walk)) {
        std::fprintf(stderr, "Walk did not run\n");
        return 1;
    }

    QElapsedTimer clock;
    qint64 firstRow = -1;
    qint64 lastRow = 0;
    qint64 rowGap = 0;
    int rowGapAt = 0;
    QObject::connect(model, &QAbstractItemModel::rowsInserted, form.get(), [&] {
        const qint64 now = clock.nsecsElapsed();
        if (firstRow < 0) {
            firstRow = now;
        } else if (now - lastRow > rowGap) {
            rowGap = now - lastRow;
            rowGapAt = model->count();
        }
        lastRow = now;
    });
    StallTimer stall;

    // The table view's state is remembered from run to run: each run sets its own.
    if (tableStream != tools->isTableViewShown() && !form->execute(tableView)) {
        std::fprintf(stderr, "As Table did not run\n");
        return 1;
    }
    PaintCounter painted;
    list->viewport()->installEventFilter(&painted);
    resetPeak();
    const qint64 rssBefore = statusBytes("VmRSS:");
    clock.start();
    stall.start();
    if (!form->execute(run)) {
        std::fprintf(stderr, "Run did not run\n");
        return 1;
    }
    while (form->isQueryRunning()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    const qint64 walkNs = clock.nsecsElapsed();
    const int walkPaints = painted.paints;
    stall.stop();
    const double walkStallMs = stall.longestMs();
    QCoreApplication::processEvents();
    const qint64 peak = statusBytes("VmHWM:");

    std::printf(
        "startup-ms=%.0f walk-ms=%.1f rows=%d first-row-ms=%.1f stall-ms=%.1f "
        "rss-growth=%lld",
        startupMs, walkNs / 1e6, model->count(), firstRow / 1e6, walkStallMs,
        static_cast<long long>(peak - rssBefore));
    if (results) {
        // Copy of every row, then the list as tables, the timer still watching the UI thread.
        QElapsedTimer step;
        if (!form->execute(selectAll)) {
            std::fprintf(stderr, "Select All did not run\n");
            return 1;
        }
        step.start();
        if (!form->execute(copy)) {
            std::fprintf(stderr, "Copy did not run\n");
            return 1;
        }
        const double copyMs = step.nsecsElapsed() / 1e6;
        QCoreApplication::processEvents();
        stall.start();
        step.restart();
        if (!form->execute(tableView)) {
            std::fprintf(stderr, "As Table did not run\n");
            return 1;
        }
        while (!tools->tableModel()->isComplete()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        const double tableMs = step.nsecsElapsed() / 1e6;
        stall.stop();
        std::printf(" copy-ms=%.1f table-view-ms=%.1f table-stall-ms=%.1f table-rows=%d", copyMs,
                    tableMs, stall.longestMs(), tools->tableModel()->rowCount());
    }
    if (parts) {
        int rows = 0;
        const double layerMs =
            layerWalk(mib.tree(), argv[1], orv::snmp::SessionOptions::v2c(argv[2]),
                      QString::fromLocal8Bit(argv[3]), rows);
        std::printf(
            " layer-ms=%.1f layer-rows=%d handoff-us=%.1f row-gap-ms=%.1f row-gap-at=%d "
            "paints=%d",
            layerMs, rows, handoff(5000), rowGap / 1e6, rowGapAt, walkPaints);
    }
    std::printf("\n");
    std::fflush(stdout);
    return 0;
}
