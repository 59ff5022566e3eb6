#include "snmp/Inbox.h"

#include <chrono>

#include "snmp/NetSnmpOid.h"
#include "snmp/NetSnmpValue.h"

namespace orv::snmp::detail {

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Inbox::sweep() {
    for (auto it = requests.begin(); it != requests.end();) {
        if ((*it)->released && (*it)->taken) {
            it = requests.erase(it);
        } else {
            ++it;
        }
    }
}

namespace {

void takeAnswer(PendingRequest& request, const netsnmp_pdu& pdu) {
    VarBindList& bindings = request.answer.bindings;
    for (netsnmp_variable_list* v = pdu.variables; v; v = v->next_variable) {
        bindings.emplace_back();
        VarBind& vb = bindings.back();
        vb.name = fromNetSnmp(v->name, v->name_length);
        convertValue(v, vb.value);
    }
    request.answer.errorStatus = static_cast<std::int32_t>(pdu.errstat);
    request.answer.errorIndex = static_cast<std::int32_t>(pdu.errindex);
}

}  // namespace

int onRequestEnd(int op, netsnmp_session* session, int, netsnmp_pdu* pdu, void* magic) {
    auto* request = static_cast<PendingRequest*>(magic);
    if (op == NETSNMP_CALLBACK_OP_RESEND || op == NETSNMP_CALLBACK_OP_CONNECT) {
        return 1;  // news only: the request goes on
    }
    // An SNMPv3 agent answers a request it refuses with a Report. net-snmp
    // then either sends the request again (notInTimeWindow, while retries
    // are left) or ends it with OP_SEC_ERROR right after this call.
    if (op == NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE && pdu && pdu->command == SNMP_MSG_REPORT &&
        session && session->version == SNMP_VERSION_3) {
        return 1;
    }
    // After an answer, a security failure or the end of its time, net-snmp
    // lets go of the request; after other ends it may not, so it is kept
    // until the close.
    if (op == NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE || op == NETSNMP_CALLBACK_OP_TIMED_OUT ||
        op == NETSNMP_CALLBACK_OP_SEC_ERROR) {
        request->released = true;
    }
    if (request->ended) {
        return 1;
    }
    request->ended = true;
    request->how = op;
    if (op == NETSNMP_CALLBACK_OP_SEC_ERROR) {
        request->securityError = pdu ? snmpv3_get_report_type(pdu) : SNMPERR_UNKNOWN_REPORT;
        if (session && session->s_snmp_errno == SNMPERR_NOT_IN_TIME_WINDOW) {
            request->securityError = SNMPERR_NOT_IN_TIME_WINDOW;
        }
        return 1;
    }
    if (op == NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE && pdu) {
        request->answerPdu = pdu->command;
        if (pdu->command == SNMP_MSG_RESPONSE && !request->taken) {
            takeAnswer(*request, *pdu);
        }
    }
    return 1;
}

int onSessionMessage(int op, netsnmp_session*, int reqid, netsnmp_pdu* pdu, void* magic) {
    auto* inbox = static_cast<Inbox*>(magic);
    if (!inbox) {
        return 1;
    }
    for (auto& request : inbox->requests) {
        if (request->ended) {
            continue;
        }
        if (op == NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE && pdu && request->reqid == reqid) {
            request->ended = true;
            request->how = PendingRequest::kWrongPdu;
            request->answerPdu = pdu->command;
        } else if (op == NETSNMP_CALLBACK_OP_DISCONNECT) {
            request->ended = true;
            request->how = op;
        }
    }
    return 1;
}

}  // namespace orv::snmp::detail
