#include "notify/NotificationCommands.h"

#include <QAction>
#include <QKeySequence>
#include <QStringList>
#include <QWidget>

#include "Strings.h"
#include "commands/CommandSet.h"
#include "notify/NotificationsWindow.h"
#include "store/RegStore.h"

namespace orv {

NotificationCommands::NotificationCommands(CommandSet& commands, const mib::MibTree& tree,
                                           QWidget* window)
    : QObject(window), m_tree(tree), m_owner(window) {
    setObjectName(QStringLiteral("NotificationCommands"));
    m_receiver.setMibTree(&m_tree);
    m_command =
        commands.add("actNotifications", QStringLiteral("&Notifications"),
                     QStringLiteral("Notifications|Shows the traps and informs that devices send."),
                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), [this] { showWindow(); });
    // Each batch is taken as a whole: one call per batch, however busy the sender.
    connect(&m_receiver, &notify::NotificationReceiver::notificationsReady, this,
            [this] { takeNotifications(); });
    connect(&m_receiver, &notify::NotificationReceiver::listeningFailed, this,
            [this](const QString& reason) {
                m_receiver.stop();
                takeNotifications();
                m_lastError = reason;
                emit listeningChanged();
            });
}

NotificationCommands::~NotificationCommands() {
    // The window goes first: it shows what this object holds.
    delete m_notificationsWindow.data();
    m_receiver.stop();
}

NotificationsWindow* NotificationCommands::window() const {
    return m_notificationsWindow.data();
}

NotificationsWindow* NotificationCommands::showWindow() {
    if (!m_notificationsWindow) {
        m_notificationsWindow = new NotificationsWindow(*this, m_owner);
        m_notificationsWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_notificationsWindow->show();
    m_notificationsWindow->raise();
    m_notificationsWindow->activateWindow();
    return m_notificationsWindow;
}

bool NotificationCommands::listen() {
    notify::ReceiverSettings settings;
    settings.port = m_port;
    settings.scope = m_loopbackOnly ? notify::ListenScope::Loopback : notify::ListenScope::All;
    m_used = true;
    m_lastError.clear();
    const bool ok = m_receiver.start(settings);
    if (!ok) {
        m_lastError = QString::fromStdString(m_receiver.lastError());
    }
    emit listeningChanged();
    return ok;
}

void NotificationCommands::stopListening() {
    m_receiver.stop();
    m_lastError.clear();
    // What came before the stop is still shown.
    takeNotifications();
    emit listeningChanged();
}

QString NotificationCommands::endpointsText() const {
    if (!m_receiver.isListening()) {
        return {};
    }
    QStringList endpoints;
    for (const std::string& endpoint : m_receiver.endpoints()) {
        endpoints << QString::fromStdString(endpoint);
    }
    return endpoints.join(QStringLiteral(", "));
}

void NotificationCommands::takeNotifications() {
    std::vector<notify::Notification> batch = m_receiver.take();
    if (batch.empty()) {
        return;
    }
    m_store.append(std::move(batch));
    emit notificationsAdded();
}

void NotificationCommands::read(const RegStore& store) {
    if (store.valueExists(str::notifyPort())) {
        m_used = true;
        const int port = store.readInteger(str::notifyPort());
        if (port >= 1 && port <= 65535) {
            m_port = static_cast<std::uint16_t>(port);
        }
    }
    if (store.valueExists(str::notifyLoopbackOnly())) {
        m_loopbackOnly = store.readBool(str::notifyLoopbackOnly());
    }
    if (store.valueExists(str::notifyListening()) && store.readBool(str::notifyListening())) {
        // A failure shows in the window when it is opened.
        listen();
    }
}

void NotificationCommands::write(RegStore& store) const {
    if (!m_used && !store.valueExists(str::notifyPort())) {
        return;
    }
    store.writeInteger(str::notifyPort(), m_port);
    store.writeBool(str::notifyLoopbackOnly(), m_loopbackOnly);
    store.writeBool(str::notifyListening(), m_receiver.isListening());
}

}  // namespace orv
