// Inside the SNMP layer only: our OIDs to and from net-snmp's arrays of
// sub-identifiers. Includes net-snmp's headers; no public header includes it.
#pragma once

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstddef>
#include <string>
#include <vector>

#include "snmp/Oid.h"

namespace orv::snmp::detail {

inline void toNetSnmp(const Oid& in, std::vector<oid>& out) {
    out.assign(in.begin(), in.end());
}

inline Oid fromNetSnmp(const oid* in, std::size_t len) {
    Oid out;
    out.reserve(len);
    for (std::size_t i = 0; i < len; ++i) {
        out.push_back(static_cast<std::uint32_t>(in[i]));
    }
    return out;
}

// The name net-snmp gives `id` from the MIB tree ("IF-MIB::ifTable"), empty
// when it gives none; `overflow`, when given, tells whether it was cut short.
// The caller holds the MIB lock (lockMibTree or lockMibTreeUnlessLoading).
std::string mibName(const Oid& id, bool* overflow = nullptr);

}  // namespace orv::snmp::detail
