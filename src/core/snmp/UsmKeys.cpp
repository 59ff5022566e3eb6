/*
 * Derives an SNMPv3 session's keys from its passphrases and keeps net-snmp's user table in step
 * with them. makeKeys hashes the passphrases into keys that fit no engine yet (Ku), useKeys copies
 * those into a session, and clearKeys wipes them from one. Once a session knows its agent's engine
 * ID, dropStaleUsers reads the keys back from it, localises them and removes users that differ,
 * except held ones. The table and the set of held users are both shared by the process.
 */
#include "snmp/UsmKeys.h"

#include <net-snmp/library/transform_oids.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

namespace orv::snmp::detail {

namespace {

// N is deduced from the array, so the length fits the table; a plain pointer would not compile.
// The result owns nothing.
template <std::size_t N>
ProtocolOid protocolOid(const oid (&id)[N]) {
    return ProtocolOid{id, N};
}

// A null id means that the protocol is not in this build of net-snmp or is unknown, and makeKeys
// turns it into a message. With MD5 disabled, for instance, its case is gone and Md5 reaches the
// default.
ProtocolOid authProtocolOid(AuthProtocol protocol) {
    switch (protocol) {
#ifndef NETSNMP_DISABLE_MD5
        case AuthProtocol::Md5:
            return protocolOid(usmHMACMD5AuthProtocol);
#endif
        case AuthProtocol::Sha:
            return protocolOid(usmHMACSHA1AuthProtocol);
        case AuthProtocol::Sha224:
            return protocolOid(usmHMAC128SHA224AuthProtocol);
        case AuthProtocol::Sha256:
            return protocolOid(usmHMAC192SHA256AuthProtocol);
        case AuthProtocol::Sha384:
            return protocolOid(usmHMAC256SHA384AuthProtocol);
        case AuthProtocol::Sha512:
            return protocolOid(usmHMAC384SHA512AuthProtocol);
        default:
            return ProtocolOid{};
    }
}

// AES-192 and AES-256 exist only when net-snmp is built with the draft ciphers; otherwise they end
// in the null id, as in authProtocolOid.
ProtocolOid privProtocolOid(PrivProtocol protocol) {
    switch (protocol) {
#ifndef NETSNMP_DISABLE_DES
        case PrivProtocol::Des:
            return protocolOid(usmDESPrivProtocol);
#endif
        case PrivProtocol::Aes:
            return protocolOid(usmAESPrivProtocol);
#ifdef NETSNMP_DRAFT_BLUMENTHAL_AES_04
        case PrivProtocol::Aes192:
            return protocolOid(usmAES192PrivProtocol);
        case PrivProtocol::Aes256:
            return protocolOid(usmAES256PrivProtocol);
#endif
        default:
            return ProtocolOid{};
    }
}

// A null id on either side counts as different, even when both are null.
bool sameOid(const oid* id, std::size_t length, const ProtocolOid& protocol) {
    return id && protocol.id && snmp_oid_compare(id, length, protocol.id, protocol.length) == 0;
}

// Whether a user that net-snmp keeps for an engine holds what a session with
// `keys` would give it: the same protocols, and the same keys localised for
// that engine. A noAuthNoPriv session uses none of them.
bool cachedUserMatches(const usmUser& user, const MasterKeys& keys) {
    // Comes first because such a session brings no keys to localise, so the comparisons below
    // would have nothing to go by.
    if (keys.level == SecurityLevel::NoAuthNoPriv) {
        return true;
    }
    if (!sameOid(user.authProtocol, user.authProtocolLen, keys.auth)) {
        return false;
    }
    // generate_kul reads kul.length as the room in the buffer and sets it to the bytes written, 16
    // for MD5 or 20 for SHA-1. The stored key must have exactly that length before memcmp may read
    // it.
    KeyBuffer kul;
    if (generate_kul(keys.auth.id, static_cast<u_int>(keys.auth.length), user.engineID,
                     user.engineIDLen, keys.authKu.bytes, keys.authKu.length, kul.bytes,
                     &kul.length) != SNMPERR_SUCCESS ||
        !user.authKey || user.authKeyLen != kul.length ||
        std::memcmp(user.authKey, kul.bytes, kul.length) != 0) {
        return false;
    }
    if (keys.level != SecurityLevel::AuthPriv) {
        return true;
    }
    if (!sameOid(user.privProtocol, user.privProtocolLen, keys.priv)) {
        return false;
    }
    // The privacy key is localised with the authentication protocol's hash,
    // and extended beyond that where the cipher needs more (AES-192, AES-256).
    KeyBuffer privKul;
    // Compares only the hash output: with SHA-1 and AES-256 the stored key has 32 bytes, of which
    // the first 20 are checked. The length test also keeps memcmp inside the stored key.
    return generate_kul(keys.auth.id, static_cast<u_int>(keys.auth.length), user.engineID,
                        user.engineIDLen, keys.privKu.bytes, keys.privKu.length, privKul.bytes,
                        &privKul.length) == SNMPERR_SUCCESS &&
           user.privKey && user.privKeyLen >= privKul.length &&
           std::memcmp(user.privKey, privKul.bytes, privKul.length) == 0;
}

// The session's keys as makeKeys made them (Ku), to be localised for each
// user's engine as net-snmp does.
void keysOf(const netsnmp_session& s, MasterKeys& keys) {
    keys.level = s.securityLevel == SNMP_SEC_LEVEL_AUTHPRIV     ? SecurityLevel::AuthPriv
                 : s.securityLevel == SNMP_SEC_LEVEL_AUTHNOPRIV ? SecurityLevel::AuthNoPriv
                                                                : SecurityLevel::NoAuthNoPriv;
    // The ids are borrowed from the session, while the key bytes are copies that KeyBuffer's
    // destructor wipes.
    keys.auth = ProtocolOid{s.securityAuthProto, s.securityAuthProtoLen};
    keys.authKu.length = std::min(s.securityAuthKeyLen, sizeof(keys.authKu.bytes));
    std::memcpy(keys.authKu.bytes, s.securityAuthKey, keys.authKu.length);
    keys.priv = ProtocolOid{s.securityPrivProto, s.securityPrivProtoLen};
    keys.privKu.length = std::min(s.securityPrivKeyLen, sizeof(keys.privKu.bytes));
    std::memcpy(keys.privKu.bytes, s.securityPrivKey, keys.privKu.length);
}

// The users of notification receivers (under lockNetSnmp).
std::set<const usmUser*>& heldUsers() {
    // Holds addresses only. A user freed without releaseUser would leave its address behind, and a
    // later user allocated there would be exempt too.
    static std::set<const usmUser*> users;
    return users;
}

}  // namespace

bool userHasKeysOf(const usmUser& user, const netsnmp_session& s) {
    MasterKeys keys;
    keysOf(s, keys);
    return cachedUserMatches(user, keys);
}

// A set, not a counter: holding a user twice changes nothing, and one release ends it.
void holdUser(const usmUser* user) {
    heldUsers().insert(user);
}

void releaseUser(const usmUser* user) {
    heldUsers().erase(user);
}

void dropStaleUsers(const netsnmp_session& s) {
    // Before discovery the session has no engine ID to compare, so the table stays untouched.
    if (!s.securityName || !s.securityEngineID || s.securityEngineIDLen == 0) {
        return;
    }
    MasterKeys keys;
    keysOf(s, keys);
    const std::string name(s.securityName, s.securityNameLen);
    usmUser* user = usm_get_userList();
    while (user) {
        // Read now, because the user may be freed below.
        usmUser* next = user->next;
        // The cheap tests run first, with the ID lengths compared before memcmp reads that many
        // bytes. cachedUserMatches comes last because it has to hash.
        if (user->secName && name == user->secName && user->engineIDLen == s.securityEngineIDLen &&
            user->engineID &&
            std::memcmp(user->engineID, s.securityEngineID, s.securityEngineIDLen) == 0 &&
            heldUsers().count(user) == 0 && !cachedUserMatches(*user, keys)) {
            usm_remove_user(user);
            // The user is already out of the list; without its links, freeing it cannot reach its
            // former neighbours.
            user->next = nullptr;
            user->prev = nullptr;
            usm_free_user(user);  // overwrites its keys
        }
        user = next;
    }
}

// The caller owns the returned request. A user added here stays in the table after the request is
// gone, so later calls find it and return early.
netsnmp_pdu* makeEngineProbe() {
    netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_GET);
    if (!pdu) {
        return nullptr;
    }
    pdu->version = SNMP_VERSION_3;
    pdu->securityName = strdup("");
    pdu->securityNameLen = 0;
    pdu->securityLevel = SNMP_SEC_LEVEL_NOAUTH;
    pdu->securityModel = SNMP_SEC_MODEL_USM;
    if (!pdu->securityName) {
        snmp_free_pdu(pdu);
        return nullptr;
    }
    if (usm_get_user(nullptr, 0, pdu->securityName)) {
        return pdu;
    }
    // calloc leaves the engine ID null with length 0, which is what the lookup above searches for.
    auto* user = static_cast<usmUser*>(calloc(1, sizeof(usmUser)));
    if (user) {
        user->name = strdup("");
        user->secName = strdup("");
        user->authProtocolLen = OID_LENGTH(usmNoAuthProtocol);
        user->authProtocol = snmp_duplicate_objid(usmNoAuthProtocol, user->authProtocolLen);
        user->privProtocolLen = OID_LENGTH(usmNoPrivProtocol);
        user->privProtocol = snmp_duplicate_objid(usmNoPrivProtocol, user->privProtocolLen);
    }
    // One test covers all the allocations, as usm_free_user releases whichever fields were made.
    // The user is not in the table yet, so no entry is left pointing at freed memory.
    if (!user || !user->name || !user->secName || !user->authProtocol || !user->privProtocol) {
        usm_free_user(user);
        snmp_free_pdu(pdu);
        return nullptr;
    }
    usm_add_user(user);
    return pdu;
}

