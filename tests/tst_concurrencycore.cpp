// Sessions side by side, each on a thread of its own, as the program's
// windows will run them: a whole walk of one snmpd, Gets again and again of a
// second snmpd, and SNMPv3 Gets whose credentials change from one session to
// the next (right passphrase, wrong one, right again) while SNMPv3 sessions
// with the same user name, to the other agent and with other passphrases,
// and SNMPv3 sessions at noAuthNoPriv go on. They all run at once, the
// others until the walk is over, and each result must be the one the same
// work gets alone. The tsan preset runs this test under ThreadSanitizer:
// net-snmp's process-wide state (the USM user table above all) is only used
// under the SNMP layer's lock.
//
// The threads run in a process of their own, this program started again
// with the agents' addresses in its environment: starting the agents
// (QProcess) leaves ThreadSanitizer blind to races in the process that
// started them, and the new process starts none.
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "SessionRequest.h"
#include "TestAgent.h"
#include "snmp/Library.h"
#include "snmp/Session.h"
#include "snmp/SessionOptions.h"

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
using orv::test::sendRequest;
using orv::test::TestAgent;

namespace {

constexpr std::int32_t kTimeoutMs = 3000;
// snmpd's community (TestAgent), and the variable that makes the program the
// threads' process.
const QString kCommunity = QStringLiteral("public");
constexpr char kChildVariable[] = "ORVANE_CONCURRENCY_AGENTS";
constexpr std::int32_t kRetries = 2;

// The user whose credentials change, on the walked agent, and the one of the
// same name on the other agent, with passphrases of its own.
const QString kUser = QStringLiteral("changing");
const QString kWalkedAuth = QStringLiteral("authentication on the walked agent");
const QString kWalkedPriv = QStringLiteral("privacy on the walked agent");
const QString kOtherAuth = QStringLiteral("authentication on the other agent");
const QString kOtherPriv = QStringLiteral("privacy on the other agent");

// snmpd's sysName and sysDescr, from tests/data/snmpd.conf.in.
const Oid kSysDescr{1, 3, 6, 1, 2, 1, 1, 1, 0};
const Oid kSysName{1, 3, 6, 1, 2, 1, 1, 5, 0};
const std::string kSysNameValue = "orvane-snmpd";
const std::string kSysDescrValue = "Orvane test agent: snmpd";

// At least this many rounds of each side job, however fast the walk is.
constexpr int kMinRounds = 100;
// And no more than this many, however slow it is.
constexpr int kMaxRounds = 2000;

// A user without authentication or privacy: its sessions, one after the
// other, learn the engine ID and add to and look up net-snmp's user table
// without any key.
const QString kPlainUser = QStringLiteral("plain");

QStringList AgentConfig(const QString& auth, const QString& priv) {
    return {QStringLiteral("createUser %1 SHA-256 \"%2\" AES \"%3\"").arg(kUser, auth, priv),
            QStringLiteral("rouser %1 priv").arg(kUser),
            QStringLiteral("createUser %1").arg(kPlainUser),
            QStringLiteral("rouser %1 noauth").arg(kPlainUser)};
}

SessionOptions V3(const QString& auth, const QString& priv) {
    SessionOptions options;
    options.version = Version::V3;
    options.securityName = kUser.toStdString();
    options.securityLevel = SecurityLevel::AuthPriv;
    options.authProtocol = AuthProtocol::Sha256;
    options.authPassphrase = Secret(auth.toStdString());
    options.privProtocol = PrivProtocol::Aes;
    options.privPassphrase = Secret(priv.toStdString());
    return options;
}

QString Dotted(const Oid& oid) {
    QStringList parts;
    for (std::uint32_t sub : oid) {
        parts << QString::number(sub);
    }
    return parts.join(QLatin1Char('.'));
}

// A walk of the whole tree with GetNext (read ahead with GetBulk inside the
// session): each row's name and tag, and how it ended.
struct Walk {
    std::vector<Oid> names;
    QStringList rows;  // "name tag"
    QString end;
};

Walk WalkAll(const QString& agent) {
    Walk walk;
    auto [session, error] =
        Session::open(agent.toStdString(), kCommunity.toStdString(), kTimeoutMs, kRetries);
    if (!session) {
        walk.end = QStringLiteral("not opened: ") + QString::fromStdString(error.reason);
        return walk;
    }
    VarBindList list{VarBind{Oid{1}, Value{}}};
    for (;;) {
        std::int32_t status = -1;
        std::int32_t index = -1;
        if (!sendRequest(*session, orv::snmp::kGetNextRequest, list, status, index)) {
            walk.end = QStringLiteral("failure: ") + QString::fromStdString(session->lastReason());
            return walk;
        }
        if (status != 0 || walk.names.size() > 300000) {
            walk.end =
                QStringLiteral("status %1 tag %2").arg(status).arg(int(list.front().value.type));
            return walk;
        }
        walk.names.push_back(list.front().name);
        walk.rows << Dotted(list.front().name) + QLatin1Char(' ') +
                         QString::number(list.front().value.type);
        list.resize(1);
    }
}

// The rows of the walk outside the tables that change by themselves from one
// walk to the next (the machine's processes, sockets, counters; the agent's
// own statistics, which the other sessions move).
QStringList StableRows(const QStringList& rows) {
    static const QStringList moving = {
        QStringLiteral("1.3.6.1.2.1.1.3."),  QStringLiteral("1.3.6.1.2.1.2."),
        QStringLiteral("1.3.6.1.2.1.4."),    QStringLiteral("1.3.6.1.2.1.5."),
        QStringLiteral("1.3.6.1.2.1.6."),    QStringLiteral("1.3.6.1.2.1.7."),
        QStringLiteral("1.3.6.1.2.1.11."),   QStringLiteral("1.3.6.1.2.1.25."),
        QStringLiteral("1.3.6.1.2.1.31."),   QStringLiteral("1.3.6.1.2.1.88."),
        QStringLiteral("1.3.6.1.2.1.92."),   QStringLiteral("1.3.6.1.4.1.2021."),
        QStringLiteral("1.3.6.1.4.1.8072."), QStringLiteral("1.3.6.1.6.3."),
    };
    return orv::test::withoutRowsUnder(rows, moving);
}

// One Get of sysName.0 and sysDescr.0: empty when both came as snmpd has them,
// else what went wrong.
QString GetSystem(Session& session) {
    VarBindList list{VarBind{kSysName, Value{}}, VarBind{kSysDescr, Value{}}};
    std::int32_t status = -1;
    std::int32_t index = -1;
    if (!sendRequest(session, orv::snmp::kGetRequest, list, status, index)) {
        return QStringLiteral("no answer: ") + QString::fromStdString(session.lastReason());
    }
    if (status != 0 || list.size() != 2 || list[0].name != kSysName ||
        list[0].value.bytes != kSysNameValue || list[1].name != kSysDescr ||
        list[1].value.bytes != kSysDescrValue) {
        return QStringLiteral("wrong answer: status %1, %2 bindings").arg(status).arg(list.size());
    }
    return QString();
}

// Runs `round` (which adds what went wrong to `problems`) until the walk is
// over and at least kMinRounds times; returns how many rounds ran.
template <typename Round>
int RepeatDuringWalk(const std::atomic<bool>& walkOver, QStringList& problems, Round round) {
    int rounds = 0;
    while ((rounds < kMinRounds || !walkOver.load()) && rounds < kMaxRounds &&
           problems.size() < 10) {
        round(problems);
        ++rounds;
    }
    return rounds;
}

// Five threads at once: the walk, Gets of the other agent (a new session
// every few Gets), SNMPv3 sessions to the walked agent with changing
// credentials, SNMPv3 sessions to the other agent as the same user with its
// own passphrases (one of them open all the time), which the changes must
// not disturb, and SNMPv3 sessions at noAuthNoPriv to the walked agent.
QStringList SessionsSideBySide(const QString& walkedAddress, const QString& otherAddress) {
    const Walk alone = WalkAll(walkedAddress);
    if (alone.rows.size() <= 500) {
        return {
            QStringLiteral("the walk alone: %1 rows, %2").arg(alone.rows.size()).arg(alone.end)};
    }

    std::atomic<bool> walkOver{false};
    Walk together;
    QStringList getProblems;
    QStringList changeProblems;
    QStringList steadyProblems;
    QStringList plainProblems;
    int getRounds = 0;
    int plainRounds = 0;
    int changeRounds = 0;
    int steadyRounds = 0;
    const std::string walkedAgent = walkedAddress.toStdString();
    const std::string otherAgent = otherAddress.toStdString();
    const std::string community = kCommunity.toStdString();
    const std::string digestFailure =
        "Authentication failed (wrong digest): the authentication passphrase or protocol of user "
        "'" +
        kUser.toStdString() + "' is wrong.";

    std::thread walker([&] {
        together = WalkAll(walkedAddress);
        walkOver = true;
    });
    std::thread getter([&] {
        getRounds = RepeatDuringWalk(walkOver, getProblems, [&](QStringList& problems) {
            auto [session, error] = Session::open(otherAgent, community, kTimeoutMs, kRetries);
            if (!session) {
                problems << QString::fromStdString(error.reason);
                return;
            }
            for (int i = 0; i < 5; ++i) {
                const QString problem = GetSystem(*session);
                if (!problem.isEmpty()) {
                    problems << problem;
                }
            }
        });
    });
    std::thread changer([&] {
        const SessionOptions right = V3(kWalkedAuth, kWalkedPriv);
        const SessionOptions wrong =
            V3(QStringLiteral("a passphrase that is not the one"), kWalkedPriv);
        changeRounds = RepeatDuringWalk(walkOver, changeProblems, [&](QStringList& problems) {
            for (const SessionOptions* options : {&right, &wrong, &right}) {
                auto [session, error] = Session::open(walkedAgent, *options, kTimeoutMs, kRetries);
                if (!session) {
                    problems << QString::fromStdString(error.reason);
                    return;
                }
                const QString problem = GetSystem(*session);
                if (options == &right && !problem.isEmpty()) {
                    problems << QStringLiteral("right passphrase: ") + problem;
                } else if (options == &wrong && (session->lastError() != orv::snmp::kErrInternal ||
                                                 session->lastReason() != digestFailure)) {
                    problems << QStringLiteral("wrong passphrase: ") +
                                    QString::fromStdString(session->lastReason());
                }
            }
        });
    });
    std::thread steady([&] {
        orv::snmp::OpenResult opened =
            Session::open(otherAgent, V3(kOtherAuth, kOtherPriv), kTimeoutMs, kRetries);
        std::unique_ptr<Session> session = std::move(opened.session);
        if (!session) {
            steadyProblems << QString::fromStdString(opened.error.reason);
            return;
        }
        steadyRounds = RepeatDuringWalk(walkOver, steadyProblems, [&](QStringList& problems) {
            QString problem = GetSystem(*session);
            if (!problem.isEmpty()) {
                problems << QStringLiteral("long session: ") + problem;
            }
            // A session of its own as well, which learns the engine ID and
            // finds its user in the user table again.
            orv::snmp::OpenResult again =
                Session::open(otherAgent, V3(kOtherAuth, kOtherPriv), kTimeoutMs, kRetries);
            problem = again.session ? GetSystem(*again.session)
                                    : QString::fromStdString(again.error.reason);
            if (!problem.isEmpty()) {
                problems << QStringLiteral("new session: ") + problem;
            }
        });
    });
    std::thread plain([&] {
        SessionOptions options;
        options.version = Version::V3;
        options.securityName = kPlainUser.toStdString();
        options.securityLevel = SecurityLevel::NoAuthNoPriv;
        plainRounds = RepeatDuringWalk(walkOver, plainProblems, [&](QStringList& problems) {
            orv::snmp::OpenResult opened =
                Session::open(walkedAgent, options, kTimeoutMs, kRetries);
            const QString problem = opened.session ? GetSystem(*opened.session)
                                                   : QString::fromStdString(opened.error.reason);
            if (!problem.isEmpty()) {
                problems << problem;
            }
        });
    });
    walker.join();
    getter.join();
    changer.join();
    steady.join();
    plain.join();

    QStringList problems = getProblems + changeProblems + steadyProblems + plainProblems;
    const int rounds[] = {getRounds, changeRounds, steadyRounds, plainRounds};
    for (int count : rounds) {
        if (count < kMinRounds) {
            problems << QStringLiteral("only %1 rounds").arg(count);
        }
    }
    // The walk run beside the others: to the end, in order, and the rows of
    // the walk run alone.
    if (together.end != alone.end ||
        together.end != QStringLiteral("status 2 tag %1").arg(int(orv::snmp::kEndOfMibView))) {
        problems
            << QStringLiteral("the walk ended with %1, alone with %2").arg(together.end, alone.end);
    }
    for (std::size_t i = 1; i < together.names.size(); ++i) {
        if (!(together.names[i - 1] < together.names[i])) {
            problems << QStringLiteral("out of order: ") + together.rows[int(i)];
            break;
        }
    }
    if (qAbs(together.rows.size() - alone.rows.size()) * 20 >= alone.rows.size()) {
        problems
            << QStringLiteral("%1 rows, alone %2").arg(together.rows.size()).arg(alone.rows.size());
    }
    const QStringList stable = StableRows(together.rows);
    const QStringList stableAlone = StableRows(alone.rows);
    if (stable != stableAlone) {
        problems << QStringLiteral("the rows differ from those of the walk alone: %1 and %2 rows")
                        .arg(stable.size())
                        .arg(stableAlone.size());
    }
    return problems;
}

}  // namespace

