// The passphrases in the desktop's keyring, on a private D-Bus session bus
// of the test's own (a dbus-daemon that activates no service): first without
// a Secret Service (the "Remember passphrases" box disabled, with the
// reason), then with gnome-keyring-daemon's, its login keyring created and
// unlocked with a test password in a temporary XDG_DATA_HOME. Passphrases
// go in and come back through PassphraseStore, and through the window: saved
// by the dialog, read back by the first query of a later run. A keyring that
// stops answering (its daemon stopped with SIGSTOP, its requests left
// waiting on the bus) or answers slowly (a Secret Service of the test's own)
// holds up each user step for one deadline in all; one that is gone makes
// unticking "Remember passphrases" fail with its reason.
//
// Skipped, with the reason, where dbus-daemon or gnome-keyring-daemon is not
// installed; a keyring that is installed but does not start is a failure.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <optional>

#include <signal.h>

#include "GuiFixture.h"
#include "MainWindow.h"
#include "PrivateKeyring.h"
#include "TestAgent.h"
#include "agents/AgentSettings.h"
#include "agents/AgentSettingsDialog.h"
#include "agents/PassphraseStore.h"
#include "store/RegStore.h"

using orv::AgentSettings;
using orv::AgentSettingsDialog;
using orv::PassphraseStore;
using orv::snmp::Secret;
using orv::test::GuiFixture;
using orv::test::MessageCatcher;
using orv::test::PrivateKeyring;
using orv::test::TestAgent;

