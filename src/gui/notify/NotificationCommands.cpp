/*
 * Runs the SNMP notification receiver for the GUI. Settings wait in members until listen()
 * assembles them for the receiver; batches it announces are moved into m_store, and signals tell
 * the views. Users take a path of their own: setUsers() settles the keyring first, then the
 * members, then restarts a running receiver, while read() rebuilds them from the store and adds
 * their passphrases before listening resumes. m_used decides whether write() has anything to put
 * into a store that holds no port yet.
 */
#include "notify/NotificationCommands.h"

#include <QAction>
#include <QKeySequence>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <optional>

#include "Strings.h"
#include "agents/PassphraseStore.h"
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
    // Five fields joined by four tabs, in the order in which userFromText() reads them back by
    // index. Without engine IDs the last field is empty, but its tab stays.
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
    // split() keeps empty parts here, so a user without engine IDs still gives five fields.
    if (fields.size() != 5 || fields[0].isEmpty()) {
        return false;
    }
    const auto level = snmp::securityLevelFromName(fields[1].toStdString());
    const auto auth = snmp::authProtocolFromName(fields[2].toStdString());
    const auto priv = snmp::privProtocolFromName(fields[3].toStdString());
    // All three names must be known before anything is put into `user`, so a refused text leaves
    // it untouched.
    if (!level || !auth || !priv) {
        return false;
    }
    user.credentials.version = snmp::Version::V3;
    user.credentials.securityName = fields[0].toStdString();
    user.credentials.securityLevel = *level;
    user.credentials.authProtocol = *auth;
    user.credentials.privProtocol = *priv;
    // Empty parts are skipped, since splitting an empty field would otherwise give one empty ID.
    // An ID that does not convert is left out alone; the user is kept with the others.
    for (const QString& hex : fields[4].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        std::string id;
        if (notify::engineIdFromHex(hex.toStdString(), id)) {
            user.engineIds.push_back(std::move(id));
        }
    }
    return true;
}

bool hasAuthentication(const notify::TrapUser& user) {
    return user.credentials.securityLevel != snmp::SecurityLevel::NoAuthNoPriv;
}

}  // namespace

