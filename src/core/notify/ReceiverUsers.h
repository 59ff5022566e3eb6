// Inside the receiver only: the SNMPv3 users of a notification receiver in
// net-snmp's USM user table, which the query sessions share. Each one is
// added for the engine IDs of its senders (traps) and for this program's
// own engine ID (informs); the receiver removes exactly the users it added
// and no other. Every call with snmp::detail::lockNetSnmp held.
#pragma once

#include <string>
#include <vector>

#include "notify/Receiver.h"

namespace orv::notify {

class ReceiverUsers {
public:
    ReceiverUsers() = default;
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
    std::string addFor(const snmp::SessionOptions& credentials, const std::string& engineId);
    static void drop(void* record);

    std::vector<TrapUser> m_users;
    std::vector<void*> m_added;  // net-snmp's usmUser records
};

// Why the credentials of a receiver's user cannot be used, or empty.
std::string checkTrapUser(const snmp::SessionOptions& credentials);

}  // namespace orv::notify
