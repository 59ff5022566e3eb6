#include "notify/NotificationCommands.h"

#include <QAction>
#include <QKeySequence>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

#include <algorithm>

#include "Strings.h"
#include "commands/CommandSet.h"
#include "notify/NotificationsWindow.h"
#include "store/RegStore.h"

namespace orv {

namespace {

// A user as the store keeps it, without its passphrases: the name, the
// security level, the protocols and the engine IDs (hex, separated by
// commas), separated by tabs. A user name holds no tab.
QString userText(const notify::TrapUser& user) {
    const snmp::SessionOptions& c = user.credentials;
    QStringList engines;
    for (const std::string& id : user.engineIds) {
        engines << QString::fromStdString(notify::engineIdToHex(id));
    }
    return QStringList{QString::fromStdString(c.securityName),
                       QString::fromLatin1(snmp::securityLevelName(c.securityLevel)),
                       QString::fromLatin1(snmp::authProtocolName(c.authProtocol)),
                       QString::fromLatin1(snmp::privProtocolName(c.privProtocol)),
                       engines.join(QLatin1Char(','))}
        .join(QLatin1Char('\t'));
}

// Nothing when the text is no user: the store was changed by hand.
bool userFromText(const QString& text, notify::TrapUser& user) {
    const QStringList fields = text.split(QLatin1Char('\t'));
    if (fields.size() != 5 || fields[0].isEmpty()) {
        return false;
    }
    const auto level = snmp::securityLevelFromName(fields[1].toStdString());
    const auto auth = snmp::authProtocolFromName(fields[2].toStdString());
    const auto priv = snmp::privProtocolFromName(fields[3].toStdString());
    if (!level || !auth || !priv) {
        return false;
    }
    user.credentials.version = snmp::Version::V3;
    user.credentials.securityName = fields[0].toStdString();
    user.credentials.securityLevel = *level;
    user.credentials.authProtocol = *auth;
    user.credentials.privProtocol = *priv;
    for (const QString& hex : fields[4].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        std::string id;
        if (notify::engineIdFromHex(hex.toStdString(), id)) {
            user.engineIds.push_back(std::move(id));
        }
    }
    return true;
}

}  // namespace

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
    settings.learnEngineIds = m_learnEngineIds;
    settings.communities = communityList(m_communities);
    const QStringList incomplete = usersWithoutPassphrases();
    for (const notify::TrapUser& user : m_users) {
        if (!incomplete.contains(QString::fromStdString(user.credentials.securityName))) {
            settings.users.push_back(user);
        }
    }
    m_used = true;
    m_lastError.clear();
    const bool ok = m_receiver.start(settings);
    if (!ok) {
        m_lastError = QString::fromStdString(m_receiver.lastError());
    }
    emit listeningChanged();
    return ok;
}

std::vector<std::string> NotificationCommands::communityList(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    std::vector<std::string> communities;
    for (const QString& community : text.split(separators, Qt::SkipEmptyParts)) {
        const std::string bytes = community.toStdString();
        if (std::find(communities.begin(), communities.end(), bytes) == communities.end()) {
            communities.push_back(bytes);
        }
    }
    return communities;
}

void NotificationCommands::stopListening() {
    m_receiver.stop();
    m_lastError.clear();
    // What came before the stop is still shown.
    takeNotifications();
    emit listeningChanged();
}

void NotificationCommands::setUsers(std::vector<notify::TrapUser> users, bool learnEngineIds) {
    m_users = std::move(users);
    m_learnEngineIds = learnEngineIds;
    m_used = true;
    if (m_receiver.isListening()) {
        listen();
    }
}

QStringList NotificationCommands::usersWithoutPassphrases() const {
    QStringList names;
    for (const notify::TrapUser& user : m_users) {
        const snmp::SessionOptions& c = user.credentials;
        const bool auth = c.securityLevel != snmp::SecurityLevel::NoAuthNoPriv;
        const bool priv = c.securityLevel == snmp::SecurityLevel::AuthPriv;
        if ((auth && c.authPassphrase.empty()) || (priv && c.privPassphrase.empty())) {
            names << QString::fromStdString(c.securityName);
        }
    }
    return names;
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
    if (store.valueExists(str::notifyCommunities())) {
        m_communities = store.readString(str::notifyCommunities());
    }
    if (store.valueExists(str::notifyLearnEngineIds())) {
        m_learnEngineIds = store.readBool(str::notifyLearnEngineIds());
    }
    m_users.clear();
    const int count =
        store.valueExists(str::notifyUserCount()) ? store.readInteger(str::notifyUserCount()) : 0;
    for (int i = 0; i < count && store.valueExists(str::notifyUser(i)); ++i) {
        notify::TrapUser user;
        if (userFromText(store.readString(str::notifyUser(i)), user)) {
            m_users.push_back(std::move(user));
        }
    }
    if (store.valueExists(str::notifyListening()) && store.readBool(str::notifyListening()) &&
        !listen()) {
        // Said at once, not only when the window is opened.
        emit resumeFailed(QStringLiteral("Listening for notifications did not resume: ") +
                          m_lastError.simplified());
    }
}

void NotificationCommands::write(RegStore& store) const {
    if (!m_used && !store.valueExists(str::notifyPort())) {
        return;
    }
    store.writeInteger(str::notifyPort(), m_port);
    store.writeBool(str::notifyLoopbackOnly(), m_loopbackOnly);
    store.writeBool(str::notifyListening(), m_receiver.isListening());
    store.writeString(str::notifyCommunities(), m_communities);
    store.writeBool(str::notifyLearnEngineIds(), m_learnEngineIds);
    // The users without their passphrases; values past the count are not read.
    int i = 0;
    for (const notify::TrapUser& user : m_users) {
        store.writeString(str::notifyUser(i++), userText(user));
    }
    store.writeInteger(str::notifyUserCount(), i);
}

}  // namespace orv
