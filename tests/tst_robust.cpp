// Exit at any moment of a query, bad input in the three boxes, and where the
// community goes. The exit cases run this program a second time as the real
// application would run (event loop, quit, window destroyed), stopped at the
// chosen moment.
#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Application.h"
#include "GuiFixture.h"
#include "HostileAgent.h"
#include "MainWindow.h"
#include "QuerySettings.h"
#include "Strings.h"
#include "TestAgent.h"
#include "results/ResultModel.h"
#include "results/ResultView.h"
#include "store/RegStore.h"
#include "widgets/StatusLine.h"

using orv::MainWindow;
using orv::test::findByName;
using orv::test::GuiFixture;
using orv::test::HostileAgent;
using orv::test::TestAgent;

namespace {

const QString kTree = QStringLiteral(".1.3.6.1.4.1.99999.9");

// Exit code of the second run when its query went past the moment it was to
// quit at, so that the moment was never seen.
constexpr int kMomentMissed = 3;

// A TCP port on 127.0.0.1 that answers no connect: its listener never accepts,
// and its accept queue, one connection long, is taken at once. The system
// drops every further SYN, so a blocking connect to the port waits until the
// system gives up: over two minutes with the usual six SYN retries, longer
// than the exit test waits for the program to end.
class FullListener {
public:
    FullListener() = default;
    FullListener(const FullListener&) = delete;
    FullListener& operator=(const FullListener&) = delete;
    ~FullListener() {
        for (int fd : {m_filler, m_listener}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }

    // An empty text, or why the port could not be set up.
    QString open() {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        auto* any = reinterpret_cast<sockaddr*>(&addr);
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listener < 0 || ::bind(m_listener, any, sizeof addr) != 0 ||
            ::getsockname(m_listener, any, &len) != 0 || ::listen(m_listener, 0) != 0) {
            return QStringLiteral("listener: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        }
        m_port = ntohs(addr.sin_port);
        m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_filler < 0 || ::connect(m_filler, any, sizeof addr) != 0) {
            return QStringLiteral("filler: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        }
        // For a listener the system reports the length of its accept queue
        // and the queue's limit.
        const auto full = [this] {
            tcp_info info{};
            socklen_t size = sizeof info;
            return ::getsockopt(m_listener, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 &&
                   info.tcpi_unacked > info.tcpi_sacked;
        };
        if (!QTest::qWaitFor(full, 10000)) {
            return QStringLiteral("the accept queue did not fill");
        }
        return {};
    }

    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    int m_filler = -1;
    quint16 m_port = 0;
};

// Whether a connect to 127.0.0.1:`port` is under way on this machine: a socket
// in the SYN_SENT state towards the port.
bool connectPending(quint16 port) {
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray toPort = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> field = line.simplified().split(' ');
        // sl, local address, remote address, state (02: SYN_SENT), ...
        if (field.size() > 3 && field[2].endsWith(toPort) && field[3] == "02") {
            return true;
        }
    }
    return false;
}

bool messageBoxOpen() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(w) && w->isVisible()) {
            return true;
        }
    }
    return false;
}

// The second run: the application with one query, quit at the moment named
// by ORVANE_EXIT_MOMENT, then the window destroyed as at a real exit.
int exitScenario(int argc, char* argv[]) {
    QApplication app(argc, argv);
    orv::initialiseApplication();
    orv::ApplicationMib mib;
    const QString moment = qEnvironmentVariable("ORVANE_EXIT_MOMENT");
    const QString agent = qEnvironmentVariable("ORVANE_EXIT_AGENT");
    auto* form = new MainWindow(mib.tree(), mib.loader());
    form->show();
    // The boxes: the agent of this run, `community` and `oid`.
    auto fill = [form, &agent](const QString& community, const QString& oid) {
        findByName<QComboBox>(form, "cboAgent")->setEditText(agent);
        findByName<QComboBox>(form, "cboCommunity")->setEditText(community);
        findByName<QComboBox>(form, "cboOid")->setEditText(oid);
    };
    auto* results =
        qobject_cast<orv::ResultModel*>(findByName<orv::ResultView>(form, "ListView")->model());
    auto* status = findByName<orv::StatusLine>(form, "StatusBar");
    form->setQuerySettings({1000, 1});

    std::function<bool()> now;
    // For a moment that the query can pass unseen: true once it has.
    std::function<bool()> missed = [] { return false; };
    if (moment == QLatin1String("message")) {
        // Empty inputs: the worker's message box is open.
        now = messageBoxOpen;
    } else if (moment == QLatin1String("inputs")) {
        // At once: the worker is still checking the inputs.
        fill(QStringLiteral("normal"), kTree + QStringLiteral(".1.0"));
        now = [] { return true; };
    } else if (moment == QLatin1String("open")) {
        // The agent is a TCP port that answers no connect: the worker waits
        // in that connect, inside the opening of its session.
        fill(QStringLiteral("normal"), kTree + QStringLiteral(".1.0"));
        const quint16 port = agent.section(QLatin1Char(':'), -1).toUShort();
        now = [port] { return connectPending(port); };
        missed = [form] { return form->isBusy() || !form->isQueryRunning() || messageBoxOpen(); };
    } else if (moment == QLatin1String("walk")) {
        form->execute(findByName<QAction>(form, "actWalk"));
        fill(QStringLiteral("delay-300"), kTree);
        now = [results] { return results->count() >= 1; };
    } else if (moment == QLatin1String("ready")) {
        fill(QStringLiteral("normal"), kTree + QStringLiteral(".1.0"));
        now = [status, results] {
            return status->simpleText() == orv::str::ready() && results->count() == 1;
        };
    } else {
        return 2;
    }
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (now()) {
            poll.stop();
            QCoreApplication::quit();
        } else if (missed()) {
            poll.stop();
            QCoreApplication::exit(kMomentMissed);
        }
    });
    poll.start(0);
    form->execute(findByName<QAction>(form, "actRun"));
    const int rc = app.exec();
    delete form;
    std::fputs("exit complete\n", stdout);
    return rc;
}

}  // namespace

