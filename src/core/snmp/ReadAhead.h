// The rules by which a session reads a GetNext chain ahead with GetBulk: when
// a GetBulk is worth sending and how many bindings it asks for, which of its
// bindings continue the chain, when the next one goes out before it is
// needed, and when the session falls back to plain GetNext for good. It holds
// the bindings fetched ahead. No I/O: the session sends, waits and measures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "snmp/Types.h"

namespace orv::snmp {

class ReadAhead {
public:
    // GetBulk sizes: the first one asks for a few bindings, each further one
    // for twice as many, up to a cap; an answer that grows large stops the
    // growth or halves it, so that answers stay well under the UDP limit (and
    // under what agents are willing to send in one datagram).
    static constexpr int kFirstRepetitions = 8;
    static constexpr int kMaxRepetitions = 64;
    static constexpr std::size_t kBulkAnswerBytes = 16000;
    // Timing: an agent whose GetNext takes longer than kSlowGetNextNs gets a
    // first GetBulk of two only. When such an agent takes longer than
    // kNoticeableNs for a GetBulk answer and a binding costs more than half a
    // GetNext (it spends its time per binding, not on the round trip), GetBulk
    // gains nothing and holds rows back: the session goes on with plain
    // GetNext. The size grows only while an answer takes no longer than two
    // GetNexts and a bit.
    static constexpr std::int64_t kSlowGetNextNs = 10'000'000;
    static constexpr std::int64_t kNoticeableNs = 50'000'000;
    static constexpr std::int64_t kGrowSlackNs = 20'000'000;

    // What taking a GetBulk answer in gave.
    struct Intake {
        bool usable = false;     // at least one binding continues the chain
        bool sendAhead = false;  // the next GetBulk should go out now
    };

    // On by default; off, no request continues a chain.
    void setEnabled(bool on) { m_enabled = on; }
    bool enabled() const { return m_enabled; }

    // The largest max-repetitions a GetBulk may ask for (kMaxRepetitions
    // unless set; at least 1). A cap below kFirstRepetitions is also the
    // size of the first GetBulk.
    void setCap(int cap);
    int cap() const { return m_cap; }

    // True once GetBulk has been given up for errors, unusable answers or
    // no answer.
    bool fallback() const { return m_broken; }
    // True when the agent itself refused GetBulk: an error status, or
    // bindings that cannot continue the chain (not a lost answer).
    bool refused() const { return m_refused; }
    // The largest max-repetitions that got no tooBig, once one did; 0 before.
    int ceiling() const { return m_ceiling; }
    // GetBulk brings this agent no speed.
    bool useless() const { return m_useless; }
    // Either of the two above: a chain goes on with plain GetNexts.
    bool plainOnly() const { return m_broken || m_useless; }

    // Whether a request of `pduType` with `names` continues the chain: a
    // GetNext of one binding asking for the successor of the name that was
    // just returned.
    bool continues(std::uint8_t pduType, const VarBindList& names) const;
    bool hasBuffered() const { return !m_buffered.empty(); }
    std::size_t buffered() const { return m_buffered.size(); }
    // Whether the chain is likely to go on past the bindings fetched ahead: it
    // has gone past its first GetBulk, the last answer did not reach the end
    // of the agent's view, and GetBulk is still of use. Then the next GetBulk
    // may go out before it is needed.
    bool goesOn() const { return m_bulksTaken >= 2 && !m_ended && !m_broken && !m_useless; }

    // Notes the answer a request of the chain got. False when it cannot
    // continue a chain (not one binding, or an error status): the caller then
    // drops the chain.
    bool remember(const Response& response);
    // Forgets the chain: the bindings fetched ahead and the name last returned.
    void drop();
    // Gives GetBulk up for the rest of the session: it went unanswered.
    void fallBack() { m_broken = true; }
    // Gives GetBulk up for the rest of the session: the agent refused it.
    void refuse() { m_broken = m_refused = true; }
    // The agent answered a GetBulk that asked for `askedRepetitions` with
    // tooBig: later ones ask for half as many, and never more than that.
    // False when there is nothing left to halve (the agent refused GetBulk).
    bool takeTooBig(int askedRepetitions);

    // How long the last plain request took from send to answer.
    void notePlainAnswer(std::int64_t ns) { m_getNextNs = ns; }

    // The max-repetitions of a GetBulk that goes out now. The first GetBulk
    // of a session to an agent that is slow to answer a GetNext asks for two.
    int nextRepetitions();

    // Takes in the answer to a GetBulk that asked for `askedRepetitions`
    // successors of `from` (the last binding fetched ahead, or the name just
    // returned when none is left), which took `tookNs` of waiting (0: it was
    // in before it was needed). Keeps the bindings that a GetNext chain gets:
    // names that go up, each one after the one before; endOfMibView ends the
    // chain and carries the name before it, as a GetNext would. Anything else
    // that does not fit ends the use of GetBulk once the good part has been
    // handed out; an answer that adds nothing does so at once. Adjusts the
    // size of the next GetBulk and notes an agent for which GetBulk is useless.
    Intake takeBulk(const Oid& from, VarBindList answer, int askedRepetitions, std::int64_t tookNs);

    // The next binding fetched ahead, as the answer to the GetNext that asks
    // for it (endOfMibView as error status 2 at index 1). Only while hasBuffered().
    Response take();
    // The name of the last binding fetched ahead: where the next GetBulk starts.
    const Oid& lastBuffered() const { return m_buffered.back().name; }
    // The binding that take() gives next, or null when none is buffered.
    const VarBind* peek() const { return m_buffered.empty() ? nullptr : &m_buffered.front(); }

private:
    bool m_enabled = true;
    bool m_broken = false;
    bool m_refused = false;
    int m_ceiling = 0;
    bool m_useless = false;
    bool m_askedBefore = false;    // a GetBulk has gone out in this session
    std::int64_t m_getNextNs = 0;  // how long the last plain GetNext took
    bool m_haveLast = false;       // m_lastName holds the name just returned
    Oid m_lastName;
    std::deque<VarBind> m_buffered;         // the bindings that follow m_lastName, in order
    int m_repetitions = kFirstRepetitions;  // max-repetitions of the next GetBulk
    int m_cap = kMaxRepetitions;            // ... and its upper bound
    int m_bulksTaken = 0;                   // GetBulk answers taken in for the current chain
    bool m_ended = false;                   // ... the last of which reached endOfMibView
};

}  // namespace orv::snmp
