// The notification receiver beside query sessions: while snmptrap and
// snmpinform send SNMPv2c and SNMPv3 traps and informs to the receiver
// (which names them with the MIB tree on a thread of its own), two threads
// run SNMPv3 queries against snmpd, one of them as a user of the
// same name as the receiver's own with other passphrases, and a third
// thread reads the receiver's counters. Every notification must arrive
// once, none be dropped, and every query get its answer: the receiver's
// users and the sessions' users share net-snmp's USM user table without
// disturbing each other. The tsan preset runs this test under
// ThreadSanitizer.
//
// The threads run in a process of their own, this program started again
// with the agent's address and the receiver's port in its environment
// (starting processes through QProcess leaves ThreadSanitizer blind to races
// in the process that started them): this process starts the agent and the
// senders, the new one starts nothing.
#include <QtTest>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SessionRequest.h"
#include "TestAgent.h"
#include "TrapSender.h"
#include "mib/MibFolders.h"
#include "mib/MibTree.h"
#include "notify/Receiver.h"
#include "snmp/Library.h"
#include "snmp/Session.h"

using orv::notify::ListenScope;
using orv::notify::Notification;
using orv::notify::NotificationKind;
using orv::notify::NotificationReceiver;
using orv::notify::ReceiverSettings;
using orv::notify::TrapUser;
using orv::snmp::AuthProtocol;
using orv::snmp::Oid;
using orv::snmp::PrivProtocol;
using orv::snmp::Secret;
using orv::snmp::SecurityLevel;
using orv::snmp::Session;
using orv::snmp::SessionOptions;
using orv::snmp::Value;
using orv::snmp::VarBind;
using orv::snmp::VarBindList;
using orv::snmp::Version;
using orv::test::kAuthPass;
using orv::test::kPrivPass;
using orv::test::kUser;
using orv::test::Send;
using orv::test::TestAgent;
using orv::test::V3Lines;

