// Action > Set... in the main window against snmpd with a write community:
// the command and its states (Read only, busy, a Set in progress), the "Set
// Value" dialog (the type from the MIB, enumeration labels, hex and MAC
// entry, values refused before anything is sent, the fields' names for a
// screen reader), the confirmation (Send, Cancel), the read-back rows in the
// result list, refusals in words, the write community of Agent Settings,
// and the log: its lines, and no secret in it or in the store file.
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
#include <QTableWidget>

#include <functional>
#include <memory>

#include "GuiFixture.h"
#include "MainWindow.h"
#include "TestAgent.h"
#include "agents/AgentSettingsDialog.h"
#include "mib/MibLoader.h"
#include "mib/MibTree.h"
#include "results/ResultModel.h"
#include "results/ResultView.h"
#include "set/SetCommands.h"
#include "set/SetConfirmDialog.h"
#include "set/SetLog.h"
#include "set/SetValueDialog.h"
#include "snmp/Session.h"
#include "widgets/StatusLine.h"

using orv::SetConfirmDialog;
using orv::SetValueDialog;
using orv::test::GuiFixture;
using orv::test::TestAgent;

namespace {

// The community that may write; "public" may only read.
const QString kWrite = QStringLiteral("w-secret-7");
// SNMPv3: a user that may write and one that may only read, with the same
// passphrases.
const QString kAuthPass = QStringLiteral("set test auth pass");
const QString kPrivPass = QStringLiteral("set test priv pass");

QString accessibleName(QObject* object) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Name) : QString();
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList itemsOf(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) {
        out << box->itemText(i);
    }
    return out;
}

}  // namespace

class TestSetDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void command();
    void readOnlyDisables();
    void typeFromTheMib_data();
    void typeFromTheMib();
    void fieldNames();
    void refusedInTheDialog_data();
    void refusedInTheDialog();
    void whileModulesLoad();
    void hexAndMacEntry();
    void setAndReadBack();
    void refusedBeforeSending();
    void twoObjectsInOneRequest();
    void cancelSendsNothing();
    void refusalInWords();
    void writeCommunityOfTheSettings();
    void startsFromTheSelectedRow();
    void v3Users();
    void noAnswerInWords();
    void emptyCommunity();

private:
    // What one Set through the window showed.
    struct SetRun {
        bool valueShown = false;
        bool confirmShown = false;
        QStringList messages;  // each message box as "text | informative"
    };
    // Runs Action > Set... as a user does: `fill` works the Set Value
    // dialog (and clicks OK, or leaves it open to be cancelled), `confirm`
    // the confirmation (a null one cancels it). Waits until the Set has
    // ended; message boxes are recorded and closed.
    SetRun runSet(const std::function<void(SetValueDialog*)>& fill,
                  const std::function<void(SetConfirmDialog*)>& confirm);
    orv::SetCommands* setCommands() const { return gui.window()->findChild<orv::SetCommands*>(); }
    QByteArray agentText(const char* object) const;
    // The test module (ORVANE-TEST-MIB) loaded beside the standard ones.
    bool loadTestMib();
    QList<QByteArray> logLines() const;
    void useAgent(const QString& community, const QString& oid);

    GuiFixture gui;
    std::unique_ptr<TestAgent> m_agent;
    QTemporaryDir m_state;
};

void TestSetDialog::initTestCase() {
    // No Secret Service: the write community stays in memory.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvane-test-bus");
    QVERIFY(m_state.isValid());
    qputenv("XDG_STATE_HOME", m_state.path().toUtf8());
    QVERIFY(gui.setUp());
    m_agent = TestAgent::startSnmpd(
        {QStringLiteral("!sysContact"), QStringLiteral("!sysLocation"), QStringLiteral("!sysName"),
         QStringLiteral("rwcommunity %1 127.0.0.1").arg(kWrite),
         QStringLiteral("createUser setwriter SHA-256 \"%1\" AES \"%2\"").arg(kAuthPass, kPrivPass),
         QStringLiteral("rwuser setwriter priv"),
         QStringLiteral("createUser setreader SHA-256 \"%1\" AES \"%2\"").arg(kAuthPass, kPrivPass),
         QStringLiteral("rouser setreader priv")});
    QVERIFY2(m_agent, qPrintable(TestAgent::lastStartError()));
}

void TestSetDialog::init() {
    QVERIFY(gui.openWindow());
    gui.window()->setQuerySettings({1000, 1});
}

void TestSetDialog::cleanup() {
    gui.closeWindow();
}

void TestSetDialog::useAgent(const QString& community, const QString& oid) {
    gui.fill(m_agent->address(), community, oid);
}

