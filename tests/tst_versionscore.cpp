// SNMPv1 and SNMPv3 without any window: runQuery and the session against
// snmpd on 127.0.0.1, started with a v1-only community and with SNMPv3
// users of every authentication and privacy protocol in its configuration
// file (in a folder only the owner can read; no passphrase on any command
// line), and against the hostile agent's SNMPv3 Reports. The rows must be
// the ones of SNMPv2c; failures must say what is wrong.
#include <QtTest>

#include <memory>
#include <optional>

#include "HostileAgent.h"
#include "TestAgent.h"
#include "mib/MibFolders.h"
#include "mib/MibTree.h"
#include "query/Query.h"
#include "snmp/Library.h"
#include "snmp/Oid.h"
#include "snmp/Session.h"
#include "snmp/SessionOptions.h"

using orv::QueryAction;
using orv::QueryRequest;
using orv::ResultRow;
using orv::snmp::AuthProtocol;
using orv::snmp::PrivProtocol;
using orv::snmp::Secret;
using orv::snmp::SecurityLevel;
using orv::snmp::Session;
using orv::snmp::SessionOptions;
using orv::snmp::Version;
using orv::test::HostileAgent;
using orv::test::TestAgent;

// Each test drives the program in one of two ways. Most call runQuery with a Recorder, which turns
// the observer's callbacks into lines of text, and compare those lines with an expected list; the
// others open a Session themselves, because only there can the counters of sent requests be read.
// initTestCase starts both agents and keeps the rows of an SNMPv2c walk, the yardstick for the
// later walks, so nothing else can run before it has succeeded. The table columns of the tests
// hold the enums and the options themselves, which is why these types are declared to Qt's
// meta-type system.
Q_DECLARE_METATYPE(AuthProtocol)
Q_DECLARE_METATYPE(PrivProtocol)
Q_DECLARE_METATYPE(SecurityLevel)
Q_DECLARE_METATYPE(SessionOptions)
Q_DECLARE_METATYPE(Version)

