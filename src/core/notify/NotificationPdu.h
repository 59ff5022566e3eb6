// Inside the receiver only: a notification PDU that net-snmp has read, as
// our Notification. With snmp::detail::lockNetSnmp held.
#pragma once

#include <cstddef>
#include <string>

#include "notify/Notification.h"

struct snmp_pdu;

namespace orv::notify::detail {

// The bytes at `data` as a string; empty for null.
std::string bytesOf(const void* data, std::size_t length);

// Whether the PDU is a notification in a message of a version that has it:
// an SNMPv1 Trap-PDU in an SNMPv1 message, an SNMPv2-Trap-PDU or
// InformRequest in an SNMPv2c or SNMPv3 one. Requests, responses, reports
// and PDUs of the other versions are not.
bool isNotification(const snmp_pdu& pdu);

// The PDU's sender, version, community or user, trap OID and bindings (a
// v1 trap in its v2 form), received now.
Notification toNotification(const snmp_pdu& pdu);

}  // namespace orv::notify::detail
