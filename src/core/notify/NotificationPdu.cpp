/*
 * Copies a PDU that net-snmp has parsed into a Notification that no longer depends on net-snmp's
 * memory. isNotification decides which PDUs qualify; toNotification then reads the sender, the
 * version's own credentials and the bindings. An SNMPv1 trap passes through V1Trap and the
 * translation in v1ToV2Bindings, whereas the other kinds already have their bindings in SNMPv2
 * form.
 */
#include "notify/NotificationPdu.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "snmp/NetSnmpOid.h"
#include "snmp/NetSnmpValue.h"

namespace orv::notify::detail {

namespace {

// The wall clock, because the value is shown as a date; it can jump when the system's clock is
// set.
std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The sender's address and port from what net-snmp's UDP transports keep of
// a datagram: a netsnmp_indexed_addr_pair (IPv4) or a sockaddr_in6 (IPv6),
// both beginning with the sender's socket address.
void sourceOf(const void* data, std::size_t length, Notification& out) {
    // Data that is null or too short for an IPv4 socket address leaves the sender's text empty and
    // the port 0.
    if (!data || length < sizeof(sockaddr_in)) {
        return;
    }
    sa_family_t family = AF_UNSPEC;
    // The data is untyped, so the family and the addresses are copied out with memcpy instead of
    // being read through a cast pointer.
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
    // With an unknown family `text` is still all zeros, so the address becomes empty.
    out.sourceAddress = text;
}

// Keeps the PDU's order and adds one binding for each variable, repeated names included.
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

}  // namespace

// net-snmp's strings come with a length and may hold zero bytes, so the length decides where the
// string ends.
std::string bytesOf(const void* data, std::size_t length) {
    return data && length ? std::string(static_cast<const char*>(data), length) : std::string();
}

bool isNotification(const snmp_pdu& pdu) {
    switch (pdu.command) {
        case SNMP_MSG_TRAP:
            return pdu.version == SNMP_VERSION_1;
        case SNMP_MSG_TRAP2:
        case SNMP_MSG_INFORM:
            return pdu.version == SNMP_VERSION_2c || pdu.version == SNMP_VERSION_3;
        default:
            return false;
    }
}

Notification toNotification(const snmp_pdu& pdu) {
    Notification n;
    n.receivedMs = nowMs();
    // The length is a signed int. Without the max, a negative one would turn into a huge size_t
    // and pass sourceOf's length test.
    sourceOf(pdu.transport_data, static_cast<std::size_t>(std::max(pdu.transport_data_length, 0)),
             n);
    n.kind = pdu.command == SNMP_MSG_INFORM ? NotificationKind::Inform : NotificationKind::Trap;
    if (pdu.version == SNMP_VERSION_3) {
        n.version = snmp::Version::V3;
        n.user = bytesOf(pdu.securityName, pdu.securityNameLen);
        n.engineId = bytesOf(pdu.securityEngineID, pdu.securityEngineIDLen);
        n.contextName = bytesOf(pdu.contextName, pdu.contextNameLen);
    } else {
        // Each version other than 1 and 3 is labelled V2c, so the PDU must be one that
        // isNotification accepts.
        n.version = pdu.version == SNMP_VERSION_1 ? snmp::Version::V1 : snmp::Version::V2c;
        n.community = bytesOf(pdu.community, pdu.community_len);
    }
    // Only an SNMPv1 trap has this command. The community was set above and is copied into the
    // trap, from where it can become a binding.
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
    // Takes the first snmpTrapOID.0 whose value is an object identifier. One with a value of
    // another type is passed over, and trapOid stays empty if no other follows.
    for (const snmp::VarBind& vb : n.bindings) {
        if (vb.name == oids::kSnmpTrapOid0 && vb.value.type == snmp::kObjectId) {
            n.trapOid = vb.value.object;
            break;
        }
    }
    return n;
}

}  // namespace orv::notify::detail
