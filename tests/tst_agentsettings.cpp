// The Agent Settings dialog and what the window does with its settings: the
// command, the fields, their enabling and accessible names, the refusal of
// short or missing passphrases, what is saved (never a passphrase), the
// second box's "User" label, and queries through the window against snmpd
// with an SNMPv3 user and a v1-only community. No Secret Service answers
// here (the session bus is a path that does not exist): the passphrases stay
// in memory, and the dialog says why (tst_keyring has the keyring).
#include <QtTest>

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>

#include <functional>
#include <memory>

#include "GuiFixture.h"
#include "MainWindow.h"
#include "TestAgent.h"
#include "agents/AgentSettings.h"
#include "agents/AgentSettingsDialog.h"
#include "results/ResultModel.h"
#include "store/RegStore.h"
#include "widgets/StatusLine.h"

using orv::AgentSettings;
using orv::AgentSettingsDialog;
using orv::ResultRow;
using orv::snmp::AuthProtocol;
using orv::snmp::PrivProtocol;
using orv::snmp::SecurityLevel;
using orv::snmp::Version;
using orv::test::GuiFixture;
using orv::test::MessageCatcher;
using orv::test::TestAgent;

namespace {

const QString kSystem = QStringLiteral(".1.3.6.1.2.1.1");
const QString kUser = QStringLiteral("window-user");
const QString kAuthPass = QStringLiteral("auth pass of the window user");
const QString kPrivPass = QStringLiteral("priv pass of the window user");
const QString kV1Community = QStringLiteral("v1-only");

QStringList AgentConfig() {
    return {QStringLiteral("createUser %1 SHA-256 \"%2\" AES-256 \"%3\"")
                .arg(kUser, kAuthPass, kPrivPass),
            QStringLiteral("rouser %1 priv").arg(kUser),
            QStringLiteral("com2sec v1user 127.0.0.1 %1").arg(kV1Community),
            QStringLiteral("group v1group v1 v1user"),
            QStringLiteral("view v1view included .1"),
            QStringLiteral("access v1group \"\" v1 noauth exact v1view none none")};
}

QString accessibleName(QObject* object) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// A row as compared between versions: the uptime goes on between two walks.
QStringList Comparable(const QList<ResultRow>& rows) {
    QStringList out;
    for (const ResultRow& row : rows) {
        const bool uptime = row.oid == QStringLiteral(".1.3.6.1.2.1.1.3.0");
        out << QStringList{row.oid, row.name, row.type, uptime ? QString() : row.value}.join(
            QStringLiteral(" = "));
    }
    return out;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What a test types into the dialog; a null text leaves the field alone.
struct Entry {
    Version version = Version::V3;
    SecurityLevel level = SecurityLevel::AuthPriv;
    AuthProtocol auth = AuthProtocol::Sha256;
    QString authPass;
    PrivProtocol priv = PrivProtocol::Aes256;
    QString privPass;
    int maxRepetitions = -1;
};

}  // namespace

class TestAgentSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void command();
    void fieldsAndNames();
    void choicesForScreenReaders_data();
    void choicesForScreenReaders();
    void enabling_data();
    void enabling();
    void showsStoredSettings();
    void refusesPassphrases_data();
    void refusesPassphrases();
    void savesWithoutPassphrases();
    void keyringUnavailable();
    void userLabel();
    void v3WalkAsV2c();
    void credentialsChangeAtOnce();
    void wrongPassphraseReason();
    void v1WalkAndErrorStatus();

private:
    // Opens the dialog for the agent text in the box and works it.
    int withSettings(const std::function<void(AgentSettingsDialog*)>& drive) {
        return gui.withDialog<AgentSettingsDialog>("actAgentSettings", drive);
    }
    // Types `entry` into the dialog's fields and clicks OK; the message
    // boxes that it brings are caught into `messages`.
    static void enter(AgentSettingsDialog* dialog, const Entry& entry,
                      QStringList* messages = nullptr);
    // Sets the settings of the agent text `agent` through the dialog.
    bool configure(const QString& agent, const Entry& entry);
    GuiFixture::Outcome walk(const QString& agent, const QString& communityOrUser,
                             const QString& oid = kSystem);