TestSetDialog::SetRun TestSetDialog::runSet(const std::function<void(SetValueDialog*)>& fill,
                                            const std::function<void(SetConfirmDialog*)>& confirm) {
    SetRun run;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || w->property("seenBySetTest").toBool()) {
            return;
        }
        w->setProperty("seenBySetTest", true);
        QPointer<QWidget> guard(w);
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            run.messages << box->text() + QStringLiteral(" | ") + box->informativeText();
            box->accept();
        } else if (auto* value = qobject_cast<SetValueDialog*>(w)) {
            run.valueShown = true;
            fill(value);
        } else if (auto* sure = qobject_cast<SetConfirmDialog*>(w)) {
            run.confirmShown = true;
            if (confirm) {
                confirm(sure);
            }
        } else {
            run.messages << QStringLiteral("unexpected ") + w->metaObject()->className();
        }
        if (guard && guard->isVisible()) {
            if (auto* dialog = qobject_cast<QDialog*>(guard.data())) {
                dialog->reject();
            }
        }
    });
    poll.start(10);
    gui.triggerAction("actSet");
    if (!QTest::qWaitFor([this] { return !setCommands()->isSetting(); }, 30000)) {
        qWarning("the Set did not end");
    }
    // Its message boxes were shown, and closed, before it ended.
    return run;
}

QByteArray TestSetDialog::agentText(const char* object) const {
    orv::snmp::Oid id;
    if (!gui.mibTree().toOid(object, id)) {
        return {};
    }
    auto opened = orv::snmp::Session::open(m_agent->address().toStdString(), "public", 2000, 1);
    if (!opened.session) {
        return {};
    }
    const auto answer = opened.session->request(orv::snmp::kGetRequest, {{id, {}}});
    if (!answer || answer->errorStatus != 0) {
        return {};
    }
    return QByteArray::fromStdString(answer->bindings.at(0).value.bytes);
}

bool TestSetDialog::loadTestMib() {
    orv::snmp::Oid id;
    if (gui.mibTree().toOid("ORVANE-TEST-MIB::orvPortMac.1", id)) {
        return true;
    }
    QSignalSpy finished(&gui.mibLoader(), &orv::mib::MibLoader::finished);
    gui.window()->setMibFolders({QStringLiteral(ORVANE_TEST_DATA "/mibs/good")});
    return QTest::qWaitFor([&] { return !finished.isEmpty() && !gui.mibLoader().isLoading(); },
                           120000);
}

QList<QByteArray> TestSetDialog::logLines() const {
    QList<QByteArray> lines = readAll(orv::setLogPath()).split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

// Action > Set... with its key, hint and menu place; enabled as Run is (not
// while a query is busy), and not without an agent.
void TestSetDialog::command() {
    QAction* set = gui.action("actSet");
    QVERIFY(set);
    QCOMPARE(set->text(), QStringLiteral("&Set..."));
    QCOMPARE(set->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    QVERIFY(!set->statusTip().isEmpty());
    QVERIFY(gui.menu("miAction")->actions().contains(set));
    for (QAction* other : gui.window()->findChildren<QAction*>()) {
        if (other != set) {
            QVERIFY2(!other->shortcuts().contains(set->shortcut()),
                     qPrintable(other->objectName()));
        }
    }
    // A screen reader hears the menu item by its caption.
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(gui.menu("miAction"));
    QVERIFY(menu);
    QStringList heard;
    for (int i = 0; i < menu->childCount(); ++i) {
        heard << menu->child(i)->text(QAccessible::Name);
    }
    QVERIFY2(heard.contains(QStringLiteral("Set...")), qPrintable(heard.join(QLatin1Char(','))));

    gui.fill(QString(), kWrite, QStringLiteral("sysContact.0"));
    gui.window()->updateCommandState(set);
    QVERIFY(!set->isEnabled());
    gui.fill(m_agent->address(), kWrite, QStringLiteral("sysContact.0"));
    gui.window()->updateCommandState(set);
    QVERIFY(set->isEnabled());
    gui.statusLine()->setSimpleText(QStringLiteral("Updating..."));
    gui.window()->updateCommandState(set);
    QVERIFY(!set->isEnabled());
    gui.statusLine()->setSimpleText(QStringLiteral("Ready"));
    gui.window()->updateCommandState(set);
    QVERIFY(set->isEnabled());

    // The key, typed where the object was just typed, opens the dialog.
    bool shown = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        if (auto* d = qobject_cast<SetValueDialog*>(QApplication::activeModalWidget())) {
            shown = true;
            QCOMPARE(d->objectField(0)->text(), QStringLiteral("sysContact.0"));
            d->reject();
        }
    });
    poll.start(5);
    QLineEdit* edit = gui.box("cboOid")->lineEdit();
    edit->setFocus();
    QVERIFY(QTest::qWaitFor([edit] { return edit->hasFocus(); }));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(QTest::qWaitFor([&] { return shown; }, 5000));
    QCOMPARE(gui.box("cboOid")->currentText(), QStringLiteral("sysContact.0"));
}

