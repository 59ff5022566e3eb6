// The samples of a watch: per object a series of answers and gaps over the
// last 24 hours, with the rate of a counter, the change since the last
// answer, counter wraps and agent restarts. Fed with the polls of a
// WatchPoller on the owner's thread; not thread-safe by itself.
#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "snmp/Types.h"
#include "watch/WatchTypes.h"

namespace orv::watch {

// Whether values of this tag count up and are drawn as a rate:
// Counter32 and Counter64.
bool isCounter(std::uint8_t type);
// Whether values of this tag are numbers that a graph can draw: the
// counters, Gauge32, Unsigned32, INTEGER and TimeTicks.
bool isDrawable(std::uint8_t type);
// The number of a drawable value (a Counter64 above 2^53 rounded); 0 for others.
double numberOf(const snmp::Value& value);
// A value as a watch shows and exports it: a number in all its digits (a
// Counter64 too), anything else as the result list renders it.
QString rawValueText(const snmp::Value& value);
// An interface's octet counter (ifInOctets, ifOutOctets, ifHCInOctets,
// ifHCOutOctets of any interface): its rate can be shown in bits per second.
bool isInterfaceOctetCounter(const snmp::Oid& oid);

// What the answer `after` says beside the one before it.
struct Comparison {
    // Per second, over the time between the two answers: counters only.
    std::optional<double> rate;
    // after - before: numbers of the same type only; for a counter the
    // count across a wrap.
    std::optional<double> change;
    // A counter passed its top (2^32 or 2^64) between the two answers.
    bool wrapped = false;
    // The agent restarted between the two answers (sysUpTime went back):
    // no rate and no change.
    bool restarted = false;
    // A Counter64 went back too far to have wrapped (more than 2^63): it was
    // cleared, or the agent restarted without sysUpTime saying so. No rate
    // and no change.
    bool reset = false;
};

// Compares two answers of one object, `seconds` apart by the monotonic
// clock, with the agent's sysUpTime at each (when it answered it).
// A counter that is lower than before has wrapped, once, unless sysUpTime
// went back too: then the agent restarted, and there is no rate. A Counter64
// has wrapped only when it is less than 2^63 ahead across its top; else it
// was reset. A sysUpTime
// that went back also counts as a restart when the counter went up. A rate
// needs a time between the answers above 0; values of another type than
// before (or not numbers) give no change.
Comparison compareAnswers(const snmp::Value& before, const snmp::Value& after, double seconds,
                          std::optional<std::uint32_t> upTimeBefore,
                          std::optional<std::uint32_t> upTimeAfter);

// One point of a series: an answer, or a gap (a poll without a value for
// the object: a timeout, an error, noSuchObject, ...). A day of samples at
// a second is many: a number is kept in the sample itself, a value of
// another type and a gap's reason are shared with the sample before when
// they are the same.
struct Sample {
    qint64 wallMs = 0;
    qint64 monotonicNs = 0;
    std::optional<double> rate;
    std::optional<double> change;
    bool gap = false;
    bool wrapped = false;
    bool restarted = false;
    bool reset = false;

    // The answer's value (answers only).
    snmp::Value value() const;
    // Why there is no value (gaps only).
    QString reason() const;
    std::uint8_t type() const { return m_type; }
    // The number of a drawable answer, as numberOf gives it.
    double number() const;
    bool drawable() const { return !gap && isDrawable(m_type); }

private:
    friend class Series;
    struct Shared {
        snmp::Value value;
        QString reason;
    };
    std::uint8_t m_type = 0;
    // A number's bits: INTEGER sign-extended, the others as they are.
    std::uint64_t m_number = 0;
    std::shared_ptr<const Shared> m_shared;  // a value that is no number, or the reason
};

// The samples of one object.
class Series {
public:
    explicit Series(snmp::Oid oid);

    const snmp::Oid& oid() const { return m_oid; }
    // Its rate can be shown in bits per second (8 per octet).
    bool bitsPerSecond() const { return m_bits; }
    // The rate of a sample in the unit that the series shows: bits per
    // second for an interface octet counter, else per second.
    std::optional<double> shownRate(const Sample& sample) const;

    // Oldest first.
    const std::deque<Sample>& samples() const { return m_samples; }
    // The latest answer (not a gap), or null.
    const Sample* lastAnswer() const;
    // Polls without a value for this object, and the reason of the last one.
    int failures() const { return m_failures; }
    const QString& lastFailure() const { return m_lastFailure; }
    // Counter wraps and agent restarts seen.
    int wraps() const { return m_wraps; }
    int restarts() const { return m_restarts; }

    // Adds the sample of one poll; `upTime` is the agent's sysUpTime in that poll.
    const Sample& add(const Reading& reading, std::optional<std::uint32_t> upTime);
    // Drops the samples taken more than `keep` before `nowNs` (monotonic).
    void trim(qint64 nowNs, std::chrono::nanoseconds keep = kKeepSamples);

private:
    snmp::Oid m_oid;
    bool m_bits = false;
    std::deque<Sample> m_samples;
    int m_failures = 0;
    QString m_lastFailure;
    int m_wraps = 0;
    int m_restarts = 0;
    // The last answer and the sysUpTime of its poll, for the next comparison.
    std::optional<snmp::Value> m_previous;
    qint64 m_previousNs = 0;
    std::optional<std::uint32_t> m_previousUpTime;
};

// The series of all objects of one watch.
class WatchData {
public:
    explicit WatchData(const std::vector<snmp::Oid>& objects,
                       std::chrono::nanoseconds keep = kKeepSamples);

    const std::vector<Series>& series() const { return m_series; }
    // The polls taken in.
    quint64 polls() const { return m_polls; }

    // Adds a sample to every series (a poll with another number of readings
    // than there are objects is ignored), then drops the samples older than
    // the time kept, counted back from the newest reading.
    void add(const PollResult& poll);

private:
    std::vector<Series> m_series;
    std::chrono::nanoseconds m_keep;
    quint64 m_polls = 0;
};

}  // namespace orv::watch