    GuiFixture gui;
    std::unique_ptr<TestAgent> m_agent;
};

void TestAgentSettings::initTestCase() {
    // A session bus that cannot be reached: no Secret Service, whatever the
    // machine has.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvane-test-bus");
    QVERIFY(gui.setUp());
    m_agent = TestAgent::startSnmpd(AgentConfig());
    QVERIFY2(m_agent, qPrintable(TestAgent::lastStartError()));
}

void TestAgentSettings::init() {
    QVERIFY(gui.openWindow());
}

void TestAgentSettings::cleanup() {
    gui.closeWindow();
}

void TestAgentSettings::enter(AgentSettingsDialog* dialog, const Entry& entry,
                              QStringList* messages) {
    using orv::test::findByName;
    findByName<QComboBox>(dialog, "cboVersion")->setCurrentIndex(int(entry.version) - 1);
    findByName<QComboBox>(dialog, "cboSecurityLevel")->setCurrentIndex(int(entry.level) - 1);
    findByName<QComboBox>(dialog, "cboAuthProtocol")->setCurrentIndex(int(entry.auth) - 1);
    findByName<QComboBox>(dialog, "cboPrivProtocol")->setCurrentIndex(int(entry.priv) - 1);
    auto type = [dialog](const char* name, const QString& text) {
        if (!text.isNull()) {
            auto* edit = findByName<QLineEdit>(dialog, name);
            edit->clear();
            // Key by key; a letter with no key of its own (keyClicks knows
            // ASCII only) as the key event of a keyboard layout that has it.
            for (const QChar c : text) {
                if (c.unicode() < 0x80) {
                    QTest::keyClick(edit, c.toLatin1());
                } else {
                    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c),
                                        Qt::NoModifier);
                }
            }
        }
    };
    type("edtAuthPassphrase", entry.authPass);
    type("edtPrivPassphrase", entry.privPass);
    if (entry.maxRepetitions >= 0) {
        findByName<QSpinBox>(dialog, "edtMaxRepetitions")->setValue(entry.maxRepetitions);
    }
    MessageCatcher catcher;
    QTest::mouseClick(findByName<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
    if (messages) {
        *messages = catcher.texts();
    }
}

bool TestAgentSettings::configure(const QString& agent, const Entry& entry) {
    gui.box("cboAgent")->setEditText(agent);
    QStringList messages;
    const int result =
        withSettings([&](AgentSettingsDialog* dialog) { enter(dialog, entry, &messages); });
    if (!messages.isEmpty()) {
        qWarning("%s", qPrintable(messages.join(QLatin1Char('\n'))));
    }
    return result == QDialog::Accepted;
}

GuiFixture::Outcome TestAgentSettings::walk(const QString& agent, const QString& communityOrUser,
                                            const QString& oid) {
    if (gui.results()->count() > 0) {
        gui.triggerAction("actClear");
    }
    return gui.runQuery("actWalk", agent, communityOrUser, oid);
}

