// Every node of the loaded MIB modules in one flat list, made once per load,
// for searching the tree without walking it again: a node's name, numeric
// OID, module and description, folded to lower case beforehand, and where
// the node lies (its parent). Also the texts of a node for the tree panel:
// the name of its kind and what the MIB says of it.
#pragma once

#include <QString>

#include <map>
#include <string>
#include <vector>

#include "mib/MibInfo.h"
#include "mib/MibTree.h"
#include "snmp/Oid.h"

namespace orv::mib {

// "group", "scalar", "table", "row", "column", "notification", "other".
QString kindName(NodeKind kind);

// What the MIB says of a node, as lines: "OID: .1.3.6.1.2.1.1.1", "Kind:
// scalar", then the lines of infoText (name, module, syntax, display hint,
// units, access, status), "Index: ..." for a row, and the description last.
QString nodeText(const MibNode& node);

// The node's name as the Oid box takes it: "MODULE::name"; the numeric OID
// with its leading dot for a node that no module names (the roots) or whose
// name the parser made up ("anonymous#3").
QString nodeName(const MibNode& node);

// The text that asks for a node in the Oid box: nodeName, with ".0" added
// for a scalar ("SNMPv2-MIB::sysDescr.0").
QString queryText(const MibNode& node);

class MibNodeIndex {
public:
    struct Entry {
        MibNode node;
        int parent = -1;  // the entry of the parent node; -1 for a root
        // Folded to lower case, for the search: the label, the module and
        // the description; the numeric OID with its leading dot.
        QString label;
        QString module;
        QString dotted;
        QString description;
    };

    // Reads every node of `tree`, depth first, children in numeric order
    // (the parent before its children). Loading (and an empty index) when a
    // load is under way and `wait` is false, or when one is announced while
    // the index is being read (below the roots, nodes are read without
    // waiting); Known otherwise. It may run on any thread.
    Lookup build(const MibTree& tree, bool wait);
    void clear();

    int size() const { return static_cast<int>(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    const Entry& at(int i) const { return m_entries[static_cast<std::size_t>(i)]; }
    // The entry of the node `id`, or -1. A few OIDs have two nodes of
    // different names ("0.0": zeroDotZero and nullSpecific): the first.
    int find(const snmp::Oid& id) const;

    // The entries that match `text`, in tree order. Case does not matter.
    // "MODULE::name" matches that one node exactly; any other text matches
    // the nodes whose name, numeric OID (".1.3.6", with or without the
    // leading dot), module or description contains it. Blank text matches
    // nothing.
    std::vector<int> search(const QString& text) const;
    // The matches and every ancestor of them, in tree order.
    std::vector<int> withAncestors(const std::vector<int>& matches) const;

private:
    // Adds the node and everything below it; false when a load began meanwhile.
    bool add(const MibTree& tree, const MibNode& node, int parent);

    std::vector<Entry> m_entries;
    std::map<snmp::Oid, int> m_byOid;
    // The searched texts of every entry back to back, as UTF-8, each field
    // ended by a line feed (which no search text holds), so that one scan of
    // the whole finds the entries that contain a text; where each entry's
    // texts start.
    std::string m_text;
    std::vector<std::size_t> m_starts;
};

}  // namespace orv::mib
