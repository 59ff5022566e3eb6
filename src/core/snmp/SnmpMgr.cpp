#include "SnmpMgr.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <net-snmp/library/large_fd_set.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace orv::snmp {

namespace {

std::mutex g_initMutex;
bool g_initialised = false;

// The MIB tree and net-snmp's parser keep global state; every use of it from
// any thread goes through this lock.
std::mutex g_mibMutex;

std::string ErrorText(int snmpErrno) {
    const char* text = snmp_api_errstring(snmpErrno);
    return text ? std::string(text) : std::string("unknown error");
}

void ToNetSnmp(const Oid& in, std::vector<oid>& out) {
    out.assign(in.begin(), in.end());
}

Oid FromNetSnmp(const oid* in, std::size_t len) {
    Oid out;
    out.reserve(len);
    for (std::size_t i = 0; i < len; ++i) {
        out.push_back(static_cast<std::uint32_t>(in[i]));
    }
    return out;
}

// net-snmp decodes an Opaque that wraps a float, double or 64-bit number
// into a type of its own. Such a value was an Opaque on the wire: encode it
// again with the library's own builder and keep the Opaque's content bytes.
bool OpaqueSpecialToBytes(const netsnmp_variable_list* v, std::string& bytes) {
    u_char buf[64];
    size_t left = sizeof(buf);
    u_char* end = nullptr;
    switch (v->type) {
        case ASN_OPAQUE_FLOAT:
            if (v->val.floatVal && v->val_len >= sizeof(float)) {
                end = asn_build_float(buf, &left, ASN_OPAQUE_FLOAT, v->val.floatVal, sizeof(float));
            }
            break;
        case ASN_OPAQUE_DOUBLE:
            if (v->val.doubleVal && v->val_len >= sizeof(double)) {
                end = asn_build_double(buf, &left, ASN_OPAQUE_DOUBLE, v->val.doubleVal,
                                       sizeof(double));
            }
            break;
        case ASN_OPAQUE_I64:
            if (v->val.counter64 && v->val_len >= sizeof(struct counter64)) {
                end = asn_build_signed_int64(buf, &left, ASN_OPAQUE_I64, v->val.counter64,
                                             sizeof(struct counter64));
            }
            break;
        case ASN_OPAQUE_COUNTER64:
        case ASN_OPAQUE_U64:
            if (v->val.counter64 && v->val_len >= sizeof(struct counter64)) {
                end = asn_build_unsigned_int64(buf, &left, v->type, v->val.counter64,
                                               sizeof(struct counter64));
            }
            break;
        default:
            return false;
    }
    if (!end) {
        return false;
    }
    // Skip the Opaque's own tag and length; the rest is its content. (The
    // library's header parser would also skip the wrapped type's header.)
    u_long length = 0;
    u_char* content = asn_parse_length(buf + 1, &length);
    if (!content || content > end || static_cast<u_long>(end - content) != length) {
        return false;
    }
    bytes.assign(reinterpret_cast<const char*>(content), static_cast<size_t>(end - content));
    return true;
}

void ConvertValue(const netsnmp_variable_list* v, Value& out) {
    out.type = v->type;
    if (OpaqueSpecialToBytes(v, out.bytes)) {
        out.type = kOpaque;
        return;
    }
    switch (v->type) {
        case ASN_INTEGER:
            if (v->val.integer && v->val_len >= sizeof(long)) {
                out.number = static_cast<std::int32_t>(*v->val.integer);
            }
            break;
        case ASN_COUNTER:
        case ASN_GAUGE:
        case ASN_TIMETICKS:
        case ASN_UINTEGER:
            if (v->val.integer && v->val_len >= sizeof(long)) {
                out.unsigned32 = static_cast<std::uint32_t>(*v->val.integer);
            }
            break;
        case ASN_COUNTER64:
            if (v->val.counter64 && v->val_len >= sizeof(struct counter64)) {
                out.counter64 = (static_cast<std::uint64_t>(v->val.counter64->high) << 32) |
                                (static_cast<std::uint64_t>(v->val.counter64->low) & 0xFFFFFFFFu);
            }
            break;
        case ASN_OBJECT_ID:
            if (v->val.objid) {
                out.object = FromNetSnmp(v->val.objid, v->val_len / sizeof(oid));
            }
            break;
        default:
            // OCTET STRING, BITS, IpAddress, Opaque and anything else that
            // carries bytes: keep them as received.
            if (v->val.string && v->val_len > 0 && v->type != ASN_NULL) {
                out.bytes.assign(reinterpret_cast<const char*>(v->val.string), v->val_len);
            }
            break;
    }
}

// GetBulk sizes: the first one asks for a few bindings, each further one for
// twice as many, up to a cap; an answer that grows large stops the growth or
// halves it, so that answers stay well under the UDP limit (and under what
// agents are willing to send in one datagram).
constexpr int kFirstRepetitions = 8;
constexpr int kMaxRepetitions = 64;
constexpr std::size_t kBulkAnswerBytes = 16000;
// Timing: an agent whose GetNext takes longer than kSlowGetNextNs gets a
// first GetBulk of two only. When such an agent takes longer than
// kNoticeableNs for a GetBulk answer and a binding costs more than half a
// GetNext (it spends its time per binding, not on the round trip), GetBulk
// gains nothing and holds rows back: the session goes on with plain GetNext. The size
// grows only while an answer takes no longer than two GetNexts and a bit.
constexpr std::int64_t kSlowGetNextNs = 10'000'000;
constexpr std::int64_t kNoticeableNs = 50'000'000;
constexpr std::int64_t kGrowSlackNs = 20'000'000;

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool IsException(std::uint8_t type) {
    return type == kNoSuchObject || type == kNoSuchInstance || type == kEndOfMibView;
}

// About what a binding takes in an answer.
std::size_t WireSize(const VarBind& vb) {
    return 8 + vb.name.size() * 2 + vb.value.bytes.size() + vb.value.object.size() * 2;
}

}  // namespace

