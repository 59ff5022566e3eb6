#include "notify/Receiver.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <net-snmp/library/large_fd_set.h>
#include <net-snmp/library/snmpusm.h>

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <unordered_set>

#include "mib/MibTree.h"
#include "notify/ReceiverUsers.h"
#include "snmp/Library.h"
#include "snmp/NetSnmpOid.h"
#include "snmp/NetSnmpValue.h"

// The listening thread takes snmp::detail::lockNetSnmp for each round of
// reading (net-snmp's parsing, the USM checks, the callbacks below, the
// answers to informs) and never while it waits in its select.

namespace orv::notify {

namespace {

// At most this many datagrams are read in one hold of the library's lock,
// so that a flood of notifications leaves room for the query sessions.
constexpr int kReadsPerRound = 64;
// An inform that comes again within this time, or while fewer than
// kRecentInforms others came since, counts as the same.
constexpr std::int64_t kDuplicateWindowMs = 120000;
constexpr std::size_t kRecentInforms = 20000;
// At most this many engine IDs are learnt from traps (each one costs a user
// in the table).
constexpr std::size_t kMaxLearnedEngines = 1000;

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string programPath() {
    if (QCoreApplication::instance()) {
        const QString path = QCoreApplication::applicationFilePath();
        if (!path.isEmpty()) {
            return path.toStdString();
        }
    }
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length))
                      : std::string("<path of the program>");
}

// One address to listen on.
struct Endpoint {
    bool v6 = false;
    bool loopback = false;
    std::uint16_t port = 0;

    std::string address() const {
        if (v6) {
            return loopback ? "::1" : "::";
        }
        return loopback ? "127.0.0.1" : "0.0.0.0";
    }
    std::string shown() const {
        return v6 ? "[" + address() + "]:" + std::to_string(port)
                  : address() + ":" + std::to_string(port);
    }
    // net-snmp's transport specification.
    std::string spec() const { return (v6 ? "udp6:" : "udp:") + shown(); }
};