// Turns the passphrases that the level uses into keys (Ku) in `s` and
// `keys`; the protocols the level does not use are none. Empty on success,
// else why not.
std::string makeKeys(const SessionOptions& options, netsnmp_session& s, MasterKeys& keys) {
    keys.level = options.securityLevel;
    // On this path keys.auth and keys.priv keep their null ids, which is how useKeys later knows
    // to set no protocols.
    if (!options.usesAuthentication()) {
        s.securityAuthProto = usmNoAuthProtocol;
        s.securityAuthProtoLen = OID_LENGTH(usmNoAuthProtocol);
        s.securityPrivProto = usmNoPrivProtocol;
        s.securityPrivProtoLen = OID_LENGTH(usmNoPrivProtocol);
        return std::string();
    }
    keys.auth = authProtocolOid(options.authProtocol);
    if (!keys.auth.id) {
        return std::string("The authentication protocol ") +
               authProtocolName(options.authProtocol) + " is not available here.";
    }
    // Tested ahead of the minimum length so that a missing passphrase gets advice on where to type
    // it.
    if (options.authPassphrase.size() == 0) {
        return "There is no authentication passphrase for this user: type it in Action > Agent "
               "Settings.";
    }
    // The size is in bytes, so a letter that takes two bytes in UTF-8 counts twice.
    if (options.authPassphrase.size() < kMinPassphraseLength) {
        return "The authentication passphrase is shorter than " +
               std::to_string(kMinPassphraseLength) + " bytes (UTF-8), the least that USM takes.";
    }
    // generate_Ku takes the capacity from here and replaces it with the key's length, which the
    // copy below relies on.
    keys.authKu.length = sizeof(keys.authKu.bytes);
    if (generate_Ku(keys.auth.id, static_cast<u_int>(keys.auth.length),
                    reinterpret_cast<const u_char*>(options.authPassphrase.data()),
                    options.authPassphrase.size(), keys.authKu.bytes,
                    &keys.authKu.length) != SNMPERR_SUCCESS) {
        return std::string("No ") + authProtocolName(options.authProtocol) +
               " key could be made from the authentication passphrase.";
    }
    // The session's field is not const, hence the cast. It points into net-snmp's own table, which
    // must be neither changed nor freed.
    s.securityAuthProto = const_cast<oid*>(keys.auth.id);
    s.securityAuthProtoLen = keys.auth.length;
    std::memcpy(s.securityAuthKey, keys.authKu.bytes, keys.authKu.length);
    s.securityAuthKeyLen = keys.authKu.length;

    if (!options.usesPrivacy()) {
        s.securityPrivProto = usmNoPrivProtocol;
        s.securityPrivProtoLen = OID_LENGTH(usmNoPrivProtocol);
        return std::string();
    }
    // A failure from here on leaves the authentication key in `s`, where clearKeys can wipe it.
    keys.priv = privProtocolOid(options.privProtocol);
    if (!keys.priv.id) {
        return std::string("The privacy protocol ") + privProtocolName(options.privProtocol) +
               " is not available here.";
    }
    if (options.privPassphrase.size() == 0) {
        return "There is no privacy passphrase for this user: type it in Action > Agent Settings.";
    }
    if (options.privPassphrase.size() < kMinPassphraseLength) {
        return "The privacy passphrase is shorter than " + std::to_string(kMinPassphraseLength) +
               " bytes (UTF-8), the least that USM takes.";
    }
    // The privacy key comes from its passphrase by the authentication
    // protocol's hash.
    keys.privKu.length = sizeof(keys.privKu.bytes);
    // The key is as long as the hash output, 20 bytes with SHA-1 even for AES-256; it grows only
    // when it is localised.
    if (generate_Ku(keys.auth.id, static_cast<u_int>(keys.auth.length),
                    reinterpret_cast<const u_char*>(options.privPassphrase.data()),
                    options.privPassphrase.size(), keys.privKu.bytes,
                    &keys.privKu.length) != SNMPERR_SUCCESS) {
        return std::string("No ") + privProtocolName(options.privProtocol) +
               " key could be made from the privacy passphrase.";
    }
    s.securityPrivProto = const_cast<oid*>(keys.priv.id);
    s.securityPrivProtoLen = keys.priv.length;
    std::memcpy(s.securityPrivKey, keys.privKu.bytes, keys.privKu.length);
    s.securityPrivKeyLen = keys.privKu.length;
    return std::string();
}