namespace {

// The defaults of Request, for queries that should get an answer. The long wait costs nothing when
// the agent replies at once, and the one retry covers a lost datagram.
constexpr std::int32_t kTimeoutMs = 3000;
constexpr std::int32_t kRetries = 1;
// Where a failure is a timeout: short, no retries.
constexpr std::int32_t kShortTimeoutMs = 500;

const QString kSystem = QStringLiteral(".1.3.6.1.2.1.1");
// AgentConfig ties this community to the v1 security model alone, so v1Walk can use it both for a
// walk that works and for a v2c request that gets no answer.
const QString kV1Community = QStringLiteral("v1-only");

// AgentConfig and v3WalkAsV2c_data both loop over these two tables, so a protocol added here gets
// its users and its test rows together. Now that makes 6 authentication-only users and 6 * 4 = 24
// with privacy.
const AuthProtocol kAuthProtocols[] = {AuthProtocol::Md5,    AuthProtocol::Sha,
                                       AuthProtocol::Sha224, AuthProtocol::Sha256,
                                       AuthProtocol::Sha384, AuthProtocol::Sha512};
const PrivProtocol kPrivProtocols[] = {PrivProtocol::Des, PrivProtocol::Aes, PrivProtocol::Aes192,
                                       PrivProtocol::Aes256};

// The name goes into the createUser lines as well as into the user names, so it must be a spelling
// that snmpd accepts. A changed spelling also breaks v3Failures_data, which expects the user
// 'auth-SHA-256' in a message.
QString AuthName(AuthProtocol p) {
    return QString::fromLatin1(orv::snmp::authProtocolName(p));
}
QString PrivName(PrivProtocol p) {
    return QString::fromLatin1(orv::snmp::privProtocolName(p));
}

// The agent's users: "auth-<A>" (authNoPriv) and "priv-<A>-<P>" (authPriv)
// for every protocol, "noauth" (noAuthNoPriv only), each with passphrases
// made from its name.
QString AuthUser(AuthProtocol a) {
    return QStringLiteral("auth-") + AuthName(a);
}
QString PrivUser(AuthProtocol a, PrivProtocol p) {
    return QStringLiteral("priv-") + AuthName(a) + QLatin1Char('-') + PrivName(p);
}
// The fixed part alone is 18 bytes, and 11 in PrivPass, so both are above the 8 bytes that USM
// asks for. The two differ from each other and from user to user, so a passphrase used in the
// wrong place cannot work by chance.
QString AuthPass(const QString& user) {
    return QStringLiteral("authentication of ") + user;
}
QString PrivPass(const QString& user) {
    return QStringLiteral("privacy of ") + user;
}

QStringList AgentConfig() {
    QStringList lines;
    // The last word of a rouser line is the lowest level at which the user may read. This user has
    // no keys at all, so noAuthNoPriv is also the highest level it can use.
    lines << QStringLiteral("createUser noauth") << QStringLiteral("rouser noauth noauth");
    for (AuthProtocol a : kAuthProtocols) {
        const QString user = AuthUser(a);
        // The passphrases contain spaces and need the quotes. The arg call with several arguments
        // fills all places in one pass, so text put in for one place is not searched again for the
        // next.
        lines << QStringLiteral("createUser %1 %2 \"%3\"").arg(user, AuthName(a), AuthPass(user))
              << QStringLiteral("rouser %1 auth").arg(user);
        for (PrivProtocol p : kPrivProtocols) {
            const QString both = PrivUser(a, p);
            // Reading needs the level priv here although the user also has an authentication key.
            // The row "authNoPriv where access needs privacy" in v3Failures_data depends on this
            // rule.
            lines << QStringLiteral("createUser %1 %2 \"%3\" %4 \"%5\"")
                         .arg(both, AuthName(a), AuthPass(both), PrivName(p), PrivPass(both))
                  << QStringLiteral("rouser %1 priv").arg(both);
        }
    }
    // A community for SNMPv1 only.
    lines << QStringLiteral("com2sec v1user 127.0.0.1 %1").arg(kV1Community)
          << QStringLiteral("group v1group v1 v1user") << QStringLiteral("view v1view included .1")
          << QStringLiteral("access v1group \"\" v1 noauth exact v1view none none");
    return lines;
}

// The default protocols only fill the fields when a level does not use them. A passphrase left out
// becomes an empty Secret, which v3OpenFailures_data uses on purpose for the case of no known
// passphrase. toStdString gives UTF-8, the form in which the length is counted.
SessionOptions V3(const QString& user, SecurityLevel level, AuthProtocol a = AuthProtocol::Sha,
                  const QString& authPass = QString(), PrivProtocol p = PrivProtocol::Aes,
                  const QString& privPass = QString()) {
    SessionOptions options;
    options.version = Version::V3;
    options.securityName = user.toStdString();
    options.securityLevel = level;
    options.authProtocol = a;
    options.authPassphrase = Secret(authPass.toStdString());
    options.privProtocol = p;
    options.privPassphrase = Secret(privPass.toStdString());
    return options;
}

// The options of a user of the agent, with its own passphrases.
SessionOptions PrivOptions(AuthProtocol a, PrivProtocol p) {
    const QString user = PrivUser(a, p);
    return V3(user, SecurityLevel::AuthPriv, a, AuthPass(user), p, PrivPass(user));
}

// Every call of the query as one line, as tst_querycore records them.
class Recorder : public orv::QueryObserver {
public:
    void busy() override { calls << QStringLiteral("busy"); }
    // The row is kept twice: its OID in the sequence of calls, to check the order of events, and
    // the whole row for Comparable, which also needs name, type and value.
    void row(const ResultRow& row) override {
        rows.append(row);
        calls << QStringLiteral("row ") + row.oid;
    }
    void error(const QString& text, const QString& reason) override {
        // The reason follows after " | " only when there is one. An expected text without that bar
        // therefore also checks that no reason was given.
        calls << QStringLiteral("error ") + text +
                     (reason.isEmpty() ? QString() : QStringLiteral(" | ") + reason);
    }
    void ready() override { calls << QStringLiteral("ready"); }
    void closed() override { calls << QStringLiteral("closed"); }
    // A walk under test is not cut short from here; it runs until the query itself ends it.
    bool stopRequested() const override { return false; }

