/*
 * Runs a real snmpsimd or snmpd on a loopback UDP port and hands it out once it answers a Get.
 * start() makes a new object for each attempt: prepare() fills a temporary folder with the data or
 * configuration, then launch() picks a port, starts the process and polls it through answers().
 * restart() keeps the folder, the port and the community, so a client sees the same agent come
 * back, with other data if asked. Failures end up in one string shared by the whole process, which
 * the next successful start clears.
 */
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

#include <algorithm>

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
// A port picked by freeUdpPort can be taken again before the agent binds it;
// an agent that exits before answering is started again on another port.
constexpr int kStartAttempts = 3;

// sysDescr.0, the object that answers() asks for. The data or configuration of an agent has to
// serve it, or the agent does not count as started.
const orv::snmp::Oid kSysDescr0 = {1, 3, 6, 1, 2, 1, 1, 1, 0};

QString g_lastStartError;

// Mode 0755: the unprivileged user that snmpsimd may run as has to enter the folder and list it.
const QFileDevice::Permissions kDirMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
    QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
// Mode 0700, for a folder whose configuration may hold passphrases.
const QFileDevice::Permissions kPrivateDirMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
const QFileDevice::Permissions kFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ReadGroup | QFileDevice::ReadOther;

// The identity snmpsimd runs under when the tests run as root.
struct Identity {
    // While this is false, uid and gid mean nothing and the agent keeps the identity of the test
    // program.
    bool drop = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Succeeds with `drop` false when the tests do not run as root. As root it needs the user nobody
// and fails without it.
bool unprivilegedIdentity(Identity& id, QString& error) {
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
    // The group nogroup is preferred; where it does not exist, the primary group of nobody stays.
    if (const group* gr = ::getgrnam("nogroup")) {
        id.gid = gr->gr_gid;
    }
    return true;
}

}  // namespace

TestAgent::TestAgent() = default;

// Ends the process before the members go, so the agent does not outlive its temporary folder.
TestAgent::~TestAgent() {
    stop();
}