// Starts from no protocols and then sets those whose id is not null, so `s` keeps no protocol from
// an earlier use. The security level is left to the caller.
void useKeys(const MasterKeys& keys, netsnmp_session& s) {
    s.securityAuthProto = usmNoAuthProtocol;
    s.securityAuthProtoLen = OID_LENGTH(usmNoAuthProtocol);
    s.securityPrivProto = usmNoPrivProtocol;
    s.securityPrivProtoLen = OID_LENGTH(usmNoPrivProtocol);
    if (keys.auth.id) {
        s.securityAuthProto = const_cast<oid*>(keys.auth.id);
        s.securityAuthProtoLen = keys.auth.length;
        std::memcpy(s.securityAuthKey, keys.authKu.bytes, keys.authKu.length);
        s.securityAuthKeyLen = keys.authKu.length;
    }
    if (keys.priv.id) {
        s.securityPrivProto = const_cast<oid*>(keys.priv.id);
        s.securityPrivProtoLen = keys.priv.length;
        std::memcpy(s.securityPrivKey, keys.privKu.bytes, keys.privKu.length);
        s.securityPrivKeyLen = keys.privKu.length;
    }
}

// Wipes the whole arrays, not just the used length. explicit_bzero is used because a compiler may
// drop a memset of memory that is not read again. The protocols stay set.
void clearKeys(netsnmp_session& s) {
    explicit_bzero(s.securityAuthKey, sizeof(s.securityAuthKey));
    explicit_bzero(s.securityPrivKey, sizeof(s.securityPrivKey));
    s.securityAuthKeyLen = 0;
    s.securityPrivKeyLen = 0;
}

