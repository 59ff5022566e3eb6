#include "TestAgent.h"

#include "snmp/Library.h"
#include "snmp/Session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtDebug>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

namespace orv::test {

namespace {

// How long an agent may take to answer its first Get, and how long one poll waits.
constexpr qint64 kStartTimeoutMs = 20000;
constexpr std::int32_t kPollTimeoutMs = 200;
// A port picked by FreeUdpPort can be taken again before the agent binds it;
// an agent that exits before answering is started again on another port.
constexpr int kStartAttempts = 3;

const orv::snmp::Oid kSysDescr0 = {1, 3, 6, 1, 2, 1, 1, 1, 0};

QString g_lastStartError;

const QFileDevice::Permissions kDirMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
    QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
const QFileDevice::Permissions kPrivateDirMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
const QFileDevice::Permissions kFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ReadGroup | QFileDevice::ReadOther;

// The identity snmpsimd runs under when the tests run as root.
struct Identity {
    bool drop = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

bool UnprivilegedIdentity(Identity& id, QString& error) {
    id = Identity();
    if (::geteuid() != 0) {
        return true;
    }
    const passwd* pw = ::getpwnam("nobody");
    if (!pw) {
        error = QStringLiteral("there is no user 'nobody' to run snmpsimd as");
        return false;
    }
    id.drop = true;
    id.uid = pw->pw_uid;
    id.gid = pw->pw_gid;
    if (const group* gr = ::getgrnam("nogroup")) {
        id.gid = gr->gr_gid;
    }
    return true;
}

}  // namespace

TestAgent::TestAgent() = default;

TestAgent::~TestAgent() {
    Stop();
}

QString TestAgent::Address() const {
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

qint64 TestAgent::ProcessId() const {
    return process_ && process_->state() != QProcess::NotRunning ? process_->processId() : 0;
}

QString TestAgent::LastStartError() {
    return g_lastStartError;
}

std::unique_ptr<TestAgent> TestAgent::StartSnmpsim(const QString& dataName) {
    return Start(Kind::kSnmpsim, dataName);
}

std::unique_ptr<TestAgent> TestAgent::StartSnmpd() {
    return Start(Kind::kSnmpd, QString());
}

std::unique_ptr<TestAgent> TestAgent::StartSnmpd(const QStringList& configLines) {
    return Start(Kind::kSnmpd, QString(), configLines);
}

quint16 TestAgent::FreeUdpPort() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return 0;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof(addr);
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        port = ntohs(addr.sin_port);
    }
    ::close(fd);
    return port;
}

std::unique_ptr<TestAgent> TestAgent::Start(Kind kind, const QString& dataName,
                                            const QStringList& configLines) {
    // Readiness is checked with a real Get, which needs the SNMP interface.
    if (!orv::snmp::isInitialised()) {
        orv::snmp::initialise(ORVANE_BUILD_MIBS);
    }
    QString error;
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        std::unique_ptr<TestAgent> agent(new TestAgent());
        bool retry = false;
        if (agent->Prepare(kind, dataName, configLines, error) && agent->Launch(retry, error)) {
            g_lastStartError.clear();
            return agent;
        }
        if (!retry) {
            break;
        }
    }
    g_lastStartError = error;
    qWarning("TestAgent: %s", qPrintable(error));
    return nullptr;
}

