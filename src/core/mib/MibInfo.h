// What the loaded MIB modules say of an object and of its value: its name,
// module, syntax, units, access, status and description, and the value as
// the MIB shows it (an enumeration's label, a DISPLAY-HINT, BITS by name),
// all as net-snmp's MIB tree holds it and prints it.
#pragma once

#include <QString>

#include "snmp/Types.h"

namespace orv::mib {

class MibTree;

// The answer of a look-up in the MIB tree.
enum class Lookup {
    Known,    // the MIB describes it (for an object: an OBJECT-TYPE)
    Unknown,  // no loaded module describes it
    Loading,  // modules are being loaded: asked again later, it may be known
};

struct ObjectInfo {
    using Lookup = mib::Lookup;
    Lookup lookup = Lookup::Unknown;

    // Of an unknown object: the deepest node of the MIB above it
    // ("SNMPv2-SMI::enterprises"), empty when there is none.
    QString nearest;

    QString name;      // the object's descriptor ("ifOperStatus")
    QString module;    // the module that defines it ("IF-MIB")
    QString instance;  // what follows the object's OID ("3"), empty when nothing
    QString syntax;  // "INTEGER { up(1), down(2) }", "DisplayString: OCTET STRING (SIZE (0..255))"
    QString displayHint;  // the DISPLAY-HINT that formats it, empty when none
    QString units;
    QString access;       // "read-only", "read-write", ...
    QString status;       // "current", "deprecated", ...
    QString description;  // whitespace as in running text, paragraphs kept
    QString value;        // the value as the MIB shows it; empty without a value
};

// An object is looked up with MibTree::describeObject.

// The info as lines "Name: ...", "Module: ...", "Syntax: ...", ... "Value: ...",
// then "Description:" and the description; only what the MIB knows.
QString infoText(const ObjectInfo& info);

// A few words for an object the MIB does not describe ("MIB: unknown"), or
// while modules load ("MIB: loading..."), and the same said in a sentence,
// naming the nearest node the MIB knows.
QString unknownText(const ObjectInfo& info);
QString unknownDetail(const ObjectInfo& info);

}  // namespace orv::mib
