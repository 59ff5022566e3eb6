/*
 * Listens for notifications and hands them to the owner in batches. start() checks the settings,
 * probes the addresses, adds the users, opens a session for each endpoint and only then starts the
 * reading thread, plus a naming thread when there is a MIB tree. Notifications pass from the
 * state's batch, by way of toName if they are to be named, to deliver(), which queues them and
 * signals; take() collects them. m_queueMutex guards that queue and its signal state, namingMutex
 * guards toName and namingEnds. stop() joins the threads before it closes the sessions.
 */
#include "notify/Receiver.h"

#include <QMetaMethod>
#include <QTimer>

#include <net-snmp/library/large_fd_set.h>
#include <net-snmp/library/snmpusm.h>

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "mib/MibTree.h"
#include "notify/NotificationPdu.h"
#include "notify/ReceiverState.h"
#include "snmp/Library.h"

// The listening thread takes snmp::detail::lockNetSnmp for each round of
// reading (net-snmp's parsing, the USM checks, the hooks of
// ReceiverMessages.cpp, the answers to informs) and never while it waits
// in its select.

namespace orv::notify {

using detail::Endpoint;

namespace {

// At most this many datagrams are read in one hold of the library's lock,
// so that a flood of notifications leaves room for the query sessions.
constexpr int kReadsPerRound = 64;

}  // namespace

NotificationReceiver::NotificationReceiver(QObject* parent)
    : QObject(parent), m_counters(std::make_unique<Counters>()) {}

// Both threads use this object, and destroying a std::thread that is still joinable ends the
// program.
NotificationReceiver::~NotificationReceiver() {
    stop();
}

std::string NotificationReceiver::localEngineId() {
    auto lock = snmp::detail::lockNetSnmp();
    return localEngine();
}

// Reads m_state without a lock, so it belongs on the thread that calls start() and stop(). Empty
// when not started.
std::vector<std::string> NotificationReceiver::endpoints() const {
    std::vector<std::string> out;
    if (m_state) {
        for (const auto& listener : m_state->listeners) {
            out.push_back(listener->endpoint.shown());
        }
    }
    return out;
}

// The counts are loaded one after another and need not be of the same instant. They outlast
// stop(), until a later start() resets them.
DropCounts NotificationReceiver::drops() const {
    DropCounts counts;
    counts.badCommunity = m_counters->badCommunity.load();
    counts.unknownUser = m_counters->unknownUser.load();
    counts.wrongDigest = m_counters->wrongDigest.load();
    counts.notDecodable = m_counters->notDecodable.load();
    return counts;
}

std::uint64_t NotificationReceiver::duplicateInforms() const {
    return m_counters->duplicates.load();
}

// Returns a copy made under the mutex, so the caller can walk it while listening goes on.
std::vector<LearnedEngine> NotificationReceiver::learnedEngines() const {
    std::lock_guard<std::mutex> lock(m_counters->learnedMutex);
    return m_counters->learned;
}

// Emptying the queue and clearing m_signalled happen in one hold of the mutex, so a batch that
// arrives afterwards raises a new signal. The time noted here starts the gap that deliver() keeps.
std::vector<Notification> NotificationReceiver::take() {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    std::vector<Notification> out;
    out.swap(m_waiting);
    m_signalled = false;
    m_lastTake = std::chrono::steady_clock::now();
    return out;
}

// Runs on the listening or the naming thread. `batch` comes back empty and can be used again.
void NotificationReceiver::deliver(std::vector<Notification>& batch) {
    if (batch.empty()) {
        return;
    }
    bool signal = false;
    std::chrono::milliseconds wait{0};
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        if (m_waiting.empty()) {
            m_waiting.swap(batch);
        } else {
            m_waiting.insert(m_waiting.end(), std::make_move_iterator(batch.begin()),
                             std::make_move_iterator(batch.end()));
        }
        // Only the first batch since the last take() signals. Later ones join the queue and are
        // collected by the same take().
        signal = !m_signalled;
        m_signalled = true;
        const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - m_lastTake);
        // If the gap were 100 ms, a take 30 ms ago would leave 70 to wait, and one 150 ms ago
        // would give -50, so the signal would go out at once.
        wait = std::chrono::milliseconds(kReadyGapMs) - since;
    }
    batch.clear();
    if (!signal) {
        return;
    }
    // With no slot connected a delayed signal would reach nobody, so no timer is set up for it.
    // The mutex is released by now, so a directly connected slot can call take().
    if (wait.count() <= 0 ||
        !isSignalConnected(QMetaMethod::fromSignal(&NotificationReceiver::notificationsReady))) {
        emit notificationsReady();
        return;
    }
    // Too soon after the last take: the owner's thread signals when the gap
    // is up (a timer needs the event loop of the thread it runs in).
    const int waitMs = static_cast<int>(wait.count());
    // The queued call and the timer both have `this` as their context, so Qt drops them if the
    // receiver is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, waitMs] {
            QTimer::singleShot(waitMs, Qt::PreciseTimer, this,
                               [this] { emit notificationsReady(); });
        },
        Qt::QueuedConnection);
}