// Action > Agent Settings... (Ctrl+E), with its hint, for the agent in the
// box: not without one, not while a query runs.
void TestAgentSettings::command() {
    QAction* command = gui.action("actAgentSettings");
    QVERIFY(command);
    QCOMPARE(command->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    QCOMPARE(command->text(), QStringLiteral("A&gent Settings..."));
    QVERIFY(!command->statusTip().isEmpty());
    QVERIFY(gui.menu("miAction")->actions().contains(command));
    // No other command has its key.
    for (QAction* other : gui.window()->findChildren<QAction*>()) {
        if (other != command) {
            QVERIFY2(!other->shortcuts().contains(command->shortcut()),
                     qPrintable(other->objectName()));
        }
    }

    gui.box("cboAgent")->setEditText(QString());
    QVERIFY(!gui.window()->execute(command));
    gui.box("cboAgent")->setEditText(m_agent->address());
    gui.window()->updateCommandState(command);
    QVERIFY(command->isEnabled());
    // Busy: a query shows "Updating...".
    gui.statusLine()->setSimpleText(QStringLiteral("Updating..."));
    QVERIFY(!gui.window()->execute(command));
    gui.statusLine()->setSimpleText(QStringLiteral("Ready"));
    // The key opens it.
    bool shown = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        if (auto* d = gui.window()->findChild<AgentSettingsDialog*>(); d && d->isVisible()) {
            shown = true;
            QCOMPARE(d->windowTitle(), QStringLiteral("Agent Settings - ") + m_agent->address());
            d->reject();
        }
    });
    poll.start(5);
    // Typed where the agent was just typed: the edit field does not keep the
    // key for itself (on X11 it would move to the end of the text).
    QLineEdit* edit = gui.box("cboAgent")->lineEdit();
    edit->setFocus();
    QVERIFY(QTest::qWaitFor([edit] { return edit->hasFocus(); }));
    edit->setCursorPosition(0);
    QTest::keyClick(edit, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(QTest::qWaitFor([&] { return shown; }, 5000));
    QCOMPARE(edit->cursorPosition(), 0);
    QCOMPARE(gui.box("cboAgent")->currentText(), m_agent->address());
}

