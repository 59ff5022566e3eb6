/*
 * Copies the MIB tree into a flat list that can be searched without reading the tree again, and
 * words a node for display or for a query. build reads the tree depth first through
 * MibTree::children, and add gives each node an entry, its place in the OID map and its lower-case
 * texts in one long string. Entry numbers tie these together, so they are filled and cleared as
 * one. A node's number is higher than its parent's, which search results and withAncestors keep as
 * tree order.
 */
#include "mib/MibNodeIndex.h"

#include <QStringList>

#include <algorithm>
#include <string_view>

namespace orv::mib {

QString kindName(NodeKind kind) {
    switch (kind) {
        case NodeKind::Group:
            return QStringLiteral("group");
        case NodeKind::Scalar:
            return QStringLiteral("scalar");
        case NodeKind::Table:
            return QStringLiteral("table");
        case NodeKind::Row:
            return QStringLiteral("row");
        case NodeKind::Column:
            return QStringLiteral("column");
        case NodeKind::Notification:
            return QStringLiteral("notification");
        case NodeKind::Other:
            break;
    }
    return QStringLiteral("other");
}

QString nodeText(const MibNode& node) {
    // The facts go through infoText, as the detail dialog's, so both say the
    // same in the same words; what only a tree node has comes around them.
    ObjectInfo info;
    info.lookup = Lookup::Known;
    info.name = node.label;
    info.module = node.module;
    info.syntax = node.syntax;
    info.displayHint = node.displayHint;
    info.units = node.units;
    info.access = node.access;
    info.status = node.status;
    QStringList lines;
    // infoText gets no description here, so that the index line can stand between the facts and
    // the description.
    lines << QStringLiteral("OID: .") + QString::fromStdString(snmp::oidToA(node.oid))
          << QStringLiteral("Kind: ") + kindName(node.kind) << infoText(info);
    if (!node.indexes.isEmpty()) {
        lines << QStringLiteral("Index: ") + node.indexes.join(QStringLiteral(", "));
    }
    if (!node.description.isEmpty()) {
        lines << QStringLiteral("Description:") << node.description;
    }
    return lines.join(QLatin1Char('\n'));
}

QString nodeName(const MibNode& node) {
    // A "#" marks a label that net-snmp made up for a node without a name. It could not be looked
    // up again, so the numeric OID stands in.
    if (node.module.isEmpty() || node.label.isEmpty() || node.label.contains(QLatin1Char('#'))) {
        return QStringLiteral(".") + QString::fromStdString(snmp::oidToA(node.oid));
    }
    return node.module + QStringLiteral("::") + node.label;
}

QString queryText(const MibNode& node) {
    const QString name = nodeName(node);
    // A scalar has exactly one instance, numbered 0, and a query needs it:
    // "SNMPv2-MIB::sysUpTime.0".
    return node.kind == NodeKind::Scalar ? name + QStringLiteral(".0") : name;
}

Lookup MibNodeIndex::build(const MibTree& tree, bool wait) {
    clear();
    std::vector<MibNode> roots;
    // An empty OID asks for the roots. Only this first read may wait for a load.
    const Lookup answer = tree.children({}, roots, wait);
    if (answer != Lookup::Known) {
        return answer;
    }
    for (const MibNode& root : roots) {
        if (!add(tree, root, -1)) {
            // A load began between two reads: half an index is none.
            clear();
            return Lookup::Loading;
        }
    }
    return Lookup::Known;
}

bool MibNodeIndex::add(const MibTree& tree, const MibNode& node, int parent) {
    // Taken before the entry is appended, so it is the index the entry will have; the children get
    // it as their parent.
    const int self = size();
    Entry entry;
    entry.node = node;
    entry.parent = parent;
    entry.label = node.label.toLower();
    entry.module = node.module.toLower();
    entry.dotted = QStringLiteral(".") + QString::fromStdString(snmp::oidToA(node.oid));
    entry.description = node.description.toLower();
    // Must come before the texts are appended: it is the offset at which this entry's texts begin.
    // m_starts thus ascends and has the same indexes as m_entries.
    m_starts.push_back(m_text.size());
    for (const QString* field : {&entry.label, &entry.dotted, &entry.module, &entry.description}) {
        m_text += field->toStdString();
        // The line break keeps a search text from matching across the end of one field and the
        // start of the next.
        m_text += '\n';
    }
    m_entries.push_back(std::move(entry));
    // emplace leaves an existing key alone, so if an OID occurs twice, find() gives the first
    // entry.
    m_byOid.emplace(node.oid, self);
    if (!node.hasChildren) {
        return true;
    }
    // Read without waiting: a load announced meanwhile answers Loading, and
    // the load's end builds the index anew.
    std::vector<MibNode> children;
    if (tree.children(node.oid, children, false) != Lookup::Known) {
        return false;
    }
    for (const MibNode& child : children) {
        if (!add(tree, child, self)) {
            return false;
        }
    }
    return true;
}

void MibNodeIndex::clear() {
    m_entries.clear();
    m_byOid.clear();
    m_text.clear();
    m_starts.clear();
}

int MibNodeIndex::find(const snmp::Oid& id) const {
    const auto it = m_byOid.find(id);
    return it == m_byOid.end() ? -1 : it->second;
}

std::vector<int> MibNodeIndex::search(const QString& text) const {
    std::vector<int> found;
    // The entries' texts are in lower case as well, so the search ignores case.
    const QString needle = text.trimmed().toLower();
    if (needle.isEmpty()) {
        return found;
    }
    const int colons = needle.indexOf(QStringLiteral("::"));
    // With a module in front, both names must match in full: "if-mib::ifindex" finds ifIndex but
    // not ifIndexOther. A text that begins with "::" is searched for as plain text.
    if (colons > 0) {
        const QString module = needle.left(colons);
        const QString label = needle.mid(colons + 2);
        for (int i = 0; i < size(); ++i) {
            const Entry& e = at(i);
            if (e.label == label && e.module == module) {
                found.push_back(i);
            }
        }
        return found;
    }
    // One scan of all the texts; after a hit, on from the next entry's texts.
    const std::string wanted = needle.toStdString();
    const std::string_view all(m_text);
    std::size_t from = 0;
    for (;;) {
        const std::size_t hit = all.find(wanted, from);
        if (hit == std::string_view::npos) {
            break;
        }
        // The first start beyond the hit belongs to the next entry, so the hit lies in the one
        // before. With starts 0, 40 and 90, a hit at 57 gives entry 1 and the scan goes on at 90.
        // Each entry is therefore found at most once, in ascending order.
        const auto next = std::upper_bound(m_starts.begin(), m_starts.end(), hit);
        found.push_back(static_cast<int>(next - m_starts.begin()) - 1);
        if (next == m_starts.end()) {
            break;
        }
        from = *next;
    }
    return found;
}

std::vector<int> MibNodeIndex::withAncestors(const std::vector<int>& matches) const {
    std::vector<char> shown(m_entries.size(), 0);
    for (int i : matches) {
        // A node already marked has all its ancestors marked too, so the climb can stop there. If
        // 5 and 7 match and both lie below 2, which lies below 0, the climb from 7 ends at 2 and
        // the result is 0, 2, 5, 7.
        for (int j = i; j >= 0 && !shown[static_cast<std::size_t>(j)]; j = at(j).parent) {
            shown[static_cast<std::size_t>(j)] = 1;
        }
    }
    std::vector<int> all;
    // Collected by index and not in the order of marking, so a parent comes before its children.
    for (int i = 0; i < size(); ++i) {
        if (shown[static_cast<std::size_t>(i)]) {
            all.push_back(i);
        }
    }
    return all;
}

}  // namespace orv::mib