QString TestAgent::address() const {
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

// 0 when no agent runs, also after it has ended by itself.
qint64 TestAgent::processId() const {
    return m_process && m_process->state() != QProcess::NotRunning ? m_process->processId() : 0;
}

QString TestAgent::lastStartError() {
    return g_lastStartError;
}

// `dataName` is the name of a .snmprec file in the test data without its ending, and becomes the
// agent's community as well.
std::unique_ptr<TestAgent> TestAgent::startSnmpsim(const QString& dataName) {
    return start(Kind::kSnmpsim, dataName);
}

std::unique_ptr<TestAgent> TestAgent::startSnmpd() {
    return start(Kind::kSnmpd, QString());
}

std::unique_ptr<TestAgent> TestAgent::startSnmpd(const QStringList& configLines) {
    return start(Kind::kSnmpd, QString(), configLines);
}

// Binds a socket to port 0, which makes the kernel choose a free port, reads that port back and
// closes the socket. Returns 0 when any of this fails; launch() takes 0 as "no port".
quint16 TestAgent::freeUdpPort() {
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

// Each attempt has its own folder and port, and a failed one is cleaned up when its object goes
// out of scope. Only launch() sets `retry`, so a failure in prepare(), such as a missing program,
// ends the loop at once.
std::unique_ptr<TestAgent> TestAgent::start(Kind kind, const QString& dataName,
                                            const QStringList& configLines) {
    // Readiness is checked with a real Get, which needs the SNMP interface.
    orv::snmp::setUp();
    QString error;
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        std::unique_ptr<TestAgent> agent(new TestAgent());
        bool retry = false;
        if (agent->prepare(kind, dataName, configLines, error) && agent->launch(retry, error)) {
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

// Sets what launch() and restart() rely on: the kind, the program, the folder, the log path and
// the community. It starts nothing.
bool TestAgent::prepare(Kind kind, const QString& dataName, const QStringList& configLines,
                        QString& error) {
    m_kind = kind;
    const QString what =
        kind == Kind::kSnmpsim ? QStringLiteral("snmpsimd") : QStringLiteral("snmpd");
    m_program = QStandardPaths::findExecutable(what);
    if (m_program.isEmpty()) {
        // The search path of an ordinary user often lacks /usr/sbin, where snmpd is commonly
        // installed.
        m_program = QStandardPaths::findExecutable(
            what, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    }
    if (m_program.isEmpty()) {
        error = QStringLiteral("%1 is not installed").arg(what);
        return false;
    }
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/orvane-") + what +
                                            QStringLiteral("-XXXXXX"));
    // Added configuration may hold passphrases: then the folder is the owner's alone.
    const bool privateDir = !configLines.isEmpty();
    // QTemporaryDir makes its folder for the owner alone, so it has to be opened up before
    // snmpsimd can reach its data as another user.
    if (!m_dir->isValid() ||
        !QFile::setPermissions(m_dir->path(), privateDir ? kPrivateDirMode : kDirMode)) {
        error = QStringLiteral("cannot set up a temporary folder for %1").arg(what);
        return false;
    }
    m_logPath = m_dir->filePath(QStringLiteral("output.log"));

    if (kind == Kind::kSnmpsim) {
        // The name becomes part of two paths and the community. A name such as "../x" is refused,
        // so it cannot lead out of the data folders.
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
        QDir root(m_dir->path());
        const QString data = m_dir->filePath(QStringLiteral("data"));
        const QString cache = m_dir->filePath(QStringLiteral("cache"));
        const QString copy = data + QStringLiteral("/") + dataName + QStringLiteral(".snmprec");
        // The steps run from left to right and stop at the first failure. The copy gets its mode
        // set explicitly because QFile::copy() takes over that of the source file, which nobody
        // might not be able to read.
        if (!root.mkdir(QStringLiteral("data")) || !root.mkdir(QStringLiteral("cache")) ||
            !QFile::setPermissions(data, kDirMode) || !QFile::copy(source, copy) ||
            !QFile::setPermissions(copy, kFileMode)) {
            error = QStringLiteral("cannot copy %1 into %2").arg(source, data);
            return false;
        }
        // snmpsimd picks the data file by the community of a request: "router" is answered from
        // router.snmprec.
        m_community = dataName;
        return true;
    }

    // snmpd: our own configuration only, persistent state in the temporary folder.
    QFile templ(QStringLiteral(ORVANE_TEST_DATA "/snmpd.conf.in"));
    if (!templ.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1").arg(templ.fileName());
        return false;
    }
    QString text = QString::fromUtf8(templ.readAll());
    const QString persist = m_dir->filePath(QStringLiteral("persist"));
    text.replace(QStringLiteral("@PERSISTENT_DIR@"), persist);
    // The lines work in order on the text built so far. "!view" followed by "view a" replaces the
    // template's view lines, while the reverse order also removes the added one.
    for (const QString& line : configLines) {
        if (line.startsWith(QLatin1Char('!'))) {
            // "!keyword": the template's lines of that keyword are left out.
            QStringList kept;
            for (const QString& own : text.split(QLatin1Char('\n'))) {
                if (own.section(QLatin1Char(' '), 0, 0) != line.mid(1)) {
                    kept << own;
                }
            }
            text = kept.join(QLatin1Char('\n'));
            continue;
        }
        text += line + QLatin1Char('\n');
    }
    QFile conf(m_dir->filePath(QStringLiteral("snmpd.conf")));
    // The folder mibs stays empty; launch() points MIBDIRS at it. The configuration is flushed to
    // disk when `conf` goes out of scope at the end of this method, before launch() starts snmpd.
    if (!QDir(m_dir->path()).mkdir(QStringLiteral("persist")) ||
        !QDir(m_dir->path()).mkdir(QStringLiteral("mibs")) || !conf.open(QIODevice::WriteOnly) ||
        conf.write(text.toUtf8()) < 0) {
        error = QStringLiteral("cannot write %1").arg(conf.fileName());
        return false;
    }

    // answers() asks with this community, so the finished configuration must still let it read
    // sysDescr.0. Added lines that take this away make the start fail.
    m_community = QStringLiteral("public");
    return true;
}

// Without a name the agent comes back with the data it had. With one, which works for snmpsimd
// alone, the data is exchanged first. On failure the agent stays stopped.
bool TestAgent::restart(const QString& dataName) {
    stop();
    QString error;
    if (!dataName.isEmpty()) {
        const QString source =
            QStringLiteral(ORVANE_TEST_DATA "/") + dataName + QStringLiteral(".snmprec");
        // The new data takes the file name of the old, so clients keep their community: an agent
        // started with "router" and restarted with "switch" serves switch.snmprec as
        // data/router.snmprec.
        const QString copy =
            m_dir->filePath(QStringLiteral("data/")) + m_community + QStringLiteral(".snmprec");
        // snmpsimd's index of the old data goes too: it would be taken for the new.
        QDir cache(m_dir->filePath(QStringLiteral("cache")));
        // The kind is checked first, so an snmpd agent is refused before any file is touched. The
        // old copy has to be removed because QFile::copy() does not overwrite.
        if (m_kind != Kind::kSnmpsim || !QFile::remove(copy) || !QFile::copy(source, copy) ||
            !QFile::setPermissions(copy, kFileMode) || !cache.removeRecursively() ||
            !QDir(m_dir->path()).mkdir(QStringLiteral("cache"))) {
            error = QStringLiteral("cannot serve %1 in place of the agent's data").arg(source);
            g_lastStartError = error;
            qWarning("TestAgent: %s", qPrintable(error));
            return false;
        }
    }
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        bool retry = false;
        // The port is kept in every attempt, since clients already hold this address.
        if (launch(retry, error, true)) {
            g_lastStartError.clear();
            return true;
        }
        if (!retry) {
            break;
        }
    }
    g_lastStartError = error;
    qWarning("TestAgent: %s", qPrintable(error));
    return false;
}

// Starts the prepared agent and returns true once it has answered. `retry` becomes true in one
// case, a process that ended before answering; an agent that stays silent for the whole time is
// not tried again. After a failure m_process is null.
bool TestAgent::launch(bool& retry, QString& error, bool samePort) {
    retry = false;
    if (!samePort) {
        m_port = freeUdpPort();
    }
    if (m_port == 0) {
        error = QStringLiteral("no free UDP port on 127.0.0.1");
        return false;
    }
    const QString endpoint = address();
    QStringList args;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    Identity id;
    if (m_kind == Kind::kSnmpsim) {
        if (!unprivilegedIdentity(id, error)) {
            return false;
        }
        const QString cache = m_dir->filePath(QStringLiteral("cache"));
        // Only the index folder changes hands; the data stays the test program's and is read
        // through its mode bits. This is repeated at each launch because restart() may have made
        // the folder anew.
        if (id.drop && ::chown(QFile::encodeName(cache).constData(), id.uid, id.gid) != 0) {
            error = QStringLiteral("cannot hand %1 to the user snmpsimd runs as").arg(cache);
            return false;
        }
        args << QStringLiteral("--data-dir=") + m_dir->filePath(QStringLiteral("data"))
             << QStringLiteral("--cache-dir=") + cache
             << QStringLiteral("--agent-udpv4-endpoint=") + endpoint;
        // snmpsimd looks for variation modules under $HOME.
        env.insert(QStringLiteral("HOME"), cache);
        // Keeps Python from writing compiled files beside the modules it loads.
        env.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    } else {
        // -f keeps snmpd in the foreground, so m_process is the agent itself and stop() reaches
        // it. -Le logs to standard error, which goes into the log file. -C with -c limits it to
        // our configuration, and -I with a leading minus leaves out the modules listed.
        args << QStringLiteral("-f") << QStringLiteral("-Le") << QStringLiteral("-C")
             << QStringLiteral("-c") << m_dir->filePath(QStringLiteral("snmpd.conf"))
             << QStringLiteral("-p") << m_dir->filePath(QStringLiteral("snmpd.pid"))
             << QStringLiteral("-I") << QStringLiteral("-smux,mteTrigger,mteTriggerConf")
             << QStringLiteral("udp:") + endpoint;
        // No MIB modules: snmpd answers numerically and stays silent about
        // modules it cannot find.
        env.insert(QStringLiteral("SNMPCONFPATH"), m_dir->path());
        env.insert(QStringLiteral("SNMP_PERSISTENT_DIR"),
                   m_dir->filePath(QStringLiteral("persist")));
        env.insert(QStringLiteral("MIBS"), QString());
        env.insert(QStringLiteral("MIBDIRS"), m_dir->filePath(QStringLiteral("mibs")));
    }

    m_process = std::make_unique<QProcess>();
    m_process->setProgram(m_program);
    m_process->setArguments(args);
    m_process->setProcessEnvironment(env);
    m_process->setWorkingDirectory(m_dir->path());
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // A file rather than a pipe: the agent cannot block on output that nobody reads, and
    // outputTail() can read it at any time. It is truncated at each start, so an error message
    // shows the output of that attempt alone.
    m_process->setStandardOutputFile(m_logPath);
    // In the child, between fork and exec: only system calls here. As root,
    // snmpsimd becomes nobody before it starts (rather than with its own
    // --process-user, which would also clear the parent-death signal). The
    // agent is ended when the test program dies without stopping it.
    const pid_t parent = ::getpid();
    // The groups change before the user, because after setuid() the process may no longer change
    // them. The parent-death signal is set after all three, since a change of identity clears it.
    // Linux sends that signal when the thread that started the child ends, so start agents from a
    // thread that outlives them.
    m_process->setChildProcessModifier([id, parent]() {
        if (id.drop &&
            (::setgroups(0, nullptr) != 0 || ::setgid(id.gid) != 0 || ::setuid(id.uid) != 0)) {
            ::_exit(126);
        }
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the test program died before prctl() took effect, no signal would come. The child
        // then already has another parent, and ends here.
        if (::getppid() != parent) {
            ::_exit(126);
        }
    });

    const QString command = m_program + QStringLiteral(" ") + args.join(QLatin1Char(' '));
    m_process->start();
    if (!m_process->waitForStarted(5000)) {
        error = QStringLiteral("cannot run %1: %2").arg(command, m_process->errorString());
        m_process.reset();
        return false;
    }

    QElapsedTimer clock;
    clock.start();
    // A silent agent takes up to 200 ms for the poll and 50 ms for the pause, which makes about 80
    // rounds in 20 seconds.
    while (clock.elapsed() < kStartTimeoutMs) {
        if (answers()) {
            return true;
        }
        // A short pause that also notices an agent that gave up.
        if (m_process->state() == QProcess::NotRunning || m_process->waitForFinished(50)) {
            // Built before the reset below, since it needs the exit code. The agent's output is
            // put in by the last arg() call, so that a "%1" in it is not taken for a placeholder.
            error =
                QStringLiteral("%1 ended (exit code %2) before answering on %3; its output:\n%4")
                    .arg(command)
                    .arg(m_process->exitCode())
                    .arg(endpoint, outputTail());
            m_process.reset();
            retry = true;
            return false;
        }
    }
    error =
        QStringLiteral("%1 did not answer a Get of sysDescr.0 on %2 within %3 ms; its output:\n%4")
            .arg(command, endpoint)
            .arg(kStartTimeoutMs)
            .arg(outputTail());
    // The process is still running here and would keep the port.
    stop();
    return false;
}

// One Get over a session of its own. An answer with an error status counts as not ready; the value
// itself is not looked at.
bool TestAgent::answers() const {
    const orv::snmp::OpenResult opened = orv::snmp::Session::open(
        address().toStdString(), m_community.toStdString(), kPollTimeoutMs, 0);
    if (!opened.session) {
        return false;
    }
    orv::snmp::VarBindList list(1);
    list[0].name = kSysDescr0;
    const std::optional<orv::snmp::Response> response =
        opened.session->request(orv::snmp::kGetRequest, list);
    return response && response->errorStatus == 0;
}

// At most the last 4000 bytes: a log of 10000 bytes is read from byte 6000. The cut may fall
// inside a UTF-8 character, which then shows as a replacement character.
QString TestAgent::outputTail() const {
    QFile log(m_logPath);
    if (!log.open(QIODevice::ReadOnly)) {
        return QStringLiteral("(no output)");
    }
    const qint64 keep = 4000;
    if (log.size() > keep) {
        log.seek(log.size() - keep);
    }
    return QString::fromUtf8(log.readAll());
}

// May be called at any time, also twice. It asks the agent to end, kills it after five seconds,
// and leaves the folder, port and community in place for restart().
void TestAgent::stop() {
    if (!m_process) {
        return;
    }
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
}

// Keeps the order of the remaining rows. The prefixes are compared as plain text: ".1.3.6.1.2.1.1"
// also drops rows under .1.3.6.1.2.1.10, so end a prefix with a dot to mean one subtree.
QStringList withoutRowsUnder(const QStringList& rows, const QStringList& prefixes) {
    QStringList out;
    for (const QString& row : rows) {
        const bool moving = std::any_of(prefixes.begin(), prefixes.end(),
                                        [&row](const QString& p) { return row.startsWith(p); });
        if (!moving) {
            out << row;
        }
    }
    return out;
}

}  // namespace orv::test
