// A result row's OID and value read back from its texts, for what needs the
// value itself (what the MIB says of it, see MibInfo). The texts are made by
// render/Render and stay as they are; this reads them as far as they hold the
// value: the first 256 bytes of octet strings, the first 255 characters of
// OID texts.
#pragma once

#include <QString>

#include <optional>

#include "snmp/Types.h"

namespace orv::mib {

// ".1.3.6.1" (or "1.3.6.1") as an OID; nothing when it is not dotted decimal.
std::optional<snmp::Oid> oidOfText(const QString& text);

// The value that gave a row its Type and Value texts; nothing for a type
// without a value to read ("UNEXPECTED TYPE") or a text that no value gives.
std::optional<snmp::Value> valueOfRow(const QString& type, const QString& text);

}  // namespace orv::mib
