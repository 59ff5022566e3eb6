// The SNMPv3 users' passphrases of the Notifications window in the desktop's
// keyring, on a private D-Bus session bus of the test's own (a dbus-daemon
// that activates no service): first without a Secret Service ("Remember
// passphrases" disabled, with the reason), then with gnome-keyring-daemon's,
// its login keyring created and unlocked with a test password in a
// temporary XDG_DATA_HOME. Remembered through the users' dialog, the
// passphrases are read back at the next start before listening resumes, so
// that a v3 trap of the user (net-snmp's snmptrap on 127.0.0.1) is listed at
// once; the store file never holds them. Unticked, the keyring forgets them;
// a keyring that is gone says why.
//
// Skipped, with the reason, where dbus-daemon, gnome-keyring-daemon or
// snmptrap is not installed; a keyring that is installed but does not start
// is a failure.
#include <QtTest>

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <optional>

#include "GuiFixture.h"
#include "MainWindow.h"
#include "ModalHelpers.h"
#include "PrivateKeyring.h"
#include "TestAgent.h"
#include "agents/PassphraseStore.h"
#include "notify/NotificationCommands.h"
#include "notify/NotificationsWindow.h"

using orv::NotificationCommands;
using orv::NotificationsWindow;
using orv::PassphraseStore;
using orv::snmp::Secret;
using orv::test::findByName;
using orv::test::GuiFixture;
using orv::test::ModalDriver;
using orv::test::PrivateKeyring;

namespace {

constexpr int kDeadlineMs = 15000;

const QString kUser = QStringLiteral("Trapper");
const QString kAuthPass = QStringLiteral("authentication kept for Trapper");
const QString kPrivPass = QStringLiteral("privacy kept for Trapper");
const QString kSenderEngine = QStringLiteral("0x80001f8880a1b2c3d4e5f60719");

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An authPriv SNMPv3 trap of the user (linkUp) to 127.0.0.1:port, from
// snmptrap with a configuration of its own: the passphrases go into a file
// of a private folder, never on a command line.
bool sendV3Trap(quint16 port, QString* output) {
    QTemporaryDir dir;
    QFile conf(dir.filePath(QStringLiteral("snmp.conf")));
    if (!dir.isValid() || !conf.open(QIODevice::WriteOnly) ||
        !conf.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *output = QStringLiteral("no configuration for the sender");
        return false;
    }
    conf.write(QStringLiteral("defSecurityName %1\ndefSecurityLevel authPriv\n"
                              "defAuthType SHA-256\ndefAuthPassphrase %2\n"
                              "defPrivType AES\ndefPrivPassphrase %3\n")
                   .arg(kUser, kAuthPass, kPrivPass)
                   .toUtf8());
    conf.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("SNMPCONFPATH"), dir.path());
    env.insert(QStringLiteral("SNMP_PERSISTENT_DIR"), dir.filePath(QStringLiteral("state")));
    env.insert(QStringLiteral("MIBS"), QString());
    env.insert(QStringLiteral("MIBDIRS"), dir.filePath(QStringLiteral("mibs")));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStandardPaths::findExecutable(QStringLiteral("snmptrap")),
                  {QStringLiteral("-v3"), QStringLiteral("-e"), kSenderEngine,
                   QStringLiteral("udp:127.0.0.1:%1").arg(port), QStringLiteral("5"),
                   QStringLiteral("1.3.6.1.6.3.1.1.5.4")});
    const bool finished = process.waitForFinished(kDeadlineMs);
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    *output = QString::fromLocal8Bit(process.readAll());
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace

class TestNotifyKeyring : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void withoutSecretService();
    void rememberedAcrossRestart();
    void keyringGoneSaysWhy();
    void userEntriesApartFromAgents();

private:
    NotificationCommands* commands() const;
    NotificationsWindow* openNotifications();
    // Opens the users' dialog of the window and runs `handler` on it; the
    // handler accepts or rejects it.
    void withUsersDialog(NotificationsWindow* window, const ModalDriver::Handler& handler,
                         const ModalDriver::Handler& next = {});

    PrivateKeyring m_keyring;
    GuiFixture gui;
};

