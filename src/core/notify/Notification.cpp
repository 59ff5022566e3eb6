/*
 * Translates SNMPv1 traps into SNMPv2 form, so that code further on meets a single shape of
 * notification. v1TrapOid derives the trap's identity, and v1ToV2Bindings puts it with the time in
 * front of the trap's own bindings and adds the v1 header fields behind them.
 */
#include "notify/Notification.h"

#include <algorithm>

namespace orv::notify {

namespace oids {
const snmp::Oid kSysUpTime0{1, 3, 6, 1, 2, 1, 1, 3, 0};
const snmp::Oid kSnmpTrapOid0{1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};
const snmp::Oid kSnmpTraps{1, 3, 6, 1, 6, 3, 1, 1, 5};
const snmp::Oid kSnmpTrapEnterprise0{1, 3, 6, 1, 6, 3, 1, 1, 4, 3, 0};
const snmp::Oid kSnmpTrapAddress0{1, 3, 6, 1, 6, 3, 18, 1, 3, 0};
const snmp::Oid kSnmpTrapCommunity0{1, 3, 6, 1, 6, 3, 18, 1, 4, 0};
}  // namespace oids

namespace {

// Generic values from 0 up to but not including this one have a standard trap OID.
constexpr std::int32_t kEnterpriseSpecific = 6;

bool holds(const snmp::VarBindList& bindings, const snmp::Oid& name) {
    return std::any_of(bindings.begin(), bindings.end(),
                       [&name](const snmp::VarBind& vb) { return vb.name == name; });
}

snmp::VarBind objectBinding(const snmp::Oid& name, const snmp::Oid& value) {
    snmp::VarBind vb{name, snmp::Value{}};
    vb.value.type = snmp::kObjectId;
    vb.value.object = value;
    return vb;
}

snmp::VarBind bytesBinding(const snmp::Oid& name, std::uint8_t type, const std::string& bytes) {
    snmp::VarBind vb{name, snmp::Value{}};
    vb.value.type = type;
    vb.value.bytes = bytes;
    return vb;
}

}  // namespace

snmp::Oid v1TrapOid(const V1Trap& trap) {
    // A linkDown trap has generic value 2 and becomes snmpTraps.3, that is 1.3.6.1.6.3.1.1.5.3.
    if (trap.genericTrap >= 0 && trap.genericTrap < kEnterpriseSpecific) {
        snmp::Oid id = oids::kSnmpTraps;
        id.push_back(static_cast<std::uint32_t>(trap.genericTrap + 1));
        return id;
    }
    // Enterprise E with specific value 5 gives E.0.5. Negative or unknown generic values take this
    // way too.
    snmp::Oid id = trap.enterprise;
    id.push_back(0);
    id.push_back(static_cast<std::uint32_t>(trap.specificTrap));
    return id;
}

snmp::VarBindList v1ToV2Bindings(const V1Trap& trap) {
    snmp::VarBindList out;
    // Room for the two bindings in front and up to three behind.
    out.reserve(trap.bindings.size() + 5);
    snmp::VarBind upTime{oids::kSysUpTime0, snmp::Value{}};
    upTime.value.type = snmp::kTimeTicks;
    upTime.value.unsigned32 = trap.timeStamp;
    out.push_back(std::move(upTime));
    out.push_back(objectBinding(oids::kSnmpTrapOid0, v1TrapOid(trap)));
    out.insert(out.end(), trap.bindings.begin(), trap.bindings.end());
    // An object that the trap already carries keeps the trap's value, and no second binding of
    // that name is added.
    if (!holds(trap.bindings, oids::kSnmpTrapAddress0)) {
        out.push_back(bytesBinding(oids::kSnmpTrapAddress0, snmp::kIpAddress, trap.agentAddress));
    }
    if (!holds(trap.bindings, oids::kSnmpTrapCommunity0)) {
        out.push_back(bytesBinding(oids::kSnmpTrapCommunity0, snmp::kOctetString, trap.community));
    }
    if (!holds(trap.bindings, oids::kSnmpTrapEnterprise0)) {
        out.push_back(objectBinding(oids::kSnmpTrapEnterprise0, trap.enterprise));
    }
    return out;
}

}  // namespace orv::notify