    QStringList calls;
    QList<ResultRow> rows;
};

// For SNMPv3 the tests pass the user name in the place of the community, the same name that the
// options carry as securityName. Timeout and retries belong to the request and not to the options,
// so tests that expect a timeout set them in this call.
QueryRequest Request(const orv::mib::MibTree& tree, QueryAction action, const QString& agent,
                     const QString& communityOrUser, const QString& oid,
                     const SessionOptions& options, std::int32_t timeoutMs = kTimeoutMs,
                     std::int32_t retries = kRetries) {
    QueryRequest request;
    request.action = action;
    request.agent = agent;
    request.community = communityOrUser;
    request.oidText = oid;
    request.timeoutMs = timeoutMs;
    request.retries = retries;
    request.session = options;
    // Only the address is stored: the tree must outlive the query. The tests pass m_tree, which
    // lives as long as the test object.
    request.mib = &tree;
    return request;
}

// The calls of a query that got busy and failed at its first request.
QStringList Failed(const QString& error) {
    // The text passed in is the error line without its leading "error ", but with " | " and the
    // reason if there is one. Ready and closed must follow even after a failure; a session that
    // could not be opened gives neither, see v3OpenFailures.
    return {QStringLiteral("busy"), QStringLiteral("error ") + error, QStringLiteral("ready"),
            QStringLiteral("closed")};
}

// A row as compared between versions: the uptime goes on between two walks.
QString Comparable(const ResultRow& row) {
    // Only the value is blanked. The row still counts and its OID, name and type are still
    // compared, so a missing uptime row makes the lists differ.
    const bool uptime = row.oid == QStringLiteral(".1.3.6.1.2.1.1.3.0");
    return QStringList{row.oid, row.name, row.type, uptime ? QString() : row.value}.join(
        QStringLiteral(" = "));
}

QStringList Comparable(const QList<ResultRow>& rows) {
    QStringList out;
    for (const ResultRow& row : rows) {
        out << Comparable(row);
    }
    return out;
}

// A walk through the session itself: GetNexts from `root` until the subtree
// or the agent's view ends. The names of the rows.
QStringList WalkNames(Session& session, const orv::snmp::Oid& root, QString* failure) {
    QStringList names;
    // The first request asks for what follows the root itself, with an empty value, since a
    // GetNext only needs the name.
    orv::snmp::VarBindList list{orv::snmp::VarBind{root, orv::snmp::Value{}}};
    for (;;) {
        std::optional<orv::snmp::Response> response =
            session.request(orv::snmp::kGetNextRequest, list);
        // The caller passes an empty string and tests it afterwards: text in it means that no
        // response came. The names found until then are returned all the same.
        if (!response) {
            *failure = QString::fromStdString(session.lastReason());
            return names;
        }
        // SNMPv1 reports the end of the agent's view as an error status, so this is an end like
        // any other and not a failure. Otherwise the first root.size() parts of the name decide:
        // with the root .1.3.6.1.2.1.1, a returned .1.3.6.1.2.1.2.1.0 differs in the seventh part
        // and ends the walk.
        if (response->errorStatus != 0 ||
            orv::snmp::oidNCmp(root, response->bindings.front().name, root.size()) != 0) {
            return names;
        }
        names << orv::oidText(response->bindings.front().name);
        // The response's binding becomes the next request, so the walk goes on from the name just
        // found. The move must stay after the line that reads the name, because it empties the
        // response.
        list = std::move(response->bindings);
    }
}

}  // namespace

// Qt Test finds these slots by name: initTestCase runs once before the tests, cleanupTestCase once
// after them, and a slot ending in _data fills the table for the test of the same name, which then
// runs once for each row.
class TestVersionsCore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void v3WalkAsV2c_data();
    void v3WalkAsV2c();
    void v3Failures_data();
    void v3Failures();
    void v3OpenFailures_data();
    void v3OpenFailures();
    void v3Reports_data();
    void v3Reports();
    void engineIdDiscoveryFails();
    void notInTimeWindow_data();
    void notInTimeWindow();
    void changedCredentialsCountAtOnce();
    void v1Walk();
    void v1ErrorStatus_data();
    void v1ErrorStatus();
    void maxRepetitions_data();
    void maxRepetitions();

private:
    // The pointer needs no check here: when initTestCase fails, Qt Test does not run the test
    // functions.
    QString agent() const { return m_agent->address(); }

    // Loaded once and then lent to each Request by address.
    orv::mib::MibTree m_tree;
    std::unique_ptr<TestAgent> m_agent;
    std::unique_ptr<HostileAgent> m_hostile;
    // The SNMPv2c walk in the form that Comparable gives, so with the uptime's value left out. It
    // is written once, in initTestCase, and only read afterwards.
    QStringList m_v2cRows;
};

void TestVersionsCore::initTestCase() {
    // Must come before the first query: the rows get their names from this tree, and texts such as
    // sysName.0 are resolved with it.
    m_tree.loadModules(orv::mib::standardFolders(QStringLiteral(ORVANE_BUILD_MIBS)));
    m_agent = TestAgent::startSnmpd(AgentConfig());
    QVERIFY2(m_agent, qPrintable(TestAgent::lastStartError()));
    m_hostile = HostileAgent::start();
    QVERIFY2(m_hostile, qPrintable(HostileAgent::lastStartError()));
    Recorder v2c;
    orv::runQuery(Request(m_tree, QueryAction::Walk, agent(), QStringLiteral("public"), kSystem,
                          SessionOptions()),
                  v2c);
    // Without this check an empty or broken first walk would become the yardstick, and a later
    // walk that failed in the same way would count as equal.
    QVERIFY2(v2c.rows.size() > 10, qPrintable(v2c.calls.join(QLatin1Char('\n'))));
    m_v2cRows = Comparable(v2c.rows);
}

void TestVersionsCore::cleanupTestCase() {
    // Also runs after a failed initTestCase, when one or both pointers may still be empty; reset
    // then does nothing.
    m_agent.reset();
    m_hostile.reset();
}

