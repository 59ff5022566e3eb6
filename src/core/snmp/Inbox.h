// Inside the SNMP layer only: the requests of a session that net-snmp may
// still report on, and the callbacks through which it reports. Includes
// net-snmp's headers; no public header includes it.
#pragma once

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdint>
#include <deque>
#include <memory>

#include "snmp/Types.h"

namespace orv::snmp::detail {

// The clock of PendingRequest::sent and of the session's timings: steady, in
// nanoseconds.
std::int64_t nowNs();

// One request on the wire. net-snmp reports its end through onRequestEnd;
// the session reads the outcome when it waits for it.
struct PendingRequest {
    int reqid = 0;
    std::int64_t sent = 0;
    int repetitions = 0;    // max-repetitions of a GetBulk
    bool ended = false;     // the outcome below is known
    bool released = false;  // net-snmp holds no reference to it any more
    bool taken = false;     // the session has read the outcome, or never will
    int how = 0;            // NETSNMP_CALLBACK_OP_..., or kWrongPdu
    int securityError = 0;  // with NETSNMP_CALLBACK_OP_SEC_ERROR: net-snmp's SNMPERR_...
    int answerPdu = 0;      // the PDU type of what came
    Response answer;

    static constexpr int kWrongPdu = 1000;
};

struct Inbox {
    std::deque<std::unique_ptr<PendingRequest>> requests;

    // Frees what neither net-snmp nor the session needs any more.
    void sweep();
};

// The callback of each request (`magic` is its PendingRequest): the answer
// taken in, or how the request ended. Runs inside net-snmp's reading and
// time-out handling, so with the library's lock held.
int onRequestEnd(int op, netsnmp_session* session, int reqid, netsnmp_pdu* pdu, void* magic);

// The session's own callback (`magic` is its Inbox), for what reaches the
// session but is no answer to a request: a message of another PDU type with a
// request's id ends that request as unusable; a closed connection ends every
// request.
int onSessionMessage(int op, netsnmp_session* session, int reqid, netsnmp_pdu* pdu, void* magic);

}  // namespace orv::snmp::detail