void TestNotifyKeyring::initTestCase() {
    if (!PrivateKeyring::available()) {
        QSKIP("dbus-daemon or gnome-keyring-daemon is not installed (Debian: dbus, gnome-keyring)");
    }
    if (QStandardPaths::findExecutable(QStringLiteral("snmptrap")).isEmpty()) {
        QSKIP("snmptrap (net-snmp) is not installed");
    }
    QString error;
    QVERIFY2(m_keyring.setUp(&error), qPrintable(error));
    QVERIFY(gui.setUp());
}

void TestNotifyKeyring::cleanupTestCase() {
    gui.closeWindow();
}

void TestNotifyKeyring::cleanup() {
    gui.closeWindow();
}

NotificationCommands* TestNotifyKeyring::commands() const {
    return gui.window()->findChild<NotificationCommands*>();
}

NotificationsWindow* TestNotifyKeyring::openNotifications() {
    if (!gui.triggerAction("actNotifications")) {
        return nullptr;
    }
    auto* window = gui.window()->findChild<NotificationsWindow*>();
    if (window && !QTest::qWaitFor([window] { return window->isVisible(); }, kDeadlineMs)) {
        return nullptr;
    }
    return window;
}

void TestNotifyKeyring::withUsersDialog(NotificationsWindow* window,
                                        const ModalDriver::Handler& handler,
                                        const ModalDriver::Handler& next) {
    ModalDriver driver(false);
    driver.add(handler);
    if (next) {
        driver.add(next);
    }
    findByName<QPushButton>(window, "btnUsers")->click();
    QCOMPARE(driver.seen(), next ? 2 : 1);
    QVERIFY(driver.unexpected.isEmpty());
}

// No Secret Service on the bus: the box is disabled and a note gives the
// reason; the user is taken with its passphrases in memory.
void TestNotifyKeyring::withoutSecretService() {
    QVERIFY(gui.openWindow());
    NotificationsWindow* window = openNotifications();
    QVERIFY(window);
    withUsersDialog(window, [](QWidget* w) {
        auto* dialog = qobject_cast<QDialog*>(w);
        QVERIFY(dialog);
        auto* remember = findByName<QCheckBox>(dialog, "chkRemember");
        QVERIFY(remember);
        QCOMPARE(remember->text(), QStringLiteral("Re&member passphrases"));
        QVERIFY(!remember->isEnabled());
        QVERIFY(!remember->isChecked());
        const QString note = findByName<QLabel>(dialog, "lblKeyring")->text();
        QVERIFY2(note.startsWith(QStringLiteral("Passphrases are kept until Orvane exits: ")) &&
                     note.size() > 45,
                 qPrintable(note));
        QVERIFY(findByName<QLabel>(dialog, "lblKeyring")->isVisibleTo(dialog));
        dialog->reject();
    });
}

