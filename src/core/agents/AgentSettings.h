// Each agent's SNMP settings in the settings store: the version, the SNMPv3
// security level, protocols and context, the GetBulk size cap of walks, and
// whether values may be set.
// Kept under a key of their own per agent text, below
// "\Software\Tessarow\Orvane\Agents\", and found the way the input history
// finds a text: two agent texts are the same agent when they are equal
// upper-cased by the user's locale. Passphrases and write communities are
// never kept here.
#pragma once

#include <QString>

#include "snmp/SessionOptions.h"

namespace orv {

class RegStore;

struct AgentSettings {
    snmp::Version version = snmp::Version::V2c;
    snmp::SecurityLevel securityLevel = snmp::SecurityLevel::AuthPriv;
    snmp::AuthProtocol authProtocol = snmp::AuthProtocol::Sha;
    snmp::PrivProtocol privProtocol = snmp::PrivProtocol::Aes;
    QString contextName;
    // 0: walks with plain GetNext; ignored for v1.
    int maxRepetitions = snmp::kDefaultMaxRepetitions;
    // Whether the passphrases are kept in the desktop's keyring (they never
    // are here); otherwise only in memory until the program ends.
    bool rememberPassphrases = false;
    // No Set goes to this agent: Action > Set... is disabled for it.
    bool readOnly = false;

    bool operator==(const AgentSettings& other) const;
    bool operator!=(const AgentSettings& other) const { return !(*this == other); }

    // The options of a session to this agent. `communityOrUser` is the text
    // of the second input box: the community for v1 and v2c, the user (the
    // security name) for v3. The passphrases are the caller's, moved in.
    snmp::SessionOptions sessionOptions(const QString& communityOrUser,
                                        snmp::Secret authPassphrase = snmp::Secret(),
                                        snmp::Secret privPassphrase = snmp::Secret()) const;
    // What of `options` is kept in the store (no community, user or passphrase).
    static AgentSettings fromSessionOptions(const snmp::SessionOptions& options);
};

// The store key of an agent text's settings,
// "\Software\Tessarow\Orvane\Agents\<name>\". <name> is the text
// upper-cased by the user's locale, with A to Z, 0 to 9, ".", "-", "_" and
// ":" as they are, every other ASCII character as %XX and every other UTF-16
// unit as %uXXXX (upper-case hex), so that the store's case-blind key names
// keep apart what the history keeps apart.
QString agentSettingsKey(const QString& agentText);

// Whether the store holds settings for the agent text.
bool hasAgentSettings(const RegStore& store, const QString& agentText);

// The settings of the agent text. An agent without settings gets the
// defaults (SNMPv2c, GetBulk as always); so does each value that is missing,
// of the wrong type or unknown. A MaxRepetitions out of range is read as
// the nearest allowed value (below 0 as 0, above 64 as 64). Leaves no key of
// the store current.
AgentSettings readAgentSettings(RegStore& store, const QString& agentText);

// Writes the settings of the agent text, with the text itself as "Agent"
// (an empty text is not stored: false). Nothing is written to the file until
// the store is saved. Leaves no key of the store current.
bool writeAgentSettings(RegStore& store, const QString& agentText, const AgentSettings& settings);

}  // namespace orv
