// How a returned variable binding is shown: the four texts of one result row.
#pragma once

#include <QString>

#include "snmp/Types.h"

namespace orv {

// One line of the result list: OID text (the caption), Name, Type, Value, as
// rendered once from the binding, and the binding itself beside them, for
// everything that needs the OID or the value (the texts cut long OIDs and
// values). A row made of texts alone has no binding: its name is empty (an
// empty name names no object, so a binding with one counts as none too).
struct ResultRow {
    QString oid;
    QString name;
    QString type;
    QString value;
    snmp::VarBind binding{};

    bool hasBinding() const { return !binding.name.empty(); }
};

// At most this many characters of a dotted OID text are used.
constexpr int kMaxOidChars = 255;
// Octet-string values are tested and dumped from at most this many bytes.
constexpr int kOctetBufferSize = 256;

// "." followed by the dotted decimal text of the OID, cut at 255 characters.
QString oidText(const snmp::Oid& id);

// The Type text for an ASN.1 tag ("UNEXPECTED TYPE" for unknown tags).
QString typeText(std::uint8_t tag);
// Whether the tag has a Type text of its own (false for the exceptions and
// unknown tags, which are all "UNEXPECTED TYPE").
bool hasTypeText(std::uint8_t tag);

// The Value text of a value, by its tag.
QString valueText(const snmp::Value& value);

// "XX " for each byte, upper-case hex.
QString hexDump(const char* bytes, int length);

// "t (d days, h hours, m minutes, s seconds)".
QString timeTicksText(std::uint32_t ticks);

// The whole row of a binding, the binding kept in it; `name` is the MIB-name
// translation (may be empty).
ResultRow renderBinding(const snmp::VarBind& binding, const QString& name);

}  // namespace orv