namespace detail {

// One request on the wire. net-snmp reports its end through OnRequestEnd;
// the session reads the outcome when it waits for it.
struct PendingRequest {
    int reqid = 0;
    std::int64_t sent = 0;
    int repetitions = 0;    // max-repetitions of a GetBulk
    bool ended = false;     // the outcome below is known
    bool released = false;  // net-snmp holds no reference to it any more
    bool taken = false;     // the session has read the outcome, or never will
    int how = 0;            // NETSNMP_CALLBACK_OP_..., or kWrongPdu
    int answerPdu = 0;      // the PDU type of what came
    VarBindList answer;
    std::int32_t errorStatus = 0;
    std::int32_t errorIndex = 0;

    static constexpr int kWrongPdu = 1000;
};

struct Inbox {
    std::deque<std::unique_ptr<PendingRequest>> requests;

    // Frees what neither net-snmp nor the session needs any more.
    void Sweep() {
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

int OnRequestEnd(int op, netsnmp_session*, int, netsnmp_pdu* pdu, void* magic) {
    auto* request = static_cast<detail::PendingRequest*>(magic);
    if (op == NETSNMP_CALLBACK_OP_RESEND || op == NETSNMP_CALLBACK_OP_CONNECT) {
        return 1;  // news only: the request goes on
    }
    // After an answer or the end of its time, net-snmp lets go of the
    // request; after other ends it may not, so it is kept until the close.
    if (op == NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE || op == NETSNMP_CALLBACK_OP_TIMED_OUT) {
        request->released = true;
    }
    if (request->ended) {
        return 1;
    }
    request->ended = true;
    request->how = op;
    if (op == NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE && pdu) {
        request->answerPdu = pdu->command;
        if (pdu->command == SNMP_MSG_RESPONSE && !request->taken) {
            for (netsnmp_variable_list* v = pdu->variables; v; v = v->next_variable) {
                request->answer.emplace_back();
                VarBind& vb = request->answer.back();
                vb.name = FromNetSnmp(v->name, v->name_length);
                ConvertValue(v, vb.value);
            }
            request->errorStatus = static_cast<std::int32_t>(pdu->errstat);
            request->errorIndex = static_cast<std::int32_t>(pdu->errindex);
        }
    }
    return 1;
}

// What reaches the session but is no answer to a request: a message of
// another PDU type with a request's id ends that request as unusable; a
// closed connection ends every request.
int OnSessionMessage(int op, netsnmp_session*, int reqid, netsnmp_pdu* pdu, void* magic) {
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

}  // namespace

void Initialise(const std::string& programMibDir) {
    std::lock_guard<std::mutex> lock(g_initMutex);
    if (g_initialised) {
        return;
    }
    // Nothing on the terminal: every message of the library goes to a handler
    // that drops it. No configuration files, no persistent state.
    snmp_disable_log();
    netsnmp_register_loghandler(NETSNMP_LOGHANDLER_NONE, LOG_DEBUG);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_NO_TOKEN_WARNINGS, 1);
    netsnmp_ds_set_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIB_WARNINGS, 0);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIB_ERRORS, 0);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_SAVE_MIB_DESCRS, 0);

    // MIB folders: the program's own, the user's, then the system's.
    std::string dirs;
    auto add = [&dirs](const std::string& d) {
        if (d.empty()) {
            return;
        }
        if (!dirs.empty()) {
            dirs += ENV_SEPARATOR;
        }
        dirs += d;
    };
    add(programMibDir);
    if (const char* home = std::getenv("HOME")) {
        add(std::string(home) + "/.snmp/mibs");
    }
    add("/usr/local/share/snmp/mibs");
    add("/usr/share/snmp/mibs");
    add("/usr/share/snmp/mibs/iana");
    add("/usr/share/snmp/mibs/ietf");
    netsnmp_set_mib_directory(dirs.c_str());

    init_snmp("orvane");
    // Load every module of every folder, so that names work for whatever the
    // user put there.
    read_all_mibs();
    g_initialised = true;
}

