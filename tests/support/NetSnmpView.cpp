/*
 * Asks snmptranslate for the nodes it parses from the given folders and turns its output into a
 * sorted list of text lines. The child gets a changed copy of the environment, so the test
 * program's own variables stay as they are. Each node passes through comparableNode(), so two
 * lists can be compared line by line.
 */
#include "NetSnmpView.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

namespace orv::test {

// "1.3.6.1.4.1 anonymous#12" becomes "1.3.6.1.4.1 anonymous#"; other lines come back unchanged.
QString comparableNode(const QString& line) {
    static const QRegularExpression anonymous(QStringLiteral("anonymous#[0-9]+$"));
    QString text = line;
    return text.replace(anonymous, QStringLiteral("anonymous#"));
}

// `error` is written without a check, so it must not be null. After a failure `out` is empty.
bool netSnmpNodes(const QStringList& folders, QStringList& out, QString* error) {
    out.clear();
    const QString program = QStandardPaths::findExecutable(QStringLiteral("snmptranslate"));
    if (program.isEmpty()) {
        *error = QStringLiteral("snmptranslate is not installed");
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MIBDIRS"), folders.join(QLatin1Char(':')));
    env.insert(QStringLiteral("MIBS"), QStringLiteral("ALL"));
    // No configuration of the user's or the system's adds modules or folders.
    env.insert(QStringLiteral("SNMPCONFPATH"), QStringLiteral("/nonexistent"));
    QProcess process;
    process.setProcessEnvironment(env);
    // -Tz: one line per node, "label" "numeric OID"; the roots are left out.
    process.start(program, {QStringLiteral("-Tz")});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *error = QStringLiteral("snmptranslate failed: ") +
                 QString::fromLocal8Bit(process.readAllStandardError()).left(500);
        return false;
    }
    static const QRegularExpression line(QStringLiteral("^\"([^\"]*)\"\\s+\"([0-9.]+)\"$"));
    const QStringList lines =
        QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString& text : lines) {
        const QRegularExpressionMatch m = line.match(text.trimmed());
        if (m.hasMatch()) {
            // The two columns swap places: "system" "1.3.6.1.2.1.1" becomes 1.3.6.1.2.1.1 system.
            out << comparableNode(m.captured(2) + QLatin1Char(' ') + m.captured(1));
        }
    }
    if (out.isEmpty()) {
        *error = QStringLiteral("snmptranslate printed no nodes");
        return false;
    }
    // This is text order, not OID order: 1.3.10 comes before 1.3.2. A list to compare with must be
    // sorted the same way.
    out.sort();
    return true;
}

}  // namespace orv::test
