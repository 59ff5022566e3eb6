// Inside the SNMP layer only: an SNMPv3 session's keys for net-snmp's USM,
// made from its passphrases, and the users net-snmp keeps for the process.
// Includes net-snmp's headers; no public header includes it.
#pragma once

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <net-snmp/library/keytools.h>
#include <net-snmp/library/snmpusm.h>

#include <string.h>  // explicit_bzero

#include <cstddef>
#include <string>

#include "snmp/SessionOptions.h"

namespace orv::snmp::detail {

// A protocol's object identifier, from net-snmp's own tables.
struct ProtocolOid {
    const oid* id = nullptr;
    std::size_t length = 0;
};

// Key material, overwritten when it goes out of scope.
struct KeyBuffer {
    u_char bytes[USM_AUTH_KU_LEN > USM_PRIV_KU_LEN ? USM_AUTH_KU_LEN : USM_PRIV_KU_LEN] = {};
    std::size_t length = sizeof(bytes);

    KeyBuffer() = default;
    KeyBuffer(const KeyBuffer&) = delete;
    KeyBuffer& operator=(const KeyBuffer&) = delete;
    ~KeyBuffer() { explicit_bzero(bytes, sizeof(bytes)); }
};

// The keys of one SNMPv3 session before they are localised for an engine.
struct MasterKeys {
    SecurityLevel level = SecurityLevel::NoAuthNoPriv;
    ProtocolOid auth;
    KeyBuffer authKu;
    ProtocolOid priv;
    KeyBuffer privKu;
};

// Turns the passphrases that the level uses into keys (Ku) in `s` and
// `keys`; the protocols the level does not use are none. Empty on success,
// else why not.
std::string makeKeys(const SessionOptions& options, netsnmp_session& s, MasterKeys& keys);

// Puts keys that makeKeys made into `s` (its protocols and Ku), as
// makeKeys does, without making them again from the passphrases.
void useKeys(const MasterKeys& keys, netsnmp_session& s);

// Overwrites the keys that `s` holds.
void clearKeys(netsnmp_session& s);

// net-snmp creates a user for each engine from the first session that talks
// to it as that user, and from then on uses that user's keys for every
// session of the process, whatever keys a later session brings. Drops every
// such user of the engine that `s` has just discovered, named as its user,
// whose protocols or keys are not the ones of `s`; net-snmp then creates it
// again from `s` (usm_create_user_from_session). Users of other engines stay
// as they are: sessions to other agents may be using them. The user table is
// the process's: call with lockNetSnmp held.
void dropStaleUsers(const netsnmp_session& s);

// Whether `user` holds the protocols and keys that `s` (with keys made by
// makeKeys) gives a user of that user's engine. Call with lockNetSnmp held.
bool userHasKeysOf(const usmUser& user, const netsnmp_session& s);

// Users that a notification receiver has put into the table for the senders
// it listens to and takes out itself: dropStaleUsers leaves them where they
// are. Call with lockNetSnmp held.
void holdUser(const usmUser* user);
void releaseUser(const usmUser* user);

// The request that asks an agent for its engine ID, as net-snmp's own
// discovery makes it: a Get without bindings from the user "" at
// noAuthNoPriv, which the agent answers with a Report that carries its engine
// ID. Adds the user "" to the user table when it is not there yet, as
// net-snmp does. Null when out of memory. Call with lockNetSnmp held.
netsnmp_pdu* makeEngineProbe();

// Whether net-snmp's error number is one of USM or of the SNMPv3 message
// processing.
bool isSecurityError(int snmpErrno);

}  // namespace orv::snmp::detail
