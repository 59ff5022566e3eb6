/*
 * Turns an agent's stored settings and passphrases into the session options of a query or a Set.
 * Settings are read from the store at each call and not kept here, so a change in the dialog
 * counts from the next query on. The constructor only registers the command; attach() supplies the
 * boxes, the store and the passphrases, and must run before session options are asked for.
 */
#include "agents/AgentCommands.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "agents/AgentSettings.h"
#include "agents/AgentSettingsDialog.h"
#include "agents/PassphraseStore.h"
#include "commands/CommandSet.h"
#include "store/RegStore.h"

namespace orv {

AgentCommands::AgentCommands(CommandSet& commands, std::function<bool()> idle, QWidget* window)
    : QObject(window), m_window(window), m_idle(std::move(idle)) {
    setObjectName(QStringLiteral("AgentCommands"));
    // The command exists before attach() has run, so its condition tests m_agentBox first and
    // stays false until then.
    m_settings = commands.add(
        "actAgentSettings", QStringLiteral("A&gent Settings..."),
        QStringLiteral("SNMP version and SNMPv3 security of the agent in the box."),
        QKeySequence(Qt::CTRL | Qt::Key_E), [this] { showSettings(); },
        CommandSet::Need{
            [this] { return m_agentBox && m_idle() && !m_agentBox->currentText().isEmpty(); }, {}});
}

void AgentCommands::attach(QComboBox* agentBox, QComboBox* communityBox, QLabel* communityLabel,
                           RegStore* store) {
    m_agentBox = agentBox;
    m_communityBox = communityBox;
    m_communityLabel = communityLabel;
    m_store = store;
    m_passphrases = new PassphraseStore(this);
    connect(m_agentBox, &QComboBox::editTextChanged, this, [this] { updateCommunityCaption(); });
    // The box may hold an agent already, for which editTextChanged won't come.
    updateCommunityCaption();
}

snmp::SessionOptions AgentCommands::sessionOptions(const QString& agent,
                                                   const QString& community) const {
    // The agent's own settings (SNMPv2c without any) and its passphrases.
    const AgentSettings settings = readAgentSettings(*m_store, agent);
    PassphraseStore::Passphrases secrets = m_passphrases->forQuery(agent, settings);
    return settings.sessionOptions(community, std::move(secrets.authentication),
                                   std::move(secrets.privacy));
}

snmp::SessionOptions AgentCommands::writeSessionOptions(const QString& agent,
                                                        const QString& community) const {
    snmp::SessionOptions options = sessionOptions(agent, community);
    // A v3 session carries a user here, not a community, so it keeps what sessionOptions() gave.
    if (options.version != snmp::Version::V3) {
        const snmp::Secret write =
            m_passphrases->writeCommunityForSet(agent, readAgentSettings(*m_store, agent));
        // An empty write community means the agent has none, and the community passed in stays.
        if (!write.empty()) {
            options.community.assign(write.data(), write.size());
        }
    }
    return options;
}

// False before attach() and for an agent without stored settings.
bool AgentCommands::isReadOnly(const QString& agent) const {
    return m_store && hasAgentSettings(*m_store, agent) &&
           readAgentSettings(*m_store, agent).readOnly;
}

void AgentCommands::showSettings() {
    // exec() runs an event loop in which the window can be destroyed together with this child
    // dialog. The QPointer is then null, and deleting null does nothing.
    QPointer<AgentSettingsDialog> form(
        new AgentSettingsDialog(m_window, m_agentBox->currentText(), *m_store, *m_passphrases));
    form->exec();
    // A dialog already taken down with its owner is left alone.
    delete form.data();
    // The version may have changed while the box's text did not, so no signal would update the
    // label.
    updateCommunityCaption();
}

void AgentCommands::updateCommunityCaption() {
    const bool v3 = m_store && readAgentSettings(*m_store, m_agentBox->currentText()).version ==
                                   snmp::Version::V3;
    const QString caption = v3 ? QStringLiteral("User") : QStringLiteral("Community");
    if (m_communityLabel->text() != caption) {
        m_communityLabel->setText(caption);
        m_communityBox->setAccessibleName(caption);
        if (m_communityBox->lineEdit()) {
            m_communityBox->lineEdit()->setAccessibleName(caption);
        }
    }
}

}  // namespace orv
