// The notification receiver as a feature of the main window: the View >
// Notifications command that opens the Notifications window, the receiver
// itself and the notifications it has taken in. Both live here, not in the
// window, so that listening goes on while the window is closed; it stops at
// Stop or when the program ends. The store keeps the port, the addresses, the
// communities, the SNMPv3 users without their passphrases and whether the
// receiver was listening at exit (it listens again at start, and says so
// through resumeFailed when it cannot).
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

#include "notify/NotificationStore.h"
#include "notify/Receiver.h"

class QAction;
class QWidget;

namespace orv {

namespace mib {
class MibTree;
}

class CommandSet;
class NotificationsWindow;
class PassphraseStore;
class RegStore;

class NotificationCommands : public QObject {
    Q_OBJECT
public:
    // Notifications are named with `tree`, which outlives this object.
    NotificationCommands(CommandSet& commands, const mib::MibTree& tree, QWidget* window);
    ~NotificationCommands() override;

    // The command, for its menu place.
    QAction* notificationsCommand() const { return m_command; }

    // The window, while it is open (null otherwise). Shows it, made when needed.
    NotificationsWindow* window() const;
    NotificationsWindow* showWindow();

    // Listening: what to listen on (taken at the next listen).
    std::uint16_t port() const { return m_port; }
    void setPort(std::uint16_t port) {
        m_port = port;
        m_used = true;
    }
    bool loopbackOnly() const { return m_loopbackOnly; }
    void setLoopbackOnly(bool on) {
        m_loopbackOnly = on;
        m_used = true;
    }

    // The communities of SNMPv1 and SNMPv2c notifications that are taken in,
    // as typed: separated by commas or spaces; empty takes every community.
    // The others are dropped and counted. Taken at the next listen.
    const QString& communities() const { return m_communities; }
    void setCommunities(const QString& text) {
        m_communities = text;
        m_used = true;
    }
    static std::vector<std::string> communityList(const QString& text);

    // Starts listening; false with the reason in lastError() (the port
    // cannot be bound: why in words and what to do).
    bool listen();
    void stopListening();
    bool isListening() const { return m_receiver.isListening(); }
    const QString& lastError() const { return m_lastError; }
    // What it listens on: "127.0.0.1:162, [::1]:162"; empty when it does not.
    QString endpointsText() const;

    // The SNMPv3 users whose notifications are taken in, and whether engine
    // IDs are learnt from first traps. Their passphrases are kept in memory
    // for the run and, when they are remembered, in the desktop's keyring
    // too (PassphraseStore's, one entry pair per user name, see keyringText),
    // never in the store. Taken at the next listen (listening again at once
    // when the receiver listens).
    const std::vector<notify::TrapUser>& users() const { return m_users; }
    bool learnEngineIds() const { return m_learnEngineIds; }
    bool rememberPassphrases() const { return m_rememberPassphrases; }
    // Remembered: the passphrases of every user with authentication go into
    // the keyring, and those of users that are gone (or were remembered and
    // are no longer) are taken out of it. False, with the keyring's reason in
    // `error`, when the keyring fails: then nothing is changed here.
    bool setUsers(std::vector<notify::TrapUser> users, bool learnEngineIds, bool remember,
                  QString* error);
    // With the passphrases remembered as they are.
    void setUsers(std::vector<notify::TrapUser> users, bool learnEngineIds) {
        setUsers(std::move(users), learnEngineIds, m_rememberPassphrases, nullptr);
    }
    // The users whose passphrases this run does not know (read from the
    // store at start, and not in the keyring): left out when listening.
    QStringList usersWithoutPassphrases() const;
    // Why remembered passphrases could not be read from the keyring at
    // start; empty when they could (or none are remembered).
    const QString& keyringReadError() const { return m_keyringReadError; }

    // Whether the keyring answers (asked once a run; see PassphraseStore),
    // and why not.
    bool keyringAvailable();
    QString keyringProblem() const;
    // The text under which a user's passphrases are in the keyring, given to
    // PassphraseStore as an agent's text: the user name as hex (SNMPv3 user
    // names tell letter case apart, agent texts do not) after "notify user"
    // and a line break, which no agent address holds, so that a user's
    // entries and an agent's stay apart.
    static QString keyringText(const std::string& userName);

    const notify::NotificationStore& store() const { return m_store; }
    notify::DropCounts drops() const { return m_receiver.drops(); }
    const mib::MibTree& mibTree() const { return m_tree; }

    // The values in the store's current key; each is written once the
    // receiver has been used (a store without them stays as it was). Reading
    // a listening state that is on listens again. A value of the wrong type
    // throws StoreError.
    void read(const RegStore& store);
    void write(RegStore& store) const;

signals:
    // Notifications were added to the store (the oldest maybe dropped).
    void notificationsAdded();
    // Listening started or stopped, or failed to start.
    void listeningChanged();
    // Listening was on at the last exit and could not start again when the
    // store was read: what happened, as one line for the main window's
    // status line (the window shows the whole reason).
    void resumeFailed(const QString& text);

private:
    void takeNotifications();
    // Start: the remembered users' passphrases from the keyring.
    void loadRememberedPassphrases();

    const mib::MibTree& m_tree;
    QWidget* m_owner;
    QAction* m_command = nullptr;
    notify::NotificationReceiver m_receiver;
    notify::NotificationStore m_store;
    QPointer<NotificationsWindow> m_notificationsWindow;
    std::uint16_t m_port = 162;
    bool m_loopbackOnly = false;
    QString m_communities;
    std::vector<notify::TrapUser> m_users;
    bool m_learnEngineIds = false;
    bool m_rememberPassphrases = false;
    PassphraseStore* m_passphrases = nullptr;
    QString m_keyringReadError;
    bool m_used = false;  // listened at least once in this run or an earlier one
    QString m_lastError;
};

}  // namespace orv