bool IsInitialised() {
    std::lock_guard<std::mutex> lock(g_initMutex);
    return g_initialised;
}

bool StrToOid(const std::string& text, Oid& out) {
    out.clear();
    if (!IsInitialised() || text.empty() || text.find('\0') != std::string::npos) {
        return false;
    }
    oid buf[MAX_OID_LEN];
    size_t len = MAX_OID_LEN;
    std::lock_guard<std::mutex> lock(g_mibMutex);
    if (!snmp_parse_oid(text.c_str(), buf, &len) || len == 0) {
        return false;
    }
    for (size_t i = 0; i < len; ++i) {
        if (buf[i] > 0xFFFFFFFFul) {
            return false;
        }
    }
    out = FromNetSnmp(buf, len);
    return true;
}

std::string OidToA(const Oid& id) {
    std::string out;
    out.reserve(id.size() * 4);
    char num[16];
    for (std::size_t i = 0; i < id.size(); ++i) {
        if (i > 0) {
            out += '.';
        }
        // Plain digits, no locale.
        std::uint32_t v = id[i];
        int n = 0;
        do {
            num[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        while (n > 0) {
            out += num[--n];
        }
    }
    return out;
}

bool OidToStr(const Oid& id, std::string& out) {
    out.clear();
    if (!IsInitialised() || id.empty() || id.size() > MAX_OID_LEN) {
        return false;
    }
    std::vector<oid> name;
    ToNetSnmp(id, name);
    u_char* buf = nullptr;
    size_t bufLen = 0;
    size_t outLen = 0;
    int overflow = 0;
    {
        std::lock_guard<std::mutex> lock(g_mibMutex);
        netsnmp_sprint_realloc_objid_tree(&buf, &bufLen, &outLen, 1, &overflow, name.data(),
                                          name.size());
    }
    bool ok = buf != nullptr && !overflow;
    if (buf) {
        out.assign(reinterpret_cast<const char*>(buf), outLen);
        std::free(buf);
    }
    return ok && !out.empty();
}

int OidNCmp(const Oid& a, const Oid& b, std::size_t n) {
    const std::size_t la = a.size() < n ? a.size() : n;
    const std::size_t lb = b.size() < n ? b.size() : n;
    const std::size_t common = la < lb ? la : lb;
    for (std::size_t i = 0; i < common; ++i) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    if (la == lb) {
        return 0;
    }
    return la < lb ? -1 : 1;
}

int OidCmp(const Oid& a, const Oid& b) {
    const std::size_t n = a.size() > b.size() ? a.size() : b.size();
    return OidNCmp(a, b, n);
}

std::unique_ptr<Session> Session::Open(const std::string& agent, const std::string& community,
                                       std::int32_t timeoutMs, std::int32_t retries, int& error,
                                       std::string& reason) {
    error = kErrNone;
    reason.clear();
    if (!IsInitialised()) {
        error = kErrNotInitialised;
        reason = "The SNMP library has not been set up.";
        return nullptr;
    }
    if (agent.find('\0') != std::string::npos || community.find('\0') != std::string::npos) {
        error = kErrBadAgent;
        reason = "The agent or community text holds a zero character.";
        return nullptr;
    }
    netsnmp_session s;
    snmp_sess_init(&s);
    s.version = SNMP_VERSION_2c;
    std::string peer = agent;
    s.peername = peer.data();
    std::string comm = community;
    s.community = reinterpret_cast<u_char*>(comm.data());
    s.community_len = comm.size();
    s.timeout = static_cast<long>(timeoutMs) * 1000L;
    s.retries = retries;
    auto inbox = std::make_unique<detail::Inbox>();
    s.callback = &OnSessionMessage;
    s.callback_magic = inbox.get();

    void* handle = snmp_sess_open(&s);
    if (!handle) {
        int clib = 0;
        int serr = 0;
        char* msg = nullptr;
        snmp_error(&s, &clib, &serr, &msg);
        const int code = serr == SNMPERR_BAD_ADDRESS || serr == SNMPERR_BAD_SENDTO || serr == 0
                             ? kErrBadAgent
                             : kErrSessionOpen;
        error = code;
        if (code == kErrBadAgent) {
            reason = "Cannot reach agent '" + agent + "': no such host or address.";
        } else {
            reason = "Cannot open a session to '" + agent +
                     "': " + (msg ? std::string(msg) : ErrorText(serr)) + ".";
        }
        std::free(msg);
        return nullptr;
    }
    std::unique_ptr<Session> session(new Session());
    session->handle_ = handle;
    session->inbox_ = std::move(inbox);
    session->agent_ = agent;
    session->timeoutMs_ = timeoutMs;
    session->retries_ = retries;
    session->repetitions_ = kFirstRepetitions;
    return session;
}

Session::~Session() {
    // Closing may still report on requests; the inbox outlives it.
    if (handle_) {
        snmp_sess_close(handle_);
    }
    inbox_.reset();
}

void Session::Fail(int code, std::string reason) {
    lastError_ = code;
    lastReason_ = std::move(reason);
}

void Session::SetBulkEnabled(bool on) {
    bulkEnabled_ = on;
    DropAhead();
}

void Session::DropAhead() {
    ahead_.clear();
    haveLast_ = false;
    bulksTaken_ = 0;
    if (bulkAhead_) {
        // Its answer, if one comes, is read and thrown away.
        bulkAhead_->taken = true;
        bulkAhead_ = nullptr;
    }
}

detail::PendingRequest* Session::Send(std::uint8_t pduType, const VarBindList& names,
                                      int maxRepetitions) {
    netsnmp_pdu* pdu = snmp_pdu_create(pduType);
    if (!pdu) {
        Fail(kErrInternal, "Out of memory.");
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
            Fail(kErrBadRequest, "The request holds an unusable object identifier.");
            return nullptr;
        }
        ToNetSnmp(vb.name, name);
        snmp_add_null_var(pdu, name.data(), name.size());
    }
    inbox_->Sweep();
    auto request = std::make_unique<detail::PendingRequest>();
    request->sent = NowNs();
    request->repetitions = maxRepetitions;
    const int reqid = snmp_sess_async_send(handle_, pdu, &OnRequestEnd, request.get());
    if (reqid == 0) {
        int clib = 0;
        int serr = 0;
        char* msg = nullptr;
        snmp_sess_error(handle_, &clib, &serr, &msg);
        Fail(kErrSend, "The request to " + agent_ + " could not be sent: " +
                           (msg ? std::string(msg) : ErrorText(serr)) + ".");
        std::free(msg);
        snmp_free_pdu(pdu);
        return nullptr;
    }
    request->reqid = reqid;
    inbox_->requests.push_back(std::move(request));
    return inbox_->requests.back().get();
}

bool Session::Await(detail::PendingRequest* request, std::int32_t retries, VarBindList& answer,
                    std::int32_t& errorStatus, std::int32_t& errorIndex, bool& timedOut,
                    bool& waited) {
    timedOut = false;
    waited = false;
    // net-snmp reads the retries from the session when a request's time is up.
    netsnmp_session* settings = snmp_sess_session(handle_);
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
        snmp_sess_select_info2(handle_, &numfds, &fds, &timeout, &block);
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
            snmp_sess_read2(handle_, &fds);
        } else if (count == 0) {
            if (!first) {
                snmp_sess_timeout(handle_);
            }
        } else if (errno != EINTR) {
            failure = std::strerror(errno);
            break;
        }
        if (first && !request->ended) {
            waited = true;
        }
        first = false;
    }
    netsnmp_large_fd_set_cleanup(&fds);
    if (settings) {
        settings->retries = retries_;
    }

    request->taken = true;
    if (!request->ended) {
        Fail(kErrInternal, "Waiting for the answer from " + agent_ + " failed: " + failure + ".");
        return false;
    }
    switch (request->how) {
        case NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE:
            if (request->answerPdu == SNMP_MSG_RESPONSE) {
                answer = std::move(request->answer);
                errorStatus = request->errorStatus;
                errorIndex = request->errorIndex;
                return true;
            }
            [[fallthrough]];
        case detail::PendingRequest::kWrongPdu: {
            char type[8];
            std::snprintf(type, sizeof type, "0x%02X", request->answerPdu & 0xFF);
            Fail(kErrBadAnswer,
                 "The answer from " + agent_ + " is no Response (PDU type " + type + ").");
            return false;
        }
        case NETSNMP_CALLBACK_OP_TIMED_OUT:
            timedOut = true;
            Fail(kErrTimeout, "No response from " + agent_ + " within " +
                                  std::to_string(timeoutMs_) + " ms, " + std::to_string(retries_) +
                                  " retries.");
            return false;
        case NETSNMP_CALLBACK_OP_DISCONNECT:
            Fail(kErrSend, "The connection to " + agent_ + " was closed.");
            return false;
        default:
            Fail(kErrSend, "The request to " + agent_ + " could not be sent.");
            return false;
    }
}