bool TestAgent::Prepare(Kind kind, const QString& dataName, const QStringList& configLines,
                        QString& error) {
    kind_ = kind;
    const QString what =
        kind == Kind::kSnmpsim ? QStringLiteral("snmpsimd") : QStringLiteral("snmpd");
    program_ = QStandardPaths::findExecutable(what);
    if (program_.isEmpty()) {
        program_ = QStandardPaths::findExecutable(
            what, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    }
    if (program_.isEmpty()) {
        error = QStringLiteral("%1 is not installed").arg(what);
        return false;
    }
    dir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/orvane-") + what +
                                           QStringLiteral("-XXXXXX"));
    // Added configuration may hold passphrases: then the folder is the owner's alone.
    const bool privateDir = !configLines.isEmpty();
    if (!dir_->isValid() ||
        !QFile::setPermissions(dir_->path(), privateDir ? kPrivateDirMode : kDirMode)) {
        error = QStringLiteral("cannot set up a temporary folder for %1").arg(what);
        return false;
    }
    logPath_ = dir_->filePath(QStringLiteral("output.log"));

    if (kind == Kind::kSnmpsim) {
        static const QRegularExpression kName(QStringLiteral("^[A-Za-z0-9_-]+$"));
        if (!kName.match(dataName).hasMatch()) {
            error = QStringLiteral("'%1' is no usable data name").arg(dataName);
            return false;
        }
        const QString source =
            QStringLiteral(ORVANE_TEST_DATA "/") + dataName + QStringLiteral(".snmprec");
        if (!QFile::exists(source)) {
            error = QStringLiteral("no data file %1").arg(source);
            return false;
        }
        // snmpsimd reads the data and writes its index as an unprivileged
        // user; only the one data file goes into its data folder.
        QDir root(dir_->path());
        const QString data = dir_->filePath(QStringLiteral("data"));
        const QString cache = dir_->filePath(QStringLiteral("cache"));
        const QString copy = data + QStringLiteral("/") + dataName + QStringLiteral(".snmprec");
        if (!root.mkdir(QStringLiteral("data")) || !root.mkdir(QStringLiteral("cache")) ||
            !QFile::setPermissions(data, kDirMode) || !QFile::copy(source, copy) ||
            !QFile::setPermissions(copy, kFileMode)) {
            error = QStringLiteral("cannot copy %1 into %2").arg(source, data);
            return false;
        }
        community_ = dataName;
        return true;
    }

    // snmpd: our own configuration only, persistent state in the temporary folder.
    QFile templ(QStringLiteral(ORVANE_TEST_DATA "/snmpd.conf.in"));
    if (!templ.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1").arg(templ.fileName());
        return false;
    }
    QString text = QString::fromUtf8(templ.readAll());
    const QString persist = dir_->filePath(QStringLiteral("persist"));
    text.replace(QStringLiteral("@PERSISTENT_DIR@"), persist);
    for (const QString& line : configLines) {
        text += line + QLatin1Char('\n');
    }
    QFile conf(dir_->filePath(QStringLiteral("snmpd.conf")));
    if (!QDir(dir_->path()).mkdir(QStringLiteral("persist")) ||
        !QDir(dir_->path()).mkdir(QStringLiteral("mibs")) || !conf.open(QIODevice::WriteOnly) ||
        conf.write(text.toUtf8()) < 0) {
        error = QStringLiteral("cannot write %1").arg(conf.fileName());
        return false;
    }

    community_ = QStringLiteral("public");
    return true;
}

