// Inside the core only (the SNMP and MIB layers): our OIDs to and from
// net-snmp's arrays of sub-identifiers. Includes net-snmp's headers; no public header includes it.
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

}  // namespace orv::snmp::detail