// Every level, and at each level every protocol and pair of protocols that
// it uses: the walk of the system group gives the rows of SNMPv2c.
void TestVersionsCore::v3WalkAsV2c_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<SecurityLevel>("level");
    QTest::addColumn<AuthProtocol>("auth");
    QTest::addColumn<PrivProtocol>("priv");

    // The two protocols only fill the columns, as this level uses neither. The same holds for the
    // privacy protocol of the authNoPriv rows below.
    QTest::newRow("noAuthNoPriv") << "noauth" << SecurityLevel::NoAuthNoPriv << AuthProtocol::Sha
                                  << PrivProtocol::Aes;
    for (AuthProtocol a : kAuthProtocols) {
        QTest::addRow("authNoPriv %s", qPrintable(AuthName(a)))
            << AuthUser(a) << SecurityLevel::AuthNoPriv << a << PrivProtocol::Aes;
        for (PrivProtocol p : kPrivProtocols) {
            QTest::addRow("authPriv %s %s", qPrintable(AuthName(a)), qPrintable(PrivName(p)))
                << PrivUser(a, p) << SecurityLevel::AuthPriv << a << p;
        }
    }
}

void TestVersionsCore::v3WalkAsV2c() {
    QFETCH(QString, user);
    QFETCH(SecurityLevel, level);
    QFETCH(AuthProtocol, auth);
    QFETCH(PrivProtocol, priv);
    Recorder recorder;
    // Both passphrases are passed at every level, also for the user that has none at the agent.
    // The rows at the lower levels thus also show that credentials which the level does not need
    // do not disturb the query.
    orv::runQuery(Request(m_tree, QueryAction::Walk, agent(), user, kSystem,
                          V3(user, level, auth, AuthPass(user), priv, PrivPass(user))),
                  recorder);
    QCOMPARE(recorder.calls.first(), QStringLiteral("busy"));
    // Only the frame is checked as calls, the start and the last two. What lies between them is
    // compared as rows, because the exact list would have to repeat the whole walk.
    QCOMPARE(recorder.calls.mid(recorder.calls.size() - 2), (QStringList{"ready", "closed"}));
    QCOMPARE(Comparable(recorder.rows), m_v2cRows);
}

// What goes wrong, and the reason below the unchanged first line. %1: the agent.
void TestVersionsCore::v3Failures_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("user");
    QTest::addColumn<SessionOptions>("options");
    QTest::addColumn<QString>("error");

    const QString user = PrivUser(AuthProtocol::Sha, PrivProtocol::Aes);
    const QString pass = AuthPass(user);
    const QString priv = PrivPass(user);
    // Most rows below copy these working options and change a single field, so the failure can
    // have only one cause.
    const SessionOptions good = PrivOptions(AuthProtocol::Sha, PrivProtocol::Aes);

    QTest::newRow("unknown user")
        << 3 << "nobody-here"
        << V3("nobody-here", SecurityLevel::AuthPriv, AuthProtocol::Sha, pass, PrivProtocol::Aes,
              priv)
        << "SnmpMgrRequest error: 8. | Unknown user name: %1 has no user 'nobody-here'.";
    SessionOptions wrongPass = good;
    wrongPass.authPassphrase = Secret("not the authentication passphrase");
    const QString digest =
        "SnmpMgrRequest error: 8. | Authentication failed (wrong digest): the authentication "
        "passphrase or protocol of user '" +
        user + "' is wrong.";
    QTest::newRow("wrong authentication passphrase") << 1 << user << wrongPass << digest;
    // The key is derived with the protocol's hash, so the right passphrase under another protocol
    // gives another key. The agent cannot tell the two mistakes apart, hence one text for both.
    SessionOptions wrongAuth = good;
    wrongAuth.authProtocol = AuthProtocol::Md5;
    QTest::newRow("wrong authentication protocol") << 3 << user << wrongAuth << digest;
    // MD5 and SHA-1 both send digests cut to 12 bytes, while SHA-512 sends 48. This row covers a
    // digest that already has the wrong length, not only the wrong content.
    SessionOptions wrongDigestSize = good;
    wrongDigestSize.authProtocol = AuthProtocol::Sha512;
    QTest::newRow("authentication protocol of another digest size")
        << 1 << user << wrongDigestSize << digest;

    // Here the agent stays silent, so the text can only name a likely cause, unlike the digest
    // error, which rests on a Report. The 500 ms and 0 retries must match what v3Failures passes
    // to Request.
    const QString hint =
        "SnmpMgrRequest error: 2. | No response from %1 within 500 ms, 0 retries. An agent drops "
        "a request that it cannot decrypt without a word: the privacy passphrase or protocol may "
        "be wrong.";
    SessionOptions wrongPriv = good;
    wrongPriv.privPassphrase = Secret("not the privacy passphrase");
    QTest::newRow("wrong privacy passphrase") << 3 << user << wrongPriv << hint;
    SessionOptions wrongCipher = good;
    wrongCipher.privProtocol = PrivProtocol::Aes256;
    QTest::newRow("wrong privacy protocol") << 1 << user << wrongCipher << hint;

    // The user exists but has no privacy key, so the agent answers with a Report about the level.
    // The credentials are complete, because otherwise the session would fail to open and no
    // request would be sent.
    const QString authOnly = AuthUser(AuthProtocol::Sha256);
    QTest::newRow("authPriv for a user without privacy")
        << 3 << authOnly
        << V3(authOnly, SecurityLevel::AuthPriv, AuthProtocol::Sha256, AuthPass(authOnly),
              PrivProtocol::Aes, PrivPass(authOnly))
        << "SnmpMgrRequest error: 8. | Unsupported security level: %1 does not know user "
           "'auth-SHA-256' at level authPriv.";
    QTest::newRow("authNoPriv for a user without authentication")
        << 1 << "noauth" << V3("noauth", SecurityLevel::AuthNoPriv, AuthProtocol::Sha, pass)
        << "SnmpMgrRequest error: 8. | Unsupported security level: %1 does not know user "
           "'noauth' at level authNoPriv.";
    // The agent knows the user at this level, but its access rule asks for
    // more: the agent's own error status, as for v2c.
    SessionOptions belowAccess = good;
    // The digest is right, so the request passes authentication and is refused by the access rule.
    // The answer is a normal response with status 16, authorizationError, and not a Report, so
    // there is no reason after a bar.
    belowAccess.securityLevel = SecurityLevel::AuthNoPriv;
    QTest::newRow("authNoPriv where access needs privacy")
        << 1 << user << belowAccess << "SnmpMgrRequest: errorStatus = 16, errorIndex = 0.";

    // snmpd drops a request for a context it does not have.
    SessionOptions context = good;
    // The text keeps the hint about privacy and adds the context to it: from a timeout alone the
    // two causes cannot be told apart.
    context.contextName = "no-such-context";
    QTest::newRow("unknown context, dropped")
        << 1 << user << context
        << "SnmpMgrRequest error: 2. | No response from %1 within 500 ms, 0 retries. An agent "
           "drops a request that it cannot decrypt without a word: the privacy passphrase or "
           "protocol may be wrong. Some agents also drop a request for a context they do not "
           "have ('no-such-context').";
}