// "Read only" in Agent Settings: Set is disabled for that agent, and its
// hint says why; the setting is kept in the store.
void TestSetDialog::readOnlyDisables() {
    useAgent(kWrite, QStringLiteral("sysContact.0"));
    QAction* set = gui.action("actSet");
    const QString usual = set->statusTip();
    auto readOnly = [this](bool on) {
        return gui.withDialog<orv::AgentSettingsDialog>(
            "actAgentSettings", [on](orv::AgentSettingsDialog* dialog) {
                auto* box = orv::test::findByName<QCheckBox>(dialog, "chkReadOnly");
                QVERIFY(box);
                QCOMPARE(accessibleName(box), QStringLiteral("Read only"));
                box->setChecked(on);
                QTest::mouseClick(orv::test::findByName<QPushButton>(dialog, "btnOK"),
                                  Qt::LeftButton);
            });
    };
    QCOMPARE(readOnly(true), int(QDialog::Accepted));
    gui.window()->updateCommandState(set);
    QVERIFY(!set->isEnabled());
    QVERIFY2(set->statusTip().contains(QStringLiteral("Read only")), qPrintable(set->statusTip()));
    QVERIFY(!gui.window()->execute(set));
    // Another agent is not read only.
    gui.box("cboAgent")->setEditText(QStringLiteral("192.0.2.40"));
    gui.window()->updateCommandState(set);
    QVERIFY(set->isEnabled());
    QCOMPARE(set->statusTip(), usual);
    gui.box("cboAgent")->setEditText(m_agent->address());
    gui.closeWindow();
    QVERIFY(readAll(gui.storePath()).contains("\"ReadOnly\"=dword:00000001"));
    QVERIFY(gui.openWindow(true));
    gui.box("cboAgent")->setEditText(m_agent->address());
    set = gui.action("actSet");
    gui.window()->updateCommandState(set);
    QVERIFY(!set->isEnabled());
    QCOMPARE(readOnly(false), int(QDialog::Accepted));
    gui.window()->updateCommandState(set);
    QVERIFY(set->isEnabled());
}

void TestSetDialog::typeFromTheMib_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("choices");
    QTest::newRow("DisplayString") << "SNMPv2-MIB::sysContact.0"
                                   << "OCTET STRING" << QStringList();
    QTest::newRow("enumeration") << "IF-MIB::ifAdminStatus.1"
                                 << "INTEGER" << QStringList{"up (1)", "down (2)", "testing (3)"};
    QTest::newRow("Integer32") << "ORVANE-TEST-MIB::orvTemperature.0"
                               << "Integer32" << QStringList();
    QTest::newRow("Unsigned32") << "ORVANE-TEST-MIB::orvUptime.0"
                                << "Unsigned32" << QStringList();
    QTest::newRow("Gauge32") << "ORVANE-TEST-MIB::orvPortSpeed.1"
                             << "Gauge32" << QStringList();
    QTest::newRow("Counter32") << "IF-MIB::ifInOctets.1"
                               << "Counter32" << QStringList();
    QTest::newRow("Counter64") << "IF-MIB::ifHCInOctets.1"
                               << "Counter64" << QStringList();
    QTest::newRow("TimeTicks") << "SNMPv2-MIB::sysUpTime.0"
                               << "TimeTicks" << QStringList();
    QTest::newRow("IpAddress") << "RFC1213-MIB::ipAdEntAddr.192.0.2.1"
                               << "IpAddress" << QStringList();
    QTest::newRow("OBJECT IDENTIFIER") << "SNMPv2-MIB::sysObjectID.0"
                                       << "OBJECT IDENTIFIER" << QStringList();
    QTest::newRow("Opaque") << "UCD-SNMP-MIB::laLoadFloat.1"
                            << "Opaque" << QStringList();
    QTest::newRow("BITS") << "ORVANE-TEST-MIB::orvPortFeatures.1"
                          << "BITS" << QStringList();
    QTest::newRow("no MIB entry: the user picks") << ".1.3.6.1.4.1.99999.6.1.0"
                                                  << "(choose)" << QStringList();
}

// The type preselected from the object's syntax; an enumeration's labels
// with their numbers offered; BITS named in the field's hint.
void TestSetDialog::typeFromTheMib() {
    QFETCH(QString, object);
    QFETCH(QString, type);
    QFETCH(QStringList, choices);
    QVERIFY(loadTestMib());
    SetValueDialog dialog(gui.window(), gui.mibTree(), object);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Set Value"));
    QCOMPARE(dialog.objectField(0)->text(), object);
    QCOMPARE(dialog.typeField(0)->currentText(), type);
    QCOMPARE(itemsOf(dialog.valueField(0)), choices);
    // Text or hex for an OCTET STRING only.
    QCOMPARE(dialog.entryField(0)->isEnabled(), type == QLatin1String("OCTET STRING"));
    if (type == QLatin1String("BITS")) {
        QCOMPARE(dialog.valueField(0)->lineEdit()->placeholderText(),
                 QStringLiteral("names of bits: autoNegotiation fullDuplex powerOverEthernet "
                                "jumboFrames"));
    }
}

