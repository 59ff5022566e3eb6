// The program's own texts: status texts, messages, settings names and
// first-start defaults. Kept in one place and used from here.
#pragma once

#include <QString>

namespace orv::str {

inline QString AppTitle() { return QStringLiteral("Orvane"); }

// Status line
inline QString Ready() { return QStringLiteral("Ready"); }
inline QString Updating() { return QStringLiteral("Updating..."); }

// Query messages
inline QString EmptyInputs() {
    return QStringLiteral("Input parameters (Agent, Community, Oid) cannot be empty.");
}
inline QString InvalidOid(const QString& text) {
    return QStringLiteral("Invalid Oid, '%1', specified.").arg(text);
}
inline QString OpenError(int code) { return QStringLiteral("SnmpMgrOpen error: %1.").arg(code); }
inline QString RequestError(int code) {
    return QStringLiteral("SnmpMgrRequest error: %1.").arg(code);
}
inline QString RequestStatus(int status, int index) {
    return QStringLiteral("SnmpMgrRequest: errorStatus = %1, errorIndex = %2.").arg(status).arg(index);
}

// The text of the default exception report: a "." is appended when the
// text's last character sorts after ".".
inline QString ExceptionReportText(const QString& text) {
    if (!text.isEmpty() && text.back() > QLatin1Char('.')) {
        return text + QLatin1Char('.');
    }
    return text;
}

}  // namespace orv::str
