// The program's own texts: status texts, messages, settings names and
// first-start defaults. Kept in one place and used from here.
#pragma once

#include <QString>
#include <QStringList>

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
inline QString OidNotIncreasing(const QString& answer, const QString& asked) {
    return QStringLiteral("SnmpMgrRequest: OID not increasing, '%1' after '%2'.")
        .arg(answer, asked);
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

namespace orv::str {

// The settings store: keys, value names and first-start defaults.
inline QString ProgramKey() { return QStringLiteral("\\Software\\Tessarow\\Orvane\\"); }
inline QString AgentHistoryKey() {
    return QStringLiteral("\\Software\\Tessarow\\Orvane\\History Lists\\hlAgent\\");
}
inline QString CommunityHistoryKey() {
    return QStringLiteral("\\Software\\Tessarow\\Orvane\\History Lists\\hlCommunity\\");
}
inline QString OidHistoryKey() {
    return QStringLiteral("\\Software\\Tessarow\\Orvane\\History Lists\\hlOid\\");
}
inline QString WindowState() { return QStringLiteral("WindowState"); }
inline QString Top() { return QStringLiteral("Top"); }
inline QString Left() { return QStringLiteral("Left"); }
inline QString Height() { return QStringLiteral("Height"); }
inline QString Width() { return QStringLiteral("Width"); }
inline QString ShowToolBar() { return QStringLiteral("ShowToolBar"); }
inline QString ShowStatusBar() { return QStringLiteral("ShowStatusBar"); }
inline QString ActionIndex() { return QStringLiteral("ActionIndex"); }
inline QString TimeOut() { return QStringLiteral("TimeOut"); }
inline QString Retries() { return QStringLiteral("Retries"); }
inline QString HistoryItem(int i) { return QStringLiteral("Item%1").arg(i); }
inline QStringList DefaultCommunities() { return {QStringLiteral("harbor")}; }
inline QStringList DefaultOids() {
    return {QStringLiteral(".1.3.6.1.2.1.1.1.0"), QStringLiteral("ALL")};
}

}  // namespace orv::str
