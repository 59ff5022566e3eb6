// The Notifications window against real senders: net-snmp's snmptrap and
// snmpinform send to the window's receiver on 127.0.0.1 at free high ports.
// The command, the rows and their columns (names from the MIB), the detail
// of a row, Stop, a port in use, listening while the window is closed, the
// drop counts, filter, Copy and Export, the listening state kept across a
// restart, and what a screen reader reads of the window.
#include <QtTest>

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "GuiFixture.h"
#include "MainWindow.h"
#include "ModalHelpers.h"
#include "TestAgent.h"
#include "TrapSender.h"
#include "mib/MibLoader.h"
#include "notify/NotificationCommands.h"
#include "notify/NotificationModel.h"
#include "notify/NotificationStore.h"
#include "notify/NotificationsWindow.h"
#include "widgets/StatusLine.h"

using orv::NotificationCommands;
using orv::NotificationsWindow;
using orv::test::BoundSocket;
using orv::test::GuiFixture;
using orv::test::kAuthPass;
using orv::test::kDeadlineMs;
using orv::test::kPrivPass;
using orv::test::kSenderEngine;
using orv::test::kUser;
using orv::test::ModalDriver;
using orv::test::Send;
using orv::test::SendResult;
using orv::test::Target;
using orv::test::TestAgent;
using orv::test::V3Lines;

namespace {

const QString kEnterprise = QStringLiteral("1.3.6.1.4.1.99999.1");
const QString kIfIndex3 = QStringLiteral("1.3.6.1.2.1.2.2.1.1.3");
const QString kLinkDown = QStringLiteral("1.3.6.1.6.3.1.1.5.3");
const QString kLinkUp = QStringLiteral("1.3.6.1.6.3.1.1.5.4");

// An SNMPv2c trap of `community` to the port: linkUp with ifIndex.3.
SendResult SendV2cTrap(quint16 port, const QString& community) {
    return Send(
        QStringLiteral("snmptrap"),
        {QStringLiteral("-v2c"), QStringLiteral("-c"), community, Target(port),
         QStringLiteral("4321"), kLinkUp, kIfIndex3, QStringLiteral("i"), QStringLiteral("3")});
}

QString cell(const QTableView* list, int row, int column) {
    return list->model()->index(row, column).data().toString();
}

}  // namespace

class TestNotificationsWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void modelFollowsStore_data();
    void modelFollowsStore();
    void command();
    void receivesTrapsAndInforms();
    void stopStops();
    void portInUse();
    void closedWindowKeepsListening();
    void dropsCounted();
    void filterCopyExport();
    void listeningRemembered();
    void screenReader();
    void v3Users();
    void learnEngineIds_data();
    void learnEngineIds();
    void communityFilter_data();
    void communityFilter();
    void resumeFailureShownAtOnce();
    void saveList();
    void screenReaderFocus_data();
    void screenReaderFocus();

private:
    NotificationCommands* commands() const;
    // Opens the window through its command.
    NotificationsWindow* openNotifications();
    // Listens on 127.0.0.1 and ::1 at a free port through the window.
    bool listen(NotificationsWindow* window);
    QTableView* list(NotificationsWindow* window) const;

    GuiFixture gui;
    quint16 m_port = 0;
};

void TestNotificationsWindow::initTestCase() {
    QVERIFY(gui.setUp());
    for (const char* tool : {"snmptrap", "snmpinform"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
            QSKIP(qPrintable(QStringLiteral("%1 (net-snmp) is not installed").arg(tool)));
        }
    }
    // The names come from the MIB modules: their load has ended.
    QVERIFY(QTest::qWaitFor(
        [this] { return !gui.mibLoader().isLoading() && gui.mibLoader().catalog(); }, 60000));
}

void TestNotificationsWindow::init() {
    QVERIFY(gui.openWindow());
}

void TestNotificationsWindow::cleanup() {
    gui.closeWindow();
}

NotificationCommands* TestNotificationsWindow::commands() const {
    return gui.window()->findChild<NotificationCommands*>();
}

NotificationsWindow* TestNotificationsWindow::openNotifications() {
    if (!gui.triggerAction("actNotifications")) {
        return nullptr;
    }
    auto* window = gui.window()->findChild<NotificationsWindow*>();
    if (window && !QTest::qWaitFor([window] { return window->isVisible(); }, kDeadlineMs)) {
        return nullptr;
    }
    return window;
}

QTableView* TestNotificationsWindow::list(NotificationsWindow* window) const {
    return orv::test::findByName<QTableView>(window, "lstNotifications");
}

bool TestNotificationsWindow::listen(NotificationsWindow* window) {
    auto* port = orv::test::findByName<QSpinBox>(window, "spnPort");
    auto* addresses = orv::test::findByName<QComboBox>(window, "cboAddresses");
    auto* listenButton = orv::test::findByName<QPushButton>(window, "btnListen");
    if (!port || !addresses || !listenButton) {
        return false;
    }
    addresses->setCurrentIndex(1);  // loopback only
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = TestAgent::freeUdpPort();
        port->setValue(m_port);
        listenButton->click();
        if (commands()->isListening()) {
            return window->stateText().contains(QStringLiteral("127.0.0.1:%1").arg(m_port));
        }
        qWarning("%s", qPrintable(window->stateText()));
    }
    return false;
}