// A running receiver is stopped first, so when the new settings are refused nothing is listening
// any more.
bool NotificationReceiver::start(const ReceiverSettings& settings) {
    stop();
    m_lastError.clear();
    if (!snmp::isInitialised()) {
        m_lastError = "The SNMP library has not been set up.";
        return false;
    }
    if (!settings.ipv4 && !settings.ipv6) {
        m_lastError = "Choose IPv4, IPv6 or both to listen on.";
        return false;
    }
    if (settings.port == 0) {
        m_lastError = "Choose a UDP port from 1 to 65535 to listen on.";
        return false;
    }
    for (const std::string& community : settings.communities) {
        if (community.find('\0') != std::string::npos) {
            m_lastError = "A community of the filter holds a zero character.";
            return false;
        }
    }
    // Comes after the checks of the settings, so refused settings leave the previous run's counts
    // readable.
    m_counters->reset();
    auto state = std::make_unique<State>();
    state->counters = m_counters.get();
    state->communities = settings.communities;
    state->learn = settings.learnEngineIds;

    // The addresses: an IPv6 address that this machine lacks is left out
    // when IPv4 is asked for too.
    std::vector<Endpoint> endpoints;
    const bool loopback = settings.scope == ListenScope::Loopback;
    if (settings.ipv4) {
        endpoints.push_back(Endpoint{false, loopback, settings.port});
    }
    if (settings.ipv6) {
        Endpoint v6{true, loopback, settings.port};
        // Only a missing address is forgiven, and only beside IPv4. A port in use, or a missing
        // address with IPv6 alone, keeps the endpoint in the list, and the loop below reports the
        // error.
        const int error = detail::tryBind(v6);
        const bool missing = error == EAFNOSUPPORT || error == EADDRNOTAVAIL;
        if (!(missing && settings.ipv4)) {
            endpoints.push_back(v6);
        }
    }
    // All endpoints are probed before users or sessions exist, so a failure here leaves nothing to
    // undo.
    for (const Endpoint& endpoint : endpoints) {
        const int error = detail::tryBind(endpoint);
        if (error != 0) {
            m_lastError =
                bindErrorText(error, endpoint.address(), endpoint.port, detail::programPath());
            return false;
        }
    }

    {
        auto lock = snmp::detail::lockNetSnmp();
        std::string error = state->users.add(settings.users);
        if (!error.empty()) {
            // The state is not yet in m_state, where stop() would find it, so users added before
            // the failing one are taken out here.
            state->users.removeAll();
            m_lastError = std::move(error);
            return false;
        }
    }

    for (const Endpoint& endpoint : endpoints) {
        auto listener = std::make_unique<Listener>();
        listener->state = state.get();
        listener->endpoint = endpoint;
        auto lock = snmp::detail::lockNetSnmp();
        // Cleared so that a value left by an earlier call is not taken for the reason why opening
        // failed.
        errno = 0;
        netsnmp_transport* transport =
            netsnmp_transport_open_server("snmptrap", endpoint.spec().c_str());
        // Saved at once, before later calls can change it. The port may have been taken since the
        // probe, so opening can still fail.
        const int openErrno = errno;
        bool attached = false;
        if (transport) {
            // Room for the bursts that come while the thread waits for the
            // library's lock (the kernel caps it at its own maximum).
            const int bufferBytes = 4 << 20;
            setsockopt(transport->sock, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
            attached = detail::attachListener(*listener, transport);
        }
        if (!attached) {
            // stop() takes the library's lock itself, so it is let go first.
            lock.unlock();
            m_lastError =
                transport ? "The listening session on " + endpoint.shown() + " could not be set up."
                          : bindErrorText(openErrno ? openErrno : EADDRNOTAVAIL, endpoint.address(),
                                          endpoint.port, detail::programPath());
            // Handing over the half-built state lets stop() close the sessions opened so far and
            // remove the users.
            m_state = std::move(state);
            stop();
            return false;
        }
        state->listeners.push_back(std::move(listener));
    }

    // stop() writes to this descriptor to end the thread's select, which may otherwise wait
    // without limit.
    state->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state->wakeFd < 0) {
        m_lastError =
            std::string("The listening thread could not be set up: ") + std::strerror(errno) + ".";
        m_state = std::move(state);
        stop();
        return false;
    }
    // run() goes by this copy, so whether it queues for naming agrees with whether the naming
    // thread was started below.
    state->tree = m_tree;
    // Must be set before the threads start, as both dereference it at once. m_listening also comes
    // first, so that a failure reported by run() is not overwritten with true.
    m_state = std::move(state);
    m_listening = true;
    m_thread = std::thread([this] { run(); });
    if (m_tree) {
        m_namer = std::thread([this] { name(); });
    }
    return true;
}