void TestVersionsCore::v3Failures() {
    QFETCH(int, action);
    QFETCH(QString, user);
    QFETCH(SessionOptions, options);
    QFETCH(QString, error);
    Recorder recorder;
    // Action 1 is a Get and needs an instance, so it asks for .1.3.6.1.2.1.1.1.0; the walks start
    // at the group itself.
    orv::runQuery(Request(m_tree, static_cast<QueryAction>(action), agent(), user,
                          action == 1 ? kSystem + ".1.0" : kSystem, options, kShortTimeoutMs, 0),
                  recorder);
    // The address is known only once the agent runs, so the table holds %1. Using replace suits
    // the texts without a %1 too, such as the digest error: they stay as they are, where arg would
    // print a warning. It changes the string in place, hence the copy.
    QCOMPARE(recorder.calls, Failed(QString(error).replace(QStringLiteral("%1"), agent())));
}

// Reports that snmpd does not send: the hostile agent's, picked by the user
// name. %1: the agent.
void TestVersionsCore::v3Reports_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown engine ID")
        << "unknown-engine-id"
        << "SnmpMgrRequest error: 8. | Engine-ID discovery failed: %1 does not know the engine ID "
           "that the request carries.";
    QTest::newRow("decryption error")
        << "decryption-error"
        << "SnmpMgrRequest error: 8. | Decryption failed: %1 could not decrypt the request; the "
           "privacy passphrase or protocol of user 'decryption-error' is wrong.";
    QTest::newRow("unknown context")
        << "unknown-context"
        << "SnmpMgrRequest error: 8. | Unknown context: %1 has no context 'some-context'.";
    QTest::newRow("unknown user")
        << "somebody"
        << "SnmpMgrRequest error: 8. | Unknown user name: %1 has no user 'somebody'.";
}

void TestVersionsCore::v3Reports() {
    QFETCH(QString, user);
    QFETCH(QString, error);
    // The passphrases only have to be long enough for the session to open; the outcome depends on
    // the user name. The context is set for all rows, though only one of the messages names it.
    SessionOptions options = V3(user, SecurityLevel::AuthPriv, AuthProtocol::Sha,
                                QStringLiteral("authentication passphrase"), PrivProtocol::Aes,
                                QStringLiteral("privacy passphrase"));
    options.contextName = "some-context";
    Recorder recorder;
    orv::runQuery(Request(m_tree, QueryAction::Walk, m_hostile->address(), user, kSystem, options,
                          kShortTimeoutMs, 0),
                  recorder);
    QCOMPARE(recorder.calls,
             Failed(QString(error).replace(QStringLiteral("%1"), m_hostile->address())));
}

