// Inside the receiver only: the SNMPv3 users of a notification receiver in
// net-snmp's USM user table, which the query sessions share. Each one is
// added for the engine IDs of its senders (traps) and for this program's
// own engine ID (informs); the receiver removes exactly the users it added
// and no other. Every call with snmp::detail::lockNetSnmp held.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "notify/Receiver.h"

namespace orv::snmp::detail {
struct MasterKeys;
}

namespace orv::notify {

class ReceiverUsers {
public:
    ReceiverUsers();
    ~ReceiverUsers();
    ReceiverUsers(const ReceiverUsers&) = delete;
    ReceiverUsers& operator=(const ReceiverUsers&) = delete;

    // Adds each user for its engines and the local one. A user that the
    // table holds already for an engine with the same protocols and keys (a
    // query session's) is used as it is, and stays when the receiver stops.
    // Empty, or why a user cannot be taken.
    std::string add(const std::vector<TrapUser>& users);
    // Adds the configured user `name` for the engine `engineId` (a trap's
    // sender): the user's record, or null when no user has that name or it
    // cannot be added.
    void* learn(const std::string& name, const std::string& engineId);
    // Takes a record that learn added out of the table again.
    void forget(void* record);
    // Takes the users this receiver added out of the table and forgets the
    // credentials.
    void removeAll();

private:
    // A configured user: its keys are made from its passphrases once, when
    // it is added, and localised for each engine (a hash, where making them
    // takes a megabyte of hashing), so that a flood of traps that name it
    // costs little.
    struct User {
        std::string name;
        snmp::SecurityLevel level = snmp::SecurityLevel::NoAuthNoPriv;
        std::unique_ptr<snmp::detail::MasterKeys> keys;
    };

    std::string addFor(const User& user, const std::string& engineId);
    static void drop(void* record);

    std::vector<User> m_users;
    std::vector<void*> m_added;  // net-snmp's usmUser records
};

// This program's engine ID (bytes), which v3 informs are sent to.
std::string localEngine();

// Why the credentials of a receiver's user cannot be used, or empty.
std::string checkTrapUser(const snmp::SessionOptions& credentials);

}  // namespace orv::notify