class TestConcurrencyCore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sessionsSideBySide();

private:
    std::unique_ptr<TestAgent> m_walked;
    std::unique_ptr<TestAgent> m_other;
};

void TestConcurrencyCore::initTestCase() {
    m_walked = TestAgent::startSnmpd(AgentConfig(kWalkedAuth, kWalkedPriv));
    QVERIFY2(m_walked, qPrintable(TestAgent::lastStartError()));
    m_other = TestAgent::startSnmpd(AgentConfig(kOtherAuth, kOtherPriv));
    QVERIFY2(m_other, qPrintable(TestAgent::lastStartError()));
}

void TestConcurrencyCore::cleanupTestCase() {
    m_walked.reset();
    m_other.reset();
}

// The threads in a new process of this program (see the top of the file);
// what went wrong comes back on its standard error, with ThreadSanitizer's
// reports, which end it with an exit code of their own.
void TestConcurrencyCore::sessionsSideBySide() {
    QCOMPARE(m_walked->community(), kCommunity);
    QProcess child;
    QVERIFY2(orv::test::startSelf(child, kChildVariable,
                                  m_walked->address() + QLatin1Char(' ') + m_other->address()),
             qPrintable(child.errorString()));
    QString why;
    QVERIFY2(orv::test::endedCleanly(child, -1, &why), qPrintable(why));
}

namespace {

// The threads' process: the agents' addresses in kChildVariable.
int RunChild(const QString& addresses) {
    const QStringList parts = addresses.split(QLatin1Char(' '));
    if (parts.size() != 2) {
        std::fprintf(stderr, "bad %s: %s\n", kChildVariable, qPrintable(addresses));
        return 2;
    }
    orv::snmp::setUp();
    const QStringList problems = SessionsSideBySide(parts[0], parts[1]);
    for (const QString& problem : problems) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
    }
    return problems.isEmpty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const QString addresses = qEnvironmentVariable(kChildVariable);
    if (!addresses.isEmpty()) {
        return RunChild(addresses);
    }
    QCoreApplication app(argc, argv);
    TestConcurrencyCore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_concurrencycore.moc"
