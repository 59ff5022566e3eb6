#include "notify/ReceiverState.h"

#include <poll.h>

#include <algorithm>
#include <cstring>

#include "notify/NotificationPdu.h"

namespace orv::notify::detail {

bool attachListener(NotificationReceiver::Listener& listener, netsnmp_transport* transport) {
    netsnmp_session s;
    snmp_sess_init(&s);
    s.peername = nullptr;
    s.version = SNMP_DEFAULT_VERSION;  // every version
    s.callback = onMessage;
    s.callback_magic = &listener;
    // A trap's sender is the authoritative engine, an inform's receiver:
    // USM tells them apart by the message's reportable flag.
    s.isAuthoritative = SNMP_SESS_UNKNOWNAUTH;
    listener.transport = transport;
    listener.sock = transport->sock;
    void* handle = snmp_sess_add(&s, transport, nullptr, afterParse);
    if (!handle) {
        return false;
    }
    listener.handle = handle;
    listener.recv = transport->f_recv;
    transport->f_recv = receive;
    listenersByTransport()[transport] = &listener;
    return true;
}

void closeListener(NotificationReceiver::Listener& listener) {
    listenersByTransport().erase(listener.transport);
    // Closing the session closes its transport with the original functions.
    listener.transport->f_recv = listener.recv;
    snmp_sess_close(listener.handle);
    listener.handle = nullptr;
    listener.transport = nullptr;
}

void readRound(NotificationReceiver::Listener& listener, netsnmp_large_fd_set& one, int most) {
    // A datagram that taught an engine ID is read once more, also as the
    // round's last.
    for (int reads = 0; reads < most || listener.replay; ++reads) {
        NETSNMP_LARGE_FD_ZERO(&one);
        NETSNMP_LARGE_FD_SET(listener.sock, &one);
        snmp_sess_read2(listener.handle, &one);
        if (listener.replay) {
            continue;
        }
        pollfd more{listener.sock, POLLIN, 0};
        if (poll(&more, 1, 0) <= 0 || !(more.revents & POLLIN)) {
            break;
        }
    }
    listener.replay = false;
    if (listener.learningRecord) {
        listener.state->users.forget(listener.learningRecord);
        listener.learningRecord = nullptr;
    }
}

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

// net-snmp's hook after each message's parse, with its result: counts what
// is dropped, and learns a configured user's engine from its first trap.
// With lockNetSnmp held.
int afterParse(netsnmp_session* session, netsnmp_pdu* pdu, int result) {
    auto* listener = static_cast<NotificationReceiver::Listener*>(session->callback_magic);
    if (!listener || !pdu) {
        return 1;
    }
    NotificationReceiver::State& state = *listener->state;
    NotificationReceiver::Counters& counters = *state.counters;
    const bool reportable = (pdu->flags & SNMP_MSG_FLAG_RPRT_BIT) != 0;
    // Whether net-snmp answers a message that USM refused with a Report: a
    // PDU of the confirmed class (an inform), or one it could not read (an
    // encrypted one) whose message asks for a report. A trap never gets one.
    const bool answered = SNMP_CMD_CONFIRMED(pdu->command) || (pdu->command == 0 && reportable);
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
            // A request, response or report sent to this port (net-snmp
            // drops a response or report that answers no request of the
            // session before the callback), or a notification in a message
            // of a version without it (an InformRequest in SNMPv1): read,
            // but nothing this receiver takes, and not answered.
            if (!isNotification(*pdu)) {
                ++counters.notDecodable;
            }
            return 1;
        case SNMPERR_USM_UNKNOWNENGINEID:
        case SNMPERR_USM_NOTINTIMEWINDOW:
        case SNMPERR_JUST_A_CONTEXT_PROBE:
            // The first steps of an SNMPv3 inform: the sender learns this
            // engine's ID and time from the Report net-snmp has sent back,
            // and sends the inform again.
            if (answered) {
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
int onMessage(int op, netsnmp_session* session, int, netsnmp_pdu* pdu, void* magic) {
    auto* listener = static_cast<NotificationReceiver::Listener*>(magic);
    if (op != NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE || !pdu || !listener) {
        return 1;
    }
    // USM hands a message that failed authentication to the callback too,
    // with this error in the session; afterParse has counted it.
    if (session && session->s_snmp_errno == SNMPERR_USM_AUTHENTICATIONFAILURE) {
        return 1;
    }
    // What is no notification afterParse has counted.
    if (!isNotification(*pdu)) {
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

}  // namespace orv::notify::detail
