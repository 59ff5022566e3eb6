// Object identifiers: the type and its helpers (OID to dotted text,
// compares). Text to OID and MIB names come from mib::MibTree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orv::snmp {

// An object identifier: a sequence of unsigned 32-bit sub-identifiers.
using Oid = std::vector<std::uint32_t>;

// Dotted decimal without a leading point ("1.3.6.1.2.1.1.1.0").
std::string oidToA(const Oid& oid);

// 0 when the first n sub-identifiers of a and b are equal (n limited by the
// shorter OID, which then compares lower); otherwise the sign of the first
// difference.
int oidNCmp(const Oid& a, const Oid& b, std::size_t n);

// Full lexicographic compare of two OIDs: <0, 0, >0.
int oidCmp(const Oid& a, const Oid& b);

}  // namespace orv::snmp