class TestRobust : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void exitAtEveryMoment_data();
    void exitAtEveryMoment();
    void badInput_data();
    void badInput();
    void nonUtf8FromStore();
    void communityStaysInStore();
    void noExternalCommands();

private:
    QStringList run(int action, const QString& agent, const QString& community, const QString& oid);

    GuiFixture gui;
    std::unique_ptr<HostileAgent> m_hostile;
};

void TestRobust::initTestCase() {
    QVERIFY(gui.setUp());
    m_hostile = HostileAgent::start();
    QVERIFY2(m_hostile, qPrintable(HostileAgent::lastStartError()));
}

void TestRobust::init() {
    QVERIFY(gui.openWindow());
    gui.window()->setQuerySettings({500, 1});
}

void TestRobust::cleanup() {
    gui.closeWindow();
}

void TestRobust::cleanupTestCase() {
    m_hostile.reset();
}

QStringList TestRobust::run(int action, const QString& agent, const QString& community,
                            const QString& oid) {
    gui.window()->setActionIndex(action);
    gui.fill(agent, community, oid);
    const GuiFixture::Outcome outcome = gui.run(60000);
    if (!outcome.started) {
        return {QStringLiteral("<Run did not run>")};
    }
    if (!outcome.finished) {
        return {QStringLiteral("<query did not end>")};
    }
    return outcome.texts();
}

void TestRobust::exitAtEveryMoment_data() {
    QTest::addColumn<QString>("moment");
    // Whether the agent's history entry is in the settings: 1 yes, 0 no, -1
    // either (the exit may come before or after the worker's history update).
    QTest::addColumn<int>("historyWritten");
    QTest::newRow("while a worker's message box is open") << "message" << 0;
    QTest::newRow("while the inputs are checked") << "inputs" << -1;
    QTest::newRow("while a session opens") << "open" << 1;
    QTest::newRow("during a walk") << "walk" << 1;
    QTest::newRow("right after Ready") << "ready" << 1;
}

