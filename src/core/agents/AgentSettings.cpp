/*
 * Converts an agent's settings between three forms: the AgentSettings struct, the values under the
 * agent's own store key, and the options of an SNMP session. Reading and writing both find the key
 * through agentSettingsKey, which escapes the upper-cased agent text into one key name. The store
 * has a single current key, so each of the two opens it, works through the values and closes it
 * again on every normal return. Reading starts from the defaults and replaces only what the store
 * holds in usable form, so one bad value does not cost the others.
 */
#include "agents/AgentSettings.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "Strings.h"
#include "history/History.h"
#include "snmp/ReadAhead.h"
#include "store/RegStore.h"

namespace orv {

namespace {

// Lower-case letters are missing because keyName passes upper-cased text. "%" and the backslash
// must stay out of this set: the first starts an escape, the second separates keys.
bool isPlainKeyCharacter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' ||
           c == u'_' || c == u':';
}

// Turns "host 1/a" into "HOST%201%2FA", and an é, upper-cased to U+00C9, into "%u00C9". The
// padding keeps every escape at a fixed width (a tab is "%09", not "%9"), and as "u" is no hex
// digit the two kinds of escape cannot be confused. Changing this mapping would leave settings
// already stored under the old names unfound.
QString keyName(const QString& agentText) {
    const QString upper = historyMatchKey(agentText);
    QString name;
    name.reserve(upper.size());
    for (const QChar c : upper) {
        const char16_t unit = c.unicode();
        if (isPlainKeyCharacter(unit)) {
            name += c;
        } else if (unit < 0x80) {
            name += QLatin1Char('%') + QString::number(unit, 16).toUpper().rightJustified(2, u'0');
        } else {
            name +=
                QStringLiteral("%u") + QString::number(unit, 16).toUpper().rightJustified(4, u'0');
        }
    }
    return name;
}

// A string value of the current key, or nothing when it is missing or no text.
std::optional<QString> readText(const RegStore& store, const QString& name) {
    if (!store.valueExists(name)) {
        return std::nullopt;
    }
    // readString throws when the value is not usable as text; turning that into nothing lets the
    // caller keep its default.
    try {
        return store.readString(name);
    } catch (const StoreError&) {
        return std::nullopt;
    }
}

// The counterpart of readText for integers, with the same outcome for a missing or unusable value.
std::optional<qint32> readNumber(const RegStore& store, const QString& name) {
    if (!store.valueExists(name)) {
        return std::nullopt;
    }
    try {
        return store.readInteger(name);
    } catch (const StoreError&) {
        return std::nullopt;
    }
}

// Writes to out only when the value exists, is text and has a name that fromName knows. Otherwise
// out keeps what the caller put there, which in readAgentSettings is the default: an unknown
// version name leaves V2c.
template <typename E>
void readNamed(const RegStore& store, const QString& name,
               std::optional<E> (*fromName)(std::string_view), E& out) {
    if (const std::optional<QString> text = readText(store, name)) {
        if (const std::optional<E> value = fromName(text->toStdString())) {
            out = *value;
        }
    }
}

}  // namespace

// Compares field by field, so a field added to the struct has to be added here as well, or both ==
// and != will overlook it.
bool AgentSettings::operator==(const AgentSettings& other) const {
    return version == other.version && securityLevel == other.securityLevel &&
           authProtocol == other.authProtocol && privProtocol == other.privProtocol &&
           contextName == other.contextName && maxRepetitions == other.maxRepetitions &&
           rememberPassphrases == other.rememberPassphrases && readOnly == other.readOnly;
}

// The text of the second input box goes to exactly one of securityName and community, and the
// other keeps its default. The security fields are filled in for v1 and v2c too. Both passphrases
// are taken by value and moved on, so no further copy of them is made here.
snmp::SessionOptions AgentSettings::sessionOptions(const QString& communityOrUser,
                                                   snmp::Secret authPassphrase,
                                                   snmp::Secret privPassphrase) const {
    snmp::SessionOptions options;
    options.version = version;
    if (version == snmp::Version::V3) {
        options.securityName = communityOrUser.toStdString();
    } else {
        options.community = communityOrUser.toStdString();
    }
    options.securityLevel = securityLevel;
    options.authProtocol = authProtocol;
    options.authPassphrase = std::move(authPassphrase);
    options.privProtocol = privProtocol;
    options.privPassphrase = std::move(privPassphrase);
    options.contextName = contextName.toStdString();
    options.maxRepetitions = maxRepetitions;
    return options;
}

