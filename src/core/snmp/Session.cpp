#include "snmp/Session.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <net-snmp/library/large_fd_set.h>
#include <net-snmp/library/snmpusm.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <utility>

#include "snmp/BulkLessons.h"
#include "snmp/Library.h"
#include "snmp/NetSnmpOid.h"
#include "snmp/NetSnmpValue.h"
#include "snmp/UsmKeys.h"

namespace orv::snmp {

namespace {

std::string errorText(int snmpErrno) {
    const char* text = snmp_api_errstring(snmpErrno);
    return text ? std::string(text) : std::string("unknown error");
}

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The error status of an answer that would not fit in one message.
constexpr std::int32_t kTooBigStatus = 1;

static_assert(kDefaultMaxRepetitions == ReadAhead::kMaxRepetitions,
              "an agent without settings is read ahead as before");

bool hasZero(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

}  // namespace

namespace detail {

// One request on the wire. net-snmp reports its end through onRequestEnd;
// the session reads the outcome when it waits for it.
struct PendingRequest {
    int reqid = 0;
    std::int64_t sent = 0;
    int repetitions = 0;    // max-repetitions of a GetBulk
    bool ended = false;     // the outcome below is known
    bool released = false;  // net-snmp holds no reference to it any more
    bool taken = false;     // the session has read the outcome, or never will
    int how = 0;            // NETSNMP_CALLBACK_OP_..., or kWrongPdu
    int securityError = 0;  // with NETSNMP_CALLBACK_OP_SEC_ERROR: net-snmp's SNMPERR_...
    int answerPdu = 0;      // the PDU type of what came
    Response answer;

    static constexpr int kWrongPdu = 1000;
};

struct Inbox {
    std::deque<std::unique_ptr<PendingRequest>> requests;