namespace {

const QString kUser = QStringLiteral("keyring-user");
const QString kAuthPass = QStringLiteral("auth pass kept in the keyring");
const QString kPrivPass = QStringLiteral("priv pass kept in the keyring");

Secret secretOf(const QString& text) {
    return Secret(text.toStdString());
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What a store says when the keyring kept it waiting for the whole deadline.
const QString kNoAnswer = QStringLiteral("The keyring did not answer within 5 seconds.");

// The keyring daemon stopped for the object's life: requests to it wait on
// the bus and are answered once it goes on.
class Frozen {
public:
    explicit Frozen(qint64 pid) : m_pid(static_cast<pid_t>(pid)) { ::kill(m_pid, SIGSTOP); }
    ~Frozen() { ::kill(m_pid, SIGCONT); }
    Frozen(const Frozen&) = delete;
    Frozen& operator=(const Frozen&) = delete;

private:
    pid_t m_pid;
};

// A Secret Service of the test's own that answers slowly: the search for an
// entry after `delayMs`, finding nothing; everything else at once. Every read
// or removal of one entry waits for one delay, so a step of several entries
// waits for several delays one after the other.
class SlowSecretService : public QDBusVirtualObject {
public:
    explicit SlowSecretService(int delayMs) : m_delayMs(delayMs) {}
    ~SlowSecretService() override {
        if (m_connection.isConnected()) {
            m_connection.unregisterService(QStringLiteral("org.freedesktop.secrets"));
            m_connection.unregisterObject(QStringLiteral("/org/freedesktop/secrets"),
                                          QDBusConnection::UnregisterTree);
        }
        QDBusConnection::disconnectFromBus(kConnection);
    }

    bool start(QString* error) {
        m_connection = QDBusConnection::connectToBus(
            QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")), kConnection);
        if (!m_connection.isConnected()) {
            *error = m_connection.lastError().message();
            return false;
        }
        if (!m_connection.registerVirtualObject(QStringLiteral("/org/freedesktop/secrets"), this,
                                                QDBusConnection::SubPath) ||
            !m_connection.registerService(QStringLiteral("org.freedesktop.secrets"))) {
            *error = QStringLiteral("org.freedesktop.secrets could not be taken: ") +
                     m_connection.lastError().message();
            return false;
        }
        return true;
    }

    // How many entries were searched for.
    int searches() const { return static_cast<int>(m_searched.size()); }

    QString introspect(const QString&) const override { return QString(); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString member = message.member();
        if (member == QLatin1String("SearchItems")) {
            // The first search for an entry waits; QtKeychain's second try
            // for the same entry (in another encoding) is answered at once.
            QMap<QString, QString> attributes;
            if (!message.arguments().isEmpty()) {
                message.arguments().at(0).value<QDBusArgument>() >> attributes;
            }
            const QString entry = attributes.value(QStringLiteral("user"));
            const bool wait = !m_searched.contains(entry);
            m_searched.insert(entry);
            const QDBusMessage reply =
                message.createReply(QVariantList{QVariant::fromValue(QList<QDBusObjectPath>()),
                                                 QVariant::fromValue(QList<QDBusObjectPath>())});
            QTimer::singleShot(wait ? m_delayMs : 0, this,
                               [connection, reply]() mutable { connection.send(reply); });
            return true;
        }
        QDBusMessage reply;
        if (member == QLatin1String("OpenSession")) {
            reply = message.createReply(
                QVariantList{QVariant::fromValue(QDBusVariant(QString())),
                             QVariant::fromValue(
                                 QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/s1")))});
        } else if (member == QLatin1String("GetAll")) {
            reply = message.createReply(QVariant::fromValue(QVariantMap()));
        } else {
            reply = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                             QStringLiteral("Not offered by the test's service"));
        }
        QDBusConnection(connection).send(reply);
        return true;
    }

private:
    static constexpr const char* kConnectionName = "orvane-slow-secrets";
    const QString kConnection = QLatin1String(kConnectionName);
    int m_delayMs;
    QSet<QString> m_searched;
    QDBusConnection m_connection{QString()};
};

AgentSettings rememberedV3() {
    AgentSettings settings;
    settings.version = orv::snmp::Version::V3;
    settings.securityLevel = orv::snmp::SecurityLevel::AuthPriv;
    settings.rememberPassphrases = true;
    return settings;
}

}  // namespace

class TestKeyring : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void withoutSecretService();
    void storeAndReadBack();
    void rememberedThroughTheWindow();
    void writeCommunityRemembered();
    void okWaitsOnceForTheKeyring();
    void failedRemovalIsReported();
    void slowKeyringOneDeadline_data();
    void slowKeyringOneDeadline();

private:
    PrivateKeyring m_keyring;
    GuiFixture gui;
    std::unique_ptr<TestAgent> m_agent;
};

void TestKeyring::initTestCase() {
    if (!PrivateKeyring::available()) {
        QSKIP("dbus-daemon or gnome-keyring-daemon is not installed (Debian: dbus, gnome-keyring)");
    }
    QString error;
    QVERIFY2(m_keyring.setUp(&error), qPrintable(error));
    QVERIFY(gui.setUp());
}

void TestKeyring::cleanupTestCase() {
    gui.closeWindow();
    m_agent.reset();
}

void TestKeyring::cleanup() {
    gui.closeWindow();
}

// No Secret Service on the bus: the store says so and why; the dialog's box
// is disabled and shows the reason; passphrases are kept in memory.
void TestKeyring::withoutSecretService() {
    PassphraseStore store;
    QVERIFY(!store.keyringAvailable());
    QVERIFY(!store.keyringProblem().isEmpty());
    QString error;
    QVERIFY(
        !store.saveToKeyring(QStringLiteral("192.0.2.1"), {secretOf(kAuthPass), Secret()}, &error));
    QVERIFY(!error.isEmpty());
    store.keep(QStringLiteral("192.0.2.1"), {secretOf(kAuthPass), secretOf(kPrivPass)});
    QVERIFY(store.contains(QStringLiteral("192.0.2.1")));
    QVERIFY(store.passphrases(QStringLiteral("192.0.2.1")).authentication == secretOf(kAuthPass));

    QVERIFY(gui.openWindow());
    gui.box("cboAgent")->setEditText(QStringLiteral("192.0.2.1"));
    gui.withDialog<AgentSettingsDialog>("actAgentSettings", [&](AgentSettingsDialog* dialog) {
        using orv::test::findByName;
        findByName<QComboBox>(dialog, "cboVersion")->setCurrentIndex(2);
        QVERIFY(!findByName<QCheckBox>(dialog, "chkRemember")->isEnabled());
        const QString note = findByName<QLabel>(dialog, "lblKeyring")->text();
        QCOMPARE(note, QStringLiteral("Passphrases are kept until Orvane exits: ") +
                           store.keyringProblem());
        dialog->reject();
    });
}

// With the Secret Service: written by one store, read by another (as by a
// later run), removed again.
void TestKeyring::storeAndReadBack() {
    QString error;
    QVERIFY2(m_keyring.start(&error), qPrintable(error));
    const QString agent = QStringLiteral("Router.Example.net:1161");
    {
        PassphraseStore store;
        QVERIFY2(store.keyringAvailable(), qPrintable(store.keyringProblem()));
        QVERIFY2(store.saveToKeyring(agent, {secretOf(kAuthPass), secretOf(kPrivPass)}, &error),
                 qPrintable(error));
    }
    PassphraseStore later;
    // The same agent as the history matches it.
    std::optional<PassphraseStore::Passphrases> found =
        later.loadFromKeyring(agent.toLower(), &error);
    QVERIFY2(found, qPrintable(error));
    QVERIFY(found->authentication == secretOf(kAuthPass));
    QVERIFY(found->privacy == secretOf(kPrivPass));
    QVERIFY(!later.loadFromKeyring(QStringLiteral("other.example.net"), &error));

    // The keyring's file holds them encrypted only.
    QDirIterator files(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")), QDir::Files,
                       QDirIterator::Subdirectories);
    int count = 0;
    while (files.hasNext()) {
        const QByteArray bytes = readAll(files.next());
        QVERIFY(!bytes.contains(kAuthPass.toUtf8()));
        QVERIFY(!bytes.contains(kPrivPass.toUtf8()));
        ++count;
    }
    QVERIFY(count > 0);

    QVERIFY2(later.removeFromKeyring(agent, &error), qPrintable(error));
    QVERIFY(!later.loadFromKeyring(agent, &error));
}

// Through the window: the dialog with "Remember passphrases" ticked puts
// them into the keyring; a later run's first query takes them from there;
// unticked, the keyring forgets them.
void TestKeyring::rememberedThroughTheWindow() {
    QString error;
    QVERIFY2(m_keyring.start(&error), qPrintable(error));
    m_agent = TestAgent::startSnmpd({QStringLiteral("createUser %1 SHA-256 \"%2\" AES-256 \"%3\"")
                                         .arg(kUser, kAuthPass, kPrivPass),
                                     QStringLiteral("rouser %1 priv").arg(kUser)});
    QVERIFY2(m_agent, qPrintable(TestAgent::lastStartError()));
    const QString agent = m_agent->address();

    QVERIFY(gui.openWindow());
    gui.box("cboAgent")->setEditText(agent);
    const int result =
        gui.withDialog<AgentSettingsDialog>("actAgentSettings", [&](AgentSettingsDialog* dialog) {
            using orv::test::findByName;
            findByName<QComboBox>(dialog, "cboVersion")->setCurrentIndex(2);
            findByName<QComboBox>(dialog, "cboSecurityLevel")->setCurrentIndex(2);
            findByName<QComboBox>(dialog, "cboAuthProtocol")->setCurrentIndex(3);
            findByName<QComboBox>(dialog, "cboPrivProtocol")->setCurrentIndex(3);
            QTest::keyClicks(findByName<QLineEdit>(dialog, "edtAuthPassphrase"), kAuthPass);
            QTest::keyClicks(findByName<QLineEdit>(dialog, "edtPrivPassphrase"), kPrivPass);
            auto* remember = findByName<QCheckBox>(dialog, "chkRemember");
            QVERIFY(remember->isEnabled());
            QVERIFY(!findByName<QLabel>(dialog, "lblKeyring")->isVisible());
            remember->setChecked(true);
            MessageCatcher catcher;
            QTest::mouseClick(findByName<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
            QCOMPARE(catcher.texts(), QStringList());
        });
    QCOMPARE(result, int(QDialog::Accepted));
    {
        PassphraseStore other;
        std::optional<PassphraseStore::Passphrases> kept = other.loadFromKeyring(agent, &error);
        QVERIFY2(kept, qPrintable(error));
        QVERIFY(kept->authentication == secretOf(kAuthPass));
        QVERIFY(kept->privacy == secretOf(kPrivPass));
    }

    // A later run: nothing in memory, the keyring has them.
    QVERIFY(gui.openWindow(true));
    const GuiFixture::Outcome outcome =
        gui.runQuery("actGet", agent, kUser, QStringLiteral("sysDescr.0"));
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.texts(), QStringList());
    QCOMPARE(outcome.rows.size(), 1);
    // The store file knows that they are remembered, not what they are.
    gui.closeWindow();
    const QByteArray file = readAll(gui.storePath());
    QVERIFY(file.contains("\"RememberPassphrases\"=dword:00000001"));
    QVERIFY(!file.contains(kAuthPass.toUtf8()));
    QVERIFY(!file.contains(kPrivPass.toUtf8()));

    // Unticked: kept for the run, gone from the keyring.
    QVERIFY(gui.openWindow(true));
    gui.box("cboAgent")->setEditText(agent);
    gui.withDialog<AgentSettingsDialog>("actAgentSettings", [&](AgentSettingsDialog* dialog) {
        using orv::test::findByName;
        auto* remember = findByName<QCheckBox>(dialog, "chkRemember");
        QVERIFY(remember->isChecked());
        // Known: the fields may stay empty.
        QCOMPARE(findByName<QLineEdit>(dialog, "edtAuthPassphrase")->text(), QString());
        remember->setChecked(false);
        MessageCatcher catcher;
        QTest::mouseClick(findByName<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
        QCOMPARE(catcher.texts(), QStringList());
    });
    PassphraseStore other;
    QVERIFY(!other.loadFromKeyring(agent, &error));
    const GuiFixture::Outcome again =
        gui.runQuery("actGet", agent, kUser, QStringLiteral("sysName.0"));
    QCOMPARE(again.texts(), QStringList());
}

// A v2c agent's write community with "Remember passphrases": in the
// keyring under an entry of its own, never in the settings file; found there
// by the next run's Set and shown again by the dialog; cleared, the keyring
// forgets it.
void TestKeyring::writeCommunityRemembered() {
    QString error;
    QVERIFY2(m_keyring.start(&error), qPrintable(error));
    const QString agent = QStringLiteral("192.0.2.24");
    const QString write = QStringLiteral("write community kept in the keyring");
    QVERIFY(gui.openWindow(true));
    gui.box("cboAgent")->setEditText(agent);
    int result =
        gui.withDialog<AgentSettingsDialog>("actAgentSettings", [&](AgentSettingsDialog* dialog) {
            using orv::test::findByName;
            findByName<QComboBox>(dialog, "cboVersion")->setCurrentIndex(1);
            auto* remember = findByName<QCheckBox>(dialog, "chkRemember");
            QVERIFY(remember->isEnabled());
            remember->setChecked(true);
            QTest::keyClicks(findByName<QLineEdit>(dialog, "edtWriteCommunity"), write);
            MessageCatcher catcher;
            QTest::mouseClick(findByName<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
            QCOMPARE(catcher.texts(), QStringList());
        });
    QCOMPARE(result, int(QDialog::Accepted));
    PassphraseStore other;
    const std::optional<Secret> kept = other.loadWriteCommunityFromKeyring(agent, &error);
    QVERIFY2(kept, qPrintable(error));
    QVERIFY(*kept == secretOf(write));
    gui.closeWindow();
    const QByteArray file = readAll(gui.storePath());
    QVERIFY(file.contains("\\192.0.2.24]"));
    QVERIFY(!file.contains(write.toUtf8()));
    AgentSettings v2c;
    v2c.rememberPassphrases = true;
    PassphraseStore nextRun;
    QVERIFY(nextRun.writeCommunityForSet(agent, v2c) == secretOf(write));

    QVERIFY(gui.openWindow(true));
    gui.box("cboAgent")->setEditText(agent);
    result =
        gui.withDialog<AgentSettingsDialog>("actAgentSettings", [&](AgentSettingsDialog* dialog) {
            using orv::test::findByName;
            auto* field = findByName<QLineEdit>(dialog, "edtWriteCommunity");
            QCOMPARE(field->text(), write);
            field->clear();
            MessageCatcher catcher;
            QTest::mouseClick(findByName<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
            QCOMPARE(catcher.texts(), QStringList());
        });
    QCOMPARE(result, int(QDialog::Accepted));
    PassphraseStore last;
    QVERIFY(!last.loadWriteCommunityFromKeyring(agent, &error));
    QCOMPARE(error, QStringLiteral("The keyring holds no write community of this agent."));
}

// OK with "Remember passphrases" ticked, the keyring gone quiet after the
// dialog opened: one wait for both entries, then the reason, and the dialog
// stays open.
void TestKeyring::okWaitsOnceForTheKeyring() {
    QString error;
    QVERIFY2(m_keyring.start(&error), qPrintable(error));
    QVERIFY(gui.openWindow(true));
    gui.box("cboAgent")->setEditText(QStringLiteral("192.0.2.21"));
    gui.withDialog<AgentSettingsDialog>("actAgentSettings", [&](AgentSettingsDialog* dialog) {
        using orv::test::findByName;
        findByName<QComboBox>(dialog, "cboVersion")->setCurrentIndex(2);
        findByName<QComboBox>(dialog, "cboSecurityLevel")->setCurrentIndex(2);
        QTest::keyClicks(findByName<QLineEdit>(dialog, "edtAuthPassphrase"), kAuthPass);
        QTest::keyClicks(findByName<QLineEdit>(dialog, "edtPrivPassphrase"), kPrivPass);
        auto* remember = findByName<QCheckBox>(dialog, "chkRemember");
        QVERIFY(remember->isEnabled());
        remember->setChecked(true);
        MessageCatcher catcher;
        qint64 elapsed = 0;
        {
            const Frozen frozen(m_keyring.keyringProcess()->processId());
            QElapsedTimer clock;
            clock.start();
            QTest::mouseClick(findByName<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
            elapsed = clock.elapsed();
        }
        QCOMPARE(catcher.texts(),
                 QStringList{"The passphrases could not be stored in the keyring."});
        QCOMPARE(catcher.messages.front().informative, kNoAnswer);
        QVERIFY2(elapsed < 6000, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
        QVERIFY(dialog->isVisible());
        dialog->reject();
    });
}

// Unticking "Remember passphrases" when the keyring cannot remove them (it
// has gone away since the dialog opened): a message with the keyring's
// reason, nothing saved; the keyring still has them once it is back.
void TestKeyring::failedRemovalIsReported() {
    QString error;
    QVERIFY2(m_keyring.start(&error), qPrintable(error));
    const QString agent = QStringLiteral("192.0.2.22");
    QVERIFY(gui.openWindow(true));
    gui.box("cboAgent")->setEditText(agent);
    int result =
        gui.withDialog<AgentSettingsDialog>("actAgentSettings", [&](AgentSettingsDialog* dialog) {
            using orv::test::findByName;
            findByName<QComboBox>(dialog, "cboVersion")->setCurrentIndex(2);
            findByName<QComboBox>(dialog, "cboSecurityLevel")->setCurrentIndex(2);
            QTest::keyClicks(findByName<QLineEdit>(dialog, "edtAuthPassphrase"), kAuthPass);
            QTest::keyClicks(findByName<QLineEdit>(dialog, "edtPrivPassphrase"), kPrivPass);
            findByName<QCheckBox>(dialog, "chkRemember")->setChecked(true);
            MessageCatcher catcher;
            QTest::mouseClick(findByName<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
            QCOMPARE(catcher.texts(), QStringList());
        });
    QCOMPARE(result, int(QDialog::Accepted));

    QVERIFY(gui.openWindow(true));
    gui.box("cboAgent")->setEditText(agent);
    result =
        gui.withDialog<AgentSettingsDialog>("actAgentSettings", [&](AgentSettingsDialog* dialog) {
            using orv::test::findByName;
            auto* remember = findByName<QCheckBox>(dialog, "chkRemember");
            QVERIFY(remember->isChecked());
            remember->setChecked(false);
            m_keyring.stopKeyring();
            MessageCatcher catcher;
            QTest::mouseClick(findByName<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
            QCOMPARE(catcher.texts(),
                     QStringList{"The passphrases could not be removed from the keyring."});
            const QString reason = catcher.messages.front().informative;
            QVERIFY2(reason.startsWith(QStringLiteral("The keyring failed: ")) ||
                         reason.startsWith(QStringLiteral("No Secret Service is available")),
                     qPrintable(reason));
            // The keyring's own words follow ours.
            QVERIFY2(reason.size() > 30 && reason != kNoAnswer, qPrintable(reason));
            QVERIFY(dialog->isVisible());
            dialog->reject();
        });
    QCOMPARE(result, int(QDialog::Rejected));
    gui.closeWindow();
    QVERIFY(readAll(gui.storePath()).contains("\"RememberPassphrases\"=dword:00000001"));
}

void TestKeyring::slowKeyringOneDeadline_data() {
    QTest::addColumn<QString>("step");
    QTest::newRow("read both entries") << "load";
    QTest::newRow("remove both entries") << "remove";
    QTest::newRow("first query of a remembered agent") << "query";
    QTest::newRow("dialog of a remembered agent opens") << "dialog";
}

// A keyring that answers every call, each after 3.5 s: alone each call is in
// time, but a step of two or three calls (the first one of a run also asks
// whether the keyring answers) would wait 7 to 10.5 s. Each step gives up at
// 5 s in all and says the keyring did not answer. (Last: the keyring daemon
// is gone by now, and the test's own service takes its name on the bus.)
void TestKeyring::slowKeyringOneDeadline() {
    QFETCH(QString, step);
    m_keyring.stopKeyring();
    SlowSecretService service(3500);
    QString error;
    QVERIFY2(service.start(&error), qPrintable(error));
    const QString agent = QStringLiteral("192.0.2.23");

    PassphraseStore store;
    bool succeeded = true;
    error.clear();
    QElapsedTimer clock;
    qint64 elapsed = -1;
    if (step == QLatin1String("dialog")) {
        // The agent's settings say remembered: the dialog asks whether the
        // keyring answers, then reads both entries, before it shows.
        {
            orv::RegStore settings(gui.storePath());
            settings.load();
            QVERIFY(orv::writeAgentSettings(settings, agent, rememberedV3()));
            QVERIFY(settings.save());
        }
        QVERIFY(gui.openWindow(true));
        gui.box("cboAgent")->setEditText(agent);
        clock.start();
        gui.withDialog<AgentSettingsDialog>("actAgentSettings", [&](AgentSettingsDialog* dialog) {
            elapsed = clock.elapsed();
            using orv::test::findByName;
            // Nothing came from the keyring in time: the fields want passphrases.
            QCOMPARE(findByName<QLineEdit>(dialog, "edtAuthPassphrase")->placeholderText(),
                     QString());
            dialog->reject();
        });
        QVERIFY(service.searches() >= 1);
        QVERIFY2(elapsed >= 0 && elapsed < 6000, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
        return;
    }
    clock.start();
    if (step == QLatin1String("load")) {
        succeeded = store.loadFromKeyring(agent, &error).has_value();
    } else if (step == QLatin1String("remove")) {
        succeeded = store.removeFromKeyring(agent, &error);
    } else {
        const PassphraseStore::Passphrases found = store.forQuery(agent, rememberedV3());
        succeeded = !found.authentication.empty() || store.contains(agent);
        // It asked whether the keyring answers, and it did.
        QVERIFY2(store.keyringAvailable(), qPrintable(store.keyringProblem()));
        error = kNoAnswer;
    }
    elapsed = clock.elapsed();
    QVERIFY(service.searches() >= 1);
    QVERIFY(!succeeded);
    QCOMPARE(error, kNoAnswer);
    QVERIFY2(elapsed < 6000, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
}

QTEST_MAIN(TestKeyring)
#include "tst_keyring.moc"
