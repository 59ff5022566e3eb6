/*
 * Keeps the receiver's SNMPv3 users in net-snmp's user table. add checks each user's credentials,
 * makes its master keys once and has addFor enter it for each engine. learn takes the same path
 * later for an engine that was not configured, with the keys already stored. addFor lists in
 * m_added just the records it created itself, and forget and removeAll give back what is on that
 * list, through drop. A record that the table held before is therefore never freed here.
 */
#include "notify/ReceiverUsers.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <algorithm>

#include "snmp/UsmKeys.h"

namespace orv::notify {

namespace {

int netSnmpLevel(snmp::SecurityLevel level) {
    switch (level) {
        case snmp::SecurityLevel::AuthNoPriv:
            return SNMP_SEC_LEVEL_AUTHNOPRIV;
        case snmp::SecurityLevel::AuthPriv:
            return SNMP_SEC_LEVEL_AUTHPRIV;
        default:
            return SNMP_SEC_LEVEL_NOAUTH;
    }
}

}  // namespace

std::string localEngine() {
    u_char buffer[SNMP_MAX_ENG_SIZE];
    // The length is passed on explicitly because an engine ID is binary and may hold zero bytes. A
    // length of 0 gives an empty string, which add skips.
    const std::size_t length = snmpv3_get_engineID(buffer, sizeof buffer);
    return std::string(reinterpret_cast<const char*>(buffer), length);
}

std::string checkTrapUser(const snmp::SessionOptions& options) {
    const std::string& name = options.securityName;
    if (name.empty()) {
        return "An SNMPv3 user of the notification receiver has no name.";
    }
    // addFor looks the user up by a C string, which would end at the zero character and so match a
    // shorter name.
    if (name.find('\0') != std::string::npos) {
        return "The SNMPv3 user name holds a zero character.";
    }
    const std::string who = "The SNMPv3 user " + name;
    snmp::SessionOptions v3 = options;
    v3.version = snmp::Version::V3;
    if (v3.usesAuthentication() && v3.authPassphrase.size() < snmp::kMinPassphraseLength) {
        return who + " has an authentication passphrase shorter than " +
               std::to_string(snmp::kMinPassphraseLength) +
               " bytes (UTF-8), the least that USM takes.";
    }
    if (v3.usesPrivacy() && v3.privPassphrase.size() < snmp::kMinPassphraseLength) {
        return who + " has a privacy passphrase shorter than " +
               std::to_string(snmp::kMinPassphraseLength) +
               " bytes (UTF-8), the least that USM takes.";
    }
    return std::string();
}

ReceiverUsers::ReceiverUsers() = default;

// Defined here because the header only declares MasterKeys, and the unique_ptr in User needs the
// whole type to delete it. The table is not touched: records leave it through forget or removeAll.
ReceiverUsers::~ReceiverUsers() = default;

// Stops at the first error. Users and records entered before it stay until removeAll.
std::string ReceiverUsers::add(const std::vector<TrapUser>& users) {
    const std::string local = localEngine();
    for (const TrapUser& trapUser : users) {
        std::string error = checkTrapUser(trapUser.credentials);
        if (!error.empty()) {
            return error;
        }
        User user;
        user.name = trapUser.credentials.securityName;
        user.level = trapUser.credentials.securityLevel;
        user.keys = std::make_unique<snmp::detail::MasterKeys>();
        snmp::SessionOptions v3 = trapUser.credentials;
        v3.version = snmp::Version::V3;
        netsnmp_session s;
        snmp_sess_init(&s);
        error = snmp::detail::makeKeys(v3, s, *user.keys);
        // Comes before the error is tested, so that the session's keys are cleared after a failure
        // too.
        snmp::detail::clearKeys(s);
        if (!error.empty()) {
            return "The SNMPv3 user " + user.name + ": " + error;
        }
        // `user` is moved from here on, hence m_users.back() below.
        m_users.push_back(std::move(user));
        std::vector<std::string> engines = trapUser.engineIds;
        // Two configured engine IDs make three addFor calls. An engine listed twice finds its own
        // record the second time and adds nothing.
        engines.push_back(local);
        for (const std::string& engine : engines) {
            if (engine.empty()) {
                continue;
            }
            error = addFor(m_users.back(), engine);
            if (!error.empty()) {
                return error;
            }
        }
    }
    return std::string();
}

void* ReceiverUsers::learn(const std::string& name, const std::string& engineId) {
    auto found = std::find_if(m_users.begin(), m_users.end(),
                              [&name](const User& user) { return user.name == name; });
    // addFor also succeeds when the table already has the user, without adding a record. The count
    // tells the two apart, so a non-null result is always a new record, which the caller may hand
    // to forget.
    const std::size_t before = m_added.size();
    if (found == m_users.end() || !addFor(*found, engineId).empty() || m_added.size() == before) {
        return nullptr;
    }
    return m_added.back();
}

void ReceiverUsers::forget(void* record) {
    auto found = std::find(m_added.begin(), m_added.end(), record);
    if (found == m_added.end()) {
        return;
    }
    // Off the list before it is freed, or removeAll would free it a second time.
    m_added.erase(found);
    drop(record);
}

void ReceiverUsers::drop(void* record) {
    auto* user = static_cast<usmUser*>(record);
    snmp::detail::releaseUser(user);
    usm_remove_user(user);
    // usm_free_user relinks the neighbours of a record that still has links, so the stale ones are
    // cleared first.
    user->next = nullptr;
    user->prev = nullptr;
    usm_free_user(user);  // overwrites its keys
}

std::string ReceiverUsers::addFor(const User& user, const std::string& engineId) {
    // net-snmp makes a user from a session's settings: its name, level,
    // protocols and keys (Ku), localised for the session's engine.
    netsnmp_session s;
    snmp_sess_init(&s);
    // The session holds plain pointers into these two copies, so they must live until the function
    // returns.
    std::string name = user.name;
    std::string engine = engineId;
    s.version = SNMP_VERSION_3;
    s.securityModel = SNMP_SEC_MODEL_USM;
    s.securityName = name.data();
    s.securityNameLen = name.size();
    s.securityLevel = netSnmpLevel(user.level);
    s.securityEngineID = reinterpret_cast<u_char*>(engine.data());
    s.securityEngineIDLen = engine.size();
    snmp::detail::useKeys(*user.keys, s);
    std::string error;
    auto* engineBytes = reinterpret_cast<const u_char*>(engine.data());
    if (usmUser* existing = usm_get_user(engineBytes, engine.size(), name.data())) {
        // A user of the same name for that engine: one added by a query
        // session with the same credentials is shared; with other
        // credentials it stays as it is for the session that uses it.
        const bool ours = std::find(m_added.begin(), m_added.end(), existing) != m_added.end();
        if (ours && !snmp::detail::userHasKeysOf(*existing, s)) {
            error = "The SNMPv3 user " + name + " is configured twice with other passphrases.";
        }
    } else if (usm_create_user_from_session(&s) == SNMPERR_SUCCESS) {
        // Creating the user does not hand back its record, so it is looked up again.
        if (usmUser* made = usm_get_user(engineBytes, engine.size(), name.data())) {
            snmp::detail::holdUser(made);
            m_added.push_back(made);
        } else {
            error = "The SNMPv3 user " + name + " could not be added.";
        }
    } else {
        error = "The SNMPv3 user " + name + " could not be added.";
    }
    snmp::detail::clearKeys(s);
    return error;
}

void ReceiverUsers::removeAll() {
    for (void* added : m_added) {
        drop(added);
    }
    m_added.clear();
    m_users.clear();
}

}  // namespace orv::notify
