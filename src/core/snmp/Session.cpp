#include "snmp/Session.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <net-snmp/library/large_fd_set.h>
#include <net-snmp/library/snmpusm.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "snmp/BulkLessons.h"
#include "snmp/Inbox.h"
#include "snmp/Library.h"
#include "snmp/NetSnmpOid.h"
#include "snmp/NetSnmpValue.h"
#include "snmp/UsmKeys.h"

// Every call into net-snmp that may reach its process-wide state runs with
// detail::lockNetSnmp() held (see Library.h); the waits for the network, a
// session's select and a name's resolution, run without it.

namespace orv::snmp {

namespace {

// With lockNetSnmp held: snmp_api_errstring writes an unknown number into a
// buffer of the library's.
std::string errorTextLocked(int snmpErrno) {
    const char* text = snmp_api_errstring(snmpErrno);
    return text ? std::string(text) : std::string("unknown error");
}

static_assert(kDefaultMaxRepetitions == ReadAhead::kMaxRepetitions,
              "an agent without settings is read ahead as before");

bool hasZero(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

OpenResult openFailure(int code, std::string reason) {
    OpenResult result;
    result.error.code = code;
    result.error.reason = std::move(reason);
    return result;
}

// The texts that net-snmp takes as C strings. Empty when they will do.
OpenError checkTexts(const std::string& agent, const SessionOptions& options) {
    if (options.version == Version::V3) {
        if (hasZero(agent) || hasZero(options.securityName) || hasZero(options.contextName)) {
            return {kErrBadAgent, "The agent, user or context text holds a zero character."};
        }
        if (options.securityName.empty()) {
            return {kErrInternal, "SNMPv3 needs a user name."};
        }
    } else if (hasZero(agent) || hasZero(options.community)) {
        return {kErrBadAgent, "The agent or community text holds a zero character."};
    }
    return {};
}

// What net-snmp opens a session from, with the texts and keys it points to;
// the keys are overwritten when it goes.
struct OpenSettings {
    netsnmp_session s;
    std::string peer;
    std::string community;
    std::string name;
    std::string context;
    detail::MasterKeys keys;

    OpenSettings(const std::string& agent, const SessionOptions& options)
        : peer(agent),
          community(options.community),
          name(options.securityName),
          context(options.contextName) {
        auto lock = detail::lockNetSnmp();
        snmp_sess_init(&s);
    }
    ~OpenSettings() { detail::clearKeys(s); }
    OpenSettings(const OpenSettings&) = delete;
    OpenSettings& operator=(const OpenSettings&) = delete;
};

int netSnmpVersion(Version version) {
    switch (version) {
        case Version::V1:
            return SNMP_VERSION_1;
        case Version::V3:
            return SNMP_VERSION_3;
        default:
            return SNMP_VERSION_2c;
    }
}

int netSnmpLevel(SecurityLevel level) {
    switch (level) {
        case SecurityLevel::AuthNoPriv:
            return SNMP_SEC_LEVEL_AUTHNOPRIV;
        case SecurityLevel::AuthPriv:
            return SNMP_SEC_LEVEL_AUTHPRIV;
        default:
            return SNMP_SEC_LEVEL_NOAUTH;
    }
}

// Fills in the version and the community or the USM user with its keys.
// Empty on success, else why not.
std::string fillSettings(OpenSettings& settings, const SessionOptions& options,
                         std::int32_t timeoutMs, std::int32_t retries) {
    netsnmp_session& s = settings.s;
    s.peername = settings.peer.data();
    s.version = netSnmpVersion(options.version);
    s.timeout = static_cast<long>(timeoutMs) * 1000L;
    s.retries = retries;
    if (options.version != Version::V3) {
        s.community = reinterpret_cast<u_char*>(settings.community.data());
        s.community_len = settings.community.size();
        return std::string();
    }
    s.securityModel = SNMP_SEC_MODEL_USM;
    s.securityName = settings.name.data();
    s.securityNameLen = settings.name.size();
    s.contextName = settings.context.data();
    s.contextNameLen = settings.context.size();
    s.securityLevel = netSnmpLevel(options.securityLevel);
    return detail::makeKeys(options, s, settings.keys);
}

// Opens net-snmp's session as snmp_sess_open does, but resolves the agent's
// name and opens the socket (netsnmp_tdomain_transport_full) without the
// library's lock, which only the rest needs. Null on failure, with `error`.
void* openHandle(const std::string& agent, netsnmp_session& s, OpenError& error) {
    errno = 0;
    netsnmp_transport* transport =
        netsnmp_tdomain_transport_full("snmp", s.peername, s.local_port, "udp,udp6", nullptr);
    const int transportErrno = errno;
    auto lock = detail::lockNetSnmp();
    void* handle = nullptr;
    if (transport) {
        handle = snmp_sess_add(&s, transport, nullptr, nullptr);
    } else {
        s.s_snmp_errno = SNMPERR_BAD_ADDRESS;
        s.s_errno = transportErrno;
        snmp_set_detail(s.peername);
    }
    if (handle) {
        // The engine ID is discovered by the session itself (discoverEngine).
        snmp_sess_session(handle)->flags |= SNMP_FLAGS_DONT_PROBE;
        return handle;
    }
    int clib = 0;
    int serr = 0;
    char* msg = nullptr;
    snmp_error(&s, &clib, &serr, &msg);
    const std::string message = msg ? std::string(msg) : errorTextLocked(serr);
    std::free(msg);
    lock.unlock();
    error.code = serr == SNMPERR_BAD_ADDRESS || serr == SNMPERR_BAD_SENDTO || serr == 0
                     ? kErrBadAgent
                     : kErrSessionOpen;
    if (error.code == kErrBadAgent) {
        error.reason = "Cannot reach agent '" + agent + "': no such host or address.";
    } else {
        error.reason = "Cannot open a session to '" + agent + "': " + message + ".";
    }
    return nullptr;
}

// With lockNetSnmp held: sends `pdu` on its way and files it in `inbox`. On
// failure frees it and gives net-snmp's error number and text.
detail::PendingRequest* post(void* handle, detail::Inbox& inbox, netsnmp_pdu* pdu,
                             int maxRepetitions, int& serr, std::string& detail) {
    inbox.sweep();
    auto request = std::make_unique<detail::PendingRequest>();
    request->sent = detail::nowNs();
    request->repetitions = maxRepetitions;
    const int reqid = snmp_sess_async_send(handle, pdu, &detail::onRequestEnd, request.get());
    if (reqid != 0) {
        request->reqid = reqid;
        inbox.requests.push_back(std::move(request));
        return inbox.requests.back().get();
    }
    int clib = 0;
    char* msg = nullptr;
    snmp_sess_error(handle, &clib, &serr, &msg);
    detail = msg ? std::string(msg) : errorTextLocked(serr);
    std::free(msg);
    snmp_free_pdu(pdu);
    return nullptr;
}

// One round of reading for the session `handle`: net-snmp's descriptors of
// it and its next time-out, a select that waits until then (not at all unless
// `wait`), and what came read and handled. The select's count (-1: errno says
// why; 0 without a select when `wait` and nothing is pending).
// `nothingPending`: net-snmp holds no request whose time-out could end a wait.
int readRound(void* handle, netsnmp_large_fd_set& fds, bool wait, bool& nothingPending) {
    int numfds = 0;
    int block = 1;
    timeval timeout{0, 0};
    NETSNMP_LARGE_FD_ZERO(&fds);
    auto lock = detail::lockNetSnmp();
    snmp_sess_select_info2(handle, &numfds, &fds, &timeout, &block);
    lock.unlock();
    nothingPending = block == 1;
    if (!wait) {
        timeout = timeval{0, 0};
    } else if (nothingPending) {
        return 0;
    }
    // The wait itself, without the lock.
    const int count = netsnmp_large_fd_set_select(numfds, &fds, nullptr, nullptr, &timeout);
    if (count > 0) {
        lock.lock();
        snmp_sess_read2(handle, &fds);
    }
    return count;
}

// The error net-snmp's own engine-ID discovery leaves on the session when the
// probe `request` ended without telling the engine ID.
int discoveryError(const detail::PendingRequest& request) {
    if (!request.ended) {
        return SNMPERR_GENERR;
    }
    switch (request.how) {
        case NETSNMP_CALLBACK_OP_TIMED_OUT:
            return SNMPERR_TIMEOUT;
        case NETSNMP_CALLBACK_OP_SEC_ERROR:
            return SNMPERR_UNKNOWN_ENG_ID;
        case NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE:
            return request.answerPdu == SNMP_MSG_RESPONSE ? SNMPERR_INVALID_MSG : SNMPERR_GENERR;
        case detail::PendingRequest::kWrongPdu:
            return SNMPERR_PROTOCOL;
        default:
            return SNMPERR_GENERR;
    }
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
    OpenError error = checkTexts(agent, options);
    if (error.code != kErrNone) {
        return openFailure(error.code, std::move(error.reason));
    }
    OpenSettings settings(agent, options);
    const std::string settingsError = fillSettings(settings, options, timeoutMs, retries);
    if (!settingsError.empty()) {
        return openFailure(kErrInternal, settingsError);
    }
    auto inbox = std::make_unique<detail::Inbox>();
    settings.s.callback = &detail::onSessionMessage;
    settings.s.callback_magic = inbox.get();
    void* handle = openHandle(agent, settings.s, error);
    if (!handle) {
        return openFailure(error.code, std::move(error.reason));
    }
    OpenResult result;
    result.session.reset(new Session());
    result.session->m_handle = handle;
    result.session->m_inbox = std::move(inbox);
    result.session->takeOptions(agent, options, timeoutMs, retries);
    return result;
}

void Session::takeOptions(const std::string& agent, const SessionOptions& options,
                          std::int32_t timeoutMs, std::int32_t retries) {
    m_agent = agent;
    m_timeoutMs = timeoutMs;
    m_retries = retries;
    m_version = options.version;
    if (m_version == Version::V3) {
        m_securityLevel = options.securityLevel;
        m_securityName = options.securityName;
        m_contextName = options.contextName;
    }
    const int cap = options.bulkCap();
    m_bulkAllowed = cap > 0;
    m_readAhead.setEnabled(cap > 0);
    if (cap > 0) {
        // What an earlier session of this run learnt about the agent text.
        const BulkLesson lesson = bulkLesson(agent);
        m_readAhead.setCap(lesson.ceiling > 0 ? std::min(cap, lesson.ceiling) : cap);
        if (lesson.getNextOnly) {
            m_readAhead.refuse();
        }
    }
}

Session::~Session() {
    // Closing may still report on requests; the inbox outlives it.
    if (m_handle) {
        auto lock = detail::lockNetSnmp();
        if (netsnmp_session* settings = snmp_sess_session(m_handle)) {
            detail::clearKeys(*settings);
        }
        snmp_sess_close(m_handle);
    }
    m_inbox.reset();
}

detail::PendingRequest* Session::send(std::uint8_t pduType, const VarBindList& names,
                                      int maxRepetitions) {
    for (const VarBind& vb : names) {
        if (vb.name.empty() || vb.name.size() > MAX_OID_LEN) {
            fail(kErrBadRequest, "The request holds an unusable object identifier.");
            return nullptr;
        }
    }
    if (m_version == Version::V3 && !discoverEngine()) {
        return nullptr;
    }
    auto lock = detail::lockNetSnmp();
    netsnmp_pdu* pdu = snmp_pdu_create(pduType);
    if (!pdu) {
        lock.unlock();
        fail(kErrInternal, "Out of memory.");
        return nullptr;
    }
    if (pduType == SNMP_MSG_GETBULK) {
        pdu->non_repeaters = 0;
        pdu->max_repetitions = maxRepetitions;
    }
    std::vector<oid> name;
    for (const VarBind& vb : names) {
        detail::toNetSnmp(vb.name, name);
        if (pduType != SNMP_MSG_SET) {
            snmp_add_null_var(pdu, name.data(), name.size());
        } else if (!detail::addBinding(pdu, name.data(), name.size(), vb.value)) {
            snmp_free_pdu(pdu);
            lock.unlock();
            fail(kErrBadRequest, "A value of the Set cannot be encoded.");
            return nullptr;
        }
    }
    int serr = 0;
    std::string failure;
    detail::PendingRequest* request = post(m_handle, *m_inbox, pdu, maxRepetitions, serr, failure);
    lock.unlock();
    if (!request) {
        failSend(serr, failure);
    }
    return request;
}

bool Session::engineKnown() const {
    auto lock = detail::lockNetSnmp();
    const netsnmp_session* settings = snmp_sess_session(m_handle);
    return settings && settings->securityEngineIDLen != 0;
}

bool Session::discoverEngine() {
    if (engineKnown()) {
        return true;
    }
    // net-snmp's own discovery would wait for the answer inside the send of
    // the first request, with the library's lock held: the same probe goes
    // out here and is waited for like any request.
    auto lock = detail::lockNetSnmp();
    netsnmp_pdu* probe = detail::makeEngineProbe();
    if (!probe) {
        lock.unlock();
        fail(kErrInternal, "Out of memory.");
        return false;
    }
    int serr = 0;
    std::string failure;
    detail::PendingRequest* request = post(m_handle, *m_inbox, probe, 0, serr, failure);
    if (request) {
        lock.unlock();
        bool waited = false;
        waitFor(*request, m_retries, waited);
        request->taken = true;
        lock.lock();
        netsnmp_session* settings = snmp_sess_session(m_handle);
        if (settings->securityEngineIDLen != 0) {
            // As net-snmp does after its discovery: the session's user, with
            // its keys localised for that engine, joins the user table, in
            // place of a user of the same name with other keys.
            detail::dropStaleUsers(*settings);
            usm_create_user_from_session(settings);
            return true;
        }
        settings->s_snmp_errno = discoveryError(*request);
        settings->s_errno = 0;
        int clib = 0;
        char* msg = nullptr;
        snmp_sess_error(m_handle, &clib, &serr, &msg);
        failure = msg ? std::string(msg) : errorTextLocked(serr);
        std::free(msg);
    }
    lock.unlock();
    failSend(serr, failure);
    return false;
}

std::string Session::waitFor(detail::PendingRequest& request, std::int32_t retries, bool& waited) {
    // net-snmp reads the retries from the session when a request's time is up.
    netsnmp_session* settings = snmp_sess_session(m_handle);
    settings->retries = retries;
    netsnmp_large_fd_set fds;
    netsnmp_large_fd_set_init(&fds, FD_SETSIZE);
    bool first = true;
    std::string failure;
    while (!request.ended) {
        // The first look does not wait: the answer may be in already.
        bool nothingPending = false;
        const int count = readRound(m_handle, fds, !first, nothingPending);
        if (!first && nothingPending) {
            // Nothing left that could still end the request.
            failure = "the request was lost";
            break;
        }
        if (count == 0) {
            if (!first) {
                auto lock = detail::lockNetSnmp();
                snmp_sess_timeout(m_handle);
            }
        } else if (count < 0 && errno != EINTR) {
            failure = std::strerror(errno);
            break;
        }
        if (first && !request.ended) {
            waited = true;
        }
        first = false;
    }
    netsnmp_large_fd_set_cleanup(&fds);
    settings->retries = m_retries;
    return failure;
}

Session::Outcome Session::await(detail::PendingRequest* request, std::int32_t retries) {
    Outcome outcome;
    const std::string failure = waitFor(*request, retries, outcome.waited);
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
        } else if (pduType == kSetRequest) {
            ++m_counts.set;
        } else {
            ++m_counts.getNext;
        }
    };
    count();
    std::int64_t sent = detail::nowNs();
    Outcome outcome = exchange(pduType, names, 0, retries);
    if (!outcome.response && outcome.notInTimeWindow) {
        // The agent's clock and ours can disagree for a moment (it has just
        // been restarted): once more, with the time net-snmp has learnt.
        count();
        sent = detail::nowNs();
        outcome = exchange(pduType, names, 0, retries);
    }
    if (!outcome.response) {
        dropAhead();
        return std::nullopt;
    }
    m_readAhead.notePlainAnswer(detail::nowNs() - sent);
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

void Session::readArrived() {
    netsnmp_large_fd_set fds;
    netsnmp_large_fd_set_init(&fds, FD_SETSIZE);
    bool nothingPending = false;
    readRound(m_handle, fds, false, nothingPending);
    netsnmp_large_fd_set_cleanup(&fds);
}

std::optional<Response> Session::request(std::uint8_t pduType, const VarBindList& names) {
    if (pduType != kGetRequest && pduType != kGetNextRequest && pduType != kSetRequest) {
        fail(kErrBadRequest, "Unsupported request type.");
        return std::nullopt;
    }
    if (names.empty()) {
        fail(kErrBadRequest, "The request holds no variable binding.");
        return std::nullopt;
    }
    if (pduType == kSetRequest) {
        // A Set changes what the bindings fetched ahead may have read.
        dropAhead();
        return plain(pduType, names, m_retries);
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

}  // namespace orv::snmp
