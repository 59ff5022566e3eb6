// The SNMP management interface of Orvane: sessions to one agent, requests with
// variable binding lists, and the OID helpers (text to OID, OID to dotted text,
// OID to MIB name, prefix compare). Implemented over net-snmp's single-session
// API, SNMPv2c on the wire.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace orv::snmp {

namespace detail {
struct Inbox;
struct PendingRequest;
}  // namespace detail

// An object identifier: a sequence of unsigned 32-bit sub-identifiers.
using Oid = std::vector<std::uint32_t>;

// ASN.1 tags that a binding's value can carry.
enum AsnTag : std::uint8_t {
    kInteger = 0x02,
    kBits = 0x03,
    kOctetString = 0x04,
    kNull = 0x05,
    kObjectId = 0x06,
    kSequence = 0x30,
    kIpAddress = 0x40,
    kCounter32 = 0x41,
    kGauge32 = 0x42,
    kTimeTicks = 0x43,
    kOpaque = 0x44,
    kCounter64 = 0x46,
    kUnsigned32 = 0x47,
    kNoSuchObject = 0x80,
    kNoSuchInstance = 0x81,
    kEndOfMibView = 0x82,
};

// A typed value, as received: the tag and the member that the tag selects.
struct Value {
    std::uint8_t type = kNull;
    std::int32_t number = 0;       // INTEGER
    std::uint32_t unsigned32 = 0;  // Counter32, Gauge32, Unsigned32, TimeTicks
    std::uint64_t counter64 = 0;   // Counter64
    std::string bytes;             // OCTET STRING, BITS, SEQUENCE, Opaque, IpAddress
    Oid object;                    // OBJECT IDENTIFIER
};

struct VarBind {
    Oid name;
    Value value;
};

using VarBindList = std::vector<VarBind>;

// PDU types that a request may carry.
enum PduType : std::uint8_t { kGetRequest = 0xA0, kGetNextRequest = 0xA1 };

// Failure codes of the interface (see the README's table).
enum ErrorCode : int {
    kErrNone = 0,
    kErrBadAgent = 1,        // agent text cannot be resolved or is not a usable address
    kErrTimeout = 2,         // no answer within timeout x (retries + 1)
    kErrSessionOpen = 3,     // the transport or the session could not be set up
    kErrSend = 4,            // the request could not be built or sent
    kErrBadAnswer = 5,       // an answer came but holds no usable binding list
    kErrBadRequest = 6,      // the request itself is unusable (empty list, unknown PDU type)
    kErrNotInitialised = 7,  // the interface was used before Initialise
    kErrInternal = 8,        // any other failure inside the SNMP library
};

// Sets the library up once, on the UI thread, before any session is opened:
// no user or system snmp.conf is read, nothing is printed, and MIB modules are
// loaded from `programMibDir` (may be empty), the per-user and the system MIB
// folders. Later calls do nothing.
void Initialise(const std::string& programMibDir);
bool IsInitialised();

// Text to OID, as net-snmp's parser reads it (numeric with or without the
// leading dot, or a MIB name). False when the text is no valid OID.
bool StrToOid(const std::string& text, Oid& out);

// Dotted decimal without a leading point ("1.3.6.1.2.1.1.1.0").
std::string OidToA(const Oid& oid);

// The MIB-name translation of an OID ("SNMPv2-MIB::sysDescr.0"). False and an
// empty text when no translation can be made.
bool OidToStr(const Oid& oid, std::string& out);

// 0 when the first n sub-identifiers of a and b are equal (n limited by the
// shorter OID, which then compares lower); otherwise the sign of the first
// difference.
int OidNCmp(const Oid& a, const Oid& b, std::size_t n);

// Full lexicographic compare of two OIDs: <0, 0, >0.
int OidCmp(const Oid& a, const Oid& b);

// One manager session to one agent. Not copyable; closed when destroyed.
class Session {
public:
    // Opens a session. `agent` follows net-snmp's transport syntax (host,
    // host:port, [v6addr]:port, udp6:...). Name resolution happens here, on
    // the calling thread. Returns null on failure; `error` and `reason` tell why.
    static std::unique_ptr<Session> Open(const std::string& agent, const std::string& community,
                                         std::int32_t timeoutMs, std::int32_t retries, int& error,
                                         std::string& reason);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Sends one request of `pduType` with the names of `list`. On success the
    // list holds the answer's bindings and errorStatus/errorIndex the agent's
    // values; v2 exceptions (noSuchObject, noSuchInstance, endOfMibView) come
    // back as errorStatus 2 (noSuchName) with the index of that binding, as a
    // v1 manager sees them. False on failure; LastError/LastReason tell why.
    bool Request(std::uint8_t pduType, VarBindList& list, std::int32_t& errorStatus,
                 std::int32_t& errorIndex);