// Remembered through the dialog: in the keyring under the user's own entry
// (the user name's letter case kept), read back at the next start before
// listening resumes; the store file knows only that they are remembered.
// Unticked: the keyring forgets them, the run keeps them.
void TestNotifyKeyring::rememberedAcrossRestart() {
    QString error;
    QVERIFY2(m_keyring.start(&error), qPrintable(error));
    QVERIFY(gui.openWindow());
    NotificationsWindow* window = openNotifications();
    QVERIFY(window);
    findByName<QComboBox>(window, "cboAddresses")->setCurrentIndex(1);
    const quint16 port = orv::test::TestAgent::freeUdpPort();
    findByName<QSpinBox>(window, "spnPort")->setValue(port);
    findByName<QPushButton>(window, "btnListen")->click();
    QVERIFY2(commands()->isListening(), qPrintable(window->stateText()));

    orv::test::MessageCatcher catcher;
    withUsersDialog(window, [](QWidget* w) {
        auto* dialog = qobject_cast<QDialog*>(w);
        QVERIFY(dialog);
        QTest::keyClicks(findByName<QLineEdit>(dialog, "edtUser"), kUser);
        auto* auth = findByName<QComboBox>(dialog, "cboAuthProtocol");
        auth->setCurrentIndex(auth->findText(QStringLiteral("SHA-256")));
        auto* priv = findByName<QComboBox>(dialog, "cboPrivProtocol");
        priv->setCurrentIndex(priv->findText(QStringLiteral("AES")));
        QTest::keyClicks(findByName<QLineEdit>(dialog, "edtAuthPassphrase"), kAuthPass);
        QTest::keyClicks(findByName<QLineEdit>(dialog, "edtPrivPassphrase"), kPrivPass);
        QTest::keyClicks(findByName<QLineEdit>(dialog, "edtEngineId"), kSenderEngine);
        auto* remember = findByName<QCheckBox>(dialog, "chkRemember");
        QVERIFY(remember->isEnabled());
        QVERIFY(!findByName<QLabel>(dialog, "lblKeyring")->isVisibleTo(dialog));
        QCOMPARE(QAccessible::queryAccessibleInterface(remember)->text(QAccessible::Name),
                 QStringLiteral("Remember passphrases"));
        remember->setChecked(true);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    QCOMPARE(catcher.texts(), QStringList());
    QVERIFY(commands()->rememberPassphrases());

    // In the keyring, as the user's own entries: not those of the name in
    // other letters, nor of an agent text that reads alike.
    const QString entry = NotificationCommands::keyringText(kUser.toStdString());
    {
        PassphraseStore other;
        std::optional<PassphraseStore::Passphrases> kept = other.loadFromKeyring(entry, &error);
        QVERIFY2(kept, qPrintable(error));
        QVERIFY(kept->authentication == Secret(kAuthPass.toStdString()));
        QVERIFY(kept->privacy == Secret(kPrivPass.toStdString()));
        QVERIFY(!other.loadFromKeyring(
            NotificationCommands::keyringText(kUser.toLower().toStdString()), &error));
        QVERIFY(!other.loadFromKeyring(QStringLiteral("notify user ") + kUser, &error));
        QVERIFY(PassphraseStore::keyringKey(entry, false) !=
                PassphraseStore::keyringKey(
                    NotificationCommands::keyringText(kUser.toLower().toStdString()), false));
    }

    // The next start: the passphrases come from the keyring before
    // listening resumes, so the user's first trap is listed.
    QVERIFY(gui.openWindow(true));
    QVERIFY(commands()->isListening());
    QCOMPARE(commands()->users().size(), std::size_t(1));
    QCOMPARE(commands()->usersWithoutPassphrases(), QStringList());
    QCOMPARE(commands()->keyringReadError(), QString());
    QString output;
    QVERIFY2(sendV3Trap(port, &output), qPrintable(output));
    QTRY_COMPARE_WITH_TIMEOUT(commands()->store().size(), std::size_t(1), kDeadlineMs);
    QCOMPARE(commands()->store().at(0).user, kUser.toStdString());
    gui.closeWindow();
    QByteArray file = readAll(gui.storePath());
    QVERIFY(file.contains("\"NotifyRememberPassphrases\"=dword:00000001"));
    QVERIFY(file.contains(kUser.toUtf8()));
    QVERIFY(!file.contains(kAuthPass.toUtf8()));
    QVERIFY(!file.contains(kPrivPass.toUtf8()));

    // Unticked: gone from the keyring, kept for the run.
    QVERIFY(gui.openWindow(true));
    window = openNotifications();
    QVERIFY(window);
    withUsersDialog(window, [](QWidget* w) {
        auto* dialog = qobject_cast<QDialog*>(w);
        QVERIFY(dialog);
        auto* remember = findByName<QCheckBox>(dialog, "chkRemember");
        QVERIFY(remember->isChecked());
        // Known: the passphrase fields may stay empty.
        QCOMPARE(findByName<QLineEdit>(dialog, "edtAuthPassphrase")->text(), QString());
        remember->setChecked(false);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    QCOMPARE(catcher.texts(), QStringList());
    QVERIFY(!commands()->rememberPassphrases());
    QCOMPARE(commands()->usersWithoutPassphrases(), QStringList());
    PassphraseStore other;
    QVERIFY(!other.loadFromKeyring(entry, &error));
    gui.closeWindow();
    file = readAll(gui.storePath());
    QVERIFY(file.contains("\"NotifyRememberPassphrases\"=dword:00000000"));
    QVERIFY(!file.contains(kAuthPass.toUtf8()));
}

// The keyring gone: remembering fails with its reason and the dialog stays;
// a start with remembered passphrases says why the users are left out.
void TestNotifyKeyring::keyringGoneSaysWhy() {
    QString error;
    QVERIFY2(m_keyring.start(&error), qPrintable(error));
    QVERIFY(gui.openWindow());
    NotificationsWindow* window = openNotifications();
    QVERIFY(window);
    {
        orv::test::MessageCatcher none;
        withUsersDialog(window, [](QWidget* w) {
            auto* dialog = qobject_cast<QDialog*>(w);
            QTest::keyClicks(findByName<QLineEdit>(dialog, "edtUser"), kUser);
            QTest::keyClicks(findByName<QLineEdit>(dialog, "edtAuthPassphrase"), kAuthPass);
            QTest::keyClicks(findByName<QLineEdit>(dialog, "edtPrivPassphrase"), kPrivPass);
            findByName<QCheckBox>(dialog, "chkRemember")->setChecked(true);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        QCOMPARE(none.texts(), QStringList());
    }
    QVERIFY(commands()->rememberPassphrases());
    findByName<QComboBox>(window, "cboAddresses")->setCurrentIndex(1);
    findByName<QSpinBox>(window, "spnPort")->setValue(orv::test::TestAgent::freeUdpPort());
    findByName<QPushButton>(window, "btnListen")->click();
    QVERIFY(commands()->isListening());

    // Gone while the dialog is open: OK says why, and the dialog stays.
    QPointer<QDialog> users;
    QStringList said;
    QString why;
    withUsersDialog(
        window,
        [&](QWidget* w) {
            users = qobject_cast<QDialog*>(w);
            QVERIFY(users);
            m_keyring.stopKeyring();
            QTest::keyClicks(findByName<QLineEdit>(users.data(), "edtAuthPassphrase"),
                             QStringLiteral("a new authentication passphrase"));
            QMetaObject::invokeMethod(users.data(), "accept", Qt::QueuedConnection);
        },
        [&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box);
            said << box->text();
            why = box->informativeText();
            box->accept();
            QVERIFY(users && users->isVisible());
            users->reject();
        });
    QCOMPARE(said,
             QStringList{QStringLiteral("The passphrases could not be stored in the keyring.")});
    QVERIFY(!why.isEmpty());
    // Nothing changed: the passphrase of before is still the one used.
    QVERIFY(commands()->users()[0].credentials.authPassphrase == Secret(kAuthPass.toStdString()));

    // The next start, the keyring still gone: listening resumes without the
    // user, and the window says why.
    QVERIFY(gui.openWindow(true));
    QVERIFY(commands()->isListening());
    QCOMPARE(commands()->usersWithoutPassphrases(), QStringList{kUser});
    QVERIFY(!commands()->keyringReadError().isEmpty());
    window = openNotifications();
    QVERIFY(window);
    QVERIFY2(window->stateText().contains(QStringLiteral("The keyring could not give them: ")),
             qPrintable(window->stateText()));
}

// The entries of a user are under a text of its own: with a line break,
// which no agent address holds, and with the user name's letter case kept
// (agent texts are matched in any case).
void TestNotifyKeyring::userEntriesApartFromAgents() {
    const QString text = NotificationCommands::keyringText("Trapper");
    QCOMPARE(text, QStringLiteral("notify user\n54726170706572"));
    QVERIFY(PassphraseStore::keyringKey(text, false) !=
            PassphraseStore::keyringKey(QStringLiteral("notify user Trapper"), false));
    QVERIFY(PassphraseStore::keyringKey(text, false) !=
            PassphraseStore::keyringKey(NotificationCommands::keyringText("trapper"), false));
}

QTEST_MAIN(TestNotifyKeyring)
#include "tst_notifykeyring.moc"