void TestNotificationsWindow::modelFollowsStore_data() {
    // Batches appended in turn to a store that keeps 5; after each, the rows
    // are the store's, in its order.
    QTest::addColumn<QList<int>>("batches");
    QTest::newRow("within the limit") << QList<int>{1, 2, 2};
    QTest::newRow("oldest dropped") << QList<int>{3, 3, 1, 4};
    QTest::newRow("batch larger than the store") << QList<int>{2, 8, 1};
    QTest::newRow("first batch larger") << QList<int>{12};
    QTest::newRow("exactly full") << QList<int>{5, 5};
}

void TestNotificationsWindow::modelFollowsStore() {
    QFETCH(QList<int>, batches);
    orv::notify::NotificationStore store(5);
    orv::NotificationModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.reset(store);
    int next = 1;
    int inserted = 0;
    connect(&model, &QAbstractItemModel::rowsInserted, this, [&] { ++inserted; });
    for (int size : batches) {
        std::vector<orv::notify::Notification> batch(static_cast<std::size_t>(size));
        for (orv::notify::Notification& n : batch) {
            n.sourceAddress = "127.0.0.1";
            n.sourcePort = static_cast<std::uint16_t>(next++);
        }
        inserted = 0;
        store.append(std::move(batch));
        model.sync(store);
        QCOMPARE(inserted, 1);  // one insertion per batch
        QCOMPARE(model.rowCount(), int(store.size()));
        for (int r = 0; r < model.rowCount(); ++r) {
            QCOMPARE(model.index(r, orv::NotificationModel::Source).data().toString(),
                     QStringLiteral("127.0.0.1:%1").arg(store.at(std::size_t(r)).sourcePort));
        }
    }
    // The newest are kept.
    QCOMPARE(int(store.at(store.size() - 1).sourcePort), next - 1);
    // A cleared store is shown afresh.
    store.clear();
    store.append(orv::notify::Notification{});
    model.sync(store);
    QCOMPARE(model.rowCount(), 1);
}

