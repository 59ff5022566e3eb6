/*
 * Runs the agent script as a child process and learns its UDP port from the first line it prints.
 * start() hands out an object once that port is known; otherwise it returns null and leaves the
 * reason in a string shared by the whole process, which a later success does not clear. The
 * destructor ends the script by closing its input and kills it if that takes over five seconds.
 */
#include "HostileAgent.h"

#include <QProcess>

namespace orv::test {

namespace {
QString g_lastError;
}

std::unique_ptr<HostileAgent> HostileAgent::start() {
    std::unique_ptr<HostileAgent> agent(new HostileAgent());
    agent->m_process = std::make_unique<QProcess>();
    agent->m_process->setProcessChannelMode(QProcess::SeparateChannels);
    agent->m_process->start(
        QStringLiteral("python3"),
        {QStringLiteral(ORVANE_TEST_DATA "/../peers/hostile_agent.py"), QStringLiteral("0")});
    if (!agent->m_process->waitForStarted(10000)) {
        g_lastError = QStringLiteral("python3 did not start: ") + agent->m_process->errorString();
        return nullptr;
    }
    // The first line of its output names the port.
    QByteArray line;
    // One read may bring just part of the line, so the pieces are gathered up to the newline.
    while (!line.endsWith('\n')) {
        if (!agent->m_process->waitForReadyRead(30000)) {
            g_lastError = QStringLiteral("the hostile agent did not report its port: ") +
                          QString::fromLocal8Bit(agent->m_process->readAllStandardError());
            return nullptr;
        }
        line += agent->m_process->readLine();
    }
    const QList<QByteArray> parts = line.trimmed().split(' ');
    bool ok = false;
    // "PORT 40123" gives 40123; a number above 65535 does not fit and leaves ok false.
    agent->m_port = parts.size() == 2 && parts[0] == "PORT" ? parts[1].toUShort(&ok) : 0;
    if (!ok || agent->m_port == 0) {
        g_lastError = QStringLiteral("unexpected first line: ") + QString::fromLatin1(line);
        return nullptr;
    }
    return agent;
}

QString HostileAgent::lastStartError() {
    return g_lastError;
}

HostileAgent::~HostileAgent() {
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->closeWriteChannel();  // its standard input closes: it ends
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
}

QString HostileAgent::address() const {
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

}  // namespace orv::test
