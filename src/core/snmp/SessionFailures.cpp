// The reasons a session gives for its failures, in words.
#include "snmp/Session.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <utility>

#include "snmp/Library.h"
#include "snmp/UsmKeys.h"

namespace orv::snmp {

namespace {

std::string errorText(int snmpErrno) {
    // snmp_api_errstring writes an unknown number into a buffer of the library's.
    auto lock = detail::lockNetSnmp();
    const char* text = snmp_api_errstring(snmpErrno);
    // The string is built before the lock is released, so no caller is left with a pointer into
    // the library's buffer.
    return text ? std::string(text) : std::string("unknown error");
}

}  // namespace

// Code and reason are replaced together, and a later failure overwrites an earlier one.
void Session::fail(int code, std::string reason) {
    m_lastError = code;
    m_lastReason = std::move(reason);
}

// The figures are the session's settings, even for a request that was sent with another number of
// retries. With 1000 ms and 2 retries the text ends "within 1000 ms, 2 retries."; both hints below
// can follow it.
std::string Session::timeoutReason() const {
    std::string reason = "No response from " + m_agent + " within " + std::to_string(m_timeoutMs) +
                         " ms, " + std::to_string(m_retries) + " retries.";
    // Only authPriv encrypts requests, so the lower levels get no hint about privacy.
    if (m_version == Version::V3 && m_securityLevel == SecurityLevel::AuthPriv) {
        reason +=
            " An agent drops a request that it cannot decrypt without a word: the privacy "
            "passphrase or protocol may be wrong.";
    }
    // An empty name means the default context and gets no hint.
    if (m_version == Version::V3 && !m_contextName.empty()) {
        reason += " Some agents also drop a request for a context they do not have ('" +
                  m_contextName + "').";
    }
    return reason;
}

// Where net-snmp has a general and a USM number for the same failure, the cases fold the two into
// one reason. The code is kErrInternal in every case, so only the text tells an unknown user from
// a wrong passphrase.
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
            // The text claims a second attempt, so the caller has to resend once before it passes
            // this number in.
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
            // For numbers without a case above; errorText takes the library's lock here, which the
            // named cases do not need.
            fail(kErrInternal,
                 "SNMPv3 security failure at " + m_agent + ": " + errorText(snmpErrno) + ".");
            return;
    }
}

void Session::clearError() {
    m_lastError = kErrNone;
    m_lastReason.clear();
}

// The order of the tests matters: while the engine ID is still unknown, the failure is put down to
// discovery, even if its number is one that failSecurity could word. For v1 and v2c the version
// test fails first, so engineKnown is not asked and the result is kErrSend.
void Session::failSend(int serr, const std::string& detail) {
    // The first request of an SNMPv3 session discovers the agent's engine ID
    // before it goes out.
    if (m_version == Version::V3 && !engineKnown()) {
        // The only path in this method to kErrTimeout.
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
}

std::string errorStatusText(std::int32_t status) {
    // A std::string cannot be built from a null pointer, so null becomes empty text.
    const char* text = snmp_errstring(status);
    return text ? text : std::string();
}

}  // namespace orv::snmp
