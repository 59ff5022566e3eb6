/*
 * Serves a chain of single-name GetNext requests from GetBulk answers fetched ahead. remember()
 * keeps the name of a good answer, and continues() recognises the request that goes on from it.
 * takeBulk() checks and queues the bindings and adapts the next size to the answer's bytes and
 * time; take() hands them out singly.
 */
#include "snmp/ReadAhead.h"

#include <algorithm>
#include <utility>

namespace orv::snmp {

namespace {

// About what a binding takes in an answer.
std::size_t wireSize(const VarBind& vb) {
    return 8 + vb.name.size() * 2 + vb.value.bytes.size() + vb.value.object.size() * 2;
}

}  // namespace

bool ReadAhead::continues(std::uint8_t pduType, const VarBindList& names) const {
    return m_enabled && pduType == kGetNextRequest && names.size() == 1 && m_haveLast &&
           names.front().name == m_lastName;
}

bool ReadAhead::remember(const Response& response) {
    if (response.bindings.size() != 1 || response.errorStatus != 0) {
        return false;
    }
    m_lastName = response.bindings.front().name;
    m_haveLast = true;
    return true;
}

// Size and cap are kept, so the next chain starts with what this one learnt.
void ReadAhead::drop() {
    m_buffered.clear();
    m_haveLast = false;
    m_bulksTaken = 0;
    m_ended = false;
}

void ReadAhead::setCap(int cap) {
    m_cap = cap < 1 ? 1 : cap;
    if (m_repetitions > m_cap) {
        m_repetitions = m_cap;
    }
}

int ReadAhead::nextRepetitions() {
    // Only the very first GetBulk starts this small, after a slow GetNext.
    if (!m_askedBefore && m_getNextNs > kSlowGetNextNs) {
        m_repetitions = std::min(2, m_cap);
    }
    m_askedBefore = true;
    return m_repetitions;
}

ReadAhead::Intake ReadAhead::takeBulk(const Oid& from, VarBindList answer, int askedRepetitions,
                                      std::int64_t tookNs) {
    std::size_t bytes = 0;
    bool ended = false;
    const std::size_t before = m_buffered.size();
    const Oid* previous = &from;
    for (VarBind& vb : answer) {
        const std::uint8_t type = vb.value.type;
        if (type == kEndOfMibView) {
            // The end marker takes the name it was reached from; bindings after it are dropped.
            vb.name = *previous;
            m_buffered.push_back(std::move(vb));
            ended = true;
            break;
        }
        // Names must strictly rise, starting above `from`; a repeated one could make the walk
        // loop.
        if (isException(type) || oidCmp(vb.name, *previous) <= 0) {
            refuse();
            break;
        }
        bytes += wireSize(vb);
        m_buffered.push_back(std::move(vb));
        previous = &m_buffered.back().name;
    }
    if (m_buffered.size() == before) {
        refuse();
        return Intake{};
    }
    const std::int64_t got = static_cast<std::int64_t>(answer.size());
    // For 10 bindings, a GetBulk slower than five GetNexts counts as no gain.
    if (m_getNextNs > kSlowGetNextNs && tookNs > kNoticeableNs &&
        tookNs > got * (m_getNextNs / 2)) {
        m_useless = true;
    }
    const int asked = askedRepetitions;
    if (bytes > kBulkAnswerBytes) {
        m_repetitions = asked > 1 ? asked / 2 : 1;
    } else if (bytes * 2 <= kBulkAnswerBytes && asked < m_cap && got >= asked &&
               tookNs <= 2 * m_getNextNs + kGrowSlackNs) {
        // With a cap of 50, 20 grows to 40, then 40 to 50, never past the cap.
        m_repetitions = asked > m_cap / 2 ? m_cap : asked * 2;
    }
    // A chain that has gone on past its first GetBulk is likely to go on: the
    // next GetBulk goes out now.
    ++m_bulksTaken;
    m_ended = ended;
    Intake intake;
    intake.usable = true;
    intake.sendAhead = goesOn();
    return intake;
}

bool ReadAhead::takeTooBig(int askedRepetitions) {
    if (askedRepetitions <= 1) {
        refuse();
        return false;
    }
    // A tooBig at 25 makes 12 the ceiling, cap and next size.
    m_ceiling = askedRepetitions / 2;
    setCap(m_ceiling);
    m_repetitions = m_ceiling;
    return true;
}

// Needs a non-empty buffer. An exception becomes error status 2 (noSuchName) at index 1, as an
// SNMPv1 agent ends a walk.
Response ReadAhead::take() {
    Response response;
    response.bindings.push_back(std::move(m_buffered.front()));
    m_buffered.pop_front();
    const bool end = isException(response.bindings.front().value.type);
    response.errorStatus = end ? 2 : 0;
    response.errorIndex = end ? 1 : 0;
    return response;
}

}  // namespace orv::snmp