// Binds a plain socket to the endpoint as net-snmp would (IPv6 only for an
// IPv6 address, no address reuse) and lets it go again: 0 when the bind
// works, else its errno. net-snmp closes its socket after a failed bind and
// does not keep bind's errno, so the reason is learnt here first.
int tryBind(const Endpoint& endpoint) {
    const int fd = socket(endpoint.v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return errno;
    }
    int rc = 0;
    if (endpoint.v6) {
        const int one = 1;
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(endpoint.port);
        address.sin6_addr = endpoint.loopback ? in6addr_loopback : in6addr_any;
        rc = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(endpoint.port);
        address.sin_addr.s_addr = htonl(endpoint.loopback ? INADDR_LOOPBACK : INADDR_ANY);
        rc = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    const int error = rc == 0 ? 0 : errno;
    close(fd);
    return error;
}

// The sender's address and port from what net-snmp's UDP transports keep of
// a datagram: a netsnmp_indexed_addr_pair (IPv4) or a sockaddr_in6 (IPv6),
// both beginning with the sender's socket address.
void sourceOf(const void* data, std::size_t length, Notification& out) {
    if (!data || length < sizeof(sockaddr_in)) {
        return;
    }
    sa_family_t family = AF_UNSPEC;
    std::memcpy(&family, static_cast<const char*>(data) + offsetof(sockaddr, sa_family),
                sizeof family);
    char text[INET6_ADDRSTRLEN] = {};
    if (family == AF_INET) {
        sockaddr_in address{};
        std::memcpy(&address, data, sizeof address);
        inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
        out.sourcePort = ntohs(address.sin_port);
    } else if (family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
        sockaddr_in6 address{};
        std::memcpy(&address, data, sizeof address);
        inet_ntop(AF_INET6, &address.sin6_addr, text, sizeof text);
        out.sourcePort = ntohs(address.sin6_port);
    }
    out.sourceAddress = text;
}

snmp::VarBindList bindingsOf(const netsnmp_pdu& pdu) {
    snmp::VarBindList bindings;
    for (const netsnmp_variable_list* v = pdu.variables; v; v = v->next_variable) {
        bindings.emplace_back();
        snmp::VarBind& vb = bindings.back();
        vb.name = snmp::detail::fromNetSnmp(v->name, v->name_length);
        snmp::detail::convertValue(v, vb.value);
    }
    return bindings;
}

std::string bytesOf(const void* data, std::size_t length) {
    return data && length ? std::string(static_cast<const char*>(data), length) : std::string();
}

// A notification PDU as our value. With lockNetSnmp held (inside the read).
Notification toNotification(const netsnmp_pdu& pdu) {
    Notification n;
    n.receivedMs = nowMs();
    sourceOf(pdu.transport_data, static_cast<std::size_t>(std::max(pdu.transport_data_length, 0)),
             n);
    n.kind = pdu.command == SNMP_MSG_INFORM ? NotificationKind::Inform : NotificationKind::Trap;
    if (pdu.version == SNMP_VERSION_3) {
        n.version = snmp::Version::V3;
        n.user = bytesOf(pdu.securityName, pdu.securityNameLen);
        n.engineId = bytesOf(pdu.securityEngineID, pdu.securityEngineIDLen);
        n.contextName = bytesOf(pdu.contextName, pdu.contextNameLen);
    } else {
        n.version = pdu.version == SNMP_VERSION_1 ? snmp::Version::V1 : snmp::Version::V2c;
        n.community = bytesOf(pdu.community, pdu.community_len);
    }
    if (pdu.command == SNMP_MSG_TRAP) {
        V1Trap trap;
        trap.enterprise = snmp::detail::fromNetSnmp(pdu.enterprise, pdu.enterprise_length);
        trap.agentAddress = bytesOf(pdu.agent_addr, sizeof pdu.agent_addr);
        trap.genericTrap = static_cast<std::int32_t>(pdu.trap_type);
        trap.specificTrap = static_cast<std::int32_t>(pdu.specific_type);
        trap.timeStamp = static_cast<std::uint32_t>(pdu.time);
        trap.community = n.community;
        trap.bindings = bindingsOf(pdu);
        n.trapOid = v1TrapOid(trap);
        n.bindings = v1ToV2Bindings(trap);
        return n;
    }
    n.bindings = bindingsOf(pdu);
    for (const snmp::VarBind& vb : n.bindings) {
        if (vb.name == oids::kSnmpTrapOid0 && vb.value.type == snmp::kObjectId) {
            n.trapOid = vb.value.object;
            break;
        }
    }
    return n;
}

using RecvFunction = int (*)(netsnmp_transport*, void*, int, void**, int*);

}  // namespace

// One server session: net-snmp's handle, its transport, and the last
// datagram read from it, which is read once more when it taught the
// receiver an engine ID.
struct NotificationReceiver::Listener {
    State* state = nullptr;
    Endpoint endpoint;
    void* handle = nullptr;
    netsnmp_transport* transport = nullptr;
    int sock = -1;
    RecvFunction recv = nullptr;
    std::string lastPacket;
    std::string lastOpaque;
    bool replay = false;
    // An engine learnt from the datagram being read again: kept when the
    // datagram now passes USM, taken out of the table again when it fails.
    LearnedEngine learning;
    void* learningRecord = nullptr;
};

struct NotificationReceiver::Counters {
    std::atomic<std::uint64_t> badCommunity{0};
    std::atomic<std::uint64_t> unknownUser{0};
    std::atomic<std::uint64_t> wrongDigest{0};
    std::atomic<std::uint64_t> notDecodable{0};
    std::atomic<std::uint64_t> duplicates{0};
    mutable std::mutex learnedMutex;
    std::vector<LearnedEngine> learned;

    void reset() {
        badCommunity = 0;
        unknownUser = 0;
        wrongDigest = 0;
        notDecodable = 0;
        duplicates = 0;
        std::lock_guard<std::mutex> lock(learnedMutex);
        learned.clear();
    }
};

struct NotificationReceiver::State {
    Counters* counters = nullptr;
    std::vector<std::string> communities;
    bool learn = false;
    std::vector<std::unique_ptr<Listener>> listeners;
    // The users of the table that this receiver put there, and the
    // credentials of each user name, for the engines it learns.
    ReceiverUsers users;
    int wakeFd = -1;
    std::atomic<bool> stopping{false};

    // With a MIB tree: the batches the listening thread hands to the naming
    // thread.
    const mib::MibTree* tree = nullptr;
    std::mutex namingMutex;
    std::condition_variable namingWanted;
    std::vector<Notification> toName;
    bool namingEnds = false;