bool Session::Exchange(std::uint8_t pduType, const VarBindList& names, int maxRepetitions,
                       std::int32_t retries, VarBindList& answer, std::int32_t& errorStatus,
                       std::int32_t& errorIndex, bool& timedOut) {
    timedOut = false;
    detail::PendingRequest* request = Send(pduType, names, maxRepetitions);
    if (!request) {
        return false;
    }
    bool waited = false;
    return Await(request, retries, answer, errorStatus, errorIndex, timedOut, waited);
}

bool Session::Plain(std::uint8_t pduType, VarBindList& list, std::int32_t& errorStatus,
                    std::int32_t& errorIndex, std::int32_t retries) {
    VarBindList answer;
    std::int32_t es = 0;
    std::int32_t ei = 0;
    bool timedOut = false;
    if (pduType == kGetRequest) {
        ++counts_.get;
    } else {
        ++counts_.getNext;
    }
    const std::int64_t sent = NowNs();
    if (!Exchange(pduType, list, 0, retries, answer, es, ei, timedOut)) {
        DropAhead();
        return false;
    }
    getNextNs_ = NowNs() - sent;
    if (es == 0) {
        if (answer.empty()) {
            DropAhead();
            Fail(kErrBadAnswer, "The answer from " + agent_ + " holds no variable binding.");
            return false;
        }
        for (std::size_t i = 0; i < answer.size(); ++i) {
            if (IsException(answer[i].value.type)) {
                es = 2;  // noSuchName
                ei = static_cast<std::int32_t>(i + 1);
                break;
            }
        }
    }
    list = std::move(answer);
    errorStatus = es;
    errorIndex = ei;
    lastError_ = kErrNone;
    lastReason_.clear();
    if (pduType == kGetNextRequest) {
        Remember(list, es);
    }
    return true;
}