// Every field named as its label says, without "&" and ":", for a screen
// reader; the passphrases never shown.
void TestAgentSettings::fieldsAndNames() {
    gui.box("cboAgent")->setEditText(QStringLiteral("192.0.2.10"));
    const int result = withSettings([this](AgentSettingsDialog* dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("AgentSettingsForm"));
        QVERIFY(dialog->isModal());
        QVERIFY(dialog->windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(dialog->windowFlags() &
                  (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        const QList<QPair<const char*, QString>> fields = {
            {"cboVersion", "Version"},
            {"cboSecurityLevel", "Security level"},
            {"cboAuthProtocol", "Authentication protocol"},
            {"edtAuthPassphrase", "Authentication passphrase"},
            {"cboPrivProtocol", "Privacy protocol"},
            {"edtPrivPassphrase", "Privacy passphrase"},
            {"edtContextName", "Context name"},
            {"edtMaxRepetitions", "Max repetitions"},
            {"chkRemember", "Remember passphrases"},
        };
        for (const auto& field : fields) {
            QWidget* w = orv::test::findByName<QWidget>(dialog, field.first);
            QVERIFY2(w, field.first);
            QCOMPARE(accessibleName(w), field.second);
        }
        auto items = [dialog](const char* name) {
            QStringList out;
            auto* box = orv::test::findByName<QComboBox>(dialog, name);
            for (int i = 0; i < box->count(); ++i) {
                out << box->itemText(i);
            }
            return out;
        };
        QCOMPARE(items("cboVersion"), QStringList({"v1", "v2c", "v3"}));
        QCOMPARE(items("cboSecurityLevel"),
                 QStringList({"noAuthNoPriv", "authNoPriv", "authPriv"}));
        QCOMPARE(items("cboAuthProtocol"),
                 QStringList({"MD5", "SHA", "SHA-224", "SHA-256", "SHA-384", "SHA-512"}));
        QCOMPARE(items("cboPrivProtocol"), QStringList({"DES", "AES", "AES-192", "AES-256"}));
        for (const char* name : {"edtAuthPassphrase", "edtPrivPassphrase"}) {
            QCOMPARE(orv::test::findByName<QLineEdit>(dialog, name)->echoMode(),
                     QLineEdit::Password);
        }
        // An agent without settings: v2c, GetBulk as always.
        QCOMPARE(orv::test::findByName<QComboBox>(dialog, "cboVersion")->currentText(),
                 QStringLiteral("v2c"));
        QCOMPARE(orv::test::findByName<QSpinBox>(dialog, "edtMaxRepetitions")->value(), 64);
        dialog->reject();
    });
    QCOMPARE(result, int(QDialog::Rejected));
}

void TestAgentSettings::choicesForScreenReaders_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("choiceText");
    QTest::newRow("Version") << "cboVersion"
                             << "Version" << 2 << "v3";
    QTest::newRow("Security level") << "cboSecurityLevel"
                                    << "Security level" << 1 << "authNoPriv";
    QTest::newRow("Privacy protocol") << "cboPrivProtocol"
                                      << "Privacy protocol" << 0 << "DES";
}

// A drop-down list of the dialog as a screen reader and voice control meet
// it over AT-SPI: named by its label; grabFocus (the setFocusAction) gives it
// the keyboard; the current choice is its value and the selected entry of
// its list, also after the list was opened, moved in and closed with Esc.
void TestAgentSettings::choicesForScreenReaders() {
    QFETCH(QString, box);
    QFETCH(QString, label);
    QFETCH(int, choice);
    QFETCH(QString, choiceText);
    gui.box("cboAgent")->setEditText(QStringLiteral("192.0.2.14"));
    withSettings([&](AgentSettingsDialog* dialog) {
        using orv::test::findByName;
        // v3 authPriv: every choice enabled.
        findByName<QComboBox>(dialog, "cboVersion")->setCurrentIndex(2);
        findByName<QComboBox>(dialog, "cboSecurityLevel")->setCurrentIndex(2);
        auto* combo = findByName<QComboBox>(dialog, box.toLatin1().constData());
        QVERIFY(combo);
        combo->setCurrentIndex(choice);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(combo);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::ComboBox);
        QCOMPARE(iface->text(QAccessible::Name), label);
        QVERIFY(iface->state().focusable);

        // The keyboard on request, from another field.
        auto* elsewhere = findByName<QLineEdit>(dialog, "edtContextName");
        elsewhere->setFocus();
        QTRY_VERIFY(elsewhere->hasFocus());
        QAccessibleActionInterface* actions = iface->actionInterface();
        QVERIFY(actions);
        QVERIFY2(actions->actionNames().contains(QAccessibleActionInterface::setFocusAction()),
                 qPrintable(actions->actionNames().join(QLatin1Char(' '))));
        actions->doAction(QAccessibleActionInterface::setFocusAction());
        QTRY_VERIFY(combo->hasFocus());
        QVERIFY(iface->state().focused);

        // The choice: the value, and the one selected entry of the list child.
        auto selectedEntries = [iface] {
            QStringList out;
            QAccessibleInterface* list = iface->child(0);
            if (!list || list->role() != QAccessible::List) {
                return QStringList{QStringLiteral("<no list child>")};
            }
            for (int i = 0; i < list->childCount(); ++i) {
                if (list->child(i)->state().selected) {
                    out << list->child(i)->text(QAccessible::Name);
                }
            }
            return out;
        };
        QCOMPARE(iface->text(QAccessible::Value), choiceText);
        QCOMPARE(selectedEntries(), QStringList{choiceText});
        QCOMPARE(iface->child(0)->childCount(), combo->count());
        QCOMPARE(iface->childCount(), 1);

        // Another choice from the keyboard.
        const int next = choice > 0 ? choice - 1 : choice + 1;
        QTest::keyClick(combo, choice > 0 ? Qt::Key_Up : Qt::Key_Down);
        QCOMPARE(combo->currentIndex(), next);
        QCOMPARE(selectedEntries(), QStringList{combo->currentText()});
        QCOMPARE(iface->text(QAccessible::Name), label);

        // The list opened, an arrow key in it, Esc: the choice stays, and so
        // does the selected entry.
        const QString kept = combo->currentText();
        combo->showPopup();
        QTRY_VERIFY(combo->view()->isVisible());
        QTest::keyClick(combo->view(), Qt::Key_Up);
        QTest::keyClick(combo->view(), Qt::Key_Escape);
        QTRY_VERIFY(!combo->view()->isVisible());
        QCOMPARE(combo->currentText(), kept);
        QCOMPARE(selectedEntries(), QStringList{kept});
        dialog->reject();
    });
}