    // The listening thread's own: the notifications of the current round,
    // and the informs seen lately.
    std::vector<Notification> batch;
    std::deque<std::pair<std::string, std::int64_t>> recent;
    std::unordered_set<std::string> recentKeys;

    bool seenBefore(const std::string& key, std::int64_t now) {
        while (!recent.empty() && (recent.size() >= kRecentInforms ||
                                   now - recent.front().second > kDuplicateWindowMs)) {
            recentKeys.erase(recent.front().first);
            recent.pop_front();
        }
        if (!recentKeys.insert(key).second) {
            return true;
        }
        recent.emplace_back(key, now);
        return false;
    }
};

namespace {

// The listeners by transport, for the receive function, which net-snmp
// hands only the transport. Under lockNetSnmp.
std::map<const netsnmp_transport*, NotificationReceiver::Listener*>& listenersByTransport() {
    static std::map<const netsnmp_transport*, NotificationReceiver::Listener*> map;
    return map;
}

// net-snmp's receive function of a listener's transport, wrapped: it keeps
// a copy of each datagram and its sender, and hands the last one out again
// when the listener asks for a replay. With lockNetSnmp held.
int receive(netsnmp_transport* t, void* buf, int size, void** opaque, int* olength) {
    auto found = listenersByTransport().find(t);
    if (found == listenersByTransport().end()) {
        return -1;
    }
    NotificationReceiver::Listener& listener = *found->second;
    if (listener.replay) {
        listener.replay = false;
        const int length = static_cast<int>(std::min<std::size_t>(
            listener.lastPacket.size(), static_cast<std::size_t>(std::max(size, 0))));
        std::memcpy(buf, listener.lastPacket.data(), static_cast<std::size_t>(length));
        *opaque = nullptr;
        *olength = 0;
        if (!listener.lastOpaque.empty()) {
            *opaque = netsnmp_memdup(listener.lastOpaque.data(), listener.lastOpaque.size());
            *olength = *opaque ? static_cast<int>(listener.lastOpaque.size()) : 0;
        }
        return length;
    }
    const int length = listener.recv(t, buf, size, opaque, olength);
    if (length > 0) {
        listener.lastPacket.assign(static_cast<const char*>(buf), static_cast<std::size_t>(length));
        listener.lastOpaque = (opaque && *opaque && olength && *olength > 0)
                                  ? bytesOf(*opaque, static_cast<std::size_t>(*olength))
                                  : std::string();
    }
    return length;
}

}  // namespace

// net-snmp's hook after each message's parse, with its result: counts what
// is dropped, and learns a configured user's engine from its first trap.
// With lockNetSnmp held.
static int afterParse(netsnmp_session* session, netsnmp_pdu* pdu, int result) {
    auto* listener = static_cast<NotificationReceiver::Listener*>(session->callback_magic);
    if (!listener || !pdu) {
        return 1;
    }
    NotificationReceiver::State& state = *listener->state;
    NotificationReceiver::Counters& counters = *state.counters;
    const bool reportable = (pdu->flags & SNMP_MSG_FLAG_RPRT_BIT) != 0;
    if (listener->learningRecord) {
        if (result == SNMPERR_SUCCESS) {
            std::lock_guard<std::mutex> lock(counters.learnedMutex);
            counters.learned.push_back(std::move(listener->learning));
        } else {
            state.users.forget(listener->learningRecord);
        }
        listener->learningRecord = nullptr;
        listener->learning = LearnedEngine{};
    }
    switch (result) {
        case SNMPERR_SUCCESS:
            return 1;
        case SNMPERR_USM_UNKNOWNENGINEID:
        case SNMPERR_USM_NOTINTIMEWINDOW:
        case SNMPERR_JUST_A_CONTEXT_PROBE:
            // The first steps of an SNMPv3 inform: the sender learns this
            // engine's ID and time from the Report net-snmp has sent back,
            // and sends the inform again.
            if (reportable) {
                return 1;
            }
            break;
        case SNMPERR_USM_UNKNOWNSECURITYNAME:
            if (state.learn && !reportable && pdu->securityName && pdu->securityEngineIDLen > 0) {
                const std::string user = bytesOf(pdu->securityName, pdu->securityNameLen);
                const std::string engine = bytesOf(pdu->securityEngineID, pdu->securityEngineIDLen);
                bool full = false;
                {
                    std::lock_guard<std::mutex> lock(counters.learnedMutex);
                    full = counters.learned.size() >= kMaxLearnedEngines;
                }
                void* record = full ? nullptr : state.users.learn(user, engine);
                if (record) {
                    // The same datagram again, now that its user is known.
                    listener->replay = true;
                    listener->learning = LearnedEngine{user, engine};
                    listener->learningRecord = record;
                    return 1;
                }
            }
            ++counters.unknownUser;
            return 1;
        case SNMPERR_USM_AUTHENTICATIONFAILURE:
            ++counters.wrongDigest;
            return 1;
        default:
            break;
    }
    ++counters.notDecodable;
    return 1;
}

