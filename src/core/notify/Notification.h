// A notification as the receiver hands it over: who sent it, how, and its
// bindings in SNMPv2 form (an SNMPv1 Trap-PDU translated as RFC 3584 section
// 3.1 does), all as plain values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "snmp/SessionOptions.h"
#include "snmp/Types.h"

namespace orv::notify {

// The PDU that carried a notification: an SNMPv1 Trap-PDU or SNMPv2-Trap-PDU
// (Trap), or an InformRequest, which the receiver has answered.
enum class NotificationKind : std::int32_t { Trap = 1, Inform = 2 };

struct Notification {
    // When it was taken in: milliseconds since 1970-01-01 UTC.
    std::int64_t receivedMs = 0;
    // Where it came from: the sender's address as text ("192.0.2.7",
    // "2001:db8::7", without brackets) and its UDP port.
    std::string sourceAddress;
    std::uint16_t sourcePort = 0;
    snmp::Version version = snmp::Version::V2c;
    NotificationKind kind = NotificationKind::Trap;
    // v1 and v2c: the community it came with.
    std::string community;
    // v3: the USM user (security name), the authoritative engine's ID as
    // bytes (the sender's for a trap, this receiver's for an inform), and
    // the context name.
    std::string user;
    std::string engineId;
    std::string contextName;
    // The value of snmpTrapOID.0: which notification this is. Empty only for
    // an SNMPv2 notification that came without snmpTrapOID.0.
    snmp::Oid trapOid;
    // The bindings in SNMPv2 form: sysUpTime.0 and snmpTrapOID.0 first, then
    // the notification's own objects.
    snmp::VarBindList bindings;
    // The MIB names, when the receiver names its notifications
    // (NotificationReceiver::setMibTree): of trapOid ("IF-MIB::linkDown")
    // and of each binding, in the same order ("IF-MIB::ifIndex.3"); empty
    // where the MIB has none. Otherwise trapName is empty and bindingNames
    // holds nothing.
    std::string trapName;
    std::vector<std::string> bindingNames;
};

// The objects every notification of SNMPv2 form carries, and those that RFC
// 3584 appends to a translated SNMPv1 trap.
namespace oids {
extern const snmp::Oid kSysUpTime0;           // 1.3.6.1.2.1.1.3.0
extern const snmp::Oid kSnmpTrapOid0;         // 1.3.6.1.6.3.1.1.4.1.0
extern const snmp::Oid kSnmpTraps;            // 1.3.6.1.6.3.1.1.5 (coldStart is .1)
extern const snmp::Oid kSnmpTrapEnterprise0;  // 1.3.6.1.6.3.1.1.4.3.0
extern const snmp::Oid kSnmpTrapAddress0;     // 1.3.6.1.6.3.18.1.3.0
extern const snmp::Oid kSnmpTrapCommunity0;   // 1.3.6.1.6.3.18.1.4.0
}  // namespace oids

// The fields of an SNMPv1 Trap-PDU and the community it came with.
struct V1Trap {
    snmp::Oid enterprise;
    std::string agentAddress;  // the agent-addr: four bytes of an IPv4 address
    std::int32_t genericTrap = 0;
    std::int32_t specificTrap = 0;
    std::uint32_t timeStamp = 0;  // TimeTicks
    std::string community;
    snmp::VarBindList bindings;
};

// snmpTrapOID.0 of an SNMPv1 trap (RFC 3584, 3.1 (1) and (2)): for a generic
// trap 0 to 5 (coldStart ... egpNeighborLoss), snmpTraps.(generic + 1); for
// enterpriseSpecific (6) and any other value, enterprise.0.specific.
snmp::Oid v1TrapOid(const V1Trap& trap);

// Its bindings in SNMPv2 form (RFC 3584, 3.1 (3)): sysUpTime.0 (the
// time-stamp), snmpTrapOID.0, the trap's own bindings, then snmpTrapAddress.0
// (agent-addr), snmpTrapCommunity.0 (the community) and snmpTrapEnterprise.0
// (enterprise), each unless the trap's bindings hold it already.
snmp::VarBindList v1ToV2Bindings(const V1Trap& trap);

}  // namespace orv::notify