void TestAgentSettings::enabling_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("level");
    // Security level, authentication (protocol and passphrase), privacy,
    // context name, max repetitions.
    QTest::addColumn<QList<bool>>("enabled");
    QTest::newRow("v1") << 1 << 3 << QList<bool>{false, false, false, false, false};
    QTest::newRow("v2c") << 2 << 3 << QList<bool>{false, false, false, false, true};
    QTest::newRow("v3 noAuthNoPriv") << 3 << 1 << QList<bool>{true, false, false, true, true};
    QTest::newRow("v3 authNoPriv") << 3 << 2 << QList<bool>{true, true, false, true, true};
    QTest::newRow("v3 authPriv") << 3 << 3 << QList<bool>{true, true, true, true, true};
}

void TestAgentSettings::enabling() {
    QFETCH(int, version);
    QFETCH(int, level);
    QFETCH(QList<bool>, enabled);
    gui.box("cboAgent")->setEditText(QStringLiteral("192.0.2.11"));
    withSettings([&](AgentSettingsDialog* dialog) {
        using orv::test::findByName;
        findByName<QComboBox>(dialog, "cboVersion")->setCurrentIndex(version - 1);
        findByName<QComboBox>(dialog, "cboSecurityLevel")->setCurrentIndex(level - 1);
        auto on = [dialog](const char* name) {
            return findByName<QWidget>(dialog, name)->isEnabled();
        };
        QCOMPARE(on("cboSecurityLevel"), enabled[0]);
        QCOMPARE(on("cboAuthProtocol"), enabled[1]);
        QCOMPARE(on("edtAuthPassphrase"), enabled[1]);
        QCOMPARE(on("cboPrivProtocol"), enabled[2]);
        QCOMPARE(on("edtPrivPassphrase"), enabled[2]);
        QCOMPARE(on("edtContextName"), enabled[3]);
        QCOMPARE(on("edtMaxRepetitions"), enabled[4]);
        dialog->reject();
    });
}

// The dialog opens with what the store holds for the agent text, found as
// the history finds a text (letter case aside); passphrases are never filled in.
void TestAgentSettings::showsStoredSettings() {
    Entry entry;
    entry.level = SecurityLevel::AuthNoPriv;
    entry.auth = AuthProtocol::Sha384;
    entry.authPass = QStringLiteral("eight chars or more");
    entry.priv = PrivProtocol::Aes192;
    entry.maxRepetitions = 0;
    QVERIFY(configure(QStringLiteral("Switch-7.example.net"), entry));
    gui.box("cboAgent")->setEditText(QStringLiteral("switch-7.EXAMPLE.net"));
    withSettings([](AgentSettingsDialog* dialog) {
        using orv::test::findByName;
        QCOMPARE(findByName<QComboBox>(dialog, "cboVersion")->currentText(), QStringLiteral("v3"));
        QCOMPARE(findByName<QComboBox>(dialog, "cboSecurityLevel")->currentText(),
                 QStringLiteral("authNoPriv"));
        QCOMPARE(findByName<QComboBox>(dialog, "cboAuthProtocol")->currentText(),
                 QStringLiteral("SHA-384"));
        QCOMPARE(findByName<QComboBox>(dialog, "cboPrivProtocol")->currentText(),
                 QStringLiteral("AES-192"));
        QCOMPARE(findByName<QSpinBox>(dialog, "edtMaxRepetitions")->value(), 0);
        QCOMPARE(findByName<QLineEdit>(dialog, "edtAuthPassphrase")->text(), QString());
        dialog->reject();
    });
}