void TestNotificationsWindow::command() {
    QAction* action = gui.action("actNotifications");
    QVERIFY(action);
    QCOMPARE(action->text(), QStringLiteral("&Notifications"));
    QVERIFY(gui.menu("miView")->actions().contains(action));
    const QKeySequence key(Qt::CTRL | Qt::SHIFT | Qt::Key_R);
    QCOMPARE(action->shortcut(), key);
    QCOMPARE(action->statusTip(), QStringLiteral("Shows the traps and informs that devices send."));
    for (QAction* other : gui.window()->findChildren<QAction*>()) {
        if (other != action) {
            QVERIFY2(!other->shortcuts().contains(key), qPrintable(other->objectName()));
        }
    }
    // The key opens the window; it is not modal and starts without listening.
    QTest::keyClick(gui.window(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    auto* window = gui.window()->findChild<NotificationsWindow*>();
    QVERIFY(window);
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Notifications"));
    QVERIFY(!window->isModal());
    QCOMPARE(window->stateText(), QStringLiteral("Not listening."));
    QCOMPARE(orv::test::findByName<QSpinBox>(window, "spnPort")->value(), 162);
    QVERIFY(orv::test::findByName<QPushButton>(window, "btnListen")->isEnabled());
    QVERIFY(!orv::test::findByName<QPushButton>(window, "btnStop")->isEnabled());
    QCOMPARE(window->shownCount(), 0);
}

void TestNotificationsWindow::receivesTrapsAndInforms() {
    NotificationsWindow* window = openNotifications();
    QVERIFY(window);
    QVERIFY(listen(window));
    QVERIFY(orv::test::findByName<QPushButton>(window, "btnStop")->isEnabled());
    QVERIFY(!orv::test::findByName<QPushButton>(window, "btnListen")->isEnabled());

    // SNMPv1: generic linkDown, mapped to its SNMPv2 name, and an
    // enterprise-specific trap as enterprise.0.specific.
    SendResult sent =
        Send(QStringLiteral("snmptrap"),
             {QStringLiteral("-v1"), QStringLiteral("-c"), QStringLiteral("one"), Target(m_port),
              kEnterprise, QStringLiteral("192.0.2.5"), QStringLiteral("2"), QStringLiteral("0"),
              QStringLiteral("99"), kIfIndex3, QStringLiteral("i"), QStringLiteral("3")});
    QVERIFY2(sent.ok(), qPrintable(sent.output));
    sent = Send(QStringLiteral("snmptrap"),
                {QStringLiteral("-v1"), QStringLiteral("-c"), QStringLiteral("one"), Target(m_port),
                 kEnterprise, QStringLiteral("192.0.2.5"), QStringLiteral("6"),
                 QStringLiteral("17"), QStringLiteral("99")});
    QVERIFY2(sent.ok(), qPrintable(sent.output));
    sent = SendV2cTrap(m_port, QStringLiteral("two"));
    QVERIFY2(sent.ok(), qPrintable(sent.output));
    // The inform's sender ends at once: it got its Response.
    sent = Send(QStringLiteral("snmpinform"),
                {QStringLiteral("-v2c"), QStringLiteral("-c"), QStringLiteral("three"),
                 QStringLiteral("-r"), QStringLiteral("0"), QStringLiteral("-t"),
                 QStringLiteral("5"), Target(m_port), QStringLiteral("77"), kLinkDown, kIfIndex3,
                 QStringLiteral("i"), QStringLiteral("7")});
    QVERIFY2(sent.ok(), qPrintable(sent.output));

    QTableView* rows = list(window);
    QTRY_COMPARE_WITH_TIMEOUT(window->shownCount(), 4, kDeadlineMs);
    // Newest last, each with its columns.
    const QString source = QStringLiteral("127.0.0.1:");
    QVERIFY(cell(rows, 0, 1).startsWith(source));
    QVERIFY(!cell(rows, 0, 0).isEmpty());
    QCOMPARE(cell(rows, 0, 2), QStringLiteral("SNMPv1"));
    QCOMPARE(cell(rows, 0, 3), QStringLiteral("one"));
    QCOMPARE(cell(rows, 0, 4), QStringLiteral("IF-MIB::linkDown"));
    QVERIFY2(cell(rows, 0, 5).startsWith(QStringLiteral("IF-MIB::ifIndex.3 = 3; ")),
             qPrintable(cell(rows, 0, 5)));
    // snmpTrapCommunity.0, named as far as the loaded modules go.
    QVERIFY2(cell(rows, 0, 5).contains(QStringLiteral(".18.1.4.0 = one")),
             qPrintable(cell(rows, 0, 5)));
    QVERIFY2(cell(rows, 1, 4).endsWith(QStringLiteral("99999.1.0.17")),
             qPrintable(cell(rows, 1, 4)));
    QCOMPARE(cell(rows, 2, 2), QStringLiteral("SNMPv2c"));
    QCOMPARE(cell(rows, 2, 3), QStringLiteral("two"));
    QCOMPARE(cell(rows, 2, 4), QStringLiteral("IF-MIB::linkUp"));
    QCOMPARE(cell(rows, 2, 5), QStringLiteral("IF-MIB::ifIndex.3 = 3"));
    QCOMPARE(cell(rows, 3, 2), QStringLiteral("SNMPv2c inform"));
    QCOMPARE(cell(rows, 3, 3), QStringLiteral("three"));
    QCOMPARE(cell(rows, 3, 4), QStringLiteral("IF-MIB::linkDown"));
    QCOMPARE(cell(rows, 3, 5), QStringLiteral("IF-MIB::ifIndex.3 = 7"));

    // The detail of a row: every binding as the result list renders it,
    // then what the MIB says of the notification.
    QCOMPARE(window->detailText(), QString());
    rows->setCurrentIndex(rows->model()->index(3, 0));
    const QString detail = window->detailText();
    QVERIFY2(detail.contains(QStringLiteral("SNMPv2-MIB::sysUpTime.0 = TimeTicks: 77 (")),
             qPrintable(detail));
    QVERIFY(detail.contains(
        QStringLiteral("SNMPv2-MIB::snmpTrapOID.0 = OBJECT IDENTIFIER: .1.3.6.1.6.3.1.1.5.3")));
    QVERIFY(detail.contains(QStringLiteral("IF-MIB::ifIndex.3 = INTEGER: 7")));
    QVERIFY(detail.contains(QStringLiteral("Kind: notification")));
    QVERIFY(detail.contains(QStringLiteral("A linkDown trap signifies")));
}

void TestNotificationsWindow::stopStops() {
    NotificationsWindow* window = openNotifications();
    QVERIFY(window);
    QVERIFY(listen(window));
    QVERIFY(SendV2cTrap(m_port, QStringLiteral("before")).ok());
    QTRY_COMPARE_WITH_TIMEOUT(window->shownCount(), 1, kDeadlineMs);
    orv::test::findByName<QPushButton>(window, "btnStop")->click();
    QVERIFY(!commands()->isListening());
    QCOMPARE(window->stateText(), QStringLiteral("Not listening."));
    QVERIFY(orv::test::findByName<QPushButton>(window, "btnListen")->isEnabled());
    // A trap while stopped finds no one; once listening again, the next one
    // comes after the first.
    QVERIFY(SendV2cTrap(m_port, QStringLiteral("while stopped")).ok());
    orv::test::findByName<QPushButton>(window, "btnListen")->click();
    QVERIFY2(commands()->isListening(), qPrintable(window->stateText()));
    QVERIFY(SendV2cTrap(m_port, QStringLiteral("after")).ok());
    QTRY_COMPARE_WITH_TIMEOUT(window->shownCount(), 2, kDeadlineMs);
    QCOMPARE(cell(list(window), 0, 3), QStringLiteral("before"));
    QCOMPARE(cell(list(window), 1, 3), QStringLiteral("after"));
}

void TestNotificationsWindow::portInUse() {
    NotificationsWindow* window = openNotifications();
    QVERIFY(window);
    const quint16 port = TestAgent::freeUdpPort();
    BoundSocket held(port);
    QVERIFY(held.bound());
    orv::test::findByName<QComboBox>(window, "cboAddresses")->setCurrentIndex(1);
    orv::test::findByName<QSpinBox>(window, "spnPort")->setValue(port);
    orv::test::findByName<QPushButton>(window, "btnListen")->click();
    QVERIFY(!commands()->isListening());
    const QString state = window->stateText();
    QVERIFY2(state.contains(QStringLiteral("UDP port %1 on 127.0.0.1").arg(port)),
             qPrintable(state));
    QVERIFY2(state.contains(QStringLiteral("in use by another program")), qPrintable(state));
    QVERIFY(state.contains(QStringLiteral("snmptrapd")));
    QVERIFY(orv::test::findByName<QPushButton>(window, "btnListen")->isEnabled());
    QVERIFY(!orv::test::findByName<QPushButton>(window, "btnStop")->isEnabled());
}

void TestNotificationsWindow::closedWindowKeepsListening() {
    QPointer<NotificationsWindow> window = openNotifications();
    QVERIFY(window);
    QVERIFY(listen(window));
    QVERIFY(SendV2cTrap(m_port, QStringLiteral("open")).ok());
    QTRY_COMPARE_WITH_TIMEOUT(window->shownCount(), 1, kDeadlineMs);
    orv::test::findByName<QPushButton>(window, "btnClose")->click();
    QTRY_VERIFY(window.isNull());
    QVERIFY(commands()->isListening());
    QVERIFY(SendV2cTrap(m_port, QStringLiteral("closed")).ok());
    QTRY_COMPARE_WITH_TIMEOUT(commands()->store().size(), std::size_t(2), kDeadlineMs);
    // Opened again: what came while it was closed is there, and it still listens.
    window = openNotifications();
    QVERIFY(window);
    QCOMPARE(window->shownCount(), 2);
    QCOMPARE(cell(list(window), 1, 3), QStringLiteral("closed"));
    QVERIFY(window->stateText().contains(QStringLiteral("Listening on 127.0.0.1:%1").arg(m_port)));
    QVERIFY(!orv::test::findByName<QSpinBox>(window, "spnPort")->isEnabled());
}

void TestNotificationsWindow::dropsCounted() {
    NotificationsWindow* window = openNotifications();
    QVERIFY(window);
    QVERIFY(listen(window));
    QVERIFY(window->dropsText().contains(QStringLiteral("0 not decodable")));
    // A datagram of a huge length that is not there.
    const char garbage[] = "\x30\x84\xff\xff\xff\xff\x02\x01";
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const ssize_t sent = sendto(fd, garbage, sizeof garbage - 1, 0,
                                reinterpret_cast<const sockaddr*>(&address), sizeof address);
    close(fd);
    QCOMPARE(sent, ssize_t(sizeof garbage - 1));
    QTRY_VERIFY_WITH_TIMEOUT(window->dropsText().contains(QStringLiteral("1 not decodable")),
                             kDeadlineMs);
    QCOMPARE(window->shownCount(), 0);
    QVERIFY(window->dropsText().contains(QStringLiteral("0 oldest, to keep at most 100000.")));
}

void TestNotificationsWindow::filterCopyExport() {
    NotificationsWindow* window = openNotifications();
    QVERIFY(window);
    QVERIFY(listen(window));
    QVERIFY(SendV2cTrap(m_port, QStringLiteral("alpha")).ok());
    QVERIFY(SendV2cTrap(m_port, QStringLiteral("=beta")).ok());
    QTRY_COMPARE_WITH_TIMEOUT(window->shownCount(), 2, kDeadlineMs);

    // The filter: text in any column, any letter case.
    auto* filter = orv::test::findByName<QLineEdit>(window, "edtFilter");
    QTest::keyClicks(filter, QStringLiteral("BETA"));
    QCOMPARE(window->shownCount(), 1);
    QCOMPARE(cell(list(window), 0, 3), QStringLiteral("=beta"));
    filter->clear();
    QCOMPARE(window->shownCount(), 2);
    QTest::keyClicks(filter, QStringLiteral("ifIndex.3 = 3"));
    QCOMPARE(window->shownCount(), 2);
    filter->setText(QStringLiteral("nothing like it"));
    QCOMPARE(window->shownCount(), 0);
    filter->clear();

    // Copy: the selected rows, tab-separated.
    QTableView* rows = list(window);
    rows->selectRow(1);
    orv::test::findByName<QPushButton>(window, "btnCopy")->click();
    const QString copied = QApplication::clipboard()->text();
    QCOMPARE(copied.count(QLatin1Char('\n')), 1);
    const QStringList fields = copied.trimmed().split(QLatin1Char('\t'));
    QCOMPARE(fields.size(), 6);
    QCOMPARE(fields[3], QStringLiteral("=beta"));
    QCOMPARE(fields[4], QStringLiteral("IF-MIB::linkUp"));

    // Ctrl+C in the list does the same.
    QApplication::clipboard()->clear();
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), copied);

    // Export: the rows shown, as CSV, through the file dialog.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("traps.csv"));
    {
        ModalDriver driver(false);
        driver.add(orv::test::chooseFile(path));
        orv::test::findByName<QPushButton>(window, "btnExport")->click();
        QCOMPARE(driver.seen(), 1);
        QVERIFY(driver.unexpected.isEmpty());
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 4);  // header, two rows, nothing after the last CR LF
    QCOMPARE(lines[0], QByteArray("Time,Source,Version,Community/User,Notification,Bindings\r"));
    QVERIFY(lines[1].contains(",SNMPv2c,alpha,IF-MIB::linkUp,IF-MIB::ifIndex.3 = 3\r"));
    // A field a spreadsheet would take for a formula is kept as text.
    QVERIFY2(lines[2].contains(",SNMPv2c,'=beta,IF-MIB::linkUp,"), lines[2].constData());

    // A file that cannot be written: said in a message box, nothing written.
    orv::test::MessageCatcher catcher;
    QVERIFY(!window->exportTo(dir.filePath(QStringLiteral("no such folder/x.csv"))));
    QCOMPARE(catcher.messages.size(), 1);
    QVERIFY(catcher.messages[0].isErrorBox());
}