// Credentials that cannot make keys: the session is not opened.
void TestVersionsCore::v3OpenFailures_data() {
    QTest::addColumn<SessionOptions>("options");
    QTest::addColumn<QString>("error");
    const QString user = PrivUser(AuthProtocol::Sha, PrivProtocol::Aes);
    // Seven bytes, one below the limit, so a check that is off by one would show.
    QTest::newRow("short authentication passphrase")
        << V3(user, SecurityLevel::AuthNoPriv, AuthProtocol::Sha, "1234567")
        << "SnmpMgrOpen error: 8. | The authentication passphrase is shorter than 8 bytes "
           "(UTF-8), the least that USM takes.";
    // Counted as USM counts it: four letters, but eight bytes would do; three are six.
    QTest::newRow("short in bytes, not in letters")
        << V3(user, SecurityLevel::AuthNoPriv, AuthProtocol::Sha, "\xC3\xA4\xC3\xA4\xC3\xA4")
        << "SnmpMgrOpen error: 8. | The authentication passphrase is shorter than 8 bytes "
           "(UTF-8), the least that USM takes.";
    // The authentication passphrase is a good one, so that the message can only be about privacy.
    QTest::newRow("short privacy passphrase")
        << V3(user, SecurityLevel::AuthPriv, AuthProtocol::Sha, AuthPass(user), PrivProtocol::Aes,
              "1234567")
        << "SnmpMgrOpen error: 8. | The privacy passphrase is shorter than 8 bytes (UTF-8), the "
           "least that USM takes.";
    // None known: never typed in this run, or not to be read from the keyring.
    QTest::newRow("no authentication passphrase")
        << V3(user, SecurityLevel::AuthNoPriv, AuthProtocol::Sha, "")
        << "SnmpMgrOpen error: 8. | There is no authentication passphrase for this user: type it "
           "in Action > Agent Settings.";
    // The last argument is left out and so is empty, which must be reported as missing and not as
    // too short.
    QTest::newRow("no privacy passphrase")
        << V3(user, SecurityLevel::AuthPriv, AuthProtocol::Sha, AuthPass(user))
        << "SnmpMgrOpen error: 8. | There is no privacy passphrase for this user: type it in "
           "Action > Agent Settings.";
}

void TestVersionsCore::v3OpenFailures() {
    QFETCH(SessionOptions, options);
    QFETCH(QString, error);
    Recorder recorder;
    orv::runQuery(Request(m_tree, QueryAction::Get, agent(),
                          QString::fromStdString(options.securityName), kSystem + ".1.0", options),
                  recorder);
    // The whole list is this one line: no busy before it and no ready or closed after it, since
    // the failure comes before any request.
    QCOMPARE(recorder.calls, QStringList{QStringLiteral("error ") + error});
}

// No agent at the port: the first request cannot learn the engine ID.
void TestVersionsCore::engineIdDiscoveryFails() {
    // This local name hides the member function agent(), so the query goes to the free port and
    // not to the running snmpd. Even the lowest level needs the engine ID, so the noauth user is
    // enough to reach this failure.
    const QString agent = QStringLiteral("127.0.0.1:%1").arg(TestAgent::freeUdpPort());
    Recorder recorder;
    orv::runQuery(Request(m_tree, QueryAction::Walk, agent, QStringLiteral("noauth"), kSystem,
                          V3("noauth", SecurityLevel::NoAuthNoPriv), kShortTimeoutMs, 0),
                  recorder);
    QCOMPARE(recorder.calls,
             Failed(QStringLiteral("SnmpMgrRequest error: 2. | Engine-ID discovery failed: no "
                                   "response from %1 within 500 ms, 0 retries.")
                        .arg(agent)));
}

// An agent that answers notInTimeWindow again and again: net-snmp sends the
// request again as far as the retries go, the session once more on its own,
// and only then is it reported.
void TestVersionsCore::notInTimeWindow_data() {
    QTest::addColumn<std::int32_t>("retries");
    QTest::newRow("no retries") << 0;
    QTest::newRow("2 retries") << 2;
}

void TestVersionsCore::notInTimeWindow() {
    QFETCH(std::int32_t, retries);
    // Engine boots and time are only checked in authenticated messages, so the level must be at
    // least authNoPriv.
    const SessionOptions options =
        V3(QStringLiteral("not-in-time-window"), SecurityLevel::AuthNoPriv, AuthProtocol::Sha256,
           QStringLiteral("authentication passphrase"));
    auto [session, openError] =
        Session::open(m_hostile->address().toStdString(), options, kTimeoutMs, retries);
    QVERIFY2(session, openError.reason.c_str());
    const std::optional<orv::snmp::Response> response = session->request(
        orv::snmp::kGetRequest,
        {orv::snmp::VarBind{orv::snmp::Oid{1, 3, 6, 1, 2, 1, 1, 1, 0}, orv::snmp::Value{}}});
    QVERIFY(!response);
    // The same number that runQuery prints in "SnmpMgrRequest error: 8.".
    QCOMPARE(session->lastError(), 8);
    QCOMPARE(QString::fromStdString(session->lastReason()),
             QStringLiteral("Not in time window: %1 did not accept the request's engine boots "
                            "and time, also when it was sent again.")
                 .arg(m_hostile->address()));
    // Two in both rows, with 0 retries and with 2: the session counts its own first request and
    // its one repeat, while what net-snmp sends again below it does not show here.
    QCOMPARE(session->counts().get, 2);
}