// OK refuses a passphrase shorter than 8 bytes of UTF-8 (as USM counts it),
// and a missing one, with the reason naming the field; the dialog stays open
// and saves nothing. Then a long enough one is taken.
void TestAgentSettings::refusesPassphrases_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("authPass");
    QTest::addColumn<QString>("privPass");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("longEnough");  // the authentication passphrase then taken
    const QString authShort = QStringLiteral(
        "The authentication passphrase is shorter than 8 bytes (UTF-8): SNMPv3 needs at least 8.");
    const QString privShort = QStringLiteral(
        "The privacy passphrase is shorter than 8 bytes (UTF-8): SNMPv3 needs at least 8.");
    QTest::newRow("authentication 7 characters")
        << 3 << "1234567"
        << "long enough privacy" << authShort << "8 chars!";
    QTest::newRow("privacy 7 characters") << 3 << "long enough auth"
                                          << "abcdefg" << privShort << "8 chars!";
    QTest::newRow("authentication missing")
        << 2 << ""
        << ""
        << "Type the authentication passphrase: authNoPriv needs one of at least 8 bytes (UTF-8)."
        << "8 chars!";
    QTest::newRow("privacy missing")
        << 3 << "long enough auth"
        << ""
        << "Type the privacy passphrase: authPriv needs one of at least 8 bytes (UTF-8)."
        << "8 chars!";
    // Letters of two bytes each: 6 bytes are too few, 8 are enough.
    QTest::newRow("authentication 3 umlauts, 4 taken")
        << 3 << QStringLiteral("\u00e4\u00e4\u00e4") << "long enough privacy" << authShort
        << QStringLiteral("\u00e4\u00e4\u00e4\u00e4");
    QTest::newRow("privacy 3 umlauts")
        << 3 << "long enough auth" << QStringLiteral("\u00e4\u00e4\u00e4") << privShort
        << "8 chars!";
    // Seven ASCII letters and one of two bytes: 9 bytes.
    QTest::newRow("authentication 7 characters, 9 bytes taken")
        << 2 << "1234567"
        << "" << authShort << QStringLiteral("123456\u00e4");
}

void TestAgentSettings::refusesPassphrases() {
    QFETCH(int, level);
    QFETCH(QString, authPass);
    QFETCH(QString, privPass);
    QFETCH(QString, reason);
    QFETCH(QString, longEnough);
    const QString agent = QStringLiteral("192.0.2.12");
    gui.box("cboAgent")->setEditText(agent);
    withSettings([&](AgentSettingsDialog* dialog) {
        Entry entry;
        entry.level = static_cast<SecurityLevel>(level);
        entry.authPass = authPass;
        entry.privPass = privPass;
        QStringList messages;
        enter(dialog, entry, &messages);
        QCOMPARE(messages, QStringList{reason});
        QVERIFY(dialog->isVisible());
        // A passphrase of 8 bytes is taken.
        entry.authPass = longEnough;
        QCOMPARE(orv::test::findByName<QLineEdit>(dialog, "edtAuthPassphrase")->text(), authPass);
        entry.privPass = QStringLiteral("8 chars?");
        enter(dialog, entry, &messages);
        QCOMPARE(messages, QStringList());
        QVERIFY(!dialog->isVisible());
    });
    gui.closeWindow();
    orv::RegStore store(gui.storePath());
    QVERIFY(store.load());
    QCOMPARE(orv::readAgentSettings(store, agent).securityLevel, static_cast<SecurityLevel>(level));
}

// OK saves into the window's store, which the exit writes: the settings are
// there, no passphrase in any form.
void TestAgentSettings::savesWithoutPassphrases() {
    const QString agent = QStringLiteral("core-router.example.net:1161");
    Entry entry;
    entry.auth = AuthProtocol::Sha512;
    entry.authPass = QStringLiteral("Secret-Auth-Passphrase");
    entry.priv = PrivProtocol::Des;
    entry.privPass = QStringLiteral("Secret-Priv-Passphrase");
    entry.maxRepetitions = 20;
    QVERIFY(configure(agent, entry));
    gui.closeWindow();

    orv::RegStore store(gui.storePath());
    QVERIFY(store.load());
    AgentSettings expected;
    expected.version = Version::V3;
    expected.securityLevel = SecurityLevel::AuthPriv;
    expected.authProtocol = AuthProtocol::Sha512;
    expected.privProtocol = PrivProtocol::Des;
    expected.maxRepetitions = 20;
    QCOMPARE(orv::readAgentSettings(store, agent), expected);
    const QByteArray file = ReadAll(gui.storePath());
    QVERIFY(file.contains("core-router.example.net:1161"));
    for (const QString& pass : {entry.authPass, entry.privPass}) {
        QVERIFY(!file.contains(pass.toUtf8()));
        QVERIFY(!file.contains(pass.toUtf8().toHex()));
        QVERIFY(!file.contains(pass.toUtf8().toBase64()));
        QVERIFY(!file.toLower().contains(pass.toUtf8().toLower()));
    }
}

