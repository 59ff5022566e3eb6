/*
 * Turns each poll's readings into per-object histories and works out what changed between one
 * answer and the next. WatchData::add hands reading i, with the poll's shared sysUpTime, to series
 * i, then trims all series against one common time. Series::add packs the reading into a Sample
 * and calls compareAnswers against the last answer it remembers, which it keeps apart from the
 * stored samples. Sample::value, number and reason unpack what was stored, so their casts must
 * mirror those in Series::add.
 */
#include "watch/WatchSeries.h"

#include <algorithm>

#include <utility>
#include "render/Render.h"

namespace orv::watch {

namespace {

constexpr double kTwoTo32 = 4294967296.0;
constexpr std::uint64_t kHalfOf64 = std::uint64_t(1) << 63;

// The columns of the interface tables whose values are octet counts.
const snmp::Oid kIfInOctets{1, 3, 6, 1, 2, 1, 2, 2, 1, 10};
const snmp::Oid kIfOutOctets{1, 3, 6, 1, 2, 1, 2, 2, 1, 16};
const snmp::Oid kIfHcInOctets{1, 3, 6, 1, 2, 1, 31, 1, 1, 1, 6};
const snmp::Oid kIfHcOutOctets{1, 3, 6, 1, 2, 1, 31, 1, 1, 1, 10};

// An instance of `column` with a single index (the ifIndex).
bool isInstanceOf(const snmp::Oid& oid, const snmp::Oid& column) {
    // The size test must come first: it guarantees that oid has at least as many parts as column
    // before std::equal reads them. A column of 10 parts matches only an oid of 11.
    return oid.size() == column.size() + 1 && std::equal(column.begin(), column.end(), oid.begin());
}

}  // namespace

bool isCounter(std::uint8_t type) {
    return type == snmp::kCounter32 || type == snmp::kCounter64;
}

bool isDrawable(std::uint8_t type) {
    switch (type) {
        case snmp::kInteger:
        case snmp::kCounter32:
        case snmp::kGauge32:
        case snmp::kUnsigned32:
        case snmp::kTimeTicks:
        case snmp::kCounter64:
            return true;
        default:
            return false;
    }
}

double numberOf(const snmp::Value& value) {
    switch (value.type) {
        case snmp::kInteger:
            return value.number;
        case snmp::kCounter32:
        case snmp::kGauge32:
        case snmp::kUnsigned32:
        case snmp::kTimeTicks:
            return value.unsigned32;
        case snmp::kCounter64:
            return static_cast<double>(value.counter64);
        default:
            return 0;
    }
}

QString rawValueText(const snmp::Value& value) {
    switch (value.type) {
        case snmp::kInteger:
            return QString::number(value.number);
        case snmp::kCounter32:
        case snmp::kGauge32:
        case snmp::kUnsigned32:
        case snmp::kTimeTicks:
            return QString::number(value.unsigned32);
        case snmp::kCounter64:
            return QString::number(value.counter64);
        default:
            return valueText(value);
    }
}

bool isInterfaceOctetCounter(const snmp::Oid& oid) {
    return isInstanceOf(oid, kIfInOctets) || isInstanceOf(oid, kIfOutOctets) ||
           isInstanceOf(oid, kIfHcInOctets) || isInstanceOf(oid, kIfHcOutOctets);
}

Comparison compareAnswers(const snmp::Value& before, const snmp::Value& after, double seconds,
                          std::optional<std::uint32_t> upTimeBefore,
                          std::optional<std::uint32_t> upTimeAfter) {
    Comparison result;
    // Set before the type checks, so a restart is also reported for text values and for a changed
    // type. Without a sysUpTime on both sides it stays false.
    result.restarted = upTimeBefore && upTimeAfter && *upTimeAfter < *upTimeBefore;
    if (before.type != after.type || !isDrawable(after.type)) {
        return result;
    }
    if (!isCounter(after.type)) {
        // The subtraction is done in double, so a falling gauge gives a negative change instead of
        // an unsigned wrap: 10 to 3 gives -7.
        result.change = numberOf(after) - numberOf(before);
        return result;
    }
    // A counter's count from one answer to the next means nothing across a
    // restart of the agent: it started again from any value.
    if (result.restarted) {
        return result;
    }
    double count = 0;
    if (after.type == snmp::kCounter32) {
        if (after.unsigned32 >= before.unsigned32) {
            count = after.unsigned32 - before.unsigned32;
        } else {
            result.wrapped = true;
            // Starting from the double constant keeps the sum out of 32-bit arithmetic. From
            // 4294967290 to 5 it is 4294967296 - 4294967290 + 5 = 11.
            count = kTwoTo32 - before.unsigned32 + after.unsigned32;
        }
    } else {
        // Unsigned arithmetic counts across 2^64 by itself.
        const std::uint64_t ahead = after.counter64 - before.counter64;
        // From 2^64 - 10 to 5, ahead is 15: a wrap. From 1000 down to 200, ahead is 2^64 - 800,
        // above 2^63, so it is taken as a reset.
        if (after.counter64 < before.counter64 && ahead > kHalfOf64) {
            result.reset = true;
            return result;
        }
        result.wrapped = after.counter64 < before.counter64;
        count = static_cast<double>(ahead);
    }
    result.change = count;
    // Two answers with the same time keep their change but get no rate, which avoids a division by
    // zero.
    if (seconds > 0) {
        result.rate = count / seconds;
    }
    return result;
}

// Reads m_oid, not the parameter, which has been moved from by then. This relies on m_oid being
// declared before m_bits.
Series::Series(snmp::Oid oid) : m_oid(std::move(oid)), m_bits(isInterfaceOctetCounter(m_oid)) {}

std::optional<double> Series::shownRate(const Sample& sample) const {
    if (!sample.rate) {
        return std::nullopt;
    }
    return m_bits ? *sample.rate * 8 : *sample.rate;
}

const Sample* Series::lastAnswer() const {
    // Searches from the newest end, so it passes only the gaps since the last answer. The pointer
    // refers into m_samples and is valid until trim drops that sample.
    for (auto it = m_samples.rbegin(); it != m_samples.rend(); ++it) {
        if (!it->gap) {
            return &*it;
        }
    }
    return nullptr;
}

snmp::Value Sample::value() const {
    // Must precede the m_shared test, because a gap's m_shared holds a reason and only an empty
    // value.
    if (gap) {
        return snmp::Value();
    }
    if (m_shared) {
        return m_shared->value;
    }
    snmp::Value value;
    value.type = m_type;
    switch (m_type) {
        case snmp::kInteger:
            value.number = static_cast<std::int32_t>(static_cast<std::int64_t>(m_number));
            break;
        case snmp::kCounter64:
            value.counter64 = m_number;
            break;
        default:
            // Only 32-bit unsigned types get here, as other non-numbers were returned from
            // m_shared, so the cast loses nothing.
            value.unsigned32 = static_cast<std::uint32_t>(m_number);
            break;
    }
    return value;
}

double Sample::number() const {
    switch (m_type) {
        case snmp::kInteger:
            return static_cast<double>(static_cast<std::int64_t>(m_number));
        case snmp::kCounter32:
        case snmp::kGauge32:
        case snmp::kUnsigned32:
        case snmp::kTimeTicks:
        case snmp::kCounter64:
            return static_cast<double>(m_number);
        default:
            return 0;
    }
}

QString Sample::reason() const {
    return gap && m_shared ? m_shared->reason : QString();
}

const Sample& Series::add(const Reading& reading, std::optional<std::uint32_t> upTime) {
    Sample sample;
    sample.wallMs = reading.wallMs;
    sample.monotonicNs = reading.monotonicNs;
    const Sample* before = m_samples.empty() ? nullptr : &m_samples.back();
    if (!reading.answered()) {
        sample.gap = true;
        // During a long outage with one unchanging reason, all its gaps point to a single stored
        // string.
        if (before && before->gap && before->m_shared &&
            before->m_shared->reason == reading.reason) {
            sample.m_shared = before->m_shared;
        } else {
            sample.m_shared =
                std::make_shared<const Sample::Shared>(Sample::Shared{{}, reading.reason});
        }
        ++m_failures;
        m_lastFailure = reading.reason;
        m_samples.push_back(std::move(sample));
        return m_samples.back();
    }
    const snmp::Value& value = reading.value;
    sample.m_type = value.type;
    if (isDrawable(value.type)) {
        // Widening through int64 keeps the sign: -1 is stored as 64 one bits, and number() and
        // value() cast it back to -1.
        sample.m_number = value.type == snmp::kInteger
                              ? static_cast<std::uint64_t>(static_cast<std::int64_t>(value.number))
                          : value.type == snmp::kCounter64 ? value.counter64
                                                           : value.unsigned32;
    } else {
        // Null after a gap or a number, so sharing needs the directly preceding sample to be a
        // non-numeric answer.
        const snmp::Value* same =
            before && !before->gap && before->m_shared ? &before->m_shared->value : nullptr;
        if (same && same->type == value.type && same->bytes == value.bytes &&
            same->object == value.object && same->number == value.number &&
            same->unsigned32 == value.unsigned32 && same->counter64 == value.counter64) {
            sample.m_shared = before->m_shared;
        } else {
            sample.m_shared = std::make_shared<const Sample::Shared>(Sample::Shared{value, {}});
        }
    }
    // The rate is taken over the time since the last answer, gaps or not.
    if (m_previous) {
        // Subtracts as integers before dividing, so no nanoseconds are lost to rounding of large
        // clock values. With answers at 0 s and 15 s and gaps between, a count of 3000 gives 200
        // per second.
        const double seconds = (sample.monotonicNs - m_previousNs) / 1e9;
        const Comparison c = compareAnswers(*m_previous, value, seconds, m_previousUpTime, upTime);
        sample.rate = c.rate;
        sample.change = c.change;
        sample.wrapped = c.wrapped;
        sample.restarted = c.restarted;
        sample.reset = c.reset;
        m_wraps += c.wrapped ? 1 : 0;
        m_restarts += c.restarted ? 1 : 0;
    }
    // Kept outside m_samples, so the next comparison still works after trim has dropped the
    // sample. Gaps return earlier and leave these three fields alone; they must be updated
    // together, after the comparison has used the old ones.
    m_previous = value;
    m_previousNs = sample.monotonicNs;
    m_previousUpTime = upTime;
    m_samples.push_back(std::move(sample));
    return m_samples.back();
}

void Series::trim(qint64 nowNs, std::chrono::nanoseconds keep) {
    const qint64 oldest = nowNs - static_cast<qint64>(keep.count());
    // Stops at the first sample young enough, which relies on samples being added in time order.
    // One exactly at the limit stays.
    while (!m_samples.empty() && m_samples.front().monotonicNs < oldest) {
        m_samples.pop_front();
    }
}

WatchData::WatchData(const std::vector<snmp::Oid>& objects, std::chrono::nanoseconds keep)
    : m_keep(keep) {
    m_series.reserve(objects.size());
    for (const snmp::Oid& oid : objects) {
        m_series.emplace_back(oid);
    }
}

void WatchData::add(const PollResult& poll) {
    // Readings are matched to series by index alone, so a poll of another size is dropped whole,
    // before m_polls or any series changes.
    if (poll.readings.size() != m_series.size()) {
        return;
    }
    ++m_polls;
    qint64 newest = 0;
    for (std::size_t i = 0; i < m_series.size(); ++i) {
        m_series[i].add(poll.readings[i], poll.upTime);
        newest = std::max(newest, poll.readings[i].monotonicNs);
    }
    // A second pass, because newest is known only after all readings are in. Every series is thus
    // cut at the same moment.
    for (Series& series : m_series) {
        series.trim(newest, m_keep);
    }
}

}  // namespace orv::watch