void TestNotificationsWindow::listeningRemembered() {
    NotificationsWindow* window = openNotifications();
    QVERIFY(window);
    QVERIFY(listen(window));
    const quint16 port = m_port;

    // A restart: the new main window listens again on the same port.
    QVERIFY(gui.openWindow(true));
    QVERIFY(commands()->isListening());
    QCOMPARE(commands()->port(), port);
    QVERIFY(commands()->loopbackOnly());
    QFile store(gui.storePath());
    QVERIFY(store.open(QIODevice::ReadOnly));
    const QByteArray stored = store.readAll();
    QVERIFY(stored.contains("NotifyPort"));
    QVERIFY(stored.contains("NotifyListening"));
    QVERIFY(SendV2cTrap(port, QStringLiteral("after restart")).ok());
    window = openNotifications();
    QVERIFY(window);
    QCOMPARE(orv::test::findByName<QSpinBox>(window, "spnPort")->value(), int(port));
    QCOMPARE(orv::test::findByName<QComboBox>(window, "cboAddresses")->currentIndex(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(window->shownCount(), 1, kDeadlineMs);
    QCOMPARE(cell(list(window), 0, 3), QStringLiteral("after restart"));

    // Stopped at exit: not listening after the next start.
    orv::test::findByName<QPushButton>(window, "btnStop")->click();
    QVERIFY(gui.openWindow(true));
    QVERIFY(!commands()->isListening());
    QCOMPARE(commands()->port(), port);
}

void TestNotificationsWindow::screenReader() {
    NotificationsWindow* window = openNotifications();
    QVERIFY(window);
    QVERIFY(listen(window));
    QVERIFY(SendV2cTrap(m_port, QStringLiteral("read")).ok());
    QTRY_COMPARE_WITH_TIMEOUT(window->shownCount(), 1, kDeadlineMs);

    const std::pair<const char*, QString> named[] = {
        {"spnPort", QStringLiteral("Port")},
        {"cboAddresses", QStringLiteral("Addresses")},
        {"edtFilter", QStringLiteral("Filter")},
        {"memDetail", QStringLiteral("Detail")},
        {"lstNotifications", QStringLiteral("Notifications")},
        {"btnListen", QStringLiteral("Listen")},
        {"btnStop", QStringLiteral("Stop")},
    };
    for (const auto& [name, expected] : named) {
        QWidget* widget = orv::test::findByName<QWidget>(window, name);
        QVERIFY2(widget, name);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        QVERIFY2(iface, name);
        QCOMPARE(iface->text(QAccessible::Name), expected);
    }
    // The state line is read as it is shown.
    QAccessibleInterface* state =
        QAccessible::queryAccessibleInterface(orv::test::findByName<QWidget>(window, "lblState"));
    QVERIFY(state->text(QAccessible::Name).startsWith(QStringLiteral("Listening on ")));

    // The list through the table interface: headers and cells.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list(window));
    QVERIFY(iface);
    QAccessibleTableInterface* table = iface->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->columnCount(), 6);
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->columnDescription(4), QStringLiteral("Notification"));
    QAccessibleInterface* name = table->cellAt(0, 4);
    QVERIFY(name);
    QCOMPARE(name->text(QAccessible::Name), QStringLiteral("IF-MIB::linkUp"));
    QCOMPARE(table->cellAt(0, 3)->text(QAccessible::Name), QStringLiteral("read"));
}