// net-snmp keeps the keys of a user of an engine for the whole process: a
// change of passphrase or protocol must count from the next query on, in
// either direction.
void TestVersionsCore::changedCredentialsCountAtOnce() {
    const QString user = PrivUser(AuthProtocol::Sha256, PrivProtocol::Aes);
    const SessionOptions good = PrivOptions(AuthProtocol::Sha256, PrivProtocol::Aes);
    SessionOptions wrongAuth = good;
    wrongAuth.authPassphrase = Secret("a passphrase that was changed");
    SessionOptions wrongPriv = good;
    wrongPriv.privPassphrase = Secret("a passphrase that was changed");
    SessionOptions wrongProtocol = good;
    wrongProtocol.authProtocol = AuthProtocol::Sha;
    SessionOptions lowerLevel = good;
    lowerLevel.securityLevel = SecurityLevel::AuthNoPriv;
    // Starts with "error " because it is compared with a recorded line as it stands; Failed, which
    // would add that word, is not used here.
    const QString digest =
        QStringLiteral(
            "error SnmpMgrRequest error: 8. | Authentication failed (wrong digest): the "
            "authentication passphrase or protocol of user '%1' is wrong.")
            .arg(user);
    const QString row = QStringLiteral("row .1.3.6.1.2.1.1.5.0");

    struct Step {
        const char* what;
        // Points to the local options above, which outlive the loop.
        const SessionOptions* options;
        QString call;  // the call between busy and ready
    };
    // The order is the test. Each changed set of options comes after a success, so keys kept from
    // before would let it pass, and is followed by the right ones, which would fail if the wrong
    // keys stayed behind.
    const Step steps[] = {
        {"right", &good, row},
        {"wrong authentication passphrase", &wrongAuth, digest},
        {"right again", &good, row},
        {"wrong privacy passphrase", &wrongPriv,
         QStringLiteral("error SnmpMgrRequest error: 2. | No response from %1 within 500 ms, 0 "
                        "retries. An agent drops a request that it cannot decrypt without a word: "
                        "the privacy passphrase or protocol may be wrong.")
             .arg(agent())},
        {"right again", &good, row},
        {"wrong authentication protocol", &wrongProtocol, digest},
        {"right again", &good, row},
        {"right, at authNoPriv", &lowerLevel,
         QStringLiteral("error SnmpMgrRequest: errorStatus = 16, errorIndex = 0.")},
        {"right", &good, row},
    };
    for (const Step& step : steps) {
        Recorder recorder;
        orv::runQuery(Request(m_tree, QueryAction::Get, agent(), user, QStringLiteral("sysName.0"),
                              *step.options, kShortTimeoutMs, 0),
                      recorder);
        // One failed step ends the test, and as all steps share one test row, the message has to
        // name the step and show its calls.
        QVERIFY2(recorder.calls == (QStringList{"busy", step.call, "ready", "closed"}),
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(step.what),
                                                         recorder.calls.join(QLatin1Char('|')))));
    }
}

