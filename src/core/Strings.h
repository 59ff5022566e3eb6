// The program's own texts: status texts, messages, settings names and
// first-start defaults. Kept in one place and used from here.
#pragma once

#include <QString>
#include <QStringList>

namespace orv::str {

inline QString appTitle() {
    return QStringLiteral("Orvane");
}

// Status line
inline QString ready() {
    return QStringLiteral("Ready");
}
inline QString updating() {
    return QStringLiteral("Updating...");
}

// MIB modules loading in the background, shown beside the status text.
inline QString loadingMibModules(int done, int total) {
    if (total <= 0) {
        return QStringLiteral("Loading MIB modules...");
    }
    return QStringLiteral("Loading MIB modules... %1 of %2").arg(done).arg(total);
}

// A walk's progress beside the status text: while it runs, and when it has ended.
inline QString walkRunning(qint64 rows, qint64 rowsPerSecond) {
    return (rows == 1 ? QStringLiteral("%1 row, %2 rows/s") : QStringLiteral("%1 rows, %2 rows/s"))
        .arg(rows)
        .arg(rowsPerSecond);
}
inline QString walkDone(qint64 rows, double seconds) {
    return (rows == 1 ? QStringLiteral("%1 row in %2 s") : QStringLiteral("%1 rows in %2 s"))
        .arg(rows)
        .arg(seconds, 0, 'f', seconds < 10 ? 2 : 1);
}

// Query messages
inline QString emptyInputs() {
    return QStringLiteral("Input parameters (Agent, Community, Oid) cannot be empty.");
}
inline QString invalidOid(const QString& text) {
    return QStringLiteral("Invalid Oid, '%1', specified.").arg(text);
}
inline QString openError(int code) {
    return QStringLiteral("SnmpMgrOpen error: %1.").arg(code);
}
inline QString requestError(int code) {
    return QStringLiteral("SnmpMgrRequest error: %1.").arg(code);
}
inline QString requestStatus(int status, int index) {
    return QStringLiteral("SnmpMgrRequest: errorStatus = %1, errorIndex = %2.")
        .arg(status)
        .arg(index);
}
inline QString oidNotIncreasing(const QString& answer, const QString& asked) {
    return QStringLiteral("SnmpMgrRequest: OID not increasing, '%1' after '%2'.")
        .arg(answer, asked);
}

// The text of the default exception report: a "." is appended when the
// text's last character sorts after ".".
inline QString exceptionReportText(const QString& text) {
    if (!text.isEmpty() && text.back() > QLatin1Char('.')) {
        return text + QLatin1Char('.');
    }
    return text;
}

}  // namespace orv::str

namespace orv::str {

// The settings store: keys, value names and first-start defaults.
inline QString programKey() {
    return QStringLiteral("\\Software\\Tessarow\\Orvane\\");
}
inline QString agentHistoryKey() {
    return QStringLiteral("\\Software\\Tessarow\\Orvane\\History Lists\\hlAgent\\");
}
inline QString communityHistoryKey() {
    return QStringLiteral("\\Software\\Tessarow\\Orvane\\History Lists\\hlCommunity\\");
}
inline QString oidHistoryKey() {
    return QStringLiteral("\\Software\\Tessarow\\Orvane\\History Lists\\hlOid\\");
}
inline QString windowState() {
    return QStringLiteral("WindowState");
}
inline QString top() {
    return QStringLiteral("Top");
}
inline QString left() {
    return QStringLiteral("Left");
}
inline QString height() {
    return QStringLiteral("Height");
}
inline QString width() {
    return QStringLiteral("Width");
}
inline QString showToolBar() {
    return QStringLiteral("ShowToolBar");
}
inline QString showStatusBar() {
    return QStringLiteral("ShowStatusBar");
}
inline QString showTableView() {
    return QStringLiteral("ShowTableView");
}
inline QString actionIndex() {
    return QStringLiteral("ActionIndex");
}
inline QString timeOut() {
    return QStringLiteral("TimeOut");
}
inline QString retries() {
    return QStringLiteral("Retries");
}
// Each agent's SNMP settings: one key per agent text below this one.
inline QString agentsKey() {
    return QStringLiteral("\\Software\\Tessarow\\Orvane\\Agents\\");
}
inline QString agentText() {
    return QStringLiteral("Agent");
}
inline QString snmpVersion() {
    return QStringLiteral("Version");
}
inline QString securityLevel() {
    return QStringLiteral("SecurityLevel");
}
inline QString authProtocol() {
    return QStringLiteral("AuthProtocol");
}
inline QString privProtocol() {
    return QStringLiteral("PrivProtocol");
}
inline QString contextName() {
    return QStringLiteral("ContextName");
}
inline QString maxRepetitions() {
    return QStringLiteral("MaxRepetitions");
}
// 1: the agent's passphrases are kept in the desktop's keyring.
inline QString rememberPassphrases() {
    return QStringLiteral("RememberPassphrases");
}
// 1: no Set is sent to the agent.
inline QString readOnly() {
    return QStringLiteral("ReadOnly");
}
// The MIB tree panel: shown or hidden, its width, and the node selected last
// (dotted, with a leading dot); written once the panel has been shown.
inline QString showMibTree() {
    return QStringLiteral("ShowMibTree");
}
inline QString mibTreeWidth() {
    return QStringLiteral("MibTreeWidth");
}
inline QString mibTreeNode() {
    return QStringLiteral("MibTreeNode");
}
// The user's own MIB folders: a multi-string, written once the user has any.
inline QString mibFolders() {
    return QStringLiteral("MibFolders");
}
// The notification receiver: its UDP port, loopback only or all addresses,
// and whether it was listening at the last exit (it listens again at start).
inline QString notifyPort() {
    return QStringLiteral("NotifyPort");
}
inline QString notifyLoopbackOnly() {
    return QStringLiteral("NotifyLoopbackOnly");
}
inline QString notifyListening() {
    return QStringLiteral("NotifyListening");
}
// Its SNMPv3 users without their passphrases (NotifyUsers of them:
// NotifyUser0, NotifyUser1, ...), and whether engine IDs are learnt from
// first traps.
inline QString notifyUserCount() {
    return QStringLiteral("NotifyUsers");
}
inline QString notifyUser(int i) {
    return QStringLiteral("NotifyUser%1").arg(i);
}
inline QString notifyLearnEngineIds() {
    return QStringLiteral("NotifyLearnEngineIds");
}
// Whether the users' passphrases are kept in the desktop's keyring (never
// in the store).
inline QString notifyRememberPassphrases() {
    return QStringLiteral("NotifyRememberPassphrases");
}
// The communities that SNMPv1 and SNMPv2c notifications are taken in with,
// as typed (separated by commas or spaces; empty: every community).
inline QString notifyCommunities() {
    return QStringLiteral("NotifyCommunities");
}
inline QString historyItem(int i) {
    return QStringLiteral("Item%1").arg(i);
}
inline QStringList defaultCommunities() {
    return {QStringLiteral("harbor")};
}
inline QStringList defaultOids() {
    return {QStringLiteral(".1.3.6.1.2.1.1.1.0"), QStringLiteral("ALL")};
}

}  // namespace orv::str
