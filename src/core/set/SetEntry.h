// A value to set, as the user types it: the type it is sent as, whether an
// octet string is typed as text or as hex, and the text. Read into a value
// the way net-snmp's own tools read one for a Set (MibTree::parseValue), so
// that the MIB's enumeration labels, DISPLAY-HINTs, ranges and sizes apply;
// and, the other way round, a value read from the agent as it is typed again.
#pragma once

#include <QString>
#include <QStringList>

#include "mib/ValueSyntax.h"
#include "snmp/Oid.h"
#include "snmp/Types.h"

namespace orv {

namespace mib {
class MibTree;
}

// The types a value can be sent as, in the order the Type box offers them.
const QStringList& setTypeNames();

// Whether a type is typed as octets: text or hex (OCTET STRING), or hex
// only (Opaque).
bool isOctetType(const QString& typeName);

// One value as typed.
struct SetEntry {
    QString typeName;  // one of setTypeNames(); empty: not chosen
    bool hex = false;  // OCTET STRING typed as hex bytes (also "00:1a:2b", "00-1a-2b")
    QString text;
};

// The value of `entry` for `object` into `out`. False, with the reason in
// words in `reason`, when it cannot be sent as typed: no type chosen, a text
// that is no value of the type, a number outside the MIB's ranges, a string
// of a size the MIB does not allow, a type other than the MIB's. An
// enumeration's value may be its label, its number, or "label (number)".
// Without `wait` (on the UI thread) a MIB load under way is not waited
// for: the reason then says that modules are being loaded.
bool readSetEntry(const mib::MibTree& tree, const snmp::Oid& object, const SetEntry& entry,
                  snmp::Value& out, QString& reason, bool wait = true);

// How a value read from the agent is typed again: its type's name (empty for
// a value no type of setTypeNames() carries), hex for octets that are not
// printable text, and the text. `syntax` (may be empty) gives the
// enumeration labels ("down (2)") and BITS names.
SetEntry entryOf(const snmp::Value& value, const mib::ValueSyntax& syntax);

// "label (number)" of an enumeration's value.
QString enumerationText(const QString& label, std::int64_t number);

// A value as the confirmation and the log show it: rendered as the result
// list renders it, an enumeration's label added ("down (2)"), a v2
// exception by its name ("noSuchInstance").
QString describeValue(const snmp::Value& value, const mib::ValueSyntax& syntax);

}  // namespace orv
