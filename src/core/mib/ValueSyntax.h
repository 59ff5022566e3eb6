// What the MIB says of the values an object takes, for writing one: its
// type on the wire, its enumeration or BITS names, its ranges or sizes, its
// textual convention and display hint. See MibTree::valueSyntax and
// MibTree::parseValue.
#pragma once

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace orv::mib {

struct ValueSyntax {
    // The tag of the value on the wire (snmp::AsnTag); 0 when the MIB does
    // not give the object's syntax.
    std::uint8_t type = 0;
    // The syntax as the SMI writes it: "INTEGER", "Integer32", "Unsigned32",
    // "Gauge32", "Counter32", "Counter64", "TimeTicks", "IpAddress",
    // "OBJECT IDENTIFIER", "OCTET STRING", "Opaque", "BITS".
    QString typeName;
    // BITS travel as an OCTET STRING (type); `labels` are then the bits'
    // names and positions.
    bool bits = false;
    QString convention;  // the textual convention ("DisplayString"); empty when none
    QString displayHint;
    QString access;  // "read-write", "read-create", "read-only", ...
    // An enumeration's labels with their numbers, or the names of BITS.
    std::vector<std::pair<QString, std::int64_t>> labels;
    // The allowed values of a number, or the allowed sizes of a string.
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
};

}  // namespace orv::mib