// The session's callback: each notification that came through, as ours;
// an inform answered at once.
static int onMessage(int op, netsnmp_session* session, int, netsnmp_pdu* pdu, void* magic) {
    auto* listener = static_cast<NotificationReceiver::Listener*>(magic);
    if (op != NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE || !pdu || !listener) {
        return 1;
    }
    // USM hands a message that failed authentication to the callback too,
    // with this error in the session; afterParse has counted it.
    if (session && session->s_snmp_errno == SNMPERR_USM_AUTHENTICATIONFAILURE) {
        return 1;
    }
    if (pdu->command != SNMP_MSG_TRAP && pdu->command != SNMP_MSG_TRAP2 &&
        pdu->command != SNMP_MSG_INFORM) {
        return 1;
    }
    NotificationReceiver::State& state = *listener->state;
    if (pdu->version != SNMP_VERSION_3 && !state.communities.empty()) {
        const std::string community = bytesOf(pdu->community, pdu->community_len);
        bool allowed = false;
        for (const std::string& c : state.communities) {
            allowed = allowed || c == community;
        }
        if (!allowed) {
            ++state.counters->badCommunity;
            return 1;
        }
    }
    if (pdu->command == SNMP_MSG_INFORM) {
        // The answer goes back first, so that the sender stops sending it again.
        netsnmp_pdu* reply = snmp_clone_pdu(pdu);
        if (reply) {
            reply->command = SNMP_MSG_RESPONSE;
            reply->errstat = 0;
            reply->errindex = 0;
            if (snmp_sess_send(listener->handle, reply) == 0) {
                snmp_free_pdu(reply);
            }
        }
    }
    Notification n = toNotification(*pdu);
    if (n.kind == NotificationKind::Inform) {
        const std::string key = n.sourceAddress + '\n' + std::to_string(n.sourcePort) + '\n' +
                                std::to_string(static_cast<int>(n.version)) + '\n' +
                                std::to_string(pdu->reqid) + '\n' + n.community + '\n' + n.user;
        if (state.seenBefore(key, n.receivedMs)) {
            ++state.counters->duplicates;
            return 1;
        }
    }
    state.batch.push_back(std::move(n));
    return 1;
}

std::string bindErrorText(int error, const std::string& address, std::uint16_t port,
                          const std::string& program) {
    const std::string where = "UDP port " + std::to_string(port) + " on " + address;
    switch (error) {
        case EACCES:
        case EPERM:
            return "Orvane may not listen on " + where +
                   ": ports below 1024 need a privilege that this program does not have. "
                   "Grant it once with the command\n"
                   "    setcap 'cap_net_bind_service=+ep' " +
                   program +
                   "\n(as root), or listen on a port of 1024 or above and point the device, or a "
                   "port forward, at that port.";
        case EADDRINUSE:
            return where +
                   " is in use by another program, such as snmptrapd. Stop that program, or "
                   "listen on another port.";
        case EADDRNOTAVAIL:
        case EAFNOSUPPORT:
            return "The address " + address + " is not available on this machine.";
        default:
            return where + " could not be opened: " + std::strerror(error) + ".";
    }
}