void TestNotificationsWindow::v3Users() {
    NotificationsWindow* window = openNotifications();
    QVERIFY(window);
    QVERIFY(listen(window));

    // The dialog: fields named by their labels; a passphrase too short is
    // refused in words and the dialog stays; then the user is taken.
    QStringList refusals;
    QPointer<QDialog> users;
    const auto field = [&users](const char* name) {
        return orv::test::findByName<QWidget>(users.data(), name);
    };
    ModalDriver driver(false);
    driver.add([&](QWidget* w) {
        users = qobject_cast<QDialog*>(w);
        QVERIFY(users);
        const std::pair<const char*, QString> named[] = {
            {"edtUser", QStringLiteral("User")},
            {"cboAuthProtocol", QStringLiteral("Authentication protocol")},
            {"edtAuthPassphrase", QStringLiteral("Authentication passphrase")},
            {"cboPrivProtocol", QStringLiteral("Privacy protocol")},
            {"edtPrivPassphrase", QStringLiteral("Privacy passphrase")},
            {"edtEngineId", QStringLiteral("Engine ID")},
        };
        for (const auto& [name, expected] : named) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(field(name));
            QVERIFY2(iface, name);
            QCOMPARE(iface->text(QAccessible::Name), expected);
        }
        auto* learn = orv::test::findByName<QCheckBox>(users.data(), "chkLearnEngineIds");
        QVERIFY(learn);
        QCOMPARE(learn->text(), QStringLiteral("&Learn engine IDs from first traps"));
        QTest::keyClicks(field("edtUser"), kUser);
        auto* auth = qobject_cast<QComboBox*>(field("cboAuthProtocol"));
        auth->setCurrentIndex(auth->findText(QStringLiteral("SHA-256")));
        auto* priv = qobject_cast<QComboBox*>(field("cboPrivProtocol"));
        priv->setCurrentIndex(priv->findText(QStringLiteral("AES")));
        QTest::keyClicks(field("edtAuthPassphrase"), QStringLiteral("short"));
        QTest::keyClicks(field("edtPrivPassphrase"), kPrivPass);
        QTest::keyClicks(field("edtEngineId"), kSenderEngine);
        QMetaObject::invokeMethod(users.data(), "accept", Qt::QueuedConnection);
    });
    driver.add([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        refusals << box->text();
        box->accept();
        QVERIFY(users && users->isVisible());
        auto* edit = qobject_cast<QLineEdit*>(field("edtAuthPassphrase"));
        edit->clear();
        QTest::keyClicks(edit, kAuthPass);
        QMetaObject::invokeMethod(users.data(), "accept", Qt::QueuedConnection);
    });
    orv::test::findByName<QPushButton>(window, "btnUsers")->click();
    QCOMPARE(driver.seen(), 2);
    QVERIFY(driver.unexpected.isEmpty());
    QCOMPARE(refusals, QStringList{QStringLiteral(
                           "The authentication passphrase of trapper is shorter than 8 bytes.")});
    QCOMPARE(commands()->users().size(), std::size_t(1));
    QVERIFY(commands()->isListening());

    // An authPriv trap of the user from its engine is shown; one with a
    // wrong passphrase is counted, not shown.
    const QStringList trap{QStringLiteral("-v3"),
                           QStringLiteral("-e"),
                           kSenderEngine,
                           Target(m_port),
                           QStringLiteral("5"),
                           kLinkUp,
                           kIfIndex3,
                           QStringLiteral("i"),
                           QStringLiteral("3")};
    SendResult sent = Send(QStringLiteral("snmptrap"), trap, V3Lines(kAuthPass));
    QVERIFY2(sent.ok(), qPrintable(sent.output));
    QTRY_COMPARE_WITH_TIMEOUT(window->shownCount(), 1, kDeadlineMs);
    QCOMPARE(cell(list(window), 0, 2), QStringLiteral("SNMPv3"));
    QCOMPARE(cell(list(window), 0, 3), kUser);
    QCOMPARE(cell(list(window), 0, 4), QStringLiteral("IF-MIB::linkUp"));
    sent = Send(QStringLiteral("snmptrap"), trap, V3Lines(QStringLiteral("not the passphrase")));
    QVERIFY2(sent.ok(), qPrintable(sent.output));
    QTRY_VERIFY_WITH_TIMEOUT(window->dropsText().contains(QStringLiteral("1 wrong digest")),
                             kDeadlineMs);
    QCOMPARE(window->shownCount(), 1);

    // At the next start the user is there, its passphrases are not: none
    // were written to the store file.
    QVERIFY(gui.openWindow(true));
    QFile store(gui.storePath());
    QVERIFY(store.open(QIODevice::ReadOnly));
    const QByteArray stored = store.readAll();
    QVERIFY(stored.contains(kUser.toUtf8()));
    QVERIFY(!stored.contains(kAuthPass.toUtf8()));
    QVERIFY(!stored.contains(kPrivPass.toUtf8()));
    QVERIFY(!stored.contains("short"));
    QCOMPARE(commands()->users().size(), std::size_t(1));
    QCOMPARE(commands()->users()[0].credentials.securityName, kUser.toStdString());
    QCOMPARE(commands()->users()[0].engineIds.size(), std::size_t(1));
    QVERIFY(commands()->users()[0].credentials.authPassphrase.empty());
    QVERIFY(commands()->isListening());
    window = openNotifications();
    QVERIFY(window);
    QVERIFY2(window->stateText().contains(
                 QStringLiteral("Not for the SNMPv3 users trapper: their passphrases")),
             qPrintable(window->stateText()));
}

