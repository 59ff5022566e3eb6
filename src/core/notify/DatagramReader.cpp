/*
 * Passes single datagrams held in memory through the attachListener and readRound calls that the
 * receiver uses for its sockets, and reports what came of each. The constructor builds a net-snmp
 * transport by hand whose data leads back to Private; read() places the bytes there and marks them
 * pending, and the transport's receive function hands them out once. Notifications arrive in the
 * state's batch, while drops and duplicates are worked out as differences of running counters. The
 * library's lock is held for setup, for each reading and for teardown.
 */
#include "notify/DatagramReader.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "notify/ReceiverState.h"
#include "snmp/Library.h"

namespace orv::notify::detail {

// What read() shares with the transport's functions. `one` is the descriptor set lent to
// readRound; it is initialised once in the constructor and cleaned up in the destructor.
struct DatagramReader::Private {
    std::string datagram;
    bool pending = false;
    std::uint16_t sourcePort = 0;
    std::size_t answers = 0;
    netsnmp_large_fd_set one;
};

namespace {

// The transport's functions: it hands out the datagram given to read, sends
// nothing (it counts what would be sent) and has a socket only so that
// net-snmp's read finds one among those ready: an eventfd that is never read.
DatagramReader::Private* privateOf(netsnmp_transport* t) {
    // The transport's data holds the bytes of a pointer, not a Private, so the pointer is copied
    // out. Null data or another length gives null, which the callers take as having nothing to
    // read or count.
    DatagramReader::Private* p = nullptr;
    if (t && t->data && t->data_length == static_cast<int>(sizeof p)) {
        std::memcpy(&p, t->data, sizeof p);
    }
    return p;
}

// Hands out the pending datagram once. A further call in the same round fails with EAGAIN, as a
// non-blocking socket with nothing waiting would.
int readPending(netsnmp_transport* t, void* buf, int size, void** opaque, int* olength) {
    DatagramReader::Private* p = privateOf(t);
    if (!p || !p->pending || size < 0) {
        errno = EAGAIN;
        return -1;
    }
    p->pending = false;
    // A datagram longer than net-snmp's buffer is cut: 70000 bytes into a `size` of 65535 copies
    // and returns 65535.
    const std::size_t length = std::min(p->datagram.size(), static_cast<std::size_t>(size));
    std::memcpy(buf, p->datagram.data(), length);
    // As net-snmp's UDP transport keeps a datagram's sender.
    auto* pair =
        static_cast<netsnmp_indexed_addr_pair*>(std::calloc(1, sizeof(netsnmp_indexed_addr_pair)));
    // Without memory for the address the datagram is still delivered, only with no sender. The
    // block comes from calloc because net-snmp takes it over and releases it with free.
    if (pair) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_port = htons(p->sourcePort);
        from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::memcpy(&pair->remote_addr, &from, sizeof from);
    }
    *opaque = pair;
    *olength = pair ? static_cast<int>(sizeof *pair) : 0;
    return static_cast<int>(length);
}

// Returning `size` tells net-snmp that the whole answer went out, so it sees no send error.
int sendNothing(netsnmp_transport* t, const void*, int size, void**, int*) {
    if (DatagramReader::Private* p = privateOf(t)) {
        ++p->answers;
    }
    return size;
}

// Setting the descriptor to -1 keeps a second call from closing a number that may by then belong
// to something else.
int closeSocket(netsnmp_transport* t) {
    if (t->sock >= 0) {
        close(t->sock);
    }
    t->sock = -1;
    return 0;
}

// A heap copy, since the caller of f_fmtaddr frees the text.
char* formatAddress(netsnmp_transport*, const void*, int) {
    return strdup("UDP: [127.0.0.1]");
}

DropCounts countsOf(const NotificationReceiver::Counters& counters) {
    DropCounts counts;
    counts.badCommunity = counters.badCommunity.load();
    counts.unknownUser = counters.unknownUser.load();
    counts.wrongDigest = counters.wrongDigest.load();
    counts.notDecodable = counters.notDecodable.load();
    return counts;
}

}  // namespace

