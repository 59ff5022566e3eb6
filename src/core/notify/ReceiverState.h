// Inside the receiver only: what the listening thread keeps while it
// listens (a session per address, the counters, the informs seen lately),
// and net-snmp's hooks that read each datagram into it. The hooks run
// inside snmp_sess_read2, with snmp::detail::lockNetSnmp held.
#pragma once

#include <net-snmp/library/large_fd_set.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "notify/ListenAddress.h"
#include "notify/Receiver.h"
#include "notify/ReceiverUsers.h"

namespace orv::notify {

namespace detail {

// An inform that comes again within this time, and while fewer than
// kRecentInforms others came since, counts as the same.
constexpr std::int64_t kDuplicateWindowMs = 120000;
constexpr std::size_t kRecentInforms = 20000;
// At most this many engine IDs are learnt from traps (each one costs a user
// in the table).
constexpr std::size_t kMaxLearnedEngines = 1000;

using RecvFunction = int (*)(netsnmp_transport*, void*, int, void**, int*);

}  // namespace detail

// One server session: net-snmp's handle, its transport, and the last
// datagram read from it, which is read once more when it taught the
// receiver an engine ID.
struct NotificationReceiver::Listener {
    State* state = nullptr;
    detail::Endpoint endpoint;
    void* handle = nullptr;
    netsnmp_transport* transport = nullptr;
    int sock = -1;
    detail::RecvFunction recv = nullptr;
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
        while (!recent.empty() && (recent.size() >= detail::kRecentInforms ||
                                   now - recent.front().second > detail::kDuplicateWindowMs)) {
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

namespace detail {

// Sets up the listener's server session over `transport` (opened for it):
// every version, USM's authoritative engine told by each message, the hooks
// below, and the receive function wrapped. False when net-snmp would not take
// the session. With lockNetSnmp held.
bool attachListener(NotificationReceiver::Listener& listener, netsnmp_transport* transport);

// Closes the listener's session and with it its transport. With lockNetSnmp held.
void closeListener(NotificationReceiver::Listener& listener);

// Reads what waits on the listener's socket, up to `most` datagrams (a
// datagram that taught an engine ID is read once more); `one` is a set the
// round may use. With lockNetSnmp held.
void readRound(NotificationReceiver::Listener& listener, netsnmp_large_fd_set& one, int most);

// The listeners by transport, for the receive function, which net-snmp
// hands only the transport.
std::map<const netsnmp_transport*, NotificationReceiver::Listener*>& listenersByTransport();

// net-snmp's receive function of a listener's transport, wrapped: it keeps
// a copy of each datagram and its sender, and hands the last one out again
// when the listener asks for a replay.
int receive(netsnmp_transport* t, void* buf, int size, void** opaque, int* olength);

// The hook after each message's parse, with its result: counts what is
// dropped, and learns a configured user's engine from its first trap.
int afterParse(netsnmp_session* session, netsnmp_pdu* pdu, int result);

// The session's callback: each notification that came through, into the
// listener's batch; an inform answered at once.
int onMessage(int op, netsnmp_session* session, int reqid, netsnmp_pdu* pdu, void* magic);

}  // namespace detail

}  // namespace orv::notify