void TestNotificationsWindow::learnEngineIds_data() {
    QTest::addColumn<bool>("learn");
    QTest::newRow("learnt") << true;
    QTest::newRow("not learnt") << false;
}

void TestNotificationsWindow::learnEngineIds() {
    // A user without the sender's engine ID: its first trap teaches the
    // engine when the user allows it; otherwise it is an unknown user's.
    QFETCH(bool, learn);
    NotificationsWindow* window = openNotifications();
    QVERIFY(window);
    QVERIFY(listen(window));
    orv::notify::TrapUser user;
    user.credentials.version = orv::snmp::Version::V3;
    user.credentials.securityName = kUser.toStdString();
    user.credentials.securityLevel = orv::snmp::SecurityLevel::AuthPriv;
    user.credentials.authProtocol = orv::snmp::AuthProtocol::Sha256;
    user.credentials.authPassphrase = orv::snmp::Secret(kAuthPass.toStdString());
    user.credentials.privProtocol = orv::snmp::PrivProtocol::Aes;
    user.credentials.privPassphrase = orv::snmp::Secret(kPrivPass.toStdString());
    commands()->setUsers({user}, learn);
    QVERIFY2(commands()->isListening(), qPrintable(window->stateText()));
    const SendResult sent =
        Send(QStringLiteral("snmptrap"),
             {QStringLiteral("-v3"), QStringLiteral("-e"), kSenderEngine, Target(m_port),
              QStringLiteral("5"), kLinkUp, kIfIndex3, QStringLiteral("i"), QStringLiteral("3")},
             V3Lines(kAuthPass));
    QVERIFY2(sent.ok(), qPrintable(sent.output));
    if (learn) {
        QTRY_COMPARE_WITH_TIMEOUT(window->shownCount(), 1, kDeadlineMs);
        QCOMPARE(cell(list(window), 0, 3), kUser);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(window->dropsText().contains(QStringLiteral("1 unknown user")),
                                 kDeadlineMs);
        QCOMPARE(window->shownCount(), 0);
    }
}

