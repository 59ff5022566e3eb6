// What a watch polls and what one poll brings back: the agent with its
// session options, the objects, and per object the value or the reason it
// has none, with the times of the answer. Plain values, handed from the
// watch's thread to its owner.
#pragma once

#include <QMetaType>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "snmp/SessionOptions.h"
#include "snmp/Types.h"

namespace orv::watch {

// The interval between two polls: from 1 s to 1 h, 5 s unless set.
constexpr std::chrono::milliseconds kMinInterval{1000};
constexpr std::chrono::milliseconds kMaxInterval{3600 * 1000};
constexpr std::chrono::milliseconds kDefaultInterval{5000};
// How long samples are kept: the last 24 hours.
constexpr std::chrono::nanoseconds kKeepSamples{std::chrono::hours(24)};

// The interval brought into the allowed range.
std::chrono::milliseconds clampInterval(std::chrono::milliseconds interval);

// sysUpTime.0, asked for in every poll beside the watched objects (and never
// shown among them): when it goes back, the agent has restarted.
const snmp::Oid& sysUpTimeOid();

// The agent and objects of one watch.
struct WatchTarget {
    // net-snmp's transport syntax, as for Session::open.
    std::string agent;
    // The session's version, community or SNMPv3 user, as a query to the
    // same agent uses them.
    snmp::SessionOptions options;
    std::int32_t timeoutMs = 6000;
    std::int32_t retries = 3;
    std::vector<snmp::Oid> objects;
};

// Why an object has no value in a poll.
enum class Failure : std::uint8_t {
    None,
    Open,       // the session could not be opened: code is an ErrorCode
    Request,    // the request failed (timeout, bad answer, ...): code is an ErrorCode
    Status,     // the agent answered with an error status: code is the status
    Exception,  // the agent answered noSuchObject, noSuchInstance or endOfMibView: code is the tag
};

// One object in one poll: its value, or the failure and the reason in words.
// The times are those of the answer (or of the failure): the wall clock in
// milliseconds since the epoch (for a clock-time axis) and the monotonic
// clock (std::chrono::steady_clock) in nanoseconds, for rates.
struct Reading {
    Failure failure = Failure::None;
    int code = 0;
    QString reason;
    snmp::Value value;
    qint64 wallMs = 0;
    qint64 monotonicNs = 0;

    bool answered() const { return failure == Failure::None; }
};

// One poll: a reading per watched object, in the order of the objects.
struct PollResult {
    quint64 number = 0;  // 1 for the first poll of the watch, then counting up
    std::vector<Reading> readings;
    // sysUpTime.0 in hundredths of a second, when the agent answered it.
    std::optional<std::uint32_t> upTime;
    // The Gets sent for this poll: 1 unless the agent answered tooBig (or
    // refused single objects of an SNMPv1 request).
    int requests = 0;
};

// The clocks as a reading keeps them.
qint64 wallClockMs();
qint64 monotonicNs();

}  // namespace orv::watch

Q_DECLARE_METATYPE(orv::watch::PollResult)