    // Walks at GetBulk speed. When a GetNext of one binding asks for the
    // successor of the binding that this session has just returned, the
    // session fetches the following bindings with one GetBulk (non-repeaters
    // 0, max-repetitions growing from 8 to at most 64, fewer for large values)
    // and answers the next such GetNexts from them without sending anything.
    // From the second GetBulk of a chain on, the next GetBulk goes out as soon
    // as an answer is in, so the agent works while the caller takes the rows.
    // The answers are the ones a plain GetNext chain gets, endOfMibView
    // included. The first GetNext of a chain, and any other request, go out
    // as they are. An agent that answers a GetBulk with an error, not at all,
    // or with a list that cannot be the chain's continuation, is asked with
    // plain GetNexts for the rest of the session, starting with the same name.
    // On by default; off, every GetNext goes out as it is.
    void SetBulkEnabled(bool on);
    bool BulkEnabled() const { return bulkEnabled_; }
    // An agent that spends its time per binding rather than on the round trip
    // gains nothing from GetBulk, and its rows would come in late bursts: when
    // a GetBulk answer takes long and its bindings come no faster than with
    // GetNext, the session goes on with GetNext too (the first GetBulk to an
    // agent that is slow to answer a GetNext asks for two bindings only).
    // True once the session has given up GetBulk for errors as above.
    bool BulkFallback() const { return bulkBroken_; }

    // What this session sent, and how many GetNexts were answered from
    // bindings fetched ahead.
    struct WireCounts {
        int get = 0;
        int getNext = 0;
        int getBulk = 0;
        int fromBuffer = 0;
    };
    const WireCounts& Counts() const { return counts_; }

    int LastError() const { return lastError_; }
    const std::string& LastReason() const { return lastReason_; }
    const std::string& Agent() const { return agent_; }

private:
    Session() = default;
    void Fail(int code, std::string reason);
    // One request on the wire; `retries` replaces the session's for it.
    // `timedOut` tells a timeout from other failures.
    bool Exchange(std::uint8_t pduType, const VarBindList& names, int maxRepetitions,
                  std::int32_t retries, VarBindList& answer, std::int32_t& errorStatus,
                  std::int32_t& errorIndex, bool& timedOut);
    // The two halves of an exchange: the request goes out, and later its end
    // is waited for. `waited` tells whether the answer was not in yet.
    detail::PendingRequest* Send(std::uint8_t pduType, const VarBindList& names,
                                 int maxRepetitions);
    bool Await(detail::PendingRequest* request, std::int32_t retries, VarBindList& answer,
               std::int32_t& errorStatus, std::int32_t& errorIndex, bool& timedOut, bool& waited);
    // A GetBulk for the continuation of the chain: waited for and taken in.
    bool Bulk(std::uint8_t pduType, VarBindList& list, std::int32_t& errorStatus,
              std::int32_t& errorIndex);
    void SendAhead();
    bool Plain(std::uint8_t pduType, VarBindList& list, std::int32_t& errorStatus,
               std::int32_t& errorIndex, std::int32_t retries);
    bool FromBulk(VarBindList& list, std::int32_t& errorStatus, std::int32_t& errorIndex);
    void Remember(const VarBindList& list, std::int32_t errorStatus);
    void DropAhead();

    void* handle_ = nullptr;
    std::string agent_;
    std::int32_t timeoutMs_ = 0;
    std::int32_t retries_ = 0;
    int lastError_ = kErrNone;
    std::string lastReason_;

    bool bulkEnabled_ = true;
    bool bulkBroken_ = false;
    bool bulkUseless_ = false;    // GetBulk brings this agent no speed
    std::int64_t getNextNs_ = 0;  // how long the last plain GetNext took
    bool haveLast_ = false;       // lastName_ holds the name this session just returned
    Oid lastName_;
    std::deque<VarBind> ahead_;  // the bindings that follow lastName_, in order
    int repetitions_ = 8;        // max-repetitions of the next GetBulk
    int bulksTaken_ = 0;         // GetBulk answers taken in for the current chain
    // The GetBulk for what follows ahead_, already on its way.
    detail::PendingRequest* bulkAhead_ = nullptr;
    // Requests that net-snmp may still report on.
    std::unique_ptr<detail::Inbox> inbox_;
    WireCounts counts_;
};

}  // namespace orv::snmp