// No Secret Service: "Remember passphrases" cannot be ticked, and the dialog
// says why.
void TestAgentSettings::keyringUnavailable() {
    gui.box("cboAgent")->setEditText(QStringLiteral("192.0.2.13"));
    withSettings([](AgentSettingsDialog* dialog) {
        using orv::test::findByName;
        findByName<QComboBox>(dialog, "cboVersion")->setCurrentIndex(2);
        auto* remember = findByName<QCheckBox>(dialog, "chkRemember");
        QVERIFY(!remember->isEnabled());
        auto* note = findByName<QLabel>(dialog, "lblKeyring");
        QVERIFY(note->isVisible());
        QVERIFY2(note->text().startsWith(QStringLiteral("Passphrases are kept until Orvane "
                                                        "exits: ")),
                 qPrintable(note->text()));
        QVERIFY(note->text().size() > 40);
        QCOMPARE(remember->toolTip(), note->text());
        dialog->reject();
    });
}

// The second box is "User" for an agent text whose settings say v3, also for
// a screen reader, as the agent text changes and after the dialog closes;
// "Community" otherwise.
void TestAgentSettings::userLabel() {
    auto caption = [this] {
        for (QLabel* l : gui.band("CommunityBand")->findChildren<QLabel*>()) {
            if (l->buddy() == gui.box("cboCommunity")) {
                return l->text();
            }
        }
        return QString();
    };
    const QString agent = QStringLiteral("v3-agent.example.net");
    gui.box("cboAgent")->setEditText(agent);
    QCOMPARE(caption(), QStringLiteral("Community"));
    Entry entry;
    entry.authPass = QStringLiteral("auth passphrase");
    entry.privPass = QStringLiteral("priv passphrase");
    QVERIFY(configure(agent, entry));
    QCOMPARE(caption(), QStringLiteral("User"));
    QCOMPARE(accessibleName(gui.box("cboCommunity")), QStringLiteral("User"));
    gui.box("cboAgent")->setEditText(QStringLiteral("other.example.net"));
    QCOMPARE(caption(), QStringLiteral("Community"));
    QCOMPARE(accessibleName(gui.box("cboCommunity")), QStringLiteral("Community"));
    gui.box("cboAgent")->setEditText(agent.toUpper());
    QCOMPARE(caption(), QStringLiteral("User"));
    // Back to v2c.
    entry.version = Version::V2c;
    QVERIFY(configure(agent, entry));
    QCOMPARE(caption(), QStringLiteral("Community"));
    // Kept from run to run.
    entry.version = Version::V3;
    QVERIFY(configure(agent, entry));
    QVERIFY(gui.openWindow(true));
    gui.box("cboAgent")->setEditText(agent);
    QCOMPARE(caption(), QStringLiteral("User"));
}

// A v3 authPriv (SHA-256, AES-256) walk through the window gives the rows of
// the v2c walk.
void TestAgentSettings::v3WalkAsV2c() {
    const GuiFixture::Outcome v2c = walk(m_agent->address(), m_agent->community());
    QVERIFY(v2c.finished);
    QCOMPARE(v2c.texts(), QStringList());
    QVERIFY(v2c.rows.size() > 5);

    // The same agent under another text, set to v3.
    const QString agent = QStringLiteral("localhost:%1").arg(m_agent->port());
    Entry entry;
    entry.authPass = kAuthPass;
    entry.privPass = kPrivPass;
    QVERIFY(configure(agent, entry));
    const GuiFixture::Outcome v3 = walk(agent, kUser);
    QVERIFY(v3.finished);
    QCOMPARE(v3.texts(), QStringList());
    QCOMPARE(Comparable(v3.rows), Comparable(v2c.rows));
    // The whole tree, with the plain-GetNext cap, too.
    entry.authPass = QString();
    entry.privPass = QString();
    entry.maxRepetitions = 0;
    QVERIFY(configure(agent, entry));
    const GuiFixture::Outcome capped = walk(agent, kUser);
    QCOMPARE(capped.texts(), QStringList());
    QCOMPARE(Comparable(capped.rows), Comparable(v2c.rows));
}

