// Conceptual tables as the loaded MIB modules describe them: which table an
// instance belongs to, its columns and its INDEX objects, as MibTree's
// findTable and guessTable find them in net-snmp's MIB tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "snmp/Oid.h"

namespace orv::mib {

struct MibColumn {
    std::uint32_t subId = 0;
    std::string label;  // "ifDescr"
};

struct MibTable {
    snmp::Oid entry;                 // the conceptual row (for ifTable: .1.3.6.1.2.1.2.2.1)
    std::string name;                // the table as net-snmp names it ("IF-MIB::ifTable")
    std::vector<MibColumn> columns;  // the accessible columns, by sub-identifier
    // The INDEX objects, outermost first; for an entry that AUGMENTS another
    // one, those of the augmented entry.
    std::vector<std::string> indexes;
    // The MIB describes the table; false for a table found by its shape alone
    // (see guessTable), which has no columns or INDEX objects here.
    bool known = true;
};

// MibTree::findTable: true when `instance` lies below a column of a
// conceptual row, that is of an entry with an INDEX or AUGMENTS clause, and
// has at least one index sub-identifier after the column's; `table` then
// describes that table. False for scalars and for names the MIB does not know
// as a column.
//
// MibTree::guessTable: a table that the MIB does not describe, found by the
// shape that every conceptual table has: <table>.1.<column>.<index>. The
// entry is taken at the first sub-identifier 1 below the deepest node that
// the MIB names, with a column and at least one index sub-identifier after
// it; an index of a single 0 is a scalar's instance, not a table's. `table`
// gets the entry and the table's name (as net-snmp names the table's OID);
// `known` is false.

}  // namespace orv::mib
