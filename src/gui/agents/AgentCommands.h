// Per-agent SNMP settings as a feature of the main window: the Agent
// Settings command, the passphrases of SNMPv3 agents, and the second box's
// label ("Community", or "User" for an SNMPv3 agent).
#pragma once

#include <QObject>

#include <functional>

#include "snmp/SessionOptions.h"

class QAction;
class QComboBox;
class QLabel;
class QString;
class QWidget;

namespace orv {

class CommandSet;
class PassphraseStore;
class RegStore;

class AgentCommands : public QObject {
    Q_OBJECT
public:
    // Agent Settings is enabled while `idle` says so (no query running) and
    // the Agent box holds a text.
    AgentCommands(CommandSet& commands, std::function<bool()> idle, QWidget* window);

    // The command, for its menu place.
    QAction* settingsCommand() const { return m_settings; }

    // The boxes and the store the settings are kept in; the label follows
    // the Agent box from now on.
    void attach(QComboBox* agentBox, QComboBox* communityBox, QLabel* communityLabel,
                RegStore* store);

    // How a query talks to `agent`: its settings in the store, `community` as
    // community or user, and its passphrases.
    snmp::SessionOptions sessionOptions(const QString& agent, const QString& community) const;
    // How a Set talks to `agent`: as sessionOptions, but for v1 and v2c with
    // the agent's write community when it has one (else `community`).
    snmp::SessionOptions writeSessionOptions(const QString& agent, const QString& community) const;
    // Whether the agent's settings say "Read only" (no Set).
    bool isReadOnly(const QString& agent) const;

    PassphraseStore* passphrases() const { return m_passphrases; }

private:
    void showSettings();
    void updateCommunityCaption();

    QWidget* m_window;
    std::function<bool()> m_idle;
    QAction* m_settings = nullptr;
    PassphraseStore* m_passphrases = nullptr;
    QComboBox* m_agentBox = nullptr;
    QComboBox* m_communityBox = nullptr;
    QLabel* m_communityLabel = nullptr;
    RegStore* m_store = nullptr;
};

}  // namespace orv
