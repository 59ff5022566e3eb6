#include "mib/MibTable.h"

#include <algorithm>

#include "mib/MibTree.h"
#include "mib/NetSnmpTree.h"

namespace orv::mib {

bool MibTree::findTable(const snmp::Oid& instance, MibTable& table) const {
    using namespace detail;
    if (instance.empty() || instance.size() > MAX_OID_LEN) {
        return false;
    }
    std::vector<oid> name;
    snmp::detail::toNetSnmp(instance, name);
    // Like naming, after a load of modules that has been asked for.
    const auto lock = lockForReading(true);
    // The deepest node of the tree that the instance lies in.
    struct tree* column = get_tree(name.data(), name.size(), get_tree_head());
    if (!column || !column->parent) {
        return false;
    }
    struct tree* entry = column->parent;
    if (!entry->indexes && !entry->augments) {
        return false;
    }
    const snmp::Oid columnOid = nodeOid(column);
    // The instance must be the column's own (get_tree also answers with a
    // node whose sub-identifier merely begins the name) and carry an index.
    if (columnOid.size() >= instance.size() ||
        snmp::oidNCmp(columnOid, instance, columnOid.size()) != 0) {
        return false;
    }

    table.entry = nodeOid(entry);
    table.known = true;
    table.name = entry->parent ? mibName(nodeOid(entry->parent)) : std::string();
    table.columns.clear();
    for (const struct tree* child = entry->child_list; child; child = child->next_peer) {
        if (child->access == MIB_ACCESS_NOACCESS) {
            continue;
        }
        table.columns.push_back(
            MibColumn{static_cast<std::uint32_t>(child->subid), child->label ? child->label : ""});
    }
    std::sort(table.columns.begin(), table.columns.end(),
              [](const MibColumn& a, const MibColumn& b) { return a.subId < b.subId; });
    table.indexes = rowIndexes(entry);
    return true;
}

bool MibTree::guessTable(const snmp::Oid& instance, MibTable& table) const {
    using namespace detail;
    if (instance.empty() || instance.size() > MAX_OID_LEN) {
        return false;
    }
    std::vector<oid> name;
    snmp::detail::toNetSnmp(instance, name);
    // Like naming, after a load of modules that has been asked for.
    const auto lock = lockForReading(true);
    const struct tree* known = get_tree(name.data(), name.size(), get_tree_head());
    const std::size_t depth = known ? nodeOid(known).size() : 0;
    for (std::size_t p = depth; p + 2 < instance.size(); ++p) {
        if (instance[p] != 1) {
            continue;
        }
        if (p + 3 == instance.size() && instance[p + 2] == 0) {
            return false;
        }
        table = MibTable();
        table.entry.assign(instance.begin(), instance.begin() + static_cast<std::ptrdiff_t>(p + 1));
        table.name = mibName(snmp::Oid(table.entry.begin(), table.entry.end() - 1));
        table.known = false;
        return true;
    }
    return false;
}

}  // namespace orv::mib
