// The session's read-ahead: a chain of GetNexts answered from bindings
// fetched with GetBulk (the rules are ReadAhead's), the GetBulk sent ahead and
// taken in while the caller takes the rows, and what GetBulk taught about the
// agent.
#include "snmp/Session.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <algorithm>
#include <utility>

#include "snmp/BulkLessons.h"
#include "snmp/Inbox.h"

namespace orv::snmp {

namespace {

// The error status of an answer that would not fit in one message.
constexpr std::int32_t kTooBigStatus = 1;

// While the bindings fetched ahead are taken, the answer to the GetBulk on
// its way is looked for after every so many, and further GetBulks go out
// while fewer than so many bindings are fetched ahead.
constexpr int kLookEvery = 8;
constexpr std::size_t kMostAhead = 4 * ReadAhead::kMaxRepetitions;

}  // namespace

void Session::setBulkEnabled(bool on) {
    m_readAhead.setEnabled(on && m_bulkAllowed);
    dropAhead();
}

void Session::dropAhead() {
    m_readAhead.drop();
    if (m_bulkAhead) {
        // Its answer, if one comes, is read and thrown away.
        m_bulkAhead->taken = true;
        m_bulkAhead = nullptr;
    }
}

void Session::remember(const Response& response) {
    if (!m_readAhead.remember(response)) {
        dropAhead();
    }
}

const VarBind* Session::nextAhead() const {
    return m_readAhead.enabled() ? m_readAhead.peek() : nullptr;
}

Response Session::fromBuffer() {
    Response response = m_readAhead.take();
    ++m_counts.fromBuffer;
    clearError();
    remember(response);
    if (++m_takenSinceLook >= kLookEvery) {
        m_takenSinceLook = 0;
        keepAhead();
    }
    return response;
}

void Session::keepAhead() {
    if (!m_readAhead.hasBuffered()) {
        return;  // the next request waits for what comes in any case
    }
    if (m_bulkAhead) {
        detail::PendingRequest& request = *m_bulkAhead;
        if (!request.ended) {
            readArrived();
        }
        if (!request.ended || request.how != NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE ||
            request.answerPdu != SNMP_MSG_RESPONSE || request.answer.errorStatus != 0) {
            return;
        }
        m_bulkAhead = nullptr;
        request.taken = true;
        m_readAhead.takeBulk(m_bulkAheadFrom, std::move(request.answer.bindings),
                             request.repetitions, 0);
        ++m_counts.takenEarly;
        countAhead();
        if (m_readAhead.refused()) {
            teachLesson();
        }
    }
    if (m_readAhead.goesOn() && m_readAhead.buffered() < kMostAhead && aheadInScope()) {
        sendAhead();
    }
}

void Session::countAhead() {
    m_counts.mostAhead = std::max(m_counts.mostAhead, static_cast<int>(m_readAhead.buffered()));
}

void Session::setWalkScope(const Oid& root) {
    m_walkScope = root;
}

bool Session::aheadInScope() const {
    return m_walkScope.empty() ||
           oidNCmp(m_walkScope, m_readAhead.lastBuffered(), m_walkScope.size()) == 0;
}

std::optional<Response> Session::bulk(std::uint8_t pduType, const VarBindList& names) {
    // Fetch what follows, unless that is on its way already. The GetBulk is
    // sent once, without retries: when it goes unanswered, the GetNext that
    // asks again counts it as its first attempt.
    detail::PendingRequest* request = m_bulkAhead;
    m_bulkAhead = nullptr;
    for (;;) {
        if (!request) {
            const int repetitions = m_readAhead.nextRepetitions();
            ++m_counts.getBulk;
            request = send(SNMP_MSG_GETBULK, names, repetitions);
            if (!request) {
                m_readAhead.fallBack();
                return plain(pduType, names, m_retries);
            }
        }
        const int asked = request->repetitions;
        const std::int64_t sent = request->sent;
        Outcome outcome = await(request, 0);
        request = nullptr;
        if (!outcome.response) {
            m_readAhead.fallBack();
            const std::int32_t left = outcome.timedOut && m_retries > 0 ? m_retries - 1 : m_retries;
            return plain(pduType, names, left);
        }
        // An answer that was in before it was needed kept nothing back.
        const std::int64_t took = outcome.waited ? detail::nowNs() - sent : 0;
        if (outcome.response->errorStatus == kTooBigStatus) {
            // The answer would not fit in the agent's message: ask for fewer.
            ++m_counts.tooBig;
            const bool smaller = m_readAhead.takeTooBig(asked);
            teachLesson();
            if (smaller) {
                continue;
            }
            return plain(pduType, names, m_retries);
        }
        if (outcome.response->errorStatus != 0) {
            m_readAhead.refuse();
            teachLesson();
            return plain(pduType, names, m_retries);
        }
        const ReadAhead::Intake intake = m_readAhead.takeBulk(
            names.front().name, std::move(outcome.response->bindings), asked, took);
        if (m_readAhead.refused()) {
            teachLesson();
        }
        if (!intake.usable) {
            return plain(pduType, names, m_retries);
        }
        countAhead();
        if (intake.sendAhead && aheadInScope()) {
            sendAhead();
        }
        return fromBuffer();
    }
}

void Session::teachLesson() const {
    learnBulkLesson(m_agent, BulkLesson{m_readAhead.refused(), m_readAhead.ceiling()});
}

void Session::sendAhead() {
    m_bulkAheadFrom = m_readAhead.lastBuffered();
    const VarBindList from{VarBind{m_bulkAheadFrom, Value{}}};
    // When it cannot be sent, it is tried again once the bindings run out.
    m_bulkAhead = send(SNMP_MSG_GETBULK, from, m_readAhead.nextRepetitions());
    if (m_bulkAhead) {
        ++m_counts.getBulk;
    }
}

}  // namespace orv::snmp