// Does nothing when not started, so it can be called repeatedly. Notifications still queued in
// m_waiting stay there for take().
void NotificationReceiver::stop() {
    if (!m_state) {
        return;
    }
    // Set before the write, so that the woken thread finds it true.
    m_state->stopping = true;
    if (m_state->wakeFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(m_state->wakeFd, &one, sizeof one);
    }
    // The reading thread ends first because it feeds toName; the naming thread can then finish
    // what is left. The library's lock is not held here, since run() needs it to get to its end.
    if (m_thread.joinable()) {
        m_thread.join();
    }
    if (m_namer.joinable()) {
        {
            // Set under the mutex so that the naming thread cannot miss it between testing its
            // condition and going to sleep.
            std::lock_guard<std::mutex> lock(m_state->namingMutex);
            m_state->namingEnds = true;
        }
        m_state->namingWanted.notify_one();
        m_namer.join();
    }
    {
        auto lock = snmp::detail::lockNetSnmp();
        for (auto& listener : m_state->listeners) {
            detail::closeListener(*listener);
        }
        m_state->listeners.clear();
        m_state->users.removeAll();
    }
    // Closed only now that no thread selects on it.
    if (m_state->wakeFd >= 0) {
        close(m_state->wakeFd);
    }
    m_state.reset();
    m_listening = false;
}