// The options have no counterpart for rememberPassphrases and readOnly, so both come back as
// false. A caller that wants to keep the agent's own choices has to set them again afterwards.
AgentSettings AgentSettings::fromSessionOptions(const snmp::SessionOptions& options) {
    AgentSettings settings;
    settings.version = options.version;
    settings.securityLevel = options.securityLevel;
    settings.authProtocol = options.authProtocol;
    settings.privProtocol = options.privProtocol;
    settings.contextName = QString::fromStdString(options.contextName);
    settings.maxRepetitions = options.maxRepetitions;
    return settings;
}

// A backslash in the agent text has become "%5C" by now, so the text always gives a single key
// level and cannot lead into another agent's key.
QString agentSettingsKey(const QString& agentText) {
    return str::agentsKey() + keyName(agentText) + QLatin1Char('\\');
}

// An empty text would give an empty key name, so it is turned away before the store is asked.
bool hasAgentSettings(const RegStore& store, const QString& agentText) {
    return !agentText.isEmpty() && store.keyExists(agentSettingsKey(agentText));
}

AgentSettings readAgentSettings(RegStore& store, const QString& agentText) {
    AgentSettings settings;
    // The test for existing settings comes first, so an unknown or empty agent text never reaches
    // openKey. The key is closed on this path too, because callers are promised that none stays
    // current.
    if (!hasAgentSettings(store, agentText) || !store.openKey(agentSettingsKey(agentText), false)) {
        store.closeKey();
        return settings;
    }
    readNamed(store, str::snmpVersion(), &snmp::versionFromName, settings.version);
    readNamed(store, str::securityLevel(), &snmp::securityLevelFromName, settings.securityLevel);
    readNamed(store, str::authProtocol(), &snmp::authProtocolFromName, settings.authProtocol);
    readNamed(store, str::privProtocol(), &snmp::privProtocolFromName, settings.privProtocol);
    if (const std::optional<QString> context = readText(store, str::contextName())) {
        settings.contextName = *context;
    }
    if (const std::optional<qint32> cap = readNumber(store, str::maxRepetitions())) {
        // A value out of range (edited by hand, or written by another
        // version) is read as the nearest allowed one: below 0 is 0 (GetNext
        // only), above what a walk ever asks for is that most.
        settings.maxRepetitions = std::clamp<int>(*cap, 0, snmp::ReadAhead::kMaxRepetitions);
    }
    if (const std::optional<qint32> remember = readNumber(store, str::rememberPassphrases())) {
        // Only an exact 1 switches the option on; a stored 2 or -1 reads as false, as does 0.
        settings.rememberPassphrases = *remember == 1;
    }
    if (const std::optional<qint32> readOnly = readNumber(store, str::readOnly())) {
        settings.readOnly = *readOnly == 1;
    }
    store.closeKey();
    return settings;
}

bool writeAgentSettings(RegStore& store, const QString& agentText, const AgentSettings& settings) {
    if (agentText.isEmpty() || !store.openKey(agentSettingsKey(agentText), true)) {
        store.closeKey();
        return false;
    }
    // The key name is upper-cased and escaped, so the text as the user typed it can be had only
    // from this value.
    store.writeString(str::agentText(), agentText);
    // Enum values are stored by name, not by number. The names have to be ones that the matching
    // FromName functions in readAgentSettings accept, or the setting falls back to its default at
    // the next read.
    store.writeString(str::snmpVersion(), QString::fromLatin1(snmp::versionName(settings.version)));
    store.writeString(str::securityLevel(),
                      QString::fromLatin1(snmp::securityLevelName(settings.securityLevel)));
    store.writeString(str::authProtocol(),
                      QString::fromLatin1(snmp::authProtocolName(settings.authProtocol)));
    store.writeString(str::privProtocol(),
                      QString::fromLatin1(snmp::privProtocolName(settings.privProtocol)));
    store.writeString(str::contextName(), settings.contextName);
    // A negative cap is stored as the default and one above the maximum as the maximum, while 0 is
    // kept because it selects plain GetNext. Reading differs for negative numbers: it takes a
    // stored -1 as 0.
    store.writeInteger(str::maxRepetitions(),
                       settings.maxRepetitions < 0
                           ? snmp::kDefaultMaxRepetitions
                           : std::min(settings.maxRepetitions, snmp::ReadAhead::kMaxRepetitions));
    store.writeInteger(str::rememberPassphrases(), settings.rememberPassphrases ? 1 : 0);
    store.writeInteger(str::readOnly(), settings.readOnly ? 1 : 0);
    store.closeKey();
    return true;
}

}  // namespace orv