void TestRobust::exitAtEveryMoment() {
    QFETCH(QString, moment);
    QFETCH(int, historyWritten);
    QString agent = m_hostile->address();
    FullListener blackHole;
    if (moment == QLatin1String("open")) {
        const QString error = blackHole.open();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        agent = QStringLiteral("tcp:127.0.0.1:%1").arg(blackHole.port());
    }
    QTemporaryDir home;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVANE_EXIT_MOMENT"), moment);
    env.insert(QStringLiteral("ORVANE_EXIT_AGENT"), agent);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted(10000));
    const bool ended = child.waitForFinished(120000);
    if (!ended) {
        child.kill();
        child.waitForFinished(5000);
    }
    const QByteArray err = child.readAllStandardError();
    QVERIFY2(ended, "the program did not end: a hang at exit");
    QVERIFY2(child.exitStatus() == QProcess::NormalExit, err.right(2000).constData());
    QVERIFY2(child.exitCode() != kMomentMissed, "the query went past the moment unseen");
    QVERIFY2(child.exitCode() == 0, err.right(2000).constData());
    QVERIFY(child.readAllStandardOutput().contains("exit complete"));

    // The settings were written at the exit.
    QFile settings(home.path() + QStringLiteral("/Tessarow/Orvane.reg"));
    QVERIFY2(settings.open(QIODevice::ReadOnly), qPrintable(settings.fileName()));
    const QByteArray text = settings.readAll();
    QVERIFY(text.contains("\"ActionIndex\""));
    if (historyWritten >= 0) {
        QCOMPARE(text.contains(agent.toLatin1()), historyWritten == 1);
    }
}

void TestRobust::badInput_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("agent");  // "hostile": the hostile agent
    QTest::addColumn<QString>("community");
    QTest::addColumn<QString>("oid");
    QTest::addColumn<QString>("message");  // exact, or "/regex/"

    QString manyIds = QStringLiteral("1.3");
    for (int i = 0; i < 9998; ++i) {
        manyIds += QStringLiteral(".1");
    }
    // (The boxes take up to 32,767 characters, the line editor's limit.)
    const QString longDigits = QStringLiteral("1.") + QString(30000, QLatin1Char('4'));
    const QString controls = QStringLiteral("1.3.6\x01\x1b[2J\r\n\t\x7f");
    auto invalid = [](const QString& text) {
        return QStringLiteral("Invalid Oid, '%1', specified.").arg(text);
    };

    QTest::newRow("10,000 sub-identifiers") << 1 << "hostile"
                                            << "normal" << manyIds << invalid(manyIds);
    QTest::newRow("10,000 sub-identifiers, walk") << 3 << "hostile"
                                                  << "normal" << manyIds << invalid(manyIds);
    QTest::newRow("oid of 30,000 digits") << 2 << "hostile"
                                          << "normal" << longDigits << invalid(longDigits);
    QTest::newRow("oid with control characters") << 1 << "hostile"
                                                 << "normal" << controls << invalid(controls);
    QTest::newRow("sub-identifier above 32 bits")
        << 1 << "hostile"
        << "normal"
        << "1.3.6.1.4294967296" << invalid(QStringLiteral("1.3.6.1.4294967296"));
    QTest::newRow("agent with a zero character") << 1 << QString::fromLatin1("127.0.0.1\0:161", 14)
                                                 << "normal" << kTree << "SnmpMgrOpen error: 1.";
    QTest::newRow("agent of 100,000 characters after a zero")
        << 1 << QString::fromLatin1("127.0.0.1\0", 10) + QString(100000, QLatin1Char('x'))
        << "normal" << kTree << "SnmpMgrOpen error: 1.";
    QTest::newRow("community with control characters")
        << 1 << "hostile" << QStringLiteral("\x01\x1b[31m\r\n\x7f") << kTree + ".1.0"
        << "";
    // The request goes out; an answer that carries a community this long is not
    // taken by the SNMP library (it reads at most 256 bytes of it): no answer.
    QTest::newRow("community of 30,000 characters")
        << 1 << "hostile" << QString(30000, QLatin1Char('c')) << kTree + ".1.0"
        << "SnmpMgrRequest error: 2.";
    QTest::newRow("community with a zero character")
        << 1 << "hostile" << QString::fromLatin1("nor\0mal", 7) << kTree + ".1.0"
        << "SnmpMgrOpen error: 1.";
}

void TestRobust::badInput() {
    QFETCH(int, action);
    QFETCH(QString, agent);
    QFETCH(QString, community);
    QFETCH(QString, oid);
    QFETCH(QString, message);
    if (agent == QLatin1String("hostile")) {
        agent = m_hostile->address();
    }
    const QStringList messages = run(action, agent, community, oid);
    if (message.isEmpty()) {
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('|').left(300)));
        QCOMPARE(gui.results()->count(), 1);
    } else if (message.startsWith(QLatin1Char('/'))) {
        // Whatever the outcome, at most one of the query's own messages.
        QVERIFY(messages.size() <= 1);
        const QRegularExpression re(message.mid(1, message.size() - 2));
        for (const QString& m : messages) {
            QVERIFY2(re.match(m).hasMatch(), qPrintable(m.left(300)));
        }
    } else {
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0], message);
    }
    QVERIFY(!gui.window()->isBusy());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    // The window is still usable.
    QVERIFY(run(1, m_hostile->address(), QStringLiteral("normal"), kTree + ".2.0").isEmpty());
    QCOMPARE(gui.results()->rows().back().value, QStringLiteral("row 2"));
}