std::string engineIdToHex(const std::string& engineId) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(engineId.size() * 2);
    for (unsigned char c : engineId) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool engineIdFromHex(const std::string& text, std::string& engineId) {
    engineId.clear();
    std::size_t i = 0;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        i = 2;
    }
    auto value = [](char c) {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    std::string bytes;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == ':') {
            ++i;
            continue;
        }
        if (i + 1 >= text.size() || value(text[i]) < 0 || value(text[i + 1]) < 0) {
            return false;
        }
        bytes += static_cast<char>(value(text[i]) * 16 + value(text[i + 1]));
        i += 2;
    }
    if (bytes.size() < 5 || bytes.size() > 32) {
        return false;
    }
    engineId = std::move(bytes);
    return true;
}

NotificationReceiver::NotificationReceiver(QObject* parent)
    : QObject(parent), m_counters(std::make_unique<Counters>()) {}

NotificationReceiver::~NotificationReceiver() {
    stop();
}

std::string NotificationReceiver::localEngineId() {
    auto lock = snmp::detail::lockNetSnmp();
    u_char buffer[SNMP_MAX_ENG_SIZE];
    const std::size_t length = snmpv3_get_engineID(buffer, sizeof buffer);
    return bytesOf(buffer, length);
}

std::vector<std::string> NotificationReceiver::endpoints() const {
    std::vector<std::string> out;
    if (m_state) {
        for (const auto& listener : m_state->listeners) {
            out.push_back(listener->endpoint.shown());
        }
    }
    return out;
}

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

std::vector<LearnedEngine> NotificationReceiver::learnedEngines() const {
    std::lock_guard<std::mutex> lock(m_counters->learnedMutex);
    return m_counters->learned;
}

std::vector<Notification> NotificationReceiver::take() {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    std::vector<Notification> out;
    out.swap(m_waiting);
    m_signalled = false;
    return out;
}

void NotificationReceiver::deliver(std::vector<Notification>& batch) {
    if (batch.empty()) {
        return;
    }
    bool signal = false;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        if (m_waiting.empty()) {
            m_waiting.swap(batch);
        } else {
            m_waiting.insert(m_waiting.end(), std::make_move_iterator(batch.begin()),
                             std::make_move_iterator(batch.end()));
        }
        signal = !m_signalled;
        m_signalled = true;
    }
    batch.clear();
    if (signal) {
        emit notificationsReady();
    }
}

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
        const int error = tryBind(v6);
        const bool missing = error == EAFNOSUPPORT || error == EADDRNOTAVAIL;
        if (!(missing && settings.ipv4)) {
            endpoints.push_back(v6);
        }
    }
    for (const Endpoint& endpoint : endpoints) {
        const int error = tryBind(endpoint);
        if (error != 0) {
            m_lastError = bindErrorText(error, endpoint.address(), endpoint.port, programPath());
            return false;
        }
    }

    {
        auto lock = snmp::detail::lockNetSnmp();
        std::string error = state->users.add(settings.users);
        if (!error.empty()) {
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
        errno = 0;
        netsnmp_transport* transport =
            netsnmp_transport_open_server("snmptrap", endpoint.spec().c_str());
        const int openErrno = errno;
        void* handle = nullptr;
        if (transport) {
            netsnmp_session s;
            snmp_sess_init(&s);
            s.peername = nullptr;
            s.version = SNMP_DEFAULT_VERSION;  // every version
            s.callback = onMessage;
            s.callback_magic = listener.get();
            // A trap's sender is the authoritative engine, an inform's
            // receiver: USM tells them apart by the message's reportable flag.
            s.isAuthoritative = SNMP_SESS_UNKNOWNAUTH;
            listener->transport = transport;
            listener->sock = transport->sock;
            // Room for the bursts that come while the thread waits for the
            // library's lock (the kernel caps it at its own maximum).
            const int bufferBytes = 4 << 20;
            setsockopt(transport->sock, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
            handle = snmp_sess_add(&s, transport, nullptr, afterParse);
        }
        if (!handle) {
            lock.unlock();
            m_lastError =
                transport ? "The listening session on " + endpoint.shown() + " could not be set up."
                          : bindErrorText(openErrno ? openErrno : EADDRNOTAVAIL, endpoint.address(),
                                          endpoint.port, programPath());
            m_state = std::move(state);
            stop();
            return false;
        }
        listener->handle = handle;
        listener->recv = transport->f_recv;
        transport->f_recv = receive;
        listenersByTransport()[transport] = listener.get();
        state->listeners.push_back(std::move(listener));
    }

    state->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state->wakeFd < 0) {
        m_lastError =
            std::string("The listening thread could not be set up: ") + std::strerror(errno) + ".";
        m_state = std::move(state);
        stop();
        return false;
    }
    state->tree = m_tree;
    m_state = std::move(state);
    m_listening = true;
    m_thread = std::thread([this] { run(); });
    if (m_tree) {
        m_namer = std::thread([this] { name(); });
    }
    return true;
}