// On each failure m_error is set and the list of listeners stays empty, which is what read()
// tests.
DatagramReader::DatagramReader(const ReceiverSettings& settings)
    : m_counters(std::make_unique<NotificationReceiver::Counters>()),
      m_state(std::make_unique<NotificationReceiver::State>()),
      m_private(std::make_unique<Private>()) {
    netsnmp_large_fd_set_init(&m_private->one, FD_SETSIZE);
    m_state->counters = m_counters.get();
    m_state->communities = settings.communities;
    m_state->learn = settings.learnEngineIds;
    auto lock = snmp::detail::lockNetSnmp();
    m_error = m_state->users.add(settings.users);
    if (!m_error.empty()) {
        // Takes back the users that were added before the one that failed.
        m_state->users.removeAll();
        return;
    }
    netsnmp_transport* t = SNMP_MALLOC_TYPEDEF(netsnmp_transport);
    Private* self = m_private.get();
    // Room for the pointer alone. net-snmp frees this block with the transport, while the Private
    // it points to stays owned by m_private.
    void* data = std::malloc(sizeof self);
    const int sock = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // One of the three may have failed while the others succeeded. std::free accepts null, but the
    // descriptor has to be tested before it is closed.
    if (!t || !data || sock < 0) {
        std::free(t);
        std::free(data);
        if (sock >= 0) {
            close(sock);
        }
        m_error = "The reader's transport could not be set up.";
        return;
    }
    std::memcpy(data, &self, sizeof self);
    t->data = data;
    t->data_length = static_cast<int>(sizeof self);
    t->domain = netsnmpUDPDomain;
    t->domain_length = netsnmpUDPDomain_len;
    t->sock = sock;
    t->msgMaxSize = 65535;
    t->f_recv = readPending;
    t->f_send = sendNothing;
    t->f_close = closeSocket;
    t->f_fmtaddr = formatAddress;
    auto listener = std::make_unique<NotificationReceiver::Listener>();
    listener->state = m_state.get();
    // net-snmp closes and frees the transport when it does not take the session.
    if (!attachListener(*listener, t)) {
        m_error = "The reader's session could not be set up.";
        return;
    }
    m_state->listeners.push_back(std::move(listener));
}

// The sessions are closed while m_private and the users still exist, since closing calls back into
// the transport. Only then do the users leave the table.
DatagramReader::~DatagramReader() {
    {
        auto lock = snmp::detail::lockNetSnmp();
        for (auto& listener : m_state->listeners) {
            closeListener(*listener);
        }
        m_state->listeners.clear();
        m_state->users.removeAll();
    }
    netsnmp_large_fd_set_cleanup(&m_private->one);
}

DatagramResult DatagramReader::read(const std::string& datagram, std::uint16_t sourcePort) {
    DatagramResult result;
    if (m_state->listeners.empty()) {
        return result;
    }
    // The counters run on over the reader's life, so the datagram's share is the difference: 3
    // before and 4 after gives 1.
    const DropCounts before = countsOf(*m_counters);
    const std::uint64_t duplicatesBefore = m_counters->duplicates.load();
    {
        auto lock = snmp::detail::lockNetSnmp();
        m_private->datagram = datagram;
        m_private->pending = true;
        m_private->sourcePort = sourcePort;
        m_private->answers = 0;
        // A round as the listening thread reads one: the datagram, and once
        // more when it taught an engine ID (the eventfd is never ready, so
        // the round ends there).
        readRound(*m_state->listeners.front(), m_private->one, 4);
        // Withdraws a datagram that the round did not fetch, so that it cannot turn up in the next
        // call.
        m_private->pending = false;
    }
    result.notifications.swap(m_state->batch);
    m_state->batch.clear();
    const DropCounts after = countsOf(*m_counters);
    result.drops.badCommunity = after.badCommunity - before.badCommunity;
    result.drops.unknownUser = after.unknownUser - before.unknownUser;
    result.drops.wrongDigest = after.wrongDigest - before.wrongDigest;
    result.drops.notDecodable = after.notDecodable - before.notDecodable;
    result.duplicates = m_counters->duplicates.load() - duplicatesBefore;
    result.answers = m_private->answers;
    return result;
}

}  // namespace orv::notify::detail