void TestNotificationsWindow::communityFilter_data() {
    // The communities as typed; a trap of each community sent, and whether it is listed.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QList<bool>>("listed");
    QTest::newRow("empty: every community")
        << QString() << QStringList{"public", "other"} << QList<bool>{true, true};
    QTest::newRow("commas") << QStringLiteral("allowed,second")
                            << QStringList{"allowed", "refused", "second"}
                            << QList<bool>{true, false, true};
    QTest::newRow("spaces and commas")
        << QStringLiteral("  allowed ,  second  ") << QStringList{"refused", "second", "Allowed"}
        << QList<bool>{false, true, false};
}

// The Communities setting: only SNMPv1 and SNMPv2c notifications of the
// communities typed are listed; the others are counted as bad community.
// The setting is kept in the store and shown again after a restart.
void TestNotificationsWindow::communityFilter() {
    QFETCH(QString, typed);
    QFETCH(QStringList, sent);
    QFETCH(QList<bool>, listed);
    NotificationsWindow* window = openNotifications();
    QVERIFY(window);
    auto* communities = orv::test::findByName<QLineEdit>(window, "edtCommunities");
    QVERIFY(communities);
    QCOMPARE(QAccessible::queryAccessibleInterface(communities)->text(QAccessible::Name),
             QStringLiteral("Communities"));
    QTest::keyClicks(communities, typed);
    QVERIFY(listen(window));
    // Taken at Listen: not to be changed while listening.
    QVERIFY(!communities->isEnabled());

    QStringList expected;
    int refused = 0;
    for (int i = 0; i < sent.size(); ++i) {
        const SendResult result = SendV2cTrap(m_port, sent[i]);
        QVERIFY2(result.ok(), qPrintable(result.output));
        if (listed[i]) {
            expected << sent[i];
        } else {
            ++refused;
        }
        // One at a time: each is listed or counted before the next goes.
        QTRY_VERIFY_WITH_TIMEOUT(window->shownCount() == expected.size() &&
                                     window->dropsText().startsWith(
                                         QStringLiteral("Dropped: %1 bad community,").arg(refused)),
                                 kDeadlineMs);
    }
    for (int r = 0; r < expected.size(); ++r) {
        QCOMPARE(cell(list(window), r, 3), expected[r]);
    }

    // Kept across a restart, and in effect again at once.
    QVERIFY(gui.openWindow(true));
    QVERIFY(commands()->isListening());
    QCOMPARE(commands()->communities(), typed);
    window = openNotifications();
    QVERIFY(window);
    QCOMPARE(orv::test::findByName<QLineEdit>(window, "edtCommunities")->text(), typed);
    if (!listed.contains(false)) {
        return;
    }
    const QString refusedCommunity = sent[int(listed.indexOf(false))];
    QVERIFY(SendV2cTrap(m_port, refusedCommunity).ok());
    QTRY_VERIFY_WITH_TIMEOUT(
        window->dropsText().startsWith(QStringLiteral("Dropped: 1 bad community,")), kDeadlineMs);
    QCOMPARE(window->shownCount(), 0);
}

// Listening was on at the last exit and the port is taken by another
// program at the next start: the main window's status line says so at once,
// before the Notifications window is opened; the window gives the whole reason.
void TestNotificationsWindow::resumeFailureShownAtOnce() {
    NotificationsWindow* window = openNotifications();
    QVERIFY(window);
    QVERIFY(listen(window));
    const quint16 port = m_port;
    gui.closeWindow();
    BoundSocket held(port);
    QVERIFY(held.bound());

    QVERIFY(gui.openWindow(true));
    QVERIFY(!commands()->isListening());
    QVERIFY(!gui.window()->findChild<NotificationsWindow*>());
    const QString expected =
        QStringLiteral(
            "Listening for notifications did not resume: UDP port %1 on 127.0.0.1 is in use by "
            "another program, such as snmptrapd.")
            .arg(port);
    QTRY_VERIFY2(gui.statusLine()->shownText().startsWith(expected),
                 qPrintable(gui.statusLine()->shownText()));
    // What a screen reader reads of the status line.
    QVERIFY(gui.statusLine()->accessibleDescription().startsWith(expected));

    window = openNotifications();
    QVERIFY(window);
    QVERIFY2(window->stateText().contains(QStringLiteral("in use by another program")),
             qPrintable(window->stateText()));
    QVERIFY(orv::test::findByName<QPushButton>(window, "btnListen")->isEnabled());
}