void Session::Remember(const VarBindList& list, std::int32_t errorStatus) {
    if (list.size() == 1 && errorStatus == 0) {
        lastName_ = list.front().name;
        haveLast_ = true;
    } else {
        DropAhead();
    }
}

bool Session::FromBulk(VarBindList& list, std::int32_t& errorStatus, std::int32_t& errorIndex) {
    list.clear();
    list.push_back(std::move(ahead_.front()));
    ahead_.pop_front();
    ++counts_.fromBuffer;
    const bool end = IsException(list.front().value.type);
    errorStatus = end ? 2 : 0;
    errorIndex = end ? 1 : 0;
    lastError_ = kErrNone;
    lastReason_.clear();
    Remember(list, errorStatus);
    return true;
}

bool Session::Request(std::uint8_t pduType, VarBindList& list, std::int32_t& errorStatus,
                      std::int32_t& errorIndex) {
    if (pduType != kGetRequest && pduType != kGetNextRequest) {
        Fail(kErrBadRequest, "Unsupported request type.");
        return false;
    }
    if (list.empty()) {
        Fail(kErrBadRequest, "The request holds no variable binding.");
        return false;
    }
    const bool continues = bulkEnabled_ && pduType == kGetNextRequest && list.size() == 1 &&
                           haveLast_ && list.front().name == lastName_;
    if (!continues) {
        DropAhead();
        return Plain(pduType, list, errorStatus, errorIndex, retries_);
    }
    if (!ahead_.empty()) {
        return FromBulk(list, errorStatus, errorIndex);
    }
    if (bulkBroken_ || bulkUseless_) {
        return Plain(pduType, list, errorStatus, errorIndex, retries_);
    }
    return Bulk(pduType, list, errorStatus, errorIndex);
}

