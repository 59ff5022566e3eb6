#include "watch/WatchPoller.h"

#include <QDateTime>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "snmp/Session.h"

namespace orv::watch {

namespace {

using Clock = std::chrono::steady_clock;

// Beyond a request's own tries, the time a stopped watch's thread may take
// to close its session and end.
constexpr auto kEndSlack = std::chrono::seconds(2);

constexpr std::int32_t kTooBig = 1;
constexpr std::int32_t kNoSuchName = 2;

QString statusName(std::int32_t status) {
    return QStringLiteral("The agent answered error status %1: %2")
        .arg(status)
        .arg(QString::fromStdString(snmp::errorStatusText(status)));
}

QString exceptionName(std::uint8_t type) {
    switch (type) {
        case snmp::kNoSuchObject:
            return QStringLiteral("The agent answered noSuchObject.");
        case snmp::kNoSuchInstance:
            return QStringLiteral("The agent answered noSuchInstance.");
        default:
            return QStringLiteral("The agent answered endOfMibView.");
    }
}

// The threads of stopped watches that were left to finish a request. Never
// destroyed, so that a thread that ends during the program's exit still finds it.
struct Leftovers {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
    // When the last request of a thread left to finish has timed out at the
    // latest.
    Clock::time_point latestEnd;
};

Leftovers& leftovers() {
    static Leftovers* const instance = new Leftovers;
    return *instance;
}

// One watch's session and polls, on the watch's thread.
class PollRun {
public:
    PollRun(const WatchTarget& target, const std::atomic<bool>& stop)
        : m_target(target), m_stop(stop) {}

    PollResult poll();
    // Closes the session.
    void close() { m_session.reset(); }

private:
    using Chunk = std::vector<std::size_t>;  // indexes into the poll's names

    bool open(std::vector<Reading>& all);
    void request(const Chunk& chunk, std::deque<Chunk>& pending, std::vector<Reading>& all,
                 PollResult& result);
    static void fail(Reading& reading, Failure failure, int code, const QString& reason);
    static void stamp(Reading& reading);