NotificationCommands::NotificationCommands(CommandSet& commands, const mib::MibTree& tree,
                                           QWidget* window)
    : QObject(window), m_tree(tree), m_owner(window) {
    setObjectName(QStringLiteral("NotificationCommands"));
    m_receiver.setMibTree(&m_tree);
    // A child of this object, so it is freed by the QObject base, after the destructor's body has
    // run.
    m_passphrases = new PassphraseStore(this);
    m_command =
        commands.add("actNotifications", QStringLiteral("&Notifications"),
                     QStringLiteral("Notifications|Shows the traps and informs that devices send."),
                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), [this] { showWindow(); });
    // Each batch is taken as a whole: one call per batch, however busy the sender.
    connect(&m_receiver, &notify::NotificationReceiver::notificationsReady, this,
            [this] { takeNotifications(); });
    connect(&m_receiver, &notify::NotificationReceiver::listeningFailed, this,
            [this](const QString& reason) {
                // Queued: listening may have been started again since, and
                // that session is not the one that failed.
                if (m_receiver.isListening()) {
                    return;
                }
                // The same order as in stopListening(): stop, take what is still waiting, then
                // announce. The reason is set before the signal, so that a slot that asks
                // lastError() finds it.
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
    // Closing the window deletes it and turns the QPointer null, so the next call makes a new one.
    // While it is open, the same window is brought to the front.
    if (!m_notificationsWindow) {
        m_notificationsWindow = new NotificationsWindow(*this, m_owner);
        m_notificationsWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_notificationsWindow->show();
    m_notificationsWindow->raise();
    m_notificationsWindow->activateWindow();
    return m_notificationsWindow;
}

// Builds the settings anew from the members at each call. It may be called while the receiver
// runs, as setUsers() does to apply a new list.
bool NotificationCommands::listen() {
    notify::ReceiverSettings settings;
    settings.port = m_port;
    settings.scope = m_loopbackOnly ? notify::ListenScope::Loopback : notify::ListenScope::All;
    settings.learnEngineIds = m_learnEngineIds;
    settings.communities = communityList(m_communities);
    // Users lacking a passphrase that their level needs are left out, so that the others are still
    // received. The match is by user name.
    const QStringList incomplete = usersWithoutPassphrases();
    for (const notify::TrapUser& user : m_users) {
        if (!incomplete.contains(QString::fromStdString(user.credentials.securityName))) {
            settings.users.push_back(user);
        }
    }
    // Set before the outcome is known: settings whose start failed are kept by write() too.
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
    // A run of commas and white space is one separator: "public, lab,,public" gives public and
    // lab. The first of equal names keeps its place, and letter case counts. Text made of
    // separators alone gives an empty list, the same as no text.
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
    // A reason left by an earlier attempt would otherwise still be shown after a deliberate stop.
    m_lastError.clear();
    // What came before the stop is still shown.
    takeNotifications();
    emit listeningChanged();
}

// User "ops" gives the first line and then 6f7073, while "Ops" gives 4f7073. Saving, loading and
// removing all look entries up by this text, so changing its form would lose touch with those
// already saved.
QString NotificationCommands::keyringText(const std::string& userName) {
    return QStringLiteral("notify user\n") +
           QString::fromLatin1(QByteArray::fromStdString(userName).toHex());
}

bool NotificationCommands::keyringAvailable() {
    return m_passphrases->keyringAvailable();
}

QString NotificationCommands::keyringProblem() const {
    return m_passphrases->keyringProblem();
}

// The members are assigned only after the keyring steps have succeeded. That order also matters to
// the removal below, which needs the old list in m_users.
bool NotificationCommands::setUsers(std::vector<notify::TrapUser> users, bool learnEngineIds,
                                    bool remember, QString* error) {
    // When passphrases neither were nor will be remembered, the keyring is not touched.
    if (remember || m_rememberPassphrases) {
        // Every entry written or removed within one wait for the keyring.
        const PassphraseStore::Step step(*m_passphrases);
        std::vector<std::string> kept;
        if (remember) {
            for (const notify::TrapUser& user : users) {
                // A user without authentication is not added to `kept`, so if it had
                // authentication before, its old entry is removed below.
                if (!hasAuthentication(user)) {
                    continue;
                }
                const snmp::SessionOptions& c = user.credentials;
                if (!m_passphrases->saveToKeyring(keyringText(c.securityName),
                                                  {c.authPassphrase, c.privPassphrase}, error)) {
                    return false;
                }
                kept.push_back(c.securityName);
            }
        }
        // No longer remembered: the keyring forgets them too, when it can
        // be asked at all (one that cannot has nothing to forget here).
        if (m_rememberPassphrases && m_passphrases->keyringAvailable()) {
            // m_users is still the old list. If it holds ops and lab and the new one only lab, lab
            // is in `kept` and stays while the entry of ops is removed. When remembering is
            // switched off, `kept` is empty and both go.
            for (const notify::TrapUser& user : m_users) {
                const std::string& name = user.credentials.securityName;
                if (std::find(kept.begin(), kept.end(), name) == kept.end() &&
                    !m_passphrases->removeFromKeyring(keyringText(name), error)) {
                    return false;
                }
            }
        }
    }
    m_users = std::move(users);
    m_learnEngineIds = learnEngineIds;
    m_rememberPassphrases = remember;
    // The message was about the list just replaced.
    m_keyringReadError.clear();
    m_used = true;
    // A restart that fails does not make this call return false, as the users are set by then; it
    // is told through lastError() and listeningChanged().
    if (m_receiver.isListening()) {
        listen();
    }
    return true;
}

QStringList NotificationCommands::usersWithoutPassphrases() const {
    QStringList names;
    for (const notify::TrapUser& user : m_users) {
        const snmp::SessionOptions& c = user.credentials;
        // AuthPriv needs both passphrases, NoAuthNoPriv needs none, and authentication without
        // privacy needs only the first. An AuthPriv user with just its authentication passphrase
        // is therefore listed.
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
    // The call after a stop may already have taken what a waiting signal announced; an empty batch
    // then adds nothing and emits nothing.
    if (batch.empty()) {
        return;
    }
    m_store.append(std::move(batch));
    emit notificationsAdded();
}

void NotificationCommands::loadRememberedPassphrases() {
    m_keyringReadError.clear();
    if (!m_rememberPassphrases) {
        return;
    }
    // The probe and every read: one wait for the keyring in all.
    const PassphraseStore::Step step(*m_passphrases);
    for (notify::TrapUser& user : m_users) {
        if (!hasAuthentication(user)) {
            continue;
        }
        // Asked inside the loop, so that the keyring is left alone when no user has
        // authentication. Without an answer the remaining users could not be read either, hence
        // the return.
        if (!m_passphrases->keyringAvailable()) {
            m_keyringReadError = m_passphrases->keyringProblem();
            // An empty keyringReadError() means success, so a failure without words needs some of
            // its own.
            if (m_keyringReadError.isEmpty()) {
                m_keyringReadError = QStringLiteral("The keyring did not answer.");
            }
            return;
        }
        snmp::SessionOptions& c = user.credentials;
        QString error;
        std::optional<PassphraseStore::Passphrases> found =
            m_passphrases->loadFromKeyring(keyringText(c.securityName), &error);
        if (!found) {
            // The others may still be there. The store speaks of agents;
            // here the entries are a user's.
            if (m_keyringReadError.isEmpty()) {
                // Only the first failure is kept. The test relies on how PassphraseStore ends its
                // message: if that wording changes, the message is shown as it comes.
                m_keyringReadError = error.endsWith(QLatin1String("passphrase of this agent."))
                                         ? QStringLiteral("It holds no passphrase of %1.")
                                               .arg(QString::fromStdString(c.securityName))
                                         : error;
            }
            continue;
        }
        c.authPassphrase = std::move(found->authentication);
        c.privPassphrase = std::move(found->privacy);
    }
}

void NotificationCommands::read(const RegStore& store) {
    // write() stores the port with every set of values, so its presence shows that the receiver
    // was used before, even if the number turns out to be out of range.
    if (store.valueExists(str::notifyPort())) {
        m_used = true;
        const int port = store.readInteger(str::notifyPort());
        // An out-of-range number keeps the present port. Cast to 16 bits, 70000 would become 4464.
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
    // Values missing from the store leave the members above as they are, but the users start
    // empty, so that a second read does not add them twice.
    m_users.clear();
    const int count =
        store.valueExists(str::notifyUserCount()) ? store.readInteger(str::notifyUserCount()) : 0;
    // Ends at the first missing value even when the count is higher. A text that is no user is
    // skipped alone, and those after it are still read.
    for (int i = 0; i < count && store.valueExists(str::notifyUser(i)); ++i) {
        notify::TrapUser user;
        if (userFromText(store.readString(str::notifyUser(i)), user)) {
            m_users.push_back(std::move(user));
        }
    }
    if (store.valueExists(str::notifyRememberPassphrases())) {
        m_rememberPassphrases = store.readBool(str::notifyRememberPassphrases());
    }
    // Before listening resumes, so that the users are in it.
    loadRememberedPassphrases();
    // The order of the tests matters: listen() runs only when the stored state is on, and
    // m_lastError is filled when it fails. simplified() turns line breaks into spaces, giving the
    // one line the signal promises.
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
    // The live state, so the store has to be written before the receiver is stopped at exit, or
    // listening would not resume at the next start.
    store.writeBool(str::notifyListening(), m_receiver.isListening());
    store.writeString(str::notifyCommunities(), m_communities);
    store.writeBool(str::notifyLearnEngineIds(), m_learnEngineIds);
    store.writeBool(str::notifyRememberPassphrases(), m_rememberPassphrases);
    // The users without their passphrases; values past the count are not read.
    int i = 0;
    for (const notify::TrapUser& user : m_users) {
        store.writeString(str::notifyUser(i++), userText(user));
    }
    store.writeInteger(str::notifyUserCount(), i);
}

}  // namespace orv
