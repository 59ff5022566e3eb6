// The receiver of SNMP notifications: SNMPv1 traps, SNMPv2c traps and
// informs, SNMPv3 traps and informs of configured USM users, on a UDP port
// of IPv4 and IPv6 addresses (all, or loopback only). It listens on a thread
// of its own over net-snmp's single-session API, one server session per
// address, and hands the notifications to its owner in batches.
//
//     NotificationReceiver receiver;
//     connect(&receiver, &NotificationReceiver::notificationsReady, this,
//             [&] { store.append(receiver.take()); });
//     if (!receiver.start(settings)) show(receiver.lastError());
//
// Threads: start, stop and the destructor belong to the owner's thread;
// take, drops, duplicateInforms, learnedEngines, localEngineId and
// isListening may be called from any thread. What net-snmp keeps for the whole process (the USM
// user table above all) is used only under snmp::detail::lockNetSnmp, which the listening thread
// takes for each read and never while it waits for the network, so it runs beside any query.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "notify/Notification.h"
#include "snmp/SessionOptions.h"

namespace orv::mib {
class MibTree;
}

namespace orv::notify {

// Which addresses of the machine the receiver listens on.
enum class ListenScope : std::int32_t {
    All = 1,       // 0.0.0.0 and [::]
    Loopback = 2,  // 127.0.0.1 and [::1]
};

// An SNMPv3 user whose notifications are taken in: the name, level,
// protocols and passphrases of `credentials` (version, community, context
// and max repetitions are not used), and the engine IDs (as bytes) of the
// senders whose traps it signs. Its informs need no engine ID: the receiver
// is their authoritative engine, with its own ID (localEngineId).
struct TrapUser {
    snmp::SessionOptions credentials;
    std::vector<std::string> engineIds;
};

struct ReceiverSettings {
    std::uint16_t port = 162;
    bool ipv4 = true;
    bool ipv6 = true;
    ListenScope scope = ListenScope::All;
    // v1 and v2c: when not empty, only notifications with one of these
    // communities are taken in; the others are dropped and counted.
    std::vector<std::string> communities;
    std::vector<TrapUser> users;
    // v3 traps: when a configured user's trap comes from an engine that is
    // none of its engine IDs, take that engine as the user's (learnedEngines
    // tells which) and the trap with it, if it proves to be signed with the
    // user's keys. Off: such traps are dropped as of an unknown user.
    bool learnEngineIds = false;
};

// Notifications that came but were not delivered, by reason.
struct DropCounts {
    std::uint64_t badCommunity = 0;  // v1/v2c with a community outside the filter
    std::uint64_t unknownUser = 0;   // v3 of a user unknown for its engine
    std::uint64_t wrongDigest = 0;   // v3 whose authentication failed
    // Not an SNMP message that could be read, no notification (a request,
    // a response, a notification in a message of a version without it), or
    // an SNMPv3 message that USM could not take for another reason: a level
    // its user lacks, a part it could not decrypt, a time outside the
    // sender's window.
    std::uint64_t notDecodable = 0;
};

// An engine ID learnt from a trap of a configured user.
struct LearnedEngine {
    std::string user;
    std::string engineId;  // bytes
};

// The text of a bind failure: what happened and what to do. `error` is the
// errno of bind(2) (EACCES, EADDRINUSE, ...), `address` the address as shown
// ("0.0.0.0", "::1"), `program` the path of the running program, which the
// command that grants the privilege names.
std::string bindErrorText(int error, const std::string& address, std::uint16_t port,
                          const std::string& program);

// Engine IDs as hex text ("80001f8880..."), and back: pairs of hex digits,
// with or without a leading "0x", spaces and colons allowed between pairs.
// Nothing when the text is no engine ID (odd digits, other characters, not
// 5 to 32 bytes).
std::string engineIdToHex(const std::string& engineId);
bool engineIdFromHex(const std::string& text, std::string& engineId);

class NotificationReceiver : public QObject {
    Q_OBJECT
public:
    explicit NotificationReceiver(QObject* parent = nullptr);
    // Stops listening.
    ~NotificationReceiver() override;
    NotificationReceiver(const NotificationReceiver&) = delete;
    NotificationReceiver& operator=(const NotificationReceiver&) = delete;

    // Names each notification's trapOid and bindings (Notification::trapName,
    // bindingNames) with `tree`, which outlives the receiver, on a thread of
    // the receiver's own beside the listening thread: a MIB load that the
    // names wait for holds up neither the listening nor the owner's thread.
    // Null (the default): not named. Takes effect at the next start.
    void setMibTree(const mib::MibTree* tree) { m_tree = tree; }

    // Binds the port on the addresses of `settings`, puts its users into the
    // USM user table and starts the listening thread. False when any of it
    // fails, with the reason in lastError(); nothing is left bound then. A
    // receiver that is listening is stopped first. The SNMP library must be
    // set up (snmp::setUp).
    bool start(const ReceiverSettings& settings);
    // Stops the thread (at once: it is woken from its wait), closes the
    // sessions and takes the receiver's users out of the USM table.
    // Notifications not taken yet stay for take(); with a MIB tree, those
    // still to be named are named first, or handed over unnamed while a MIB
    // load is under way (a stop does not wait for it).
    void stop();
    bool isListening() const { return m_listening.load(); }
    const std::string& lastError() const { return m_lastError; }
    // What it listens on: "0.0.0.0:162", "[::1]:16200".
    std::vector<std::string> endpoints() const;

    // Every notification delivered since the last take, oldest first.
    std::vector<Notification> take();
    DropCounts drops() const;
    // Informs that came again (the same sender, request ID and community or
    // user) and were answered but not delivered twice.
    std::uint64_t duplicateInforms() const;
    std::vector<LearnedEngine> learnedEngines() const;
    // This receiver's engine ID (bytes): the one v3 informs are sent to.
    static std::string localEngineId();

    // The least time from a take to the next notificationsReady.
    static constexpr int kReadyGapMs = 20;

    // Inside the receiver only.
    struct Listener;
    struct State;
    struct Counters;

signals:
    // Notifications wait for take(). Emitted on the listening thread when
    // the first of them comes after a take, so a busy sender costs the owner
    // one queued call per batch, not one per notification; and while they
    // keep coming, at most once every kReadyGapMs: one that comes sooner
    // after a take is signalled from the owner's thread when that time is
    // up, so a flood is taken in batches of a few milliseconds' worth.
    void notificationsReady();
    // The listening thread stopped on an error of its own (the reason).
    void listeningFailed(const QString& reason);

private:
    void run();
    void name();
    void deliver(std::vector<Notification>& batch);

    // Between start and stop: the sessions, the users, the thread's own.
    std::unique_ptr<State> m_state;
    // Since the last start: what was dropped, and the engines learnt.
    std::unique_ptr<Counters> m_counters;
    std::thread m_thread;
    std::thread m_namer;
    const mib::MibTree* m_tree = nullptr;
    std::atomic<bool> m_listening{false};
    std::string m_lastError;

    mutable std::mutex m_queueMutex;
    std::vector<Notification> m_waiting;
    bool m_signalled = false;
    std::chrono::steady_clock::time_point m_lastTake;
};

}  // namespace orv::notify