// SNMPv1 with a community that the agent takes for v1 only: the rows of
// v2c, plain GetNexts only; v2c with it gets no answer.
void TestVersionsCore::v1Walk() {
    SessionOptions v1;
    v1.version = Version::V1;
    Recorder recorder;
    orv::runQuery(Request(m_tree, QueryAction::Walk, agent(), kV1Community, kSystem, v1), recorder);
    QCOMPARE(Comparable(recorder.rows), m_v2cRows);

    // runQuery above took the community from the Request. A session opened directly has only the
    // options, so it must be set there.
    v1.community = kV1Community.toStdString();
    auto [session, openError] = Session::open(agent().toStdString(), v1, kTimeoutMs, kRetries);
    QVERIFY2(session, openError.reason.c_str());
    // SNMPv1 has no GetBulk, so switching it on must have no effect.
    session->setBulkEnabled(true);
    QVERIFY(!session->bulkEnabled());
    QString failure;
    orv::snmp::Oid root;
    QVERIFY(m_tree.toOid(kSystem.toStdString(), root));
    const QStringList names = WalkNames(*session, root, &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(names.size(), m_v2cRows.size());
    QCOMPARE(session->counts().getBulk, 0);
    QCOMPARE(session->counts().fromBuffer, 0);
    // One more than the names: the last GetNext leaves the group and only shows that the walk is
    // over.
    QCOMPARE(session->counts().getNext, names.size() + 1);

    Recorder v2c;
    // Default options mean SNMPv2c. The expected text has no hint about privacy, as there is none
    // in this version.
    orv::runQuery(Request(m_tree, QueryAction::Get, agent(), kV1Community, kSystem + ".1.0",
                          SessionOptions(), kShortTimeoutMs, 0),
                  v2c);
    QCOMPARE(v2c.calls, Failed(QStringLiteral("SnmpMgrRequest error: 2. | No response from %1 "
                                              "within 500 ms, 0 retries.")
                                   .arg(agent())));
}

// A v1 agent's own error status: noSuchName (2) for a Get of a missing
// object or a GetNext past the end; a walk ends there without a message.
void TestVersionsCore::v1ErrorStatus_data() {
    // A number for QueryAction, cast in the test: 1 is a Get, 2 a GetNext and 3 a walk, as the row
    // names say. The errorIndex of 1 in the expected texts is the first and only binding of the
    // request.
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("oid");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("get of a missing object")
        << 1 << kSystem + ".99.0"
        << Failed(QStringLiteral("SnmpMgrRequest: errorStatus = 2, errorIndex = 1."));
    // The object exists but is a scalar, whose only instance is .0. In SNMPv1 this gives the same
    // status as an object that does not exist.
    QTest::newRow("get of a missing instance")
        << 1 << kSystem + ".1.1"
        << Failed(QStringLiteral("SnmpMgrRequest: errorStatus = 2, errorIndex = 1."));
    QTest::newRow("getnext past the end")
        << 2 << ".1.3.6.1.6.3.99"
        << Failed(QStringLiteral("SnmpMgrRequest: errorStatus = 2, errorIndex = 1."));
    // The same answer as for the GetNext above, but for a walk it is the normal end: no rows and
    // no error line.
    QTest::newRow("walk past the end")
        << 3 << ".1.3.6.1.6.3.99"
        << QStringList{QStringLiteral("busy"), QStringLiteral("ready"), QStringLiteral("closed")};
}

void TestVersionsCore::v1ErrorStatus() {
    QFETCH(int, action);
    QFETCH(QString, oid);
    QFETCH(QStringList, calls);
    SessionOptions v1;
    v1.version = Version::V1;
    Recorder recorder;
    orv::runQuery(Request(m_tree, static_cast<QueryAction>(action), agent(), kV1Community, oid, v1),
                  recorder);
    QCOMPARE(recorder.calls, calls);
}

// The GetBulk size cap: 0 walks with GetNext alone; a cap bounds each
// GetBulk; the rows are the same in every case and every version.
void TestVersionsCore::maxRepetitions_data() {
    QTest::addColumn<Version>("version");
    // -1 stands for leaving maxRepetitions untouched, so that the session's own default applies.
    QTest::addColumn<int>("cap");
    QTest::newRow("v2c, without settings") << Version::V2c << -1;
    QTest::newRow("v2c, 0") << Version::V2c << 0;
    QTest::newRow("v2c, 1") << Version::V2c << 1;
    QTest::newRow("v2c, 3") << Version::V2c << 3;
    QTest::newRow("v3, without settings") << Version::V3 << -1;
    QTest::newRow("v3, 0") << Version::V3 << 0;
    QTest::newRow("v3, 2") << Version::V3 << 2;
}

void TestVersionsCore::maxRepetitions() {
    QFETCH(Version, version);
    QFETCH(int, cap);
    SessionOptions options = version == Version::V3
                                 ? PrivOptions(AuthProtocol::Sha, PrivProtocol::Aes)
                                 : SessionOptions::v2c("public");
    if (cap >= 0) {
        options.maxRepetitions = cap;
    }
    auto [session, openError] = Session::open(agent().toStdString(), options, kTimeoutMs, kRetries);
    QVERIFY2(session, openError.reason.c_str());
    // Only a cap of 0 switches GetBulk off; -1 and the positive caps leave it on.
    QCOMPARE(session->bulkEnabled(), cap != 0);
    orv::snmp::Oid root;
    QVERIFY(m_tree.toOid(kSystem.toStdString(), root));
    QString failure;
    const QStringList names = WalkNames(*session, root, &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(names.size(), m_v2cRows.size());
    const Session::WireCounts& counts = session->counts();
    if (cap == 0) {
        QCOMPARE(counts.getBulk, 0);
        QCOMPARE(counts.fromBuffer, 0);
        QCOMPARE(counts.getNext, names.size() + 1);
    } else {
        QVERIFY(counts.getBulk > 0);
        QVERIFY(counts.fromBuffer > 0);
        const int most = cap > 0 ? cap : orv::snmp::kDefaultMaxRepetitions;
        // A GetBulk for one name brings at most as many bindings as its cap: with a cap of 3, four
        // GetBulks can have supplied 12 names at most. Without a cap the default limit takes its
        // place.
        QVERIFY2(counts.fromBuffer <= most * counts.getBulk,
                 qPrintable(QStringLiteral("%1 bindings from %2 GetBulks")
                                .arg(counts.fromBuffer)
                                .arg(counts.getBulk)));
        if (cap > 0) {
            // Small GetBulks: more than one for the group.
            QVERIFY(counts.getBulk >= names.size() / (cap + 1));
        }
    }
}

// Creates a QCoreApplication only, so the test needs no display. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestVersionsCore)
#include "tst_versionscore.moc"