// Changed credentials count from the next query on: wrong to right and back.
void TestAgentSettings::credentialsChangeAtOnce() {
    const QString agent = QStringLiteral("127.0.0.1:%1").arg(m_agent->port());
    const QString oid = QStringLiteral("sysDescr.0");
    Entry entry;
    entry.authPass = QStringLiteral("not the authentication passphrase");
    entry.privPass = kPrivPass;
    QVERIFY(configure(agent, entry));
    const GuiFixture::Outcome wrong = gui.runQuery("actGet", agent, kUser, oid);
    QCOMPARE(wrong.messages.size(), 1);
    QVERIFY(wrong.rows.isEmpty());

    entry.authPass = kAuthPass;
    QVERIFY(configure(agent, entry));
    const GuiFixture::Outcome right = gui.runQuery("actGet", agent, kUser, oid);
    QCOMPARE(right.texts(), QStringList());
    QCOMPARE(right.rows.size(), 1);

    entry.authPass = QStringLiteral("not the authentication passphrase");
    QVERIFY(configure(agent, entry));
    gui.triggerAction("actClear");
    const GuiFixture::Outcome again = gui.runQuery("actGet", agent, kUser, oid);
    QCOMPARE(again.messages.size(), 1);
    QVERIFY(again.rows.isEmpty());
}

// A wrong passphrase: the first line as for every failed request, the reason below.
void TestAgentSettings::wrongPassphraseReason() {
    const QString agent = QStringLiteral("127.0.0.1:%1").arg(m_agent->port());
    Entry entry;
    entry.authPass = QStringLiteral("a wrong authentication passphrase");
    entry.privPass = kPrivPass;
    QVERIFY(configure(agent, entry));
    const GuiFixture::Outcome outcome = gui.runQuery("actGet", agent, kUser, "sysDescr.0");
    QCOMPARE(outcome.messages.size(), 1);
    QVERIFY(outcome.messages.front().isErrorBox());
    QCOMPARE(outcome.messages.front().text, QStringLiteral("SnmpMgrRequest error: 8."));
    QVERIFY2(outcome.messages.front().informative.startsWith(
                 QStringLiteral("Authentication failed (wrong digest)")),
             qPrintable(outcome.messages.front().informative));

    // A wrong user: its own reason.
    entry.authPass = kAuthPass;
    QVERIFY(configure(agent, entry));
    const GuiFixture::Outcome unknown = gui.runQuery("actGet", agent, "nobody-here", "sysDescr.0");
    QCOMPARE(unknown.messages.size(), 1);
    QVERIFY2(unknown.messages.front().informative.startsWith(QStringLiteral("Unknown user name")),
             qPrintable(unknown.messages.front().informative));
}

// v1 through the window: the rows of v2c, and the agent's own error status.
void TestAgentSettings::v1WalkAndErrorStatus() {
    const GuiFixture::Outcome v2c = walk(m_agent->address(), m_agent->community());
    QCOMPARE(v2c.texts(), QStringList());
    const QString agent = QStringLiteral("127.0.0.1:%1").arg(m_agent->port());
    Entry entry;
    entry.version = Version::V1;
    QVERIFY(configure(agent, entry));
    const GuiFixture::Outcome v1 = walk(agent, kV1Community);
    QCOMPARE(v1.texts(), QStringList());
    QCOMPARE(Comparable(v1.rows), Comparable(v2c.rows));
    // A Get of a missing object: the agent's own noSuchName.
    gui.triggerAction("actClear");
    const GuiFixture::Outcome missing =
        gui.runQuery("actGet", agent, kV1Community, QStringLiteral(".1.3.6.1.2.1.1.99.0"));
    QCOMPARE(missing.texts(),
             QStringList{QStringLiteral("SnmpMgrRequest: errorStatus = 2, errorIndex = 1.")});
}

QTEST_MAIN(TestAgentSettings)
#include "tst_agentsettings.moc"