    const WatchTarget& m_target;
    const std::atomic<bool>& m_stop;
    std::unique_ptr<snmp::Session> m_session;
    // The most names in one Get: all of them until the agent answers tooBig.
    std::size_t m_chunk = std::numeric_limits<std::size_t>::max();
    quint64 m_number = 0;
};

void PollRun::stamp(Reading& reading) {
    reading.wallMs = wallClockMs();
    reading.monotonicNs = monotonicNs();
}

void PollRun::fail(Reading& reading, Failure failure, int code, const QString& reason) {
    reading.failure = failure;
    reading.code = code;
    reading.reason = reason;
    reading.value = snmp::Value();
    stamp(reading);
}

bool PollRun::open(std::vector<Reading>& all) {
    if (m_session) {
        return true;
    }
    snmp::OpenResult opened =
        snmp::Session::open(m_target.agent, m_target.options, m_target.timeoutMs, m_target.retries);
    if (opened.session) {
        m_session = std::move(opened.session);
        return true;
    }
    const QString reason = QString::fromStdString(opened.error.reason);
    for (Reading& reading : all) {
        fail(reading, Failure::Open, opened.error.code, reason);
    }
    return false;
}

PollResult PollRun::poll() {
    PollResult result;
    result.number = ++m_number;
    // sysUpTime.0 first, then the objects.
    std::vector<Reading> all(m_target.objects.size() + 1);
    if (open(all)) {
        std::deque<Chunk> pending;
        const std::size_t size = std::max<std::size_t>(m_chunk, 1);
        for (std::size_t begin = 0; begin < all.size(); begin += size) {
            Chunk chunk;
            for (std::size_t i = begin; i < std::min(all.size(), begin + size); ++i) {
                chunk.push_back(i);
            }
            pending.push_back(std::move(chunk));
        }
        while (!pending.empty() && !m_stop.load()) {
            Chunk chunk = std::move(pending.front());
            pending.pop_front();
            request(chunk, pending, all, result);
        }
    }
    const Reading& upTime = all.front();
    if (upTime.answered() && upTime.value.type == snmp::kTimeTicks) {
        result.upTime = upTime.value.unsigned32;
    }
    result.readings.assign(std::make_move_iterator(all.begin() + 1),
                           std::make_move_iterator(all.end()));
    return result;
}

void PollRun::request(const Chunk& chunk, std::deque<Chunk>& pending, std::vector<Reading>& all,
                      PollResult& result) {
    snmp::VarBindList names;
    names.reserve(chunk.size());
    for (std::size_t i : chunk) {
        names.push_back(snmp::VarBind{i == 0 ? sysUpTimeOid() : m_target.objects[i - 1], {}});
    }
    ++result.requests;
    std::optional<snmp::Response> response = m_session->request(snmp::kGetRequest, names);
    if (!response) {
        // The agent did not answer (or the request failed): the rest of the
        // poll would fare no better.
        const int code = m_session->lastError();
        const QString reason = QString::fromStdString(m_session->lastReason());
        for (std::size_t i : chunk) {
            fail(all[i], Failure::Request, code, reason);
        }
        for (const Chunk& rest : pending) {
            for (std::size_t i : rest) {
                fail(all[i], Failure::Request, code, reason);
            }
        }
        pending.clear();
        // A session whose transport failed is opened afresh by the next poll.
        if (code != snmp::kErrTimeout && code != snmp::kErrBadAnswer) {
            m_session.reset();
        }
        return;
    }
    const std::int32_t status = response->errorStatus;
    const snmp::VarBindList& bindings = response->bindings;
    const bool exceptions =
        status == kNoSuchName && bindings.size() == chunk.size() &&
        std::any_of(bindings.begin(), bindings.end(),
                    [](const snmp::VarBind& b) { return snmp::isException(b.value.type); });
    if (status == 0 || exceptions) {
        // The answer of SNMPv2: a value or an exception for each name.
        if (bindings.size() != chunk.size()) {
            for (std::size_t i : chunk) {
                fail(all[i], Failure::Request, snmp::kErrBadAnswer,
                     QStringLiteral("The answer holds %1 variable bindings for %2 names.")
                         .arg(bindings.size())
                         .arg(chunk.size()));
            }
            return;
        }
        for (std::size_t k = 0; k < chunk.size(); ++k) {
            Reading& reading = all[chunk[k]];
            const std::uint8_t type = bindings[k].value.type;
            if (snmp::isException(type)) {
                fail(reading, Failure::Exception, type, exceptionName(type));
            } else {
                reading = Reading();
                reading.value = bindings[k].value;
                stamp(reading);
            }
        }
        return;
    }
    if (status == kTooBig && chunk.size() > 1) {
        // Half as many names per Get, now and in the polls to come.
        const std::size_t half = (chunk.size() + 1) / 2;
        m_chunk = std::min(m_chunk, half);
        pending.push_front(Chunk(chunk.begin() + half, chunk.end()));
        pending.push_front(Chunk(chunk.begin(), chunk.begin() + half));
        return;
    }
    const std::int32_t index = response->errorIndex;
    if (index >= 1 && static_cast<std::size_t>(index) <= chunk.size() && chunk.size() > 1) {
        // SNMPv1 (or an agent that refuses one name): that name fails, the
        // others are asked for again.
        const std::size_t bad = static_cast<std::size_t>(index) - 1;
        fail(all[chunk[bad]], Failure::Status, status, statusName(status));
        Chunk rest = chunk;
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(bad));
        pending.push_front(std::move(rest));
        return;
    }
    for (std::size_t i : chunk) {
        fail(all[i], Failure::Status, status, statusName(status));
    }
}

}  // namespace

// What the owner and the watch's thread share, under `mutex`.
struct WatchPoller::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::atomic<bool> stop{false};
    bool started = false;
    bool paused = false;
    bool pollNow = false;  // resumed: the next poll goes out at once
    bool busy = false;     // the thread is in a request (or opening the session)
    std::chrono::milliseconds interval = kDefaultInterval;
    // Results are reported to it while it is set; cleared by stop().
    WatchPoller* owner = nullptr;
    std::thread thread;
};

WatchPoller::WatchPoller(WatchTarget target, QObject* parent)
    : QObject(parent), m_target(std::move(target)), m_shared(std::make_shared<Shared>()) {
    qRegisterMetaType<orv::watch::PollResult>();
    m_shared->owner = this;
}

WatchPoller::~WatchPoller() {
    stop();
}

