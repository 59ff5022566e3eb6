// The Agent Settings dialog: the SNMP version of one agent text and, for
// SNMPv3, the user's security level, protocols, passphrases and context;
// the GetBulk size cap of walks; whether the passphrases are remembered in
// the desktop's keyring; for v1 and v2c the write community of Sets; whether
// the agent is read only (no Set). OK checks the passphrases, then writes the
// settings into the window's store and hands the passphrases and the write
// community to the passphrase store.
#pragma once

#include <QDialog>
#include <QString>

#include "agents/AgentSettings.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace orv {

class PassphraseStore;
class RegStore;

class AgentSettingsDialog : public QDialog {
    Q_OBJECT
public:
    // Shows the settings of `agentText` as `store` holds them. Asks once per
    // run whether the keyring answers (see PassphraseStore).
    AgentSettingsDialog(QWidget* owner, const QString& agentText, RegStore& store,
                        PassphraseStore& passphrases);

    // The settings as the fields show them.
    AgentSettings settings() const;

    // Checks the fields; on success saves everything and closes with
    // Accepted. A passphrase shorter than 8 bytes (of UTF-8, as USM counts),
    // a missing one, or a keyring that cannot take them or, with "Remember
    // passphrases" unticked, cannot remove them, is refused with the reason
    // in a message box, and the dialog stays open.
    void accept() override;

private:
    void showSettings(const AgentSettings& settings);
    void updateEnabling();
    // Why the fields cannot be saved as they are; empty when they can. Puts
    // the focus into the field concerned.
    QString problem();
    bool save();

    QString m_agentText;
    RegStore& m_store;
    PassphraseStore& m_passphrases;
    AgentSettings m_stored;
    // A passphrase is known already: an empty field keeps it.
    bool m_hasAuthPassphrase = false;
    bool m_hasPrivPassphrase = false;

    QComboBox* m_version = nullptr;
    QComboBox* m_securityLevel = nullptr;
    QComboBox* m_authProtocol = nullptr;
    QLineEdit* m_authPassphrase = nullptr;
    QComboBox* m_privProtocol = nullptr;
    QLineEdit* m_privPassphrase = nullptr;
    QLineEdit* m_contextName = nullptr;
    QSpinBox* m_maxRepetitions = nullptr;
    QLineEdit* m_writeCommunity = nullptr;
    QCheckBox* m_readOnly = nullptr;
    QCheckBox* m_remember = nullptr;
    QLabel* m_keyringNote = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};

}  // namespace orv