namespace {

// Names the batch's trap OIDs and bindings from `tree`, without waiting for
// a MIB load: false when one is under way (the batch is then to be named
// again).
bool nameBatch(const mib::MibTree& tree, std::vector<Notification>& batch) {
    // A batch that is tried again starts over from its first notification, and the names are
    // written into the same places.
    for (Notification& n : batch) {
        if (tree.nameOf(n.trapOid, n.trapName, false) == mib::Lookup::Loading) {
            return false;
        }
        n.bindingNames.resize(n.bindings.size());
        for (std::size_t i = 0; i < n.bindings.size(); ++i) {
            if (tree.nameOf(n.bindings[i].name, n.bindingNames[i], false) == mib::Lookup::Loading) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

void NotificationReceiver::name() {
    State& state = *m_state;
    std::vector<Notification> batch;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(state.namingMutex);
            // The thread ends only when toName is empty, so what was queued before a stop is still
            // delivered.
            state.namingWanted.wait(lock,
                                    [&state] { return !state.toName.empty() || state.namingEnds; });
            if (state.toName.empty()) {
                return;
            }
            // `batch` is empty here, after deliver() or at the start. Swapping lets run() queue
            // more while the names are looked up.
            batch.swap(state.toName);
        }
        // The MIB tree's lock, without the library's (the tree's comes first).
        // While a load is under way the batch waits for it, looking again now
        // and then; a stop does not wait: what is left goes out unnamed.
        while (!nameBatch(*state.tree, batch)) {
            std::unique_lock<std::mutex> lock(state.namingMutex);
            if (state.namingWanted.wait_for(lock, std::chrono::milliseconds(50),
                                            [&state] { return state.namingEnds; })) {
                break;
            }
        }
        deliver(batch);
    }
}

// Each turn asks the sessions for their descriptors, waits without the lock, reads the sockets
// that are ready and passes the batch on. It ends when stopping is set or the wait fails.
void NotificationReceiver::run() {
    State& state = *m_state;
    netsnmp_large_fd_set fds;
    netsnmp_large_fd_set_init(&fds, FD_SETSIZE);
    netsnmp_large_fd_set one;
    netsnmp_large_fd_set_init(&one, FD_SETSIZE);
    std::string failure;
    while (!state.stopping) {
        int numfds = 0;
        // block stays 1 when no session needs a timeout, and select then waits without limit;
        // otherwise `timeout` holds the time to wait.
        int block = 1;
        timeval timeout{0, 0};
        // select overwrites the set with the descriptors that are ready, so it is filled anew for
        // each wait.
        NETSNMP_LARGE_FD_ZERO(&fds);
        {
            auto lock = snmp::detail::lockNetSnmp();
            for (const auto& listener : state.listeners) {
                snmp_sess_select_info2(listener->handle, &numfds, &fds, &timeout, &block);
            }
        }
        NETSNMP_LARGE_FD_SET(state.wakeFd, &fds);
        // select wants the highest descriptor plus one: with wakeFd 12, at least 13.
        numfds = std::max(numfds, state.wakeFd + 1);
        // The wait, without the lock.
        const int count =
            netsnmp_large_fd_set_select(numfds, &fds, nullptr, nullptr, block ? nullptr : &timeout);
        if (count < 0) {
            // A signal handler interrupted the wait. The loop tests stopping again and waits anew.
            if (errno == EINTR) {
                continue;
            }
            failure =
                std::string("Waiting for notifications failed: ") + std::strerror(errno) + ".";
            break;
        }
        if (state.stopping) {
            break;
        }
        auto lock = snmp::detail::lockNetSnmp();
        // Nothing became ready within a session's timeout, so the sessions get to do their timed
        // work.
        if (count == 0) {
            for (const auto& listener : state.listeners) {
                snmp_sess_timeout(listener->handle);
            }
            continue;
        }
        for (const auto& listener : state.listeners) {
            if (!NETSNMP_LARGE_FD_ISSET(listener->sock, &fds)) {
                continue;
            }
            // Datagrams beyond the limit stay in the socket, and the next select returns at once
            // for them.
            detail::readRound(*listener, one, kReadsPerRound);
        }
        // Released before the batch is passed on, so that neither the naming mutex nor a directly
        // connected slot is met with the library's lock held.
        lock.unlock();
        if (state.tree) {
            if (!state.batch.empty()) {
                std::lock_guard<std::mutex> naming(state.namingMutex);
                // Appended, not swapped in, because the naming thread may not have fetched the
                // earlier ones yet; this keeps their order.
                state.toName.insert(state.toName.end(),
                                    std::make_move_iterator(state.batch.begin()),
                                    std::make_move_iterator(state.batch.end()));
                state.batch.clear();
                state.namingWanted.notify_one();
            }
        } else {
            deliver(state.batch);
        }
    }
    netsnmp_large_fd_set_cleanup(&fds);
    netsnmp_large_fd_set_cleanup(&one);
    // A stop leaves `failure` empty and emits nothing. After a failed wait the signal comes from
    // this thread, and the sessions and users stay until stop() is called.
    if (!failure.empty()) {
        m_listening = false;
        emit listeningFailed(QString::fromStdString(failure));
    }
}

}  // namespace orv::notify