void WatchPoller::start() {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    if (m_shared->started || m_shared->stop.load()) {
        return;
    }
    Leftovers& left = leftovers();
    {
        std::lock_guard<std::mutex> count(left.mutex);
        ++left.running;
    }
    // The thread has its own copies of the target and of what it shares.
    try {
        m_shared->thread =
            std::thread([shared = m_shared, target = m_target]() { run(shared, target); });
    } catch (...) {
        std::lock_guard<std::mutex> count(left.mutex);
        --left.running;
        throw;
    }
    m_shared->started = true;
}

void WatchPoller::stop() {
    std::thread thread;
    bool busy = false;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->stop.store(true);
        m_shared->owner = nullptr;
        busy = m_shared->busy;
        thread = std::move(m_shared->thread);
    }
    m_shared->wake.notify_all();
    if (!thread.joinable()) {
        return;
    }
    // Between polls the thread sees the stop at once; in a request it ends
    // by itself when the request is over: at the latest when all its tries
    // have timed out (a v3 session's discovery is such a request too).
    if (busy) {
        const auto tries =
            std::chrono::milliseconds(m_target.timeoutMs) * (std::max(m_target.retries, 0) + 1);
        Leftovers& left = leftovers();
        {
            std::lock_guard<std::mutex> count(left.mutex);
            left.latestEnd = std::max(left.latestEnd, Clock::now() + tries + kEndSlack);
        }
        thread.detach();
    } else {
        thread.join();
    }
}

bool WatchPoller::running() const {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->started && !m_shared->stop.load();
}

void WatchPoller::setInterval(std::chrono::milliseconds interval) {
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->interval = clampInterval(interval);
    }
    m_shared->wake.notify_all();
}

std::chrono::milliseconds WatchPoller::interval() const {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->interval;
}

void WatchPoller::pause() {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->paused = true;
}

void WatchPoller::resume() {
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        if (!m_shared->paused) {
            return;
        }
        m_shared->paused = false;
        m_shared->pollNow = true;
    }
    m_shared->wake.notify_all();
}

bool WatchPoller::paused() const {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->paused;
}

bool WatchPoller::waitForStoppedThreads() {
    Leftovers& left = leftovers();
    std::unique_lock<std::mutex> lock(left.mutex);
    return left.ended.wait_until(lock, left.latestEnd, [&left] { return left.running == 0; });
}

bool WatchPoller::waitForStoppedThreads(std::chrono::milliseconds timeout) {
    Leftovers& left = leftovers();
    std::unique_lock<std::mutex> lock(left.mutex);
    return left.ended.wait_for(lock, timeout, [&left] { return left.running == 0; });
}

void WatchPoller::run(const std::shared_ptr<Shared>& shared, const WatchTarget& target) {
    PollRun run(target, shared->stop);
    std::optional<Clock::time_point> lastStart;
    std::unique_lock<std::mutex> lock(shared->mutex);
    while (!shared->stop.load()) {
        if (shared->paused) {
            shared->wake.wait(lock);
            continue;
        }
        const Clock::time_point now = Clock::now();
        if (!shared->pollNow && lastStart) {
            // Recomputed after every wake-up: the interval may have changed.
            const Clock::time_point due = *lastStart + shared->interval;
            if (now < due) {
                shared->wake.wait_until(lock, due);
                continue;
            }
        }
        shared->pollNow = false;
        shared->busy = true;
        lastStart = now;
        lock.unlock();
        PollResult result = run.poll();
        lock.lock();
        shared->busy = false;
        if (shared->stop.load() || !shared->owner) {
            break;
        }
        // Posted while the owner cannot go away (stop() takes the lock to
        // clear it); an event still queued when it is destroyed is dropped,
        // and one that arrives after a stop is not reported.
        WatchPoller* owner = shared->owner;
        QMetaObject::invokeMethod(
            owner,
            [owner, shared, result = std::move(result)]() {
                if (!shared->stop.load()) {
                    emit owner->polled(result);
                }
            },
            Qt::QueuedConnection);
    }
    lock.unlock();
    run.close();
    Leftovers& left = leftovers();
    {
        std::lock_guard<std::mutex> count(left.mutex);
        --left.running;
    }
    left.ended.notify_all();
}

std::chrono::milliseconds clampInterval(std::chrono::milliseconds interval) {
    return std::clamp(interval, kMinInterval, kMaxInterval);
}

const snmp::Oid& sysUpTimeOid() {
    static const snmp::Oid oid{1, 3, 6, 1, 2, 1, 1, 3, 0};
    return oid;
}

qint64 wallClockMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 monotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

}  // namespace orv::watch