// Every field is named by its label for a screen reader, also those of a
// binding that "Add" adds.
void TestSetDialog::fieldNames() {
    SetValueDialog dialog(gui.window(), gui.mibTree(), QStringLiteral("sysContact.0"));
    auto* add = orv::test::findByName<QPushButton>(&dialog, "btnAdd");
    QVERIFY(add);
    QCOMPARE(accessibleName(add), QStringLiteral("Add"));
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(dialog.bindingCount(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(accessibleName(dialog.objectField(i)), QStringLiteral("Object"));
        QCOMPARE(accessibleName(dialog.typeField(i)), QStringLiteral("Type"));
        QCOMPARE(accessibleName(dialog.valueField(i)), QStringLiteral("Value"));
        QCOMPARE(accessibleName(dialog.valueField(i)->lineEdit()), QStringLiteral("Value"));
        QCOMPARE(accessibleName(dialog.entryField(i)), QStringLiteral("Entry"));
    }
    // The new binding starts empty, with the focus in its object.
    QCOMPARE(dialog.objectField(1)->text(), QString());
    QCOMPARE(dialog.typeField(1)->currentText(), QStringLiteral("(choose)"));
}

void TestSetDialog::refusedInTheDialog_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("type");  // empty: as preselected
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("reason");
    QTest::newRow("out of the range") << "SNMPv2-MIB::sysServices.0"
                                      << ""
                                      << "200"
                                      << "0..127";
    QTest::newRow("too long") << "SNMPv2-MIB::sysContact.0"
                              << "" << QString(256, QLatin1Char('x')) << "0..255";
    QTest::newRow("not a label") << "IF-MIB::ifAdminStatus.1"
                                 << ""
                                 << "sideways"
                                 << "";
    QTest::newRow("not in the enumeration") << "IF-MIB::ifAdminStatus.1"
                                            << ""
                                            << "7"
                                            << "up(1), down(2), testing(3)";
    QTest::newRow("no type") << ".1.3.6.1.4.1.99999.6.1.0"
                             << ""
                             << "1"
                             << "Choose the type";
    QTest::newRow("no object") << "nosuchobject.0"
                               << "INTEGER"
                               << "1"
                               << "'nosuchobject.0' is no object";
    QTest::newRow("no address") << ".1.3.6.1.4.1.99999.6.4.0"
                                << "IpAddress"
                                << "300.1.2.3"
                                << "";
}

// A value that cannot be sent as typed is refused by OK: the reason beside
// the field (and in its description), the dialog stays open.
void TestSetDialog::refusedInTheDialog() {
    QFETCH(QString, object);
    QFETCH(QString, type);
    QFETCH(QString, value);
    QFETCH(QString, reason);
    SetValueDialog dialog(gui.window(), gui.mibTree(), object);
    dialog.show();
    if (!type.isEmpty()) {
        dialog.typeField(0)->setCurrentText(type);
    }
    dialog.valueField(0)->setEditText(value);
    QTest::mouseClick(orv::test::findByName<QPushButton>(&dialog, "btnOK"), Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(dialog.items().empty());
    const QString shown = dialog.problemLabel(0)->text();
    QVERIFY(!shown.isEmpty());
    QVERIFY(dialog.problemLabel(0)->isVisible());
    QVERIFY2(shown.contains(reason), qPrintable(shown));
    QCOMPARE(dialog.valueField(0)->accessibleDescription(), shown);
    // Typing again takes the reason away.
    dialog.valueField(0)->setEditText(value + QStringLiteral("2"));
    QVERIFY(dialog.problemLabel(0)->text().isEmpty());
    dialog.reject();
}

// Hex for any OCTET STRING, with or without separators, and a MAC address
// in the form of its DISPLAY-HINT.
// While a MIB load is announced the dialog does not wait for it on the UI
// thread: OK says why it cannot read the object now.
void TestSetDialog::whileModulesLoad() {
    SetValueDialog dialog(gui.window(), gui.mibTree(), QStringLiteral("SNMPv2-MIB::sysContact.0"));
    dialog.show();
    dialog.typeField(0)->setCurrentText(QStringLiteral("OCTET STRING"));
    dialog.valueField(0)->setEditText(QStringLiteral("ops"));
    gui.mibTree().expectLoad();
    QTest::mouseClick(orv::test::findByName<QPushButton>(&dialog, "btnOK"), Qt::LeftButton);
    gui.mibTree().loadDone();
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.items().empty());
    QVERIFY2(dialog.problemLabel(0)->text().contains(QStringLiteral("being loaded")),
             qPrintable(dialog.problemLabel(0)->text()));
    // Once the load has ended, the same value goes through.
    QTest::mouseClick(orv::test::findByName<QPushButton>(&dialog, "btnOK"), Qt::LeftButton);
    QCOMPARE(dialog.items().size(), std::size_t(1));
    dialog.reject();
}

void TestSetDialog::hexAndMacEntry() {
    QVERIFY(loadTestMib());
    SetValueDialog dialog(gui.window(), gui.mibTree(), QStringLiteral("sysContact.0"));
    dialog.show();
    dialog.entryField(0)->setCurrentText(QStringLiteral("Hex"));
    dialog.valueField(0)->setEditText(QStringLiteral("6f:70:73"));
    dialog.addBinding();
    dialog.objectField(1)->setText(QStringLiteral("ORVANE-TEST-MIB::orvPortMac.1"));
    emit dialog.objectField(1)->editingFinished();
    QCOMPARE(dialog.typeField(1)->currentText(), QStringLiteral("OCTET STRING"));
    dialog.valueField(1)->setEditText(QStringLiteral("0:1a:2b:3c:4d:5e"));
    dialog.accept();
    QVERIFY2(!dialog.isVisible(), qPrintable(dialog.problemLabel(0)->text() + QLatin1Char('|') +
                                             dialog.problemLabel(1)->text()));
    QCOMPARE(dialog.items().size(), std::size_t(2));
    QCOMPARE(dialog.items()[0].name, QStringLiteral("SNMPv2-MIB::sysContact.0"));
    QCOMPARE(dialog.items()[0].value.bytes, std::string("ops"));
    QCOMPARE(dialog.items()[1].value.bytes, std::string("\x00\x1a\x2b\x3c\x4d\x5e", 6));
    QCOMPARE(dialog.items()[1].valueText.trimmed(), QStringLiteral("00 1A 2B 3C 4D 5E"));
}