bool Session::Bulk(std::uint8_t pduType, VarBindList& list, std::int32_t& errorStatus,
                   std::int32_t& errorIndex) {
    // Fetch what follows, unless that is on its way already. The GetBulk is
    // sent once, without retries: when it goes unanswered, the GetNext that
    // asks again counts it as its first attempt.
    detail::PendingRequest* request = bulkAhead_;
    bulkAhead_ = nullptr;
    if (!request) {
        if (counts_.getBulk == 0 && getNextNs_ > kSlowGetNextNs) {
            repetitions_ = 2;
        }
        ++counts_.getBulk;
        request = Send(SNMP_MSG_GETBULK, list, repetitions_);
        if (!request) {
            bulkBroken_ = true;
            return Plain(pduType, list, errorStatus, errorIndex, retries_);
        }
    }
    VarBindList answer;
    std::int32_t es = 0;
    std::int32_t ei = 0;
    bool timedOut = false;
    bool waited = false;
    const int asked = request->repetitions;
    const std::int64_t sent = request->sent;
    if (!Await(request, 0, answer, es, ei, timedOut, waited)) {
        bulkBroken_ = true;
        const std::int32_t left = timedOut && retries_ > 0 ? retries_ - 1 : retries_;
        return Plain(pduType, list, errorStatus, errorIndex, left);
    }
    // An answer that was in before it was needed kept nothing back.
    const std::int64_t took = waited ? NowNs() - sent : 0;
    if (es != 0) {
        bulkBroken_ = true;
        return Plain(pduType, list, errorStatus, errorIndex, retries_);
    }

    // Keep the bindings that a GetNext chain gets: names that go up, each one
    // after the one before. endOfMibView ends the chain; a GetNext would carry
    // the name it asked for, so that is the name it gets here too. Anything
    // else that does not fit ends the use of GetBulk once the good part has
    // been handed out.
    std::size_t bytes = 0;
    bool ended = false;
    const Oid* previous = &list.front().name;
    for (VarBind& vb : answer) {
        const std::uint8_t type = vb.value.type;
        if (type == kEndOfMibView) {
            vb.name = *previous;
            ahead_.push_back(std::move(vb));
            ended = true;
            break;
        }
        if (IsException(type) || OidCmp(vb.name, *previous) <= 0) {
            bulkBroken_ = true;
            break;
        }
        bytes += WireSize(vb);
        ahead_.push_back(std::move(vb));
        previous = &ahead_.back().name;
    }
    if (ahead_.empty()) {
        bulkBroken_ = true;
        return Plain(pduType, list, errorStatus, errorIndex, retries_);
    }
    const std::int64_t got = static_cast<std::int64_t>(answer.size());
    if (getNextNs_ > kSlowGetNextNs && took > kNoticeableNs && took > got * (getNextNs_ / 2)) {
        bulkUseless_ = true;
    }
    if (bytes > kBulkAnswerBytes) {
        repetitions_ = asked > 1 ? asked / 2 : 1;
    } else if (bytes * 2 <= kBulkAnswerBytes && asked < kMaxRepetitions && got >= asked &&
               took <= 2 * getNextNs_ + kGrowSlackNs) {
        repetitions_ = asked * 2 > kMaxRepetitions ? kMaxRepetitions : asked * 2;
    }
    // A chain that has gone on past its first GetBulk is likely to go on:
    // the next GetBulk goes out now.
    ++bulksTaken_;
    if (bulksTaken_ >= 2 && !ended && !bulkBroken_ && !bulkUseless_) {
        SendAhead();
    }
    return FromBulk(list, errorStatus, errorIndex);
}

void Session::SendAhead() {
    const VarBindList from{VarBind{ahead_.back().name, Value{}}};
    // When it cannot be sent, it is tried again once the bindings run out.
    bulkAhead_ = Send(SNMP_MSG_GETBULK, from, repetitions_);
    if (bulkAhead_) {
        ++counts_.getBulk;
    }
}

}  // namespace orv::snmp