void NotificationReceiver::stop() {
    if (!m_state) {
        return;
    }
    m_state->stopping = true;
    if (m_state->wakeFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(m_state->wakeFd, &one, sizeof one);
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    if (m_namer.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_state->namingMutex);
            m_state->namingEnds = true;
        }
        m_state->namingWanted.notify_one();
        m_namer.join();
    }
    {
        auto lock = snmp::detail::lockNetSnmp();
        for (auto& listener : m_state->listeners) {
            listenersByTransport().erase(listener->transport);
            // Closing the session closes its transport with the original
            // functions.
            listener->transport->f_recv = listener->recv;
            snmp_sess_close(listener->handle);
        }
        m_state->listeners.clear();
        m_state->users.removeAll();
    }
    if (m_state->wakeFd >= 0) {
        close(m_state->wakeFd);
    }
    m_state.reset();
    m_listening = false;
}

void NotificationReceiver::name() {
    State& state = *m_state;
    std::vector<Notification> batch;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(state.namingMutex);
            state.namingWanted.wait(lock,
                                    [&state] { return !state.toName.empty() || state.namingEnds; });
            if (state.toName.empty()) {
                return;
            }
            batch.swap(state.toName);
        }
        // The MIB tree's lock, without the library's (the tree's comes first).
        for (Notification& n : batch) {
            state.tree->nameOf(n.trapOid, n.trapName);
            n.bindingNames.resize(n.bindings.size());
            for (std::size_t i = 0; i < n.bindings.size(); ++i) {
                state.tree->nameOf(n.bindings[i].name, n.bindingNames[i]);
            }
        }
        deliver(batch);
    }
}

void NotificationReceiver::run() {
    State& state = *m_state;
    netsnmp_large_fd_set fds;
    netsnmp_large_fd_set_init(&fds, FD_SETSIZE);
    netsnmp_large_fd_set one;
    netsnmp_large_fd_set_init(&one, FD_SETSIZE);
    std::string failure;
    while (!state.stopping) {
        int numfds = 0;
        int block = 1;
        timeval timeout{0, 0};
        NETSNMP_LARGE_FD_ZERO(&fds);
        {
            auto lock = snmp::detail::lockNetSnmp();
            for (const auto& listener : state.listeners) {
                snmp_sess_select_info2(listener->handle, &numfds, &fds, &timeout, &block);
            }
        }
        NETSNMP_LARGE_FD_SET(state.wakeFd, &fds);
        numfds = std::max(numfds, state.wakeFd + 1);
        // The wait, without the lock.
        const int count =
            netsnmp_large_fd_set_select(numfds, &fds, nullptr, nullptr, block ? nullptr : &timeout);
        if (count < 0) {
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
            // What is waiting on this socket, up to a round's worth; a
            // datagram that taught an engine ID is read once more.
            for (int reads = 0; reads < kReadsPerRound; ++reads) {
                NETSNMP_LARGE_FD_ZERO(&one);
                NETSNMP_LARGE_FD_SET(listener->sock, &one);
                snmp_sess_read2(listener->handle, &one);
                if (listener->replay) {
                    continue;
                }
                pollfd more{listener->sock, POLLIN, 0};
                if (poll(&more, 1, 0) <= 0 || !(more.revents & POLLIN)) {
                    break;
                }
            }
            listener->replay = false;
            if (listener->learningRecord) {
                state.users.forget(listener->learningRecord);
                listener->learningRecord = nullptr;
            }
        }
        lock.unlock();
        if (state.tree) {
            if (!state.batch.empty()) {
                std::lock_guard<std::mutex> naming(state.namingMutex);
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
    if (!failure.empty()) {
        m_listening = false;
        emit listeningFailed(QString::fromStdString(failure));
    }
}

}  // namespace orv::notify