// The whole Set: the value now read before, the confirmation with the agent,
// the object, its value now and the new value; Run and Set disabled while
// it is in progress; the object read back into the result list; one line of
// the log.
void TestSetDialog::setAndReadBack() {
    useAgent(kWrite, QStringLiteral("sysContact.0"));
    const QByteArray before = agentText("SNMPv2-MIB::sysContact.0");
    const QString after = QStringLiteral("ops %1").arg(QDateTime::currentMSecsSinceEpoch());
    const int logged = logLines().size();
    const int rows = gui.results()->count();
    bool runDisabled = false;
    bool setDisabled = false;
    const SetRun run = runSet(
        [&](SetValueDialog* dialog) {
            QCOMPARE(dialog->objectField(0)->text(), QStringLiteral("sysContact.0"));
            QCOMPARE(dialog->typeField(0)->currentText(), QStringLiteral("OCTET STRING"));
            dialog->valueField(0)->setEditText(after);
            QTest::mouseClick(orv::test::findByName<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
        },
        [&](SetConfirmDialog* dialog) {
            QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("lblQuestion"))
                        ->text()
                        .contains(m_agent->address()));
            QTableWidget* table = dialog->table();
            QCOMPARE(table->rowCount(), 1);
            QCOMPARE(table->item(0, 0)->text(), QStringLiteral("SNMPv2-MIB::sysContact.0"));
            QCOMPARE(table->item(0, 1)->text(), QString::fromUtf8(before));
            QCOMPARE(table->item(0, 2)->text(), after);
            QCOMPARE(accessibleName(dialog->sendButton()), QStringLiteral("Send"));
            gui.window()->updateCommandState(gui.action("actRun"));
            runDisabled = !gui.action("actRun")->isEnabled();
            setDisabled = !gui.action("actSet")->isEnabled();
            QTest::mouseClick(dialog->sendButton(), Qt::LeftButton);
        });
    QVERIFY(run.valueShown);
    QVERIFY(run.confirmShown);
    QCOMPARE(run.messages, QStringList());
    QVERIFY(runDisabled);
    QVERIFY(setDisabled);
    QCOMPARE(agentText("SNMPv2-MIB::sysContact.0"), after.toUtf8());
    // Read back into the list, rendered as any row.
    QCOMPARE(gui.results()->count(), rows + 1);
    const orv::ResultRow row = gui.results()->row(rows);
    QCOMPARE(row.oid, QStringLiteral(".1.3.6.1.2.1.1.4.0"));
    QCOMPARE(row.name, QStringLiteral("SNMPv2-MIB::sysContact.0"));
    QCOMPARE(row.type, QStringLiteral("OCTET STRING"));
    QCOMPARE(row.value, after);
    gui.window()->updateCommandState(gui.action("actRun"));
    QVERIFY(gui.action("actRun")->isEnabled());
    // The log: time, agent, object, before, after, outcome.
    const QList<QByteArray> lines = logLines();
    QCOMPARE(lines.size(), logged + 1);
    const QList<QByteArray> fields = lines.back().split('\t');
    QCOMPARE(fields.size(), 6);
    QVERIFY(QDateTime::fromString(QString::fromUtf8(fields[0]), Qt::ISODateWithMs).isValid());
    QCOMPARE(fields[1], m_agent->address().toUtf8());
    QCOMPARE(fields[2], QByteArray("SNMPv2-MIB::sysContact.0"));
    QCOMPARE(fields[3], before);
    QCOMPARE(fields[4], after.toUtf8());
    QCOMPARE(fields[5], QByteArray("set"));
    QVERIFY(!readAll(orv::setLogPath()).contains(kWrite.toUtf8()));
}

