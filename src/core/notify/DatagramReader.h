// Inside the receiver only: a receiver's reading of datagrams that come from
// elsewhere than the network (the fuzz target's bytes). The session is set up
// as each listener's, with the same hooks, users and community filter, over a
// transport without a socket: what the receiver would deliver, count or send
// back for a datagram, this reader does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "notify/Notification.h"
#include "notify/Receiver.h"

namespace orv::notify::detail {

// What one datagram came to.
struct DatagramResult {
    // Delivered: none, or the notification the datagram carried.
    std::vector<Notification> notifications;
    // What it added to the counts of drops and of informs that came again.
    DropCounts drops;
    std::uint64_t duplicates = 0;
    // Datagrams sent back to the sender: an inform's Response, a Report to
    // an SNMPv3 sender that learns this engine.
    std::size_t answers = 0;
};

class DatagramReader {
public:
    // The users (put into net-snmp's USM user table until the reader ends),
    // communities and learning of engine IDs of `settings`; its port and
    // addresses are not used. The SNMP library must be set up.
    explicit DatagramReader(const ReceiverSettings& settings);
    ~DatagramReader();
    DatagramReader(const DatagramReader&) = delete;
    DatagramReader& operator=(const DatagramReader&) = delete;

    // Empty, or why the reader cannot read (a user that cannot be taken).
    const std::string& error() const { return m_error; }

    // Reads `datagram` as sent from 127.0.0.1:`sourcePort`. What the reader
    // keeps between datagrams stays, as in a receiver: the informs seen
    // lately, the engine IDs learnt.
    DatagramResult read(const std::string& datagram, std::uint16_t sourcePort = 16162);

    struct Private;

private:
    std::unique_ptr<NotificationReceiver::Counters> m_counters;
    std::unique_ptr<NotificationReceiver::State> m_state;
    std::unique_ptr<Private> m_private;
    std::string m_error;
};

}  // namespace orv::notify::detail
