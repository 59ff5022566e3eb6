// Inside the SNMP layer only: a value as net-snmp decoded it, turned into
// ours. Includes net-snmp's headers; no public header includes it.
#pragma once

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include "snmp/Types.h"

namespace orv::snmp::detail {

// Fills `out` from the binding `v` of an answer: its tag, and its number,
// bytes or object identifier as the tag has it.
void convertValue(const netsnmp_variable_list* v, Value& out);

// Adds the binding `name` = `value` to a request (a Set's): the value encoded
// as its tag says (BITS as the OCTET STRING that carries them). False when
// the library refused it.
bool addBinding(netsnmp_pdu* pdu, const oid* name, size_t nameLength, const Value& value);

}  // namespace orv::snmp::detail
