/*
 * Brings up a session bus and, on request, a keyring daemon as child processes, with their files
 * in one temporary folder. setUp() must come first: it starts the bus and puts its address into
 * this process's environment, from which the keyring daemon and the PassphraseStore probes of
 * start() take it. Both report failure through `error`, which they write without a check, so it
 * must not be null.
 */
#include "PrivateKeyring.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtTest>

#include "agents/PassphraseStore.h"

namespace orv::test {

// The keyring goes first, while the bus it is connected to still runs.
PrivateKeyring::~PrivateKeyring() {
    stopProcess(m_keyring);
    stopProcess(m_bus);
}

bool PrivateKeyring::available() {
    return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty();
}

bool PrivateKeyring::setUp(QString* error) {
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString root = m_dir.path();
    for (const char* sub : {"data", "runtime", "bus"}) {
        if (!QDir(root).mkpath(QLatin1String(sub))) {
            *error = QStringLiteral("cannot make the folder ") + QLatin1String(sub);
            return false;
        }
    }
    // A runtime folder has to belong to its user alone (mode 0700).
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // A session bus with no service files: nothing is started on demand.
    QFile config(root + QStringLiteral("/bus.conf"));
    if (!config.open(QIODevice::WriteOnly)) {
        *error = config.errorString();
        return false;
    }
    // %1 is the folder in which the daemon makes its socket under a name of its own choice. The
    // real address is therefore known only once the daemon prints it.
    config.write(QStringLiteral(
                     "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                     "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                     "<auth>EXTERNAL</auth><policy context=\"default\">"
                     "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                     "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                     .arg(root + QStringLiteral("/bus"))
                     .toUtf8());
    config.close();
    m_bus = std::make_unique<QProcess>();
    m_bus->setProcessChannelMode(QProcess::SeparateChannels);
    // With --nofork the daemon stays the process that m_bus holds, so stopProcess() ends the bus
    // itself. The address goes to standard output (descriptor 1), and the separate channels keep
    // error messages out of that line.
    m_bus->start(QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")),
                 {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                  QStringLiteral("--print-address=1")});
    if (!m_bus->waitForStarted(10000)) {
        *error = m_bus->errorString();
        return false;
    }
    // qWaitFor() runs the event loop, which lets QProcess take in the output while this waits for
    // a whole line.
    if (!QTest::qWaitFor([this] { return m_bus->canReadLine(); }, 10000)) {
        *error = QStringLiteral("dbus-daemon gave no address: ") +
                 QString::fromLocal8Bit(m_bus->readAllStandardError());
        return false;
    }
    const QByteArray address = m_bus->readLine().trimmed();
    if (!address.startsWith("unix:")) {
        *error = QStringLiteral("dbus-daemon gave no unix address: ") + QString::fromUtf8(address);
        return false;
    }
    // The bus, the keyring's folders and the settings: the test's own.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + QStringLiteral("/runtime")));
    qunsetenv("DISPLAY");
    return true;
}

// A daemon that has ended is not started again here: m_keyring stays set and the answer is false
// until stopKeyring() has reset it.
bool PrivateKeyring::start(QString* error) {
    if (m_keyring) {
        return m_keyring->state() == QProcess::Running;
    }
    m_keyring = std::make_unique<QProcess>();
    m_keyring->setProcessChannelMode(QProcess::MergedChannels);
    m_keyring->start(QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")),
                     {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                      QStringLiteral("--components=secrets")});
    if (!m_keyring->waitForStarted(10000)) {
        *error = QStringLiteral("gnome-keyring-daemon did not start: ") + m_keyring->errorString();
        return false;
    }
    // The login keyring's password, on standard input.
    m_keyring->write("orvane test keyring password");
    // Closing the channel marks the end of the password; the daemon reads its input up to there.
    m_keyring->closeWriteChannel();
    // Up once a store answers (a fresh one asks again).
    const bool up = QTest::qWaitFor(
        [this] {
            // A daemon that has ended will not answer any more, so the wait stops at once instead
            // of using up its 20 seconds. The result is then true as well, which is why the state
            // is checked again below.
            if (m_keyring->state() != QProcess::Running) {
                return true;
            }
            PassphraseStore probe;
            probe.setTimeoutMs(2000);
            return probe.keyringAvailable();
        },
        20000);
    if (!up || m_keyring->state() != QProcess::Running) {
        // One more probe, made just to get the reason for the message.
        PassphraseStore probe;
        probe.keyringAvailable();
        *error = QStringLiteral("gnome-keyring-daemon did not answer (%1): %2")
                     .arg(probe.keyringProblem(), QString::fromLocal8Bit(m_keyring->readAll()));
        return false;
    }
    return true;
}

void PrivateKeyring::stopKeyring() {
    stopProcess(m_keyring);
}

// Asks the process to end, waits up to five seconds, then kills it. The pointer is null
// afterwards, so a second call does nothing and start() can launch a new keyring.
void PrivateKeyring::stopProcess(std::unique_ptr<QProcess>& process) {
    if (process && process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    process.reset();
}

}  // namespace orv::test