// A value out of the MIB's range through the window: refused in the
// dialog; no confirmation, nothing sent, nothing logged.
void TestSetDialog::refusedBeforeSending() {
    useAgent(kWrite, QStringLiteral("sysContact.0"));
    const QByteArray before = agentText("SNMPv2-MIB::sysContact.0");
    const int logged = logLines().size();
    QString reason;
    const SetRun run = runSet(
        [&](SetValueDialog* dialog) {
            dialog->valueField(0)->setEditText(QString(300, QLatin1Char('y')));
            QTest::mouseClick(orv::test::findByName<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
            reason = dialog->problemLabel(0)->text();
            QVERIFY(dialog->isVisible());
            QTest::keyClick(dialog, Qt::Key_Escape);
        },
        {});
    QVERIFY(run.valueShown);
    QVERIFY(!run.confirmShown);
    QCOMPARE(run.messages, QStringList());
    QVERIFY2(reason.contains(QStringLiteral("0..255")), qPrintable(reason));
    QCOMPARE(agentText("SNMPv2-MIB::sysContact.0"), before);
    QCOMPARE(logLines().size(), logged);
}

// "Add": two objects in one request, one of them typed as hex; both in the
// confirmation, both set, both read back.
void TestSetDialog::twoObjectsInOneRequest() {
    useAgent(kWrite, QStringLiteral("sysName.0"));
    const QString name = QStringLiteral("name-%1").arg(QDateTime::currentMSecsSinceEpoch());
    const int rows = gui.results()->count();
    const int logged = logLines().size();
    const SetRun run = runSet(
        [&](SetValueDialog* dialog) {
            dialog->valueField(0)->setEditText(name);
            QTest::mouseClick(orv::test::findByName<QPushButton>(dialog, "btnAdd"), Qt::LeftButton);
            QTest::keyClicks(dialog->objectField(1), QStringLiteral("sysLocation.0"));
            QTest::keyClick(dialog->objectField(1), Qt::Key_Tab);
            QCOMPARE(dialog->typeField(1)->currentText(), QStringLiteral("OCTET STRING"));
            dialog->entryField(1)->setCurrentText(QStringLiteral("Hex"));
            dialog->valueField(1)->setEditText(QStringLiteral("72 61 63 6b 20 37"));
            QTest::mouseClick(orv::test::findByName<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
        },
        [&](SetConfirmDialog* dialog) {
            QCOMPARE(dialog->table()->rowCount(), 2);
            QCOMPARE(dialog->table()->item(1, 0)->text(),
                     QStringLiteral("SNMPv2-MIB::sysLocation.0"));
            QCOMPARE(dialog->table()->item(1, 2)->text(), QStringLiteral("rack 7"));
            QTest::mouseClick(dialog->sendButton(), Qt::LeftButton);
        });
    QVERIFY(run.confirmShown);
    QCOMPARE(run.messages, QStringList());
    QCOMPARE(agentText("SNMPv2-MIB::sysName.0"), name.toUtf8());
    QCOMPARE(agentText("SNMPv2-MIB::sysLocation.0"), QByteArray("rack 7"));
    QCOMPARE(gui.results()->count(), rows + 2);
    QCOMPARE(gui.results()->row(rows).value, name);
    QCOMPARE(gui.results()->row(rows + 1).value, QStringLiteral("rack 7"));
    QCOMPARE(logLines().size(), logged + 2);
}

// Cancel (Esc) in the confirmation: nothing is sent, the agent's value is
// unchanged, nothing is logged, no row added.
void TestSetDialog::cancelSendsNothing() {
    useAgent(kWrite, QStringLiteral("sysContact.0"));
    const QByteArray before = agentText("SNMPv2-MIB::sysContact.0");
    const int logged = logLines().size();
    const int rows = gui.results()->count();
    const SetRun run = runSet(
        [](SetValueDialog* dialog) {
            dialog->valueField(0)->setEditText(QStringLiteral("never sent"));
            QTest::mouseClick(orv::test::findByName<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
        },
        [](SetConfirmDialog* dialog) {
            QVERIFY(orv::test::giveKeyboard(dialog));
            QTest::keyClick(dialog, Qt::Key_Escape);
            QVERIFY(!dialog->isVisible());
            QCOMPARE(dialog->result(), int(QDialog::Rejected));
        });
    QVERIFY(run.confirmShown);
    QCOMPARE(run.messages, QStringList());
    QCOMPARE(agentText("SNMPv2-MIB::sysContact.0"), before);
    QCOMPARE(logLines().size(), logged);
    QCOMPARE(gui.results()->count(), rows);
    QVERIFY(!setCommands()->isSetting());
}

// The agent's refusal: a message naming the object and the error in words,
// and that nothing was changed; logged as refused.
void TestSetDialog::refusalInWords() {
    useAgent(kWrite, QStringLiteral("sysDescr.0"));
    const int rows = gui.results()->count();
    const SetRun run = runSet(
        [](SetValueDialog* dialog) {
            dialog->valueField(0)->setEditText(QStringLiteral("not writable"));
            QTest::mouseClick(orv::test::findByName<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
        },
        [](SetConfirmDialog* dialog) {
            QCOMPARE(dialog->table()->item(0, 1)->text(),
                     QStringLiteral("Orvane test agent: snmpd"));
            QTest::mouseClick(dialog->sendButton(), Qt::LeftButton);
        });
    QCOMPARE(run.messages.size(), 1);
    const QString message = run.messages.front();
    QVERIFY2(message.startsWith(m_agent->address() + QStringLiteral(" refused the Set. | "
                                                                    "SNMPv2-MIB::sysDescr.0: "
                                                                    "notWritable")),
             qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("Nothing was changed")), qPrintable(message));
    QCOMPARE(gui.results()->count(), rows);
    QVERIFY(logLines().back().endsWith("\trefused: notWritable (That object does not support "
                                       "modification). (binding 1)") ||
            logLines().back().contains("\trefused: notWritable"));
}

// The write community of Agent Settings: the Community box keeps the read
// community; the Set uses the write one. It is kept in memory only: never
// in the store file or the log.
void TestSetDialog::writeCommunityOfTheSettings() {
    useAgent(QStringLiteral("public"), QStringLiteral("sysLocation.0"));
    // Without it, the read community may not write.
    SetRun run = runSet(
        [](SetValueDialog* dialog) {
            dialog->valueField(0)->setEditText(QStringLiteral("refused"));
            QTest::mouseClick(orv::test::findByName<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
        },
        [](SetConfirmDialog* dialog) { QTest::mouseClick(dialog->sendButton(), Qt::LeftButton); });
    QCOMPARE(run.messages.size(), 1);
    QVERIFY2(run.messages.front().contains(QStringLiteral("noAccess")),
             qPrintable(run.messages.front()));

    const int result = gui.withDialog<orv::AgentSettingsDialog>(
        "actAgentSettings", [](orv::AgentSettingsDialog* dialog) {
            auto* field = orv::test::findByName<QLineEdit>(dialog, "edtWriteCommunity");
            QVERIFY(field);
            QCOMPARE(accessibleName(field), QStringLiteral("Write community"));
            QCOMPARE(field->echoMode(), QLineEdit::Password);
            QVERIFY(field->isEnabled());
            // Not for SNMPv3, which writes with the user's keys.
            auto* version = orv::test::findByName<QComboBox>(dialog, "cboVersion");
            version->setCurrentIndex(2);
            QVERIFY(!field->isEnabled());
            version->setCurrentIndex(1);
            QTest::keyClicks(field, kWrite);
            QTest::mouseClick(orv::test::findByName<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
        });
    QCOMPARE(result, int(QDialog::Accepted));
    const QString place = QStringLiteral("room %1").arg(QDateTime::currentMSecsSinceEpoch());
    run = runSet(
        [&](SetValueDialog* dialog) {
            dialog->valueField(0)->setEditText(place);
            QTest::mouseClick(orv::test::findByName<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
        },
        [](SetConfirmDialog* dialog) { QTest::mouseClick(dialog->sendButton(), Qt::LeftButton); });
    QCOMPARE(run.messages, QStringList());
    QCOMPARE(agentText("SNMPv2-MIB::sysLocation.0"), place.toUtf8());
    QCOMPARE(gui.box("cboCommunity")->currentText(), QStringLiteral("public"));
    // Shown again (hidden) when the dialog opens.
    gui.withDialog<orv::AgentSettingsDialog>(
        "actAgentSettings", [](orv::AgentSettingsDialog* dialog) {
            auto* field = orv::test::findByName<QLineEdit>(dialog, "edtWriteCommunity");
            QCOMPARE(field->text(), kWrite);
            dialog->reject();
        });
    gui.closeWindow();
    const QByteArray store = readAll(gui.storePath());
    QVERIFY(!store.isEmpty());
    QVERIFY(!store.contains(kWrite.toUtf8()));
    QVERIFY(!store.toLower().contains(kWrite.toUtf8().toHex()));
    QVERIFY(!readAll(orv::setLogPath()).contains(kWrite.toUtf8()));
    // The next run knows it no more (no keyring here): the Set is refused.
    QVERIFY(gui.openWindow(true));
    gui.window()->setQuerySettings({1000, 1});
    useAgent(QStringLiteral("public"), QStringLiteral("sysLocation.0"));
    run = runSet(
        [](SetValueDialog* dialog) {
            dialog->valueField(0)->setEditText(QStringLiteral("refused again"));
            QTest::mouseClick(orv::test::findByName<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
        },
        [](SetConfirmDialog* dialog) { QTest::mouseClick(dialog->sendButton(), Qt::LeftButton); });
    QCOMPARE(run.messages.size(), 1);
    QCOMPARE(agentText("SNMPv2-MIB::sysLocation.0"), place.toUtf8());
}

// The selected row of the result list: the dialog starts from its object,
// its type and its value.
void TestSetDialog::startsFromTheSelectedRow() {
    const GuiFixture::Outcome got =
        gui.runQuery("actGet", m_agent->address(), kWrite, QStringLiteral("sysContact.0"));
    QCOMPARE(got.texts(), QStringList());
    QVERIFY(gui.results()->count() >= 1);
    const int last = gui.results()->count() - 1;
    gui.list()->setCurrentIndex(gui.results()->index(last, 0));
    gui.box("cboOid")->setEditText(QStringLiteral("sysName.0"));
    const QString value = gui.results()->row(last).value;
    const SetRun run = runSet(
        [&](SetValueDialog* dialog) {
            QCOMPARE(dialog->objectField(0)->text(), QStringLiteral("SNMPv2-MIB::sysContact.0"));
            QCOMPARE(dialog->typeField(0)->currentText(), QStringLiteral("OCTET STRING"));
            QCOMPARE(dialog->entryField(0)->currentText(), QStringLiteral("Text"));
            QCOMPARE(dialog->valueField(0)->currentText(), value);
            dialog->reject();
        },
        {});
    QVERIFY(run.valueShown);
    QVERIFY(!run.confirmShown);
}

// SNMPv3: the Set goes with the user in the User box and the agent's keys; a
// user that may only read is refused in words.
void TestSetDialog::v3Users() {
    useAgent(QStringLiteral("setwriter"), QStringLiteral("sysName.0"));
    const int result = gui.withDialog<orv::AgentSettingsDialog>(
        "actAgentSettings", [](orv::AgentSettingsDialog* dialog) {
            using orv::test::findByName;
            findByName<QComboBox>(dialog, "cboVersion")->setCurrentText(QStringLiteral("v3"));
            findByName<QComboBox>(dialog, "cboSecurityLevel")
                ->setCurrentText(QStringLiteral("authPriv"));
            findByName<QComboBox>(dialog, "cboAuthProtocol")
                ->setCurrentText(QStringLiteral("SHA-256"));
            findByName<QComboBox>(dialog, "cboPrivProtocol")->setCurrentText(QStringLiteral("AES"));
            QTest::keyClicks(findByName<QLineEdit>(dialog, "edtAuthPassphrase"), kAuthPass);
            QTest::keyClicks(findByName<QLineEdit>(dialog, "edtPrivPassphrase"), kPrivPass);
            QTest::mouseClick(findByName<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
        });
    QCOMPARE(result, int(QDialog::Accepted));
    const QString name = QStringLiteral("v3-%1").arg(QDateTime::currentMSecsSinceEpoch());
    auto setName = [this](const QString& text) {
        return runSet(
            [&](SetValueDialog* dialog) {
                dialog->valueField(0)->setEditText(text);
                QTest::mouseClick(orv::test::findByName<QPushButton>(dialog, "btnOK"),
                                  Qt::LeftButton);
            },
            [](SetConfirmDialog* dialog) {
                QTest::mouseClick(dialog->sendButton(), Qt::LeftButton);
            });
    };
    SetRun run = setName(name);
    QVERIFY(run.confirmShown);
    QCOMPARE(run.messages, QStringList());
    QCOMPARE(agentText("SNMPv2-MIB::sysName.0"), name.toUtf8());
    QCOMPARE(gui.results()->row(gui.results()->count() - 1).value, name);

    gui.box("cboCommunity")->setEditText(QStringLiteral("setreader"));
    run = setName(QStringLiteral("never set by a reader"));
    QCOMPARE(run.messages.size(), 1);
    QVERIFY2(run.messages.front().contains(QStringLiteral("refused the Set. | "
                                                          "SNMPv2-MIB::sysName.0: ")),
             qPrintable(run.messages.front()));
    QCOMPARE(agentText("SNMPv2-MIB::sysName.0"), name.toUtf8());
}

// A write community the agent does not know: no answer, said in words (and
// what to check), logged as such; the community appears nowhere.
void TestSetDialog::noAnswerInWords() {
    gui.window()->setQuerySettings({300, 0});
    useAgent(QStringLiteral("public"), QStringLiteral("sysContact.0"));
    const QString wrong = QStringLiteral("wrong-write-community");
    gui.withDialog<orv::AgentSettingsDialog>(
        "actAgentSettings", [&](orv::AgentSettingsDialog* dialog) {
            QTest::keyClicks(orv::test::findByName<QLineEdit>(dialog, "edtWriteCommunity"), wrong);
            QTest::mouseClick(orv::test::findByName<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
        });
    const QByteArray before = agentText("SNMPv2-MIB::sysContact.0");
    const SetRun run = runSet(
        [](SetValueDialog* dialog) {
            dialog->valueField(0)->setEditText(QStringLiteral("no answer"));
            QTest::mouseClick(orv::test::findByName<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
        },
        [](SetConfirmDialog* dialog) { QTest::mouseClick(dialog->sendButton(), Qt::LeftButton); });
    QVERIFY(run.confirmShown);
    QCOMPARE(run.messages.size(), 1);
    const QString message = run.messages.front();
    QVERIFY2(message.startsWith(m_agent->address() + QStringLiteral(" did not answer the Set. | ")),
             qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("the write community may be wrong")),
             qPrintable(message));
    QVERIFY(!message.contains(wrong));
    QCOMPARE(agentText("SNMPv2-MIB::sysContact.0"), before);
    QVERIFY(logLines().back().split('\t').at(5).startsWith("no answer: "));
    QVERIFY(!readAll(orv::setLogPath()).contains(wrong.toUtf8()));
}

// An empty Community box: said at once, before any dialog, nothing sent.
void TestSetDialog::emptyCommunity() {
    useAgent(QString(), QStringLiteral("sysContact.0"));
    const SetRun run = runSet([](SetValueDialog*) {}, {});
    QVERIFY(!run.valueShown);
    QCOMPARE(run.messages,
             QStringList{"Type the community (for an SNMPv3 agent, the user) first: the values "
                         "are read with it before and after the Set. | "});
}

QTEST_MAIN(TestSetDialog)
#include "tst_setdialog.moc"