bool TestAgent::Launch(bool& retry, QString& error) {
    retry = false;
    port_ = FreeUdpPort();
    if (port_ == 0) {
        error = QStringLiteral("no free UDP port on 127.0.0.1");
        return false;
    }
    const QString endpoint = Address();
    QStringList args;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    Identity id;
    if (kind_ == Kind::kSnmpsim) {
        if (!UnprivilegedIdentity(id, error)) {
            return false;
        }
        const QString cache = dir_->filePath(QStringLiteral("cache"));
        if (id.drop && ::chown(QFile::encodeName(cache).constData(), id.uid, id.gid) != 0) {
            error = QStringLiteral("cannot hand %1 to the user snmpsimd runs as").arg(cache);
            return false;
        }
        args << QStringLiteral("--data-dir=") + dir_->filePath(QStringLiteral("data"))
             << QStringLiteral("--cache-dir=") + cache
             << QStringLiteral("--agent-udpv4-endpoint=") + endpoint;
        // snmpsimd looks for variation modules under $HOME.
        env.insert(QStringLiteral("HOME"), cache);
        env.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    } else {
        args << QStringLiteral("-f") << QStringLiteral("-Le") << QStringLiteral("-C")
             << QStringLiteral("-c") << dir_->filePath(QStringLiteral("snmpd.conf"))
             << QStringLiteral("-p") << dir_->filePath(QStringLiteral("snmpd.pid"))
             << QStringLiteral("-I") << QStringLiteral("-smux,mteTrigger,mteTriggerConf")
             << QStringLiteral("udp:") + endpoint;
        // No MIB modules: snmpd answers numerically and stays silent about
        // modules it cannot find.
        env.insert(QStringLiteral("SNMPCONFPATH"), dir_->path());
        env.insert(QStringLiteral("SNMP_PERSISTENT_DIR"),
                   dir_->filePath(QStringLiteral("persist")));
        env.insert(QStringLiteral("MIBS"), QString());
        env.insert(QStringLiteral("MIBDIRS"), dir_->filePath(QStringLiteral("mibs")));
    }

    process_ = std::make_unique<QProcess>();
    process_->setProgram(program_);
    process_->setArguments(args);
    process_->setProcessEnvironment(env);
    process_->setWorkingDirectory(dir_->path());
    process_->setStandardInputFile(QProcess::nullDevice());
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->setStandardOutputFile(logPath_);
    // In the child, between fork and exec: only system calls here. As root,
    // snmpsimd becomes nobody before it starts (rather than with its own
    // --process-user, which would also clear the parent-death signal). The
    // agent is ended when the test program dies without stopping it.
    const pid_t parent = ::getpid();
    process_->setChildProcessModifier([id, parent]() {
        if (id.drop &&
            (::setgroups(0, nullptr) != 0 || ::setgid(id.gid) != 0 || ::setuid(id.uid) != 0)) {
            ::_exit(126);
        }
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) {
            ::_exit(126);
        }
    });

    const QString command = program_ + QStringLiteral(" ") + args.join(QLatin1Char(' '));
    process_->start();
    if (!process_->waitForStarted(5000)) {
        error = QStringLiteral("cannot run %1: %2").arg(command, process_->errorString());
        process_.reset();
        return false;
    }

    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kStartTimeoutMs) {
        if (Answers()) {
            return true;
        }
        // A short pause that also notices an agent that gave up.
        if (process_->state() == QProcess::NotRunning || process_->waitForFinished(50)) {
            error =
                QStringLiteral("%1 ended (exit code %2) before answering on %3; its output:\n%4")
                    .arg(command)
                    .arg(process_->exitCode())
                    .arg(endpoint, OutputTail());
            process_.reset();
            retry = true;
            return false;
        }
    }
    error =
        QStringLiteral("%1 did not answer a Get of sysDescr.0 on %2 within %3 ms; its output:\n%4")
            .arg(command, endpoint)
            .arg(kStartTimeoutMs)
            .arg(OutputTail());
    Stop();
    return false;
}

bool TestAgent::Answers() const {
    const orv::snmp::OpenResult opened = orv::snmp::Session::open(
        Address().toStdString(), community_.toStdString(), kPollTimeoutMs, 0);
    if (!opened.session) {
        return false;
    }
    orv::snmp::VarBindList list(1);
    list[0].name = kSysDescr0;
    const std::optional<orv::snmp::Response> response =
        opened.session->request(orv::snmp::kGetRequest, list);
    return response && response->errorStatus == 0;
}

QString TestAgent::OutputTail() const {
    QFile log(logPath_);
    if (!log.open(QIODevice::ReadOnly)) {
        return QStringLiteral("(no output)");
    }
    const qint64 keep = 4000;
    if (log.size() > keep) {
        log.seek(log.size() - keep);
    }
    return QString::fromUtf8(log.readAll());
}

void TestAgent::Stop() {
    if (!process_) {
        return;
    }
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(5000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
    process_.reset();
}

}  // namespace orv::test