// Save: the rows shown, each with every binding on a line of its own, as a
// text file; from the button or Ctrl+S; ".txt" added as the results file's
// rule adds ".orv"; a file replaced as a whole; a file that cannot be
// written said in a message box.
void TestNotificationsWindow::saveList() {
    NotificationsWindow* window = openNotifications();
    QVERIFY(window);
    QVERIFY(listen(window));
    QVERIFY(SendV2cTrap(m_port, QStringLiteral("first")).ok());
    QVERIFY(SendV2cTrap(m_port, QStringLiteral("second")).ok());
    QTRY_COMPARE_WITH_TIMEOUT(window->shownCount(), 2, kDeadlineMs);
    auto* save = orv::test::findByName<QPushButton>(window, "btnSave");
    QVERIFY(save);
    QCOMPARE(save->text(), QStringLiteral("Sa&ve..."));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto readLines = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().split('\n') : QList<QByteArray>();
    };
    {
        ModalDriver driver(false);
        driver.add(orv::test::chooseFile(dir.filePath(QStringLiteral("traps"))));
        save->click();
        QCOMPARE(driver.seen(), 1);
        QVERIFY(driver.unexpected.isEmpty());
    }
    const QString path = dir.filePath(QStringLiteral("traps.txt"));
    QList<QByteArray> lines = readLines(path);
    // Each row: its columns but the bindings, then sysUpTime.0, snmpTrapOID.0
    // and ifIndex.3, each as a results file writes a row; nothing after the
    // last CR LF.
    QCOMPARE(lines.size(), 2 * 4 + 1);
    QVERIFY(lines.last().isEmpty());
    for (int r = 0; r < 2; ++r) {
        const QList<QByteArray>& row = lines;
        const int at = 4 * r;
        const QByteArray head = cell(list(window), r, 0).toUtf8() + '\t' +
                                cell(list(window), r, 1).toUtf8() + "\tSNMPv2c\t" +
                                (r == 0 ? "first" : "second") + "\tIF-MIB::linkUp\r";
        QCOMPARE(row[at], head);
        QVERIFY2(row[at + 1].startsWith(
                     "\t.1.3.6.1.2.1.1.3.0 = SNMPv2-MIB::sysUpTime.0 = TimeTicks = 4321 ("),
                 row[at + 1].constData());
        QCOMPARE(row[at + 2], QByteArray("\t.1.3.6.1.6.3.1.1.4.1.0 = SNMPv2-MIB::snmpTrapOID.0 = "
                                         "OBJECT IDENTIFIER = .1.3.6.1.6.3.1.1.5.4\r"));
        QCOMPARE(row[at + 3],
                 QByteArray("\t.1.3.6.1.2.1.2.2.1.1.3 = IF-MIB::ifIndex.3 = INTEGER = 3\r"));
    }

    // Ctrl+S, with the filter on: the rows shown only.
    orv::test::findByName<QLineEdit>(window, "edtFilter")->setText(QStringLiteral("second"));
    QCOMPARE(window->shownCount(), 1);
    const QString filtered = dir.filePath(QStringLiteral("filtered.txt"));
    // (The file dialog would offer the last file, which it selects once it
    // has read the folder, over the name the test types.)
    QVERIFY(QFile::remove(path));
    {
        ModalDriver driver(false);
        driver.add(orv::test::chooseFile(filtered));
        QVERIFY(orv::test::giveKeyboard(window));
        list(window)->setFocus();
        QTest::keyClick(list(window), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(driver.seen(), 1);
        QVERIFY(driver.unexpected.isEmpty());
    }
    lines = readLines(filtered);
    QCOMPARE(lines.size(), 4 + 1);
    QVERIFY(lines[0].contains("\tsecond\t"));
    // An existing file is replaced as a whole.
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(10000, 'x'));
    }
    QVERIFY(window->saveTo(path));
    QCOMPARE(readLines(path), lines);

    // A file that cannot be written: the reason in a message box; the
    // file of the last save stays as it was.
    orv::test::MessageCatcher catcher;
    QVERIFY(!window->saveTo(dir.filePath(QStringLiteral("no such folder/x.txt"))));
    QCOMPARE(catcher.messages.size(), 1);
    QVERIFY(catcher.messages[0].isErrorBox());
    QVERIFY2(catcher.texts().join(QString()).contains(QStringLiteral("Invalid filename")),
             qPrintable(catcher.texts().join(QLatin1Char('|'))));
    QCOMPARE(readLines(path), lines);
}

void TestNotificationsWindow::screenReaderFocus_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("listening");
    for (const char* name :
         {"spnPort", "cboAddresses", "edtCommunities", "btnListen", "btnUsers", "edtFilter",
          "lstNotifications", "memDetail", "btnCopy", "btnExport", "btnSave", "btnClose"}) {
        QTest::newRow(name) << QString::fromLatin1(name) << false;
    }
    // Enabled while listening only.
    QTest::newRow("btnStop") << QStringLiteral("btnStop") << true;
}

// A screen reader or voice control asks for a control of the window
// (QAccessibleActionInterface's setFocusAction, AT-SPI's grabFocus): the
// control takes the keyboard, from wherever it was.
void TestNotificationsWindow::screenReaderFocus() {
    QFETCH(QString, control);
    QFETCH(bool, listening);
    NotificationsWindow* window = openNotifications();
    QVERIFY(window);
    if (listening) {
        QVERIFY(listen(window));
    }
    QVERIFY(orv::test::giveKeyboard(window));
    auto* widget = orv::test::findByName<QWidget>(window, control.toLatin1().constData());
    QVERIFY(widget);
    QVERIFY(widget->isEnabled());
    // Away first: the close button, or the filter for the close button itself.
    QWidget* away = orv::test::findByName<QWidget>(
        window, control == QLatin1String("btnClose") ? "edtFilter" : "btnClose");
    orv::test::checkFocusWhenAsked(widget, away);
}

QTEST_MAIN(TestNotificationsWindow)
#include "tst_notificationswindow.moc"