void TestRobust::nonUtf8FromStore() {
    // History entries that are no UTF-8 come from the store: they are shown
    // as best as they can be and used as texts like any other.
    gui.closeWindow();
    const QByteArray junk("\xff\xfe\xc3\x28\x80", 5);
    {
        orv::RegStore store;
        QVERIFY(store.load());
        QVERIFY(store.openKey(orv::str::communityHistoryKey(), true));
        store.writeRaw(orv::str::historyItem(0), orv::kRegSz, junk + '\0');
        QVERIFY(store.openKey(orv::str::oidHistoryKey(), true));
        store.writeRaw(orv::str::historyItem(0), orv::kRegSz, junk + '\0');
        QVERIFY(store.save());
    }
    QVERIFY(gui.openWindow(true));
    QComboBox* community = gui.box("cboCommunity");
    QComboBox* oidBox = gui.box("cboOid");
    QVERIFY(oidBox->count() >= 1);
    community->setCurrentIndex(0);
    oidBox->setCurrentIndex(0);
    const QString oid = oidBox->currentText();
    QVERIFY(!oid.isEmpty());
    const QStringList messages = run(1, m_hostile->address(), community->currentText(), oid);
    QCOMPARE(messages, QStringList{QStringLiteral("Invalid Oid, '%1', specified.").arg(oid)});
}

void TestRobust::communityStaysInStore() {
    // The community goes to the agent and to the settings store, nowhere else:
    // not into the messages, not into the results file.
    const QString secret = QStringLiteral("Zq7-community-Xw9");
    QStringList messages = run(3, m_hostile->address(), secret, kTree);
    QVERIFY(messages.isEmpty());
    QCOMPARE(gui.results()->count(), 5);
    // Failures that name the agent: no answer, and a bad name.
    const quint16 silent = TestAgent::freeUdpPort();
    messages << run(1, QStringLiteral("127.0.0.1:%1").arg(silent), secret, kTree);
    messages << run(1, QString::fromLatin1("127.0.0.1\0", 10), secret, kTree);
    messages << run(1, m_hostile->address(), secret, QStringLiteral("no.such.name"));
    QCOMPARE(messages.size(), 3);
    for (const QString& m : messages) {
        QVERIFY2(!m.contains(secret), qPrintable(m));
    }

    QTemporaryDir out;
    gui.window()->setFileName(out.filePath(QStringLiteral("results.txt")));
    QVERIFY(gui.window()->execute(gui.action("actSave")));
    gui.closeWindow();  // the exit writes the settings

    QStringList holders;
    for (const QString& root : {out.path(), gui.configPath()}) {
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            if (f.readAll().contains(secret.toUtf8())) {
                holders << QFileInfo(f).fileName();
            }
        }
    }
    QVERIFY(QFile::exists(out.filePath(QStringLiteral("results.txt"))));
    QCOMPARE(holders, QStringList{QStringLiteral("Orvane.reg")});
}

void TestRobust::noExternalCommands() {
    // The program starts no shell and no other program: none of the calls that
    // could do it appear in its sources.
    const QRegularExpression call(QStringLiteral(
        R"(\b(system|popen|execl|execlp|execle|execv|execvp|execvpe|posix_spawnp?|fork|vfork)\s*\(|QProcess|QDesktopServices|std::system)"));
    QDirIterator it(QStringLiteral(ORVANE_TEST_DATA "/../../src"), {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        QFile f(it.next());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        ++files;
        const QRegularExpressionMatch m = call.match(text);
        QVERIFY2(!m.hasMatch(), qPrintable(f.fileName() + ": " + m.captured(0)));
    }
    QVERIFY(files > 20);
}

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsSet("ORVANE_EXIT_MOMENT")) {
        return exitScenario(argc, argv);
    }
    QApplication app(argc, argv);
    TestRobust test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_robust.moc"
