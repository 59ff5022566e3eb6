// Inside the MIB layer only: helpers over net-snmp's MIB tree for MibTree and
// the files that implement it. Includes net-snmp's headers; no public header
// includes it. Every function here is called with the tree's lock held.
#pragma once

#include <QString>

#include <string>
#include <vector>

#include "snmp/NetSnmpOid.h"
#include "snmp/Oid.h"

namespace orv::mib::detail {

// The node's OID, from the root of the tree down to it.
snmp::Oid nodeOid(const struct tree* node);

// The name net-snmp gives `id` from the MIB tree ("IF-MIB::ifTable"), empty
// when it gives none; `overflow`, when given, tells whether it was cut short.
std::string mibName(const snmp::Oid& id, bool* overflow = nullptr);

// The INDEX objects of a conceptual row, outermost first; for an entry that
// AUGMENTS another one, those of the augmented entry.
std::vector<std::string> rowIndexes(const struct tree* entry);

// What MibInfo shows of a node (see ObjectInfo): the syntax with its
// enumeration, range or size and its textual convention, the access and
// status words, the description as running text, the defining module.
QString syntaxText(const struct tree* tp);
QString accessName(int access);
QString statusName(int status);
QString descriptionText(const char* description);
QString moduleOf(const struct tree* tp);
// An OBJECT-TYPE with a simple syntax (not a table, not a row).
bool isObjectType(const struct tree* tp);

}  // namespace orv::mib::detail