    // Frees what neither net-snmp nor the session needs any more.
    void sweep() {
        for (auto it = requests.begin(); it != requests.end();) {
            if ((*it)->released && (*it)->taken) {
                it = requests.erase(it);
            } else {
                ++it;
            }
        }
    }
};

}  // namespace detail

namespace {

int onRequestEnd(int op, netsnmp_session* session, int, netsnmp_pdu* pdu, void* magic) {
    auto* request = static_cast<detail::PendingRequest*>(magic);
    if (op == NETSNMP_CALLBACK_OP_RESEND || op == NETSNMP_CALLBACK_OP_CONNECT) {
        return 1;  // news only: the request goes on
    }
    // An SNMPv3 agent answers a request it refuses with a Report. net-snmp
    // then either sends the request again (notInTimeWindow, while retries
    // are left) or ends it with OP_SEC_ERROR right after this call.
    if (op == NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE && pdu && pdu->command == SNMP_MSG_REPORT &&
        session && session->version == SNMP_VERSION_3) {
        return 1;
    }
    // After an answer, a security failure or the end of its time, net-snmp
    // lets go of the request; after other ends it may not, so it is kept
    // until the close.
    if (op == NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE || op == NETSNMP_CALLBACK_OP_TIMED_OUT ||
        op == NETSNMP_CALLBACK_OP_SEC_ERROR) {
        request->released = true;
    }
    if (request->ended) {
        return 1;
    }
    request->ended = true;
    request->how = op;
    if (op == NETSNMP_CALLBACK_OP_SEC_ERROR) {
        request->securityError = pdu ? snmpv3_get_report_type(pdu) : SNMPERR_UNKNOWN_REPORT;
        if (session && session->s_snmp_errno == SNMPERR_NOT_IN_TIME_WINDOW) {
            request->securityError = SNMPERR_NOT_IN_TIME_WINDOW;
        }
        return 1;
    }
    if (op == NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE && pdu) {
        request->answerPdu = pdu->command;
        if (pdu->command == SNMP_MSG_RESPONSE && !request->taken) {
            VarBindList& bindings = request->answer.bindings;
            for (netsnmp_variable_list* v = pdu->variables; v; v = v->next_variable) {
                bindings.emplace_back();
                VarBind& vb = bindings.back();
                vb.name = detail::fromNetSnmp(v->name, v->name_length);
                detail::convertValue(v, vb.value);
            }
            request->answer.errorStatus = static_cast<std::int32_t>(pdu->errstat);
            request->answer.errorIndex = static_cast<std::int32_t>(pdu->errindex);
        }
    }
    return 1;
}

// What reaches the session but is no answer to a request: a message of
// another PDU type with a request's id ends that request as unusable; a
// closed connection ends every request.
int onSessionMessage(int op, netsnmp_session*, int reqid, netsnmp_pdu* pdu, void* magic) {
    auto* inbox = static_cast<detail::Inbox*>(magic);
    if (!inbox) {
        return 1;
    }
    for (auto& request : inbox->requests) {
        if (request->ended) {
            continue;
        }
        if (op == NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE && pdu && request->reqid == reqid) {
            request->ended = true;
            request->how = detail::PendingRequest::kWrongPdu;
            request->answerPdu = pdu->command;
        } else if (op == NETSNMP_CALLBACK_OP_DISCONNECT) {
            request->ended = true;
            request->how = op;
        }
    }
    return 1;
}

OpenResult openFailure(int code, std::string reason) {
    OpenResult result;
    result.error.code = code;
    result.error.reason = std::move(reason);
    return result;
}

}  // namespace

OpenResult Session::open(const std::string& agent, const std::string& community,
                         std::int32_t timeoutMs, std::int32_t retries) {
    return open(agent, SessionOptions::v2c(community), timeoutMs, retries);
}

OpenResult Session::open(const std::string& agent, const SessionOptions& options,
                         std::int32_t timeoutMs, std::int32_t retries) {
    if (!isInitialised()) {
        return openFailure(kErrNotInitialised, "The SNMP library has not been set up.");
    }
    const bool v3 = options.version == Version::V3;
    if (v3) {
        if (hasZero(agent) || hasZero(options.securityName) || hasZero(options.contextName)) {
            return openFailure(kErrBadAgent,
                               "The agent, user or context text holds a zero character.");
        }
        if (options.securityName.empty()) {
            return openFailure(kErrInternal, "SNMPv3 needs a user name.");
        }
    } else if (hasZero(agent) || hasZero(options.community)) {
        return openFailure(kErrBadAgent, "The agent or community text holds a zero character.");
    }
    netsnmp_session s;
    snmp_sess_init(&s);
    std::string peer = agent;
    s.peername = peer.data();
    std::string comm = options.community;
    std::string name = options.securityName;
    std::string context = options.contextName;
    detail::MasterKeys keys;
    switch (options.version) {
        case Version::V1:
            s.version = SNMP_VERSION_1;
            break;
        case Version::V3:
            s.version = SNMP_VERSION_3;
            break;
        default:
            s.version = SNMP_VERSION_2c;
            break;
    }
    if (v3) {
        s.securityModel = SNMP_SEC_MODEL_USM;
        s.securityName = name.data();
        s.securityNameLen = name.size();
        s.contextName = context.data();
        s.contextNameLen = context.size();
        switch (options.securityLevel) {
            case SecurityLevel::AuthNoPriv:
                s.securityLevel = SNMP_SEC_LEVEL_AUTHNOPRIV;
                break;
            case SecurityLevel::AuthPriv:
                s.securityLevel = SNMP_SEC_LEVEL_AUTHPRIV;
                break;
            default:
                s.securityLevel = SNMP_SEC_LEVEL_NOAUTH;
                break;
        }
        const std::string keyError = detail::makeKeys(options, s, keys);
        if (!keyError.empty()) {
            detail::clearKeys(s);
            return openFailure(kErrInternal, keyError);
        }
        detail::dropStaleUsers(name, keys);
    } else {
        s.community = reinterpret_cast<u_char*>(comm.data());
        s.community_len = comm.size();
    }
    s.timeout = static_cast<long>(timeoutMs) * 1000L;
    s.retries = retries;
    auto inbox = std::make_unique<detail::Inbox>();
    s.callback = &onSessionMessage;
    s.callback_magic = inbox.get();

    void* handle = snmp_sess_open(&s);
    detail::clearKeys(s);  // the session has its own copy
    if (!handle) {
        int clib = 0;
        int serr = 0;
        char* msg = nullptr;
        snmp_error(&s, &clib, &serr, &msg);
        const int code = serr == SNMPERR_BAD_ADDRESS || serr == SNMPERR_BAD_SENDTO || serr == 0
                             ? kErrBadAgent
                             : kErrSessionOpen;
        std::string reason;
        if (code == kErrBadAgent) {
            reason = "Cannot reach agent '" + agent + "': no such host or address.";
        } else {
            reason = "Cannot open a session to '" + agent +
                     "': " + (msg ? std::string(msg) : errorText(serr)) + ".";
        }
        std::free(msg);
        return openFailure(code, std::move(reason));
    }
    OpenResult result;
    result.session.reset(new Session());
    Session& session = *result.session;
    session.m_handle = handle;
    session.m_inbox = std::move(inbox);
    session.m_agent = agent;
    session.m_timeoutMs = timeoutMs;
    session.m_retries = retries;
    session.m_version = options.version;
    if (v3) {
        session.m_securityLevel = options.securityLevel;
        session.m_securityName = options.securityName;
        session.m_contextName = options.contextName;
    }
    const int cap = options.bulkCap();
    session.m_bulkAllowed = cap > 0;
    session.m_readAhead.setEnabled(cap > 0);
    if (cap > 0) {
        // What an earlier session of this run learnt about the agent text.
        const BulkLesson lesson = bulkLesson(agent);
        session.m_readAhead.setCap(lesson.ceiling > 0 ? std::min(cap, lesson.ceiling) : cap);
        if (lesson.getNextOnly) {
            session.m_readAhead.refuse();
        }
    }
    return result;
}

Session::~Session() {
    // Closing may still report on requests; the inbox outlives it.
    if (m_handle) {
        if (netsnmp_session* settings = snmp_sess_session(m_handle)) {
            detail::clearKeys(*settings);
        }
        snmp_sess_close(m_handle);
    }
    m_inbox.reset();
}

void Session::fail(int code, std::string reason) {
    m_lastError = code;
    m_lastReason = std::move(reason);
}

std::string Session::timeoutReason() const {
    std::string reason = "No response from " + m_agent + " within " + std::to_string(m_timeoutMs) +
                         " ms, " + std::to_string(m_retries) + " retries.";
    if (m_version == Version::V3 && m_securityLevel == SecurityLevel::AuthPriv) {
        reason +=
            " An agent drops a request that it cannot decrypt without a word: the privacy "
            "passphrase or protocol may be wrong.";
    }
    if (m_version == Version::V3 && !m_contextName.empty()) {
        reason += " Some agents also drop a request for a context they do not have ('" +
                  m_contextName + "').";
    }
    return reason;
}

void Session::failSecurity(int snmpErrno) {
    const std::string user = "'" + m_securityName + "'";
    switch (snmpErrno) {
        case SNMPERR_UNKNOWN_USER_NAME:
        case SNMPERR_USM_UNKNOWNSECURITYNAME:
            fail(kErrInternal, "Unknown user name: " + m_agent + " has no user " + user + ".");
            return;
        case SNMPERR_AUTHENTICATION_FAILURE:
        case SNMPERR_USM_AUTHENTICATIONFAILURE:
            fail(kErrInternal,
                 "Authentication failed (wrong digest): the authentication "
                 "passphrase or protocol of user " +
                     user + " is wrong.");
            return;
        case SNMPERR_UNSUPPORTED_SEC_LEVEL:
        case SNMPERR_USM_UNSUPPORTEDSECURITYLEVEL:
            fail(kErrInternal, "Unsupported security level: " + m_agent + " does not know user " +
                                   user + " at level " + securityLevelName(m_securityLevel) + ".");
            return;
        case SNMPERR_NOT_IN_TIME_WINDOW:
        case SNMPERR_USM_NOTINTIMEWINDOW:
            fail(kErrInternal, "Not in time window: " + m_agent +
                                   " did not accept the request's engine boots and time, "
                                   "also when it was sent again.");
            return;
        case SNMPERR_UNKNOWN_ENG_ID:
        case SNMPERR_USM_UNKNOWNENGINEID:
            fail(kErrInternal, "Engine-ID discovery failed: " + m_agent +
                                   " does not know the engine ID that the request carries.");
            return;
        case SNMPERR_DECRYPTION_ERR:
        case SNMPERR_USM_DECRYPTIONERROR:
            fail(kErrInternal, "Decryption failed: " + m_agent +
                                   " could not decrypt the request; the privacy passphrase or "
                                   "protocol of user " +
                                   user + " is wrong.");
            return;
        case SNMPERR_BAD_CONTEXT:
            fail(kErrInternal,
                 "Unknown context: " + m_agent + " has no context '" + m_contextName + "'.");
            return;
        default:
            fail(kErrInternal,
                 "SNMPv3 security failure at " + m_agent + ": " + errorText(snmpErrno) + ".");
            return;
    }
}

void Session::clearError() {
    m_lastError = kErrNone;
    m_lastReason.clear();
}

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

detail::PendingRequest* Session::send(std::uint8_t pduType, const VarBindList& names,
                                      int maxRepetitions) {
    netsnmp_pdu* pdu = snmp_pdu_create(pduType);
    if (!pdu) {
        fail(kErrInternal, "Out of memory.");
        return nullptr;
    }
    if (pduType == SNMP_MSG_GETBULK) {
        pdu->non_repeaters = 0;
        pdu->max_repetitions = maxRepetitions;
    }
    std::vector<oid> name;
    for (const VarBind& vb : names) {
        if (vb.name.empty() || vb.name.size() > MAX_OID_LEN) {
            snmp_free_pdu(pdu);
            fail(kErrBadRequest, "The request holds an unusable object identifier.");
            return nullptr;
        }
        detail::toNetSnmp(vb.name, name);
        snmp_add_null_var(pdu, name.data(), name.size());
    }
    m_inbox->sweep();
    auto request = std::make_unique<detail::PendingRequest>();
    request->sent = nowNs();
    request->repetitions = maxRepetitions;
    const int reqid = snmp_sess_async_send(m_handle, pdu, &onRequestEnd, request.get());
    if (reqid == 0) {
        int clib = 0;
        int serr = 0;
        char* msg = nullptr;
        snmp_sess_error(m_handle, &clib, &serr, &msg);
        const std::string detail = msg ? std::string(msg) : errorText(serr);
        std::free(msg);
        snmp_free_pdu(pdu);
        // The first request of an SNMPv3 session discovers the agent's
        // engine ID before it goes out.
        const netsnmp_session* settings = snmp_sess_session(m_handle);
        if (m_version == Version::V3 && settings && settings->securityEngineIDLen == 0) {
            if (serr == SNMPERR_TIMEOUT) {
                fail(kErrTimeout, "Engine-ID discovery failed: no response from " + m_agent +
                                      " within " + std::to_string(m_timeoutMs) + " ms, " +
                                      std::to_string(m_retries) + " retries.");
            } else {
                fail(kErrInternal, "Engine-ID discovery failed: " + m_agent +
                                       " did not tell its engine ID (" + detail + ").");
            }
        } else if (m_version == Version::V3 && detail::isSecurityError(serr)) {
            failSecurity(serr);
        } else {
            fail(kErrSend, "The request to " + m_agent + " could not be sent: " + detail + ".");
        }
        return nullptr;
    }
    request->reqid = reqid;
    m_inbox->requests.push_back(std::move(request));
    return m_inbox->requests.back().get();
}

Session::Outcome Session::await(detail::PendingRequest* request, std::int32_t retries) {
    Outcome outcome;
    // net-snmp reads the retries from the session when a request's time is up.
    netsnmp_session* settings = snmp_sess_session(m_handle);
    if (settings) {
        settings->retries = retries;
    }
    netsnmp_large_fd_set fds;
    netsnmp_large_fd_set_init(&fds, FD_SETSIZE);
    bool first = true;
    std::string failure;
    while (!request->ended) {
        int numfds = 0;
        int block = 1;
        timeval timeout{0, 0};
        NETSNMP_LARGE_FD_ZERO(&fds);
        snmp_sess_select_info2(m_handle, &numfds, &fds, &timeout, &block);
        timeval* limit = &timeout;
        if (first) {
            // A look without waiting: the answer may be in already.
            timeout = timeval{0, 0};
        } else if (block == 1) {
            // Nothing left that could still end the request.
            failure = "the request was lost";
            break;
        }
        const int count = netsnmp_large_fd_set_select(numfds, &fds, nullptr, nullptr, limit);
        if (count > 0) {
            snmp_sess_read2(m_handle, &fds);
        } else if (count == 0) {
            if (!first) {
                snmp_sess_timeout(m_handle);
            }
        } else if (errno != EINTR) {
            failure = std::strerror(errno);
            break;
        }
        if (first && !request->ended) {
            outcome.waited = true;
        }
        first = false;
    }
    netsnmp_large_fd_set_cleanup(&fds);
    if (settings) {
        settings->retries = m_retries;
    }

    request->taken = true;
    if (!request->ended) {
        fail(kErrInternal, "Waiting for the answer from " + m_agent + " failed: " + failure + ".");
        return outcome;
    }
    switch (request->how) {
        case NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE:
            if (request->answerPdu == SNMP_MSG_RESPONSE) {
                outcome.response = std::move(request->answer);
                return outcome;
            }
            [[fallthrough]];
        case detail::PendingRequest::kWrongPdu: {
            char type[8];
            std::snprintf(type, sizeof type, "0x%02X", request->answerPdu & 0xFF);
            fail(kErrBadAnswer,
                 "The answer from " + m_agent + " is no Response (PDU type " + type + ").");
            return outcome;
        }
        case NETSNMP_CALLBACK_OP_TIMED_OUT:
            outcome.timedOut = true;
            fail(kErrTimeout, timeoutReason());
            return outcome;
        case NETSNMP_CALLBACK_OP_SEC_ERROR:
            outcome.notInTimeWindow = request->securityError == SNMPERR_NOT_IN_TIME_WINDOW;
            failSecurity(request->securityError);
            return outcome;
        case NETSNMP_CALLBACK_OP_DISCONNECT:
            fail(kErrSend, "The connection to " + m_agent + " was closed.");
            return outcome;
        default:
            fail(kErrSend, "The request to " + m_agent + " could not be sent.");
            return outcome;
    }
}

Session::Outcome Session::exchange(std::uint8_t pduType, const VarBindList& names,
                                   int maxRepetitions, std::int32_t retries) {
    detail::PendingRequest* request = send(pduType, names, maxRepetitions);
    if (!request) {
        return Outcome{};
    }
    return await(request, retries);
}

std::optional<Response> Session::plain(std::uint8_t pduType, const VarBindList& names,
                                       std::int32_t retries) {
    auto count = [this, pduType] {
        if (pduType == kGetRequest) {
            ++m_counts.get;
        } else {
            ++m_counts.getNext;
        }
    };
    count();
    std::int64_t sent = nowNs();
    Outcome outcome = exchange(pduType, names, 0, retries);
    if (!outcome.response && outcome.notInTimeWindow) {
        // The agent's clock and ours can disagree for a moment (it has just
        // been restarted): once more, with the time net-snmp has learnt.
        count();
        sent = nowNs();
        outcome = exchange(pduType, names, 0, retries);
    }
    if (!outcome.response) {
        dropAhead();
        return std::nullopt;
    }
    m_readAhead.notePlainAnswer(nowNs() - sent);
    Response& response = *outcome.response;
    if (response.errorStatus == 0) {
        if (response.bindings.empty()) {
            dropAhead();
            fail(kErrBadAnswer, "The answer from " + m_agent + " holds no variable binding.");
            return std::nullopt;
        }
        for (std::size_t i = 0; i < response.bindings.size(); ++i) {
            if (isException(response.bindings[i].value.type)) {
                response.errorStatus = 2;  // noSuchName
                response.errorIndex = static_cast<std::int32_t>(i + 1);
                break;
            }
        }
    }
    clearError();
    if (pduType == kGetNextRequest) {
        remember(response);
    }
    return std::move(outcome.response);
}

void Session::remember(const Response& response) {
    if (!m_readAhead.remember(response)) {
        dropAhead();
    }
}

Response Session::fromBuffer() {
    Response response = m_readAhead.take();
    ++m_counts.fromBuffer;
    clearError();
    remember(response);
    return response;
}

std::optional<Response> Session::request(std::uint8_t pduType, const VarBindList& names) {
    if (pduType != kGetRequest && pduType != kGetNextRequest) {
        fail(kErrBadRequest, "Unsupported request type.");
        return std::nullopt;
    }
    if (names.empty()) {
        fail(kErrBadRequest, "The request holds no variable binding.");
        return std::nullopt;
    }
    if (!m_readAhead.continues(pduType, names)) {
        dropAhead();
        return plain(pduType, names, m_retries);
    }
    if (m_readAhead.hasBuffered()) {
        return fromBuffer();
    }
    if (m_readAhead.plainOnly()) {
        return plain(pduType, names, m_retries);
    }
    return bulk(pduType, names);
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
        const std::int64_t took = outcome.waited ? nowNs() - sent : 0;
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
        if (intake.sendAhead) {
            sendAhead();
        }
        return fromBuffer();
    }
}

void Session::teachLesson() const {
    learnBulkLesson(m_agent, BulkLesson{m_readAhead.refused(), m_readAhead.ceiling()});
}

void Session::sendAhead() {
    const VarBindList from{VarBind{m_readAhead.lastBuffered(), Value{}}};
    // When it cannot be sent, it is tried again once the bindings run out.
    m_bulkAhead = send(SNMP_MSG_GETBULK, from, m_readAhead.nextRepetitions());
    if (m_bulkAhead) {
        ++m_counts.getBulk;
    }
}

}  // namespace orv::snmp
