/*
 * Runs the current program a second time and judges how that run ended. startSelf() launches it
 * and endedCleanly() waits for it, so they are called in that order on the same QProcess.
 */
#include "ChildProcess.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <cstdio>

namespace orv::test {

bool startSelf(QProcess& child, const char* variable, const QString& value) {
    // Starts from a copy of this process's environment, so the child keeps the other variables. It
    // must be set before start() to have an effect.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(variable), value);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {});
    return child.waitForStarted();
}

bool endedCleanly(QProcess& child, int timeoutMs, QString* why, const QByteArray& earlier) {
    const bool ended = child.waitForFinished(timeoutMs);
    const QByteArray output = earlier + child.readAll();
    // The exit code means something only after a normal exit, so the status is tested first.
    if (ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0) {
        return true;
    }
    // Written by length, as the output may contain zero bytes.
    std::fwrite(output.constData(), 1, static_cast<std::size_t>(output.size()), stderr);
    if (why) {
        *why = !ended ? QStringLiteral("the child did not end: %1").arg(child.errorString())
               : child.exitStatus() != QProcess::NormalExit
                   ? QStringLiteral("the child crashed")
                   : QStringLiteral("exit code %1").arg(child.exitCode());
    }
    return false;
}

}  // namespace orv::test
