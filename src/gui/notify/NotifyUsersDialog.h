// The SNMPv3 users whose traps and informs the Notifications window takes
// in: for each, the user name, the authentication and privacy protocols and
// passphrases, and the engine IDs of the senders of its traps; and whether
// the engine ID of an unknown sender may be learnt from its first trap.
// The passphrases stay in memory for the program's run, and with "Remember
// passphrases" in the desktop's keyring as well (when it answers; otherwise
// the box is disabled and a note says why); an empty passphrase field keeps
// the one known already. OK checks every user first, then hands them to the
// keeper, which stores them.
#pragma once

#include <QDialog>

#include <functional>
#include <vector>

#include "notify/Receiver.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace orv {

class NotifyUsersDialog : public QDialog {
    Q_OBJECT
public:
    // `keyringProblem`: why the keyring cannot be used, empty when it can.
    NotifyUsersDialog(QWidget* owner, std::vector<notify::TrapUser> users, bool learnEngineIds,
                      bool rememberPassphrases, const QString& keyringProblem);

    // What OK accepted.
    const std::vector<notify::TrapUser>& users() const { return m_users; }
    bool learnEngineIds() const;
    bool rememberPassphrases() const;

    // Called by OK once every user passed the checks: stores what the dialog
    // holds; false with the reason in `error` (the keyring's) keeps the
    // dialog open after saying so.
    using Keeper = std::function<bool(const NotifyUsersDialog& dialog, QString* error)>;
    void setKeeper(Keeper keeper) { m_keeper = std::move(keeper); }

    // Checks every user; on success closes with Accepted. A user without a
    // name, a name used twice, privacy without authentication, a passphrase
    // shorter than 8 bytes or missing, or an engine ID that is no hex of 5 to
    // 32 bytes is refused with the reason in a message box; the user concerned
    // is selected and the dialog stays open.
    void accept() override;

private:
    void showUser(int row);
    // Takes the fields into the user of the current row.
    void keepFields();
    void addUser();
    void removeUser();
    void updateEnabling();
    QString problemOf(std::size_t index) const;

    std::vector<notify::TrapUser> m_users;
    int m_row = -1;  // the user the fields show

    QListWidget* m_list = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_removeButton = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_authProtocol = nullptr;
    QLineEdit* m_authPassphrase = nullptr;
    QComboBox* m_privProtocol = nullptr;
    QLineEdit* m_privPassphrase = nullptr;
    QLineEdit* m_engineIds = nullptr;
    QCheckBox* m_learn = nullptr;
    QCheckBox* m_remember = nullptr;
    QLabel* m_keyringNote = nullptr;
    Keeper m_keeper;
};

}  // namespace orv