namespace {

constexpr char kChildVariable[] = "ORVANE_NOTIFY_CONCURRENCY";
constexpr std::int32_t kTimeoutMs = 3000;
constexpr std::int32_t kRetries = 2;
constexpr int kDeadlineMs = 120000;
// Rounds of senders: each sends a v2c trap, a v3 trap, a v2c inform and a
// v3 inform.
constexpr int kRounds = 10;
constexpr int kMinQueryRounds = 20;

// The engine the receiver's user's traps come from.
const QString kSenderEngine = QStringLiteral("0x80001f8880a1b2c3d4e5f60719");
// snmpd's users: one of the same name with other passphrases, and another.
const QString kAgentAuth = QStringLiteral("trapper at the agent: authentication");
const QString kAgentPriv = QStringLiteral("trapper at the agent: privacy");
const QString kQuerier = QStringLiteral("querier");
const QString kQuerierPass = QStringLiteral("passphrase of querier");

const Oid kSysName{1, 3, 6, 1, 2, 1, 1, 5, 0};
const std::string kSysNameValue = "orvane-snmpd";
const QString kTrapOid = QStringLiteral("1.3.6.1.4.1.8072.2.3.0.1");

SessionOptions V3(const QString& user, const QString& auth, const QString& priv) {
    SessionOptions options;
    options.version = Version::V3;
    options.securityName = user.toStdString();
    options.securityLevel = SecurityLevel::AuthPriv;
    options.authProtocol = AuthProtocol::Sha256;
    options.authPassphrase = Secret(auth.toStdString());
    options.privProtocol = PrivProtocol::Aes;
    options.privPassphrase = Secret(priv.toStdString());
    return options;
}

// One Get of sysName.0 in a new session: empty when it came as snmpd has it.
QString GetName(const std::string& agent, const SessionOptions& options) {
    auto [session, error] = Session::open(agent, options, kTimeoutMs, kRetries);
    if (!session) {
        return QString::fromStdString(error.reason);
    }
    VarBindList list{VarBind{kSysName, Value{}}};
    std::int32_t status = -1;
    std::int32_t index = -1;
    if (!orv::test::sendRequest(*session, orv::snmp::kGetRequest, list, status, index)) {
        return QString::fromStdString(session->lastReason());
    }
    if (status != 0 || list.size() != 1 || list[0].value.bytes != kSysNameValue) {
        return QStringLiteral("wrong answer, status %1").arg(status);
    }
    return QString();
}

// The threads' process: the receiver on 127.0.0.1:port, the queries to the
// agent, until every notification is in.
int RunChild(const QString& arguments) {
    const QStringList parts = arguments.split(QLatin1Char(' '));
    if (parts.size() != 2) {
        std::fprintf(stderr, "bad %s: %s\n", kChildVariable, qPrintable(arguments));
        return 2;
    }
    const std::string agent = parts[0].toStdString();
    // The notifications named on the receiver's naming thread while the
    // sessions run.
    orv::mib::MibTree tree;
    tree.loadModules(orv::mib::standardFolders(QStringLiteral(ORVANE_BUILD_MIBS)));
    NotificationReceiver receiver;
    receiver.setMibTree(&tree);
    ReceiverSettings settings;
    settings.port = static_cast<std::uint16_t>(parts[1].toUInt());
    settings.scope = ListenScope::Loopback;
    settings.ipv6 = false;
    TrapUser user;
    user.credentials = V3(kUser, kAuthPass, kPrivPass);
    std::string engine;
    orv::notify::engineIdFromHex(kSenderEngine.toStdString(), engine);
    user.engineIds = {engine};
    settings.users = {user};
    if (!receiver.start(settings)) {
        std::fprintf(stderr, "not listening: %s\n", receiver.lastError().c_str());
        return 1;
    }
    std::printf("listening\n");
    std::fflush(stdout);

    std::atomic<bool> allIn{false};
    QStringList problems[3];
    int rounds[2] = {0, 0};
    auto queries = [&](int which, const SessionOptions& options) {
        while ((!allIn || rounds[which] < kMinQueryRounds) && problems[which].size() < 10) {
            const QString problem = GetName(agent, options);
            if (!problem.isEmpty()) {
                problems[which] << QString::fromStdString(options.securityName) + ": " + problem;
            }
            ++rounds[which];
        }
    };
    std::thread sameName(queries, 0, V3(kUser, kAgentAuth, kAgentPriv));
    std::thread other(queries, 1, V3(kQuerier, kQuerierPass, kQuerierPass));
    std::thread reader([&] {
        while (!allIn) {
            const auto drops = receiver.drops();
            if (drops.badCommunity + drops.unknownUser + drops.wrongDigest + drops.notDecodable) {
                problems[2] << QStringLiteral("a notification was dropped");
                return;
            }
            receiver.learnedEngines();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    std::vector<Notification> got;
    QDeadlineTimer deadline(kDeadlineMs);
    while (got.size() < std::size_t(4 * kRounds) && !deadline.hasExpired()) {
        for (Notification& n : receiver.take()) {
            got.push_back(std::move(n));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    allIn = true;
    sameName.join();
    other.join();
    reader.join();
    receiver.stop();
    for (Notification& n : receiver.take()) {
        got.push_back(std::move(n));
    }

    QStringList all = problems[0] + problems[1] + problems[2];
    int counts[2][2] = {{0, 0}, {0, 0}};  // [v3][inform]
    for (const Notification& n : got) {
        QStringList parts;
        for (std::uint32_t sub : n.trapOid) {
            parts << QString::number(sub);
        }
        if (parts.join(QLatin1Char('.')) != kTrapOid) {
            all << QStringLiteral("a notification with another OID");
        }
        if (n.bindingNames.size() != n.bindings.size() || n.bindingNames.size() < 2 ||
            n.bindingNames[1] != "SNMPv2-MIB::snmpTrapOID.0") {
            all << QStringLiteral("a notification not named");
        }
        ++counts[n.version == Version::V3][n.kind == NotificationKind::Inform];
    }
    for (const auto& row : counts) {
        for (int count : row) {
            if (count != kRounds) {
                all << QStringLiteral("%1 of a kind, not %2").arg(count).arg(kRounds);
            }
        }
    }
    for (const QString& problem : all) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
    }
    return all.isEmpty() ? 0 : 1;
}

}  // namespace

class TestNotifyConcurrencyCore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void receiverBesideQueries();

private:
    bool send(const QString& tool, const QStringList& args, const QStringList& confLines);

    std::unique_ptr<TestAgent> m_agent;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestNotifyConcurrencyCore::initTestCase() {
    for (const char* tool : {"snmptrap", "snmpinform"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
            QSKIP(qPrintable(QStringLiteral("%1 (net-snmp) is not installed").arg(tool)));
        }
    }
    m_agent = TestAgent::startSnmpd(
        {QStringLiteral("createUser %1 SHA-256 \"%2\" AES \"%3\"")
             .arg(kUser, kAgentAuth, kAgentPriv),
         QStringLiteral("rouser %1 priv").arg(kUser),
         QStringLiteral("createUser %1 SHA-256 \"%2\" AES \"%2\"").arg(kQuerier, kQuerierPass),
         QStringLiteral("rouser %1 priv").arg(kQuerier)});
    QVERIFY2(m_agent, qPrintable(TestAgent::lastStartError()));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestNotifyConcurrencyCore::cleanupTestCase() {
    m_agent.reset();
}

// One run of snmptrap or snmpinform with the snmp.conf lines given, in the
// test's own folder (which keeps the senders' state from one run to the
// next): true when it exits 0.
bool TestNotifyConcurrencyCore::send(const QString& tool, const QStringList& args,
                                     const QStringList& confLines) {
    const orv::test::SendResult sent = Send(tool, args, confLines, m_dir->path());
    if (!sent.ok()) {
        qWarning("%s: %s", qPrintable(tool), qPrintable(sent.output));
    }
    return sent.ok();
}

// The threads in a new process of this program (see the top of the file);
// what went wrong comes back on its standard error, with ThreadSanitizer's
// reports, which end it with an exit code of their own.
void TestNotifyConcurrencyCore::receiverBesideQueries() {
    const quint16 port = TestAgent::freeUdpPort();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable),
               m_agent->address() + QLatin1Char(' ') + QString::number(port));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
    QByteArray output;
    QDeadlineTimer deadline(kDeadlineMs);
    while (!output.contains("listening\n") && child.state() == QProcess::Running &&
           !deadline.hasExpired()) {
        child.waitForReadyRead(100);
        output += child.readAll();
    }
    QVERIFY2(output.contains("listening\n"), output.constData());

    const QString target = orv::test::Target(port);
    const QStringList v2c{QStringLiteral("defCommunity public")};
    const QStringList v3 = V3Lines(QStringLiteral("authPriv"), kAuthPass);
    for (int i = 0; i < kRounds; ++i) {
        const QString upTime = QString::number(i);
        QVERIFY(send(QStringLiteral("snmptrap"), {QStringLiteral("-v2c"), target, upTime, kTrapOid},
                     v2c));
        QVERIFY(send(
            QStringLiteral("snmptrap"),
            {QStringLiteral("-v3"), QStringLiteral("-e"), kSenderEngine, target, upTime, kTrapOid},
            v3));
        QVERIFY(send(QStringLiteral("snmpinform"),
                     {QStringLiteral("-v2c"), target, upTime, kTrapOid}, v2c));
        QVERIFY(send(QStringLiteral("snmpinform"),
                     {QStringLiteral("-v3"), target, upTime, kTrapOid}, v3));
    }
    QVERIFY2(child.waitForFinished(kDeadlineMs), qPrintable(child.errorString()));
    output += child.readAll();
    const bool passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    if (!passed) {
        // In full: a ThreadSanitizer report is longer than a test message may be.
        std::fwrite(output.constData(), 1, std::size_t(output.size()), stderr);
    }
    QVERIFY2(passed, qPrintable(QStringLiteral("exit code %1").arg(child.exitCode())));
}

int main(int argc, char** argv) {
    const QString arguments = qEnvironmentVariable(kChildVariable);
    if (!arguments.isEmpty()) {
        return RunChild(arguments);
    }
    QCoreApplication app(argc, argv);
    TestNotifyConcurrencyCore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_notifyconcurrencycore.moc"