// A code that is not listed, such as SNMPERR_TIMEOUT, gives false.
bool isSecurityError(int snmpErrno) {
    switch (snmpErrno) {
        case SNMPERR_BAD_ENG_ID:
        case SNMPERR_BAD_SEC_NAME:
        case SNMPERR_BAD_SEC_LEVEL:
        case SNMPERR_UNKNOWN_SEC_MODEL:
        case SNMPERR_UNKNOWN_ENG_ID:
        case SNMPERR_UNKNOWN_USER_NAME:
        case SNMPERR_UNSUPPORTED_SEC_LEVEL:
        case SNMPERR_AUTHENTICATION_FAILURE:
        case SNMPERR_NOT_IN_TIME_WINDOW:
        case SNMPERR_DECRYPTION_ERR:
        case SNMPERR_SC_GENERAL_FAILURE:
        case SNMPERR_SC_NOT_CONFIGURED:
        case SNMPERR_KT_NOT_AVAILABLE:
        case SNMPERR_USM_GENERICERROR:
        case SNMPERR_USM_UNKNOWNSECURITYNAME:
        case SNMPERR_USM_UNSUPPORTEDSECURITYLEVEL:
        case SNMPERR_USM_ENCRYPTIONERROR:
        case SNMPERR_USM_AUTHENTICATIONFAILURE:
        case SNMPERR_USM_PARSEERROR:
        case SNMPERR_USM_UNKNOWNENGINEID:
        case SNMPERR_USM_NOTINTIMEWINDOW:
        case SNMPERR_USM_DECRYPTIONERROR:
            return true;
        default:
            return false;
    }
}

}  // namespace orv::snmp::detail
