// One manager session to one agent over net-snmp's single-session API:
// requests with variable binding lists, answers as Response values, a GetNext
// chain read ahead with GetBulk (see ReadAhead). SNMPv2c with a community
// unless the session's options say otherwise: SNMPv1 (no GetBulk), or SNMPv3
// with net-snmp's USM (engine-ID discovery on the first request, keys
// localised by the library).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "snmp/ReadAhead.h"
#include "snmp/SessionOptions.h"
#include "snmp/Types.h"

namespace orv::snmp {

namespace detail {
struct Inbox;
struct PendingRequest;
}  // namespace detail

// Why a session could not be opened: a code of ErrorCode and the reason in words.
struct OpenError {
    int code = kErrNone;
    std::string reason;
};

struct OpenResult;

// Not copyable; closed when destroyed.
class Session {
public:
    // Opens a session. `agent` follows net-snmp's transport syntax (host,
    // host:port, [v6addr]:port, udp6:...). Name resolution happens here, on
    // the calling thread. On failure the result holds no session, and its
    // error tells why.
    //
    // SNMPv3: the passphrases become keys here (USM asks for at least eight
    // characters); the agent's engine ID is discovered by the first request.
    // net-snmp keeps the keys of each user of each engine it has talked to
    // for the whole process and would go on using them: a cached user of the
    // same name whose protocols or keys are not these is dropped here, so
    // that changed credentials count from this session on.
    //
    // Any number of sessions may run at once, each on one thread at a time:
    // what net-snmp keeps for the whole process is used under one lock
    // (detail::lockNetSnmp), never held while a session waits for its agent.
    static OpenResult open(const std::string& agent, const SessionOptions& options,
                           std::int32_t timeoutMs, std::int32_t retries);
    // SNMPv2c with `community`.
    static OpenResult open(const std::string& agent, const std::string& community,
                           std::int32_t timeoutMs, std::int32_t retries);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Sends one request of `pduType` (Get, GetNext, or Set: then with the
    // values of `names` too) and returns the answer's bindings and the agent's error status and
    // index; v2 exceptions (noSuchObject, noSuchInstance, endOfMibView) come back as error status
    // 2 (noSuchName) with the index of that binding, as a v1 manager sees
    // them; so do a v1 agent's own error statuses. Nothing on failure;
    // lastError/lastReason tell why. An SNMPv3 request that the agent finds
    // outside its time window is sent once more before that is reported.
    std::optional<Response> request(std::uint8_t pduType, const VarBindList& names);

    // Walks at GetBulk speed. When a GetNext of one binding asks for the
    // successor of the binding that this session has just returned, the
    // session fetches the following bindings with one GetBulk (non-repeaters
    // 0, max-repetitions growing from 8 to at most 64, fewer for large values)
    // and answers the next such GetNexts from them without sending anything.
    // From the second GetBulk of a chain on, the next GetBulk goes out as soon
    // as an answer is in, so the agent works while the caller takes the rows;
    // while the caller takes them, the session looks now and then (without
    // waiting) whether that answer has come, takes it in and sends the next,
    // so that the agent is kept busy with a few GetBulks' worth fetched ahead
    // at most.
    // The answers are the ones a plain GetNext chain gets, endOfMibView
    // included. The first GetNext of a chain, and any other request, go out
    // as they are. An agent that answers a GetBulk with an error, not at all,
    // or with a list that cannot be the chain's continuation, is asked with
    // plain GetNexts for the rest of the session, starting with the same name.
    // An agent that answers tooBig is asked again for half as many bindings,
    // and never for more after that. A refusal and a size that worked are
    // kept for the agent text (BulkLessons): later sessions of the run start
    // with GetNext only, or with the smaller GetBulk.
    // On by default; off, every GetNext goes out as it is. Always off for
    // SNMPv1 and for a max-repetitions of 0; a max-repetitions above 0 caps
    // the growth of the GetBulks.
    void setBulkEnabled(bool on);
    bool bulkEnabled() const { return m_readAhead.enabled(); }
    // An agent that spends its time per binding rather than on the round trip
    // gains nothing from GetBulk, and its rows would come in late bursts: when
    // a GetBulk answer takes long and its bindings come no faster than with
    // GetNext, the session goes on with GetNext too (the first GetBulk to an
    // agent that is slow to answer a GetNext asks for two bindings only).
    // True once the session has given up GetBulk for errors as above.
    bool bulkFallback() const { return m_readAhead.fallback(); }
    // The subtree that the chains of GetNexts walk (empty, as at first: the
    // whole tree). A GetBulk goes out before it is needed only while the
    // bindings fetched ahead are inside it, so that a walk that ends where
    // they leave it has not asked the agent for much more.
    void setWalkScope(const Oid& root);
    // The binding that a GetNext of the binding this session has just
    // returned would be answered with from the bindings fetched ahead, or
    // null when that GetNext would go to the agent. For a caller that
    // prepares the next row while it waits for something else.
    const VarBind* nextAhead() const;

    // What this session sent, how many GetNexts were answered from bindings
    // fetched ahead, how many GetBulks were too big for the agent, and how
    // far ahead it read.
    struct WireCounts {
        int get = 0;
        int getNext = 0;
        int set = 0;
        int getBulk = 0;
        int fromBuffer = 0;
        int tooBig = 0;  // GetBulks answered with tooBig
        // GetBulk answers taken in while bindings fetched ahead were left.
        int takenEarly = 0;
        // The most bindings fetched ahead at once.
        int mostAhead = 0;
    };
    const WireCounts& counts() const { return m_counts; }

    int lastError() const { return m_lastError; }
    const std::string& lastReason() const { return m_lastReason; }
    const std::string& agent() const { return m_agent; }
    Version version() const { return m_version; }

private:
    // How one request on the wire ended.
    struct Outcome {
        std::optional<Response> response;  // nothing: it failed, see lastError
        bool timedOut = false;             // the failure was a timeout
        bool waited = false;               // the answer was not in at the first look
        bool notInTimeWindow = false;      // the failure was the agent's notInTimeWindow
    };

    Session() = default;
    // The options that the session keeps, and what an earlier session to the
    // agent text learnt of GetBulk.
    void takeOptions(const std::string& agent, const SessionOptions& options,
                     std::int32_t timeoutMs, std::int32_t retries);
    // The failures and their reasons (SessionFailures.cpp).
    void fail(int code, std::string reason);
    // An SNMPv3 failure that net-snmp reports by its error number.
    void failSecurity(int snmpErrno);
    // A request that could not be sent: net-snmp's error number and text.
    void failSend(int serr, const std::string& detail);
    std::string timeoutReason() const;
    void clearError();
    // SNMPv3: whether the agent's engine ID is known, and its discovery by
    // the probe that net-snmp would send, waited for without the library's
    // lock. True when it is known.
    bool engineKnown() const;
    bool discoverEngine();
    // One request on the wire; `retries` replaces the session's for it.
    Outcome exchange(std::uint8_t pduType, const VarBindList& names, int maxRepetitions,
                     std::int32_t retries);
    // The two halves of an exchange: the request goes out, and later its end
    // is waited for.
    detail::PendingRequest* send(std::uint8_t pduType, const VarBindList& names,
                                 int maxRepetitions);
    Outcome await(detail::PendingRequest* request, std::int32_t retries);
    // Reads and handles what comes for the session until `request` has ended,
    // taking the library's lock for each step but not for the wait. `waited`:
    // the end was not in at the first look. Empty, or why the wait failed.
    std::string waitFor(detail::PendingRequest& request, std::int32_t retries, bool& waited);
    // A GetBulk for the continuation of the chain: waited for and taken in.
    std::optional<Response> bulk(std::uint8_t pduType, const VarBindList& names);
    void sendAhead();
    // While bindings fetched ahead are being taken: the answer to the GetBulk
    // on its way taken in if it has come (a usable one only; anything else is
    // left to bulk()), and the next GetBulk sent.
    void keepAhead();
    // Reads what has come for the session without waiting for anything.
    void readArrived();
    // The last binding fetched ahead is inside the walk's scope.
    bool aheadInScope() const;
    void countAhead();
    // Keeps what this session learnt of GetBulk for later sessions to the agent.
    void teachLesson() const;
    std::optional<Response> plain(std::uint8_t pduType, const VarBindList& names,
                                  std::int32_t retries);
    Response fromBuffer();
    void remember(const Response& response);
    void dropAhead();

    void* m_handle = nullptr;
    std::string m_agent;
    std::int32_t m_timeoutMs = 0;
    std::int32_t m_retries = 0;
    Version m_version = Version::V2c;
    SecurityLevel m_securityLevel = SecurityLevel::NoAuthNoPriv;
    std::string m_securityName;
    std::string m_contextName;
    bool m_bulkAllowed = true;  // the version and max-repetitions allow GetBulk
    int m_lastError = kErrNone;
    std::string m_lastReason;

    ReadAhead m_readAhead;
    // The GetBulk for what follows the bindings fetched ahead, already on its
    // way, and the name it asks for the successors of.
    detail::PendingRequest* m_bulkAhead = nullptr;
    Oid m_bulkAheadFrom;
    int m_takenSinceLook = 0;  // bindings taken from the buffer since keepAhead looked
    Oid m_walkScope;
    // Requests that net-snmp may still report on.
    std::unique_ptr<detail::Inbox> m_inbox;
    WireCounts m_counts;
};

// An agent's error status in words, as net-snmp says it: "(notWritable) The
// variable cannot be written or created." for 17.
std::string errorStatusText(std::int32_t status);

// What Session::open gives: the session, or why there is none.
struct OpenResult {
    std::unique_ptr<Session> session;
    OpenError error;
};

}  // namespace orv::snmp
