/*
 * Turns the entries of a finished load into counts, a one-line summary, tab-separated text and
 * lists of missing imports. The functions only read the entries they are given, so they can be
 * called in any order. Both counts feed the summary, and the two import lists build on each other:
 * the standard one is the full one put through a filter by module name.
 */
#include "mib/MibCatalog.h"

#include <QSet>

#include <algorithm>
#include <iterator>

namespace orv::mib {

namespace {

// A name list, not a rule: a standard module's name does not say that it is
// one. These are the modules of the IETF's RFCs and of IANA that net-snmp
// distributes as its MIB set, and a few more that are imported widely. A
// missing module that is not listed here is still a problem of the modules
// importing it; it is just not called standard.
const char* const kStandardModules[] = {
    "AGENTX-MIB",
    "BRIDGE-MIB",
    "DISMAN-EVENT-MIB",
    "DISMAN-EXPRESSION-MIB",
    "DISMAN-NSLOOKUP-MIB",
    "DISMAN-PING-MIB",
    "DISMAN-SCHEDULE-MIB",
    "DISMAN-SCRIPT-MIB",
    "DISMAN-TRACEROUTE-MIB",
    "ENTITY-MIB",
    "EtherLike-MIB",
    "HCNUM-TC",
    "HOST-RESOURCES-MIB",
    "HOST-RESOURCES-TYPES",
    "IANA-ADDRESS-FAMILY-NUMBERS-MIB",
    "IANA-LANGUAGE-MIB",
    "IANA-RTPROTO-MIB",
    "IANAifType-MIB",
    "IF-INVERTED-STACK-MIB",
    "IF-MIB",
    "INET-ADDRESS-MIB",
    "IP-FORWARD-MIB",
    "IP-MIB",
    "IPV6-FLOW-LABEL-MIB",
    "IPV6-ICMP-MIB",
    "IPV6-MIB",
    "IPV6-TC",
    "IPV6-TCP-MIB",
    "IPV6-UDP-MIB",
    "MTA-MIB",
    "NETWORK-SERVICES-MIB",
    "NOTIFICATION-LOG-MIB",
    "RFC-1212",
    "RFC-1215",
    "RFC1155-SMI",
    "RFC1213-MIB",
    "RMON-MIB",
    "SCTP-MIB",
    "SMUX-MIB",
    "SNMP-COMMUNITY-MIB",
    "SNMP-FRAMEWORK-MIB",
    "SNMP-MPD-MIB",
    "SNMP-NOTIFICATION-MIB",
    "SNMP-PROXY-MIB",
    "SNMP-TARGET-MIB",
    "SNMP-USER-BASED-SM-MIB",
    "SNMP-USM-AES-MIB",
    "SNMP-USM-DH-OBJECTS-MIB",
    "SNMP-VIEW-BASED-ACM-MIB",
    "SNMPv2-CONF",
    "SNMPv2-MIB",
    "SNMPv2-PDU",
    "SNMPv2-SMI",
    "SNMPv2-TC",
    "SNMPv2-TM",
    "TCP-MIB",
    "TRANSPORT-ADDRESS-MIB",
    "TUNNEL-MIB",
    "UDP-MIB",
};

}  // namespace

bool isStandardModule(const QString& module) {
    // The comparison is exact and case-sensitive: "IF-MIB" is found, "if-mib" is not. The list is
    // scanned from its start, so its order does not matter here.
    return std::any_of(std::begin(kStandardModules), std::end(kStandardModules),
                       [&module](const char* name) { return module == QLatin1String(name); });
}

QString stateText(ModuleState state) {
    switch (state) {
        case ModuleState::Loaded:
            return QStringLiteral("Loaded");
        case ModuleState::LoadedWithProblems:
            return QStringLiteral("Loaded with problems");
        case ModuleState::NotLoaded:
            return QStringLiteral("Not loaded");
        case ModuleState::NotUsed:
            return QStringLiteral("Not used");
        case ModuleState::NotAModule:
            return QStringLiteral("Not a MIB module");
    }
    // Reached only with a value that is none of the enumerators. As the switch has no default
    // label, a compiler can warn when a new state is added without a text.
    return QString();
}

int Catalog::loadedCount() const {
    int n = 0;
    for (const ModuleEntry& e : entries) {
        // A module loaded with problems counts here and in problemCount() too, so the two numbers
        // may add up to more than the number of entries.
        if (e.state == ModuleState::Loaded || e.state == ModuleState::LoadedWithProblems) {
            ++n;
        }
    }
    return n;
}

int Catalog::problemCount() const {
    int n = 0;
    for (const ModuleEntry& e : entries) {
        if (e.isProblem()) {
            ++n;
        }
    }
    return n;
}

QString Catalog::summary() const {
    const int problems = problemCount();
    // One Loaded, one LoadedWithProblems and one NotLoaded entry give "2 MIB modules loaded, 2
    // problems". The singular needs a text of its own for each half.
    const QString loaded = loadedCount() == 1
                               ? QStringLiteral("1 MIB module loaded")
                               : QStringLiteral("%1 MIB modules loaded").arg(loadedCount());
    if (problems == 0) {
        return loaded + QStringLiteral(", no problems");
    }
    return loaded + (problems == 1 ? QStringLiteral(", 1 problem")
                                   : QStringLiteral(", %1 problems").arg(problems));
}

QString Catalog::entryLine(const ModuleEntry& entry) {
    // All four fields are written even when the reason is empty, so the file stays in the fourth
    // column.
    return QStringList{entry.module.isEmpty() ? QStringLiteral("-") : entry.module,
                       stateText(entry.state), entry.reason, entry.file}
        .join(QLatin1Char('\t'));
}

QStringList Catalog::missingImports() const {
    // Names of entries in whatever state go in: a module whose file was found but not loaded is
    // not missing, its file has a problem of its own.
    QSet<QString> held;
    for (const ModuleEntry& e : entries) {
        if (!e.module.isEmpty()) {
            held.insert(e.module);
        }
    }
    QStringList missing;
    for (const ModuleEntry& e : entries) {
        for (const ParserMessage& m : e.messages) {
            // Several files may miss the same module; the last test lets its name in once.
            if (m.kind == ParserMessage::Kind::MissingModule && !m.missingModule.isEmpty() &&
                !held.contains(m.missingModule) && !missing.contains(m.missingModule)) {
                missing << m.missingModule;
            }
        }
    }
    // QString's order is by character code, so capitals come before small letters: "ENTITY-MIB"
    // before "EtherLike-MIB".
    missing.sort();
    return missing;
}

QStringList Catalog::missingStandardImports() const {
    QStringList standard = missingImports();
    // remove_if keeps the order of the names that stay, so the result is still sorted; erase then
    // cuts off the leftover tail.
    standard.erase(std::remove_if(standard.begin(), standard.end(),
                                  [](const QString& name) { return !isStandardModule(name); }),
                   standard.end());
    return standard;
}

}  // namespace orv::mib
