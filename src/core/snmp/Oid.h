// Object identifiers: the type and its helpers (text to OID, OID to dotted
// text, OID to MIB name, compares).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orv::snmp {

// An object identifier: a sequence of unsigned 32-bit sub-identifiers.
using Oid = std::vector<std::uint32_t>;

// Text to OID, as net-snmp's parser reads it (numeric with or without the
// leading dot, or a MIB name). False and an empty OID when the text is no
// valid OID, or the library has not been set up (see Library.h).
bool strToOid(const std::string& text, Oid& out);

// Dotted decimal without a leading point ("1.3.6.1.2.1.1.1.0").
std::string oidToA(const Oid& oid);

// The MIB-name translation of an OID ("SNMPv2-MIB::sysDescr.0"). False and an
// empty text when no translation can be made.
bool oidToStr(const Oid& oid, std::string& out);

// 0 when the first n sub-identifiers of a and b are equal (n limited by the
// shorter OID, which then compares lower); otherwise the sign of the first
// difference.
int oidNCmp(const Oid& a, const Oid& b, std::size_t n);

// Full lexicographic compare of two OIDs: <0, 0, >0.
int oidCmp(const Oid& a, const Oid& b);

}  // namespace orv::snmp
