/*
 * Runs a net-snmp sender tool in an environment of its own and reports how it ended. The caller
 * builds configuration lines with V3Lines and an address with Target, then passes both to Send,
 * which writes the lines to snmp.conf, points the tool at that folder through environment
 * variables and blocks until the tool ends or the deadline passes. BoundSocket stands apart from
 * this path and holds a port while the object lives.
 */
#include "TrapSender.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace orv::test {

const QString kUser = QStringLiteral("trapper");
const QString kAuthPass = QStringLiteral("authentication of trapper");
const QString kPrivPass = QStringLiteral("privacy of trapper");
const QString kSenderEngine = QStringLiteral("0x80001f8880a1b2c3d4e5f60718");

SendResult Send(const QString& tool, const QStringList& args, const QStringList& confLines,
                const QString& folder) {
    SendResult result;
    // Declared at function scope so that the temporary folder outlives the tool's run and is
    // removed on return.
    std::unique_ptr<QTemporaryDir> ownFolder;
    QString path = folder;
    if (path.isEmpty()) {
        ownFolder = std::make_unique<QTemporaryDir>();
        if (!ownFolder->isValid()) {
            result.output = QStringLiteral("no folder for the sender");
            return result;
        }
        path = ownFolder->path();
    }
    const QDir dir(path);
    QFile conf(dir.filePath(QStringLiteral("snmp.conf")));
    // The permissions are narrowed before the first write, so the passphrases do not reach a file
    // with wider ones. Truncate drops the lines of an earlier run in a reused folder.
    if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !conf.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        result.output = QStringLiteral("no configuration for the sender");
        return result;
    }
    conf.write((confLines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    conf.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), path);
    env.insert(QStringLiteral("SNMPCONFPATH"), path);
    env.insert(QStringLiteral("SNMP_PERSISTENT_DIR"), dir.filePath(QStringLiteral("state")));
    env.insert(QStringLiteral("MIBS"), QString());
    env.insert(QStringLiteral("MIBDIRS"), dir.filePath(QStringLiteral("mibs")));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStandardPaths::findExecutable(tool), args);
    // False also when the tool could not be started, for instance because findExecutable found
    // nothing.
    result.finished = process.waitForFinished(kDeadlineMs);
    if (!result.finished) {
        process.kill();
        // Collects the killed process, so that its status and last output can be read below.
        process.waitForFinished();
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromLocal8Bit(process.readAll());
    return result;
}

// The privacy lines are written whatever the level is; `level` changes only defSecurityLevel.
QStringList V3Lines(const QString& level, const QString& authPass, const QString& user) {
    return {QStringLiteral("defSecurityName %1").arg(user),
            QStringLiteral("defSecurityLevel %1").arg(level),
            QStringLiteral("defAuthType SHA-256"),
            QStringLiteral("defAuthPassphrase %1").arg(authPass),
            QStringLiteral("defPrivType AES"),
            QStringLiteral("defPrivPassphrase %1").arg(kPrivPass)};
}

QStringList V3Lines(const QString& authPass) {
    return V3Lines(QStringLiteral("authPriv"), authPass);
}

QString Target(quint16 port, const QString& scheme) {
    return scheme == QLatin1String("udp6") ? QStringLiteral("udp6:[::1]:%1").arg(port)
                                           : QStringLiteral("udp:127.0.0.1:%1").arg(port);
}

BoundSocket::BoundSocket(quint16 port) {
    m_fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed bind keeps the descriptor, which the destructor still closes; bound() is then
    // false, as it is when no socket could be made.
    m_bound =
        m_fd >= 0 && bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

BoundSocket::~BoundSocket() {
    if (m_fd >= 0) {
        close(m_fd);
    }
}

}  // namespace orv::test
