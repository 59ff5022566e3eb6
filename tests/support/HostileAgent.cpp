#include "HostileAgent.h"

#include <QProcess>

namespace orv::test {

namespace {
QString g_lastError;
}

std::unique_ptr<HostileAgent> HostileAgent::Start() {
    std::unique_ptr<HostileAgent> agent(new HostileAgent());
    agent->process_ = std::make_unique<QProcess>();
    agent->process_->setProcessChannelMode(QProcess::SeparateChannels);
    agent->process_->start(
        QStringLiteral("python3"),
        {QStringLiteral(ORVANE_TEST_DATA "/../peers/hostile_agent.py"), QStringLiteral("0")});
    if (!agent->process_->waitForStarted(10000)) {
        g_lastError = QStringLiteral("python3 did not start: ") + agent->process_->errorString();
        return nullptr;
    }
    // The first line of its output names the port.
    QByteArray line;
    while (!line.endsWith('\n')) {
        if (!agent->process_->waitForReadyRead(30000)) {
            g_lastError = QStringLiteral("the hostile agent did not report its port: ") +
                          QString::fromLocal8Bit(agent->process_->readAllStandardError());
            return nullptr;
        }
        line += agent->process_->readLine();
    }
    const QList<QByteArray> parts = line.trimmed().split(' ');
    bool ok = false;
    agent->port_ = parts.size() == 2 && parts[0] == "PORT" ? parts[1].toUShort(&ok) : 0;
    if (!ok || agent->port_ == 0) {
        g_lastError = QStringLiteral("unexpected first line: ") + QString::fromLatin1(line);
        return nullptr;
    }
    return agent;
}

QString HostileAgent::LastStartError() {
    return g_lastError;
}

HostileAgent::~HostileAgent() {
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->closeWriteChannel();  // its standard input closes: it ends
        if (!process_->waitForFinished(5000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
}

QString HostileAgent::Address() const {
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

}  // namespace orv::test
