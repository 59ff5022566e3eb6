// Any bytes as a datagram that reaches the notification receiver. They are
// read as a listener reads them: net-snmp's server session of every version
// with USM for SNMPv3, the receiver's own hooks (the counts of drops, the
// community filter, the engine IDs learnt from traps, the answer to an
// inform) and the notification made of the PDU. The reading never crashes
// or leaks; each datagram comes to exactly one outcome (a notification
// delivered, one drop counted, an inform counted as come again, or a Report
// sent back to an SNMPv3 sender that learns this engine); an inform that is
// delivered has been answered; a delivered notification is well formed.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "notify/DatagramReader.h"
#include "notify/Notification.h"
#include "notify/Receiver.h"
#include "snmp/Library.h"

using orv::notify::Notification;
using orv::notify::NotificationKind;
using orv::notify::detail::DatagramReader;
using orv::notify::detail::DatagramResult;
using orv::snmp::Version;

namespace {

orv::notify::TrapUser User(const char* name, orv::snmp::SecurityLevel level) {
    orv::notify::TrapUser user;
    user.credentials.version = Version::V3;
    user.credentials.securityName = name;
    user.credentials.securityLevel = level;
    user.credentials.authProtocol = orv::snmp::AuthProtocol::Sha256;
    user.credentials.authPassphrase = orv::snmp::Secret("authentication of trapper");
    user.credentials.privProtocol = orv::snmp::PrivProtocol::Aes;
    user.credentials.privPassphrase = orv::snmp::Secret("privacy of trapper");
    // The engine of the seeds' SNMPv3 traps.
    std::string engine;
    orv::notify::engineIdFromHex("80001f8880a1b2c3d4e5f60718", engine);
    user.engineIds = {engine};
    return user;
}

// The one reader of the fuzzer's process: a community filter, a user with
// authentication and privacy, one without (so that the mutations reach the
// scoped PDU of SNMPv3), and engine IDs learnt from traps.
DatagramReader& reader() {
    static DatagramReader* r = [] {
        orv::snmp::setUp();
        orv::notify::ReceiverSettings settings;
        settings.communities = {"public"};
        settings.users = {User("trapper", orv::snmp::SecurityLevel::AuthPriv),
                          User("plain", orv::snmp::SecurityLevel::NoAuthNoPriv)};
        settings.learnEngineIds = true;
        auto* made = new DatagramReader(settings);
        if (!made->error().empty()) {
            std::abort();
        }
        return made;
    }();
    return *r;
}

void checkNotification(const Notification& n) {
    if (n.sourceAddress != "127.0.0.1" || n.sourcePort == 0) {
        std::abort();
    }
    if (n.version == Version::V3) {
        if (!n.community.empty() || n.user.empty()) {
            std::abort();
        }
    } else if (!n.user.empty() || !n.engineId.empty() || !n.contextName.empty()) {
        std::abort();
    }
    if (n.version == Version::V1) {
        // In SNMPv2 form: sysUpTime.0 and snmpTrapOID.0 first, the OID set.
        if (n.kind != NotificationKind::Trap || n.trapOid.empty() || n.bindings.size() < 2 ||
            n.bindings[0].name != orv::notify::oids::kSysUpTime0 ||
            n.bindings[1].name != orv::notify::oids::kSnmpTrapOid0 ||
            n.bindings[1].value.object != n.trapOid) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DatagramReader& r = reader();
    const DatagramResult result = r.read(std::string(reinterpret_cast<const char*>(data), size));
    const std::uint64_t outcomes = result.notifications.size() + result.drops.badCommunity +
                                   result.drops.unknownUser + result.drops.wrongDigest +
                                   result.drops.notDecodable + result.duplicates;
    if (outcomes > 1 || (outcomes == 0 && result.answers == 0)) {
        std::abort();  // a datagram lost without a trace, or counted twice
    }
    for (const Notification& n : result.notifications) {
        checkNotification(n);
        // An inform delivered but not answered. (A malformed SNMPv3 inform
        // can get net-snmp's Report beside its Response: two answers.)
        if (n.kind == NotificationKind::Inform && result.answers == 0) {
            std::abort();
        }
    }
    return 0;
}
