#include "mib/MibTree.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdlib>

#include "mib/NetSnmpTree.h"
#include "snmp/Library.h"

namespace orv::mib {

namespace {

// The one MibTree of the process, while it exists.
std::atomic<const MibTree*> g_tree{nullptr};

// Whether the text is numbers and dots alone with more sub-identifiers than
// an OID can hold. net-snmp refuses such a text only after it has searched
// its whole MIB tree for it, node by node, which takes seconds once many
// modules are loaded; its answer is known beforehand.
bool tooManyNumbers(const std::string& text) {
    std::size_t parts = 1;
    for (std::size_t i = text[0] == '.' ? 1 : 0; i < text.size(); ++i) {
        if (text[i] == '.') {
            ++parts;
        } else if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return parts > MAX_OID_LEN;
}

std::vector<std::string> indexNames(const struct index_list* list) {
    std::vector<std::string> names;
    for (; list; list = list->next) {
        names.emplace_back(list->ilabel ? list->ilabel : "");
    }
    return names;
}

bool isRow(const struct tree* tp) {
    return tp->indexes || tp->augments;
}

NodeKind kindOf(const struct tree* tp) {
    if (tp->type == TYPE_NOTIFTYPE || tp->type == TYPE_TRAPTYPE) {
        return NodeKind::Notification;
    }
    if (isRow(tp)) {
        return NodeKind::Row;
    }
    for (const struct tree* child = tp->child_list; child; child = child->next_peer) {
        if (isRow(child)) {
            return NodeKind::Table;
        }
    }
    if (detail::isObjectType(tp)) {
        return tp->parent && isRow(tp->parent) ? NodeKind::Column : NodeKind::Scalar;
    }
    if (tp->type == TYPE_OTHER || tp->type == TYPE_MODID) {
        return NodeKind::Group;
    }
    return NodeKind::Other;
}

// The node as a plain value, its texts made as ObjectInfo's are.
MibNode nodeOf(const struct tree* tp) {
    using namespace detail;
    MibNode node;
    node.oid = nodeOid(tp);
    node.label = QString::fromUtf8(tp->label ? tp->label : "");
    node.module = tp->modid < 0 ? QString() : moduleOf(tp);
    node.kind = kindOf(tp);
    node.syntax = syntaxText(tp);
    node.displayHint = tp->hint ? QString::fromUtf8(tp->hint) : QString();
    node.units = tp->units ? QString::fromUtf8(tp->units) : QString();
    node.access = accessName(tp->access);
    node.status = statusName(tp->status);
    if (node.kind == NodeKind::Row) {
        for (const std::string& index : rowIndexes(tp)) {
            node.indexes << QString::fromStdString(index);
        }
    }
    node.description = tp->description ? descriptionText(tp->description) : QString();
    node.hasChildren = tp->child_list != nullptr;
    return node;
}

// The node whose OID is `id`, exactly; null when there is none.
const struct tree* exactNode(const snmp::Oid& id) {
    if (id.empty() || id.size() > MAX_OID_LEN) {
        return nullptr;
    }
    std::vector<oid> name;
    snmp::detail::toNetSnmp(id, name);
    const struct tree* tp = get_tree(name.data(), name.size(), get_tree_head());
    // get_tree answers with the deepest node the name lies in.
    return tp && detail::nodeOid(tp) == id ? tp : nullptr;
}

}  // namespace

namespace detail {

snmp::Oid nodeOid(const struct tree* node) {
    snmp::Oid id;
    for (; node; node = node->parent) {
        id.push_back(static_cast<std::uint32_t>(node->subid));
    }
    std::reverse(id.begin(), id.end());
    return id;
}

std::string mibName(const snmp::Oid& id, bool* overflow) {
    std::vector<oid> name;
    snmp::detail::toNetSnmp(id, name);
    u_char* buf = nullptr;
    size_t bufLen = 0;
    size_t outLen = 0;
    int cut = 0;
    netsnmp_sprint_realloc_objid_tree(&buf, &bufLen, &outLen, 1, &cut, name.data(), name.size());
    std::string out;
    if (buf) {
        out.assign(reinterpret_cast<const char*>(buf), outLen);
        std::free(buf);
    }
    if (overflow) {
        *overflow = cut != 0;
    }
    return out;
}

std::vector<std::string> rowIndexes(const struct tree* entry) {
    std::vector<std::string> names = indexNames(entry->indexes);
    if (names.empty() && entry->augments) {
        if (const struct tree* base = find_tree_node(entry->augments, -1)) {
            names = indexNames(base->indexes);
        }
    }
    return names;
}

}  // namespace detail

MibTree::MibTree() {
    const MibTree* none = nullptr;
    if (!g_tree.compare_exchange_strong(none, this)) {
        qFatal(
            "MibTree: a second MibTree was made while one exists; net-snmp has one MIB tree "
            "per process, and one MibTree owns it");
    }
    snmp::setUp();
}

MibTree::~MibTree() {
    g_tree = nullptr;
}

std::unique_lock<std::mutex> MibTree::lockForReading(bool wait) const {
    if (wait) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_loadFinished.wait(lock, [this] { return m_expectedLoads.load() == 0; });
        return lock;
    }
    // Loads are announced on the thread that asks here (the UI thread), so no
    // load can begin between this look and the lock. Readers hold the tree
    // for a moment only, so this waits for a moment at most.
    if (m_expectedLoads.load() != 0) {
        return std::unique_lock<std::mutex>(m_mutex, std::defer_lock);
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_expectedLoads.load() != 0) {
        lock.unlock();
    }
    return lock;
}

void MibTree::expectLoad() {
    ++m_expectedLoads;
}

void MibTree::loadDone() {
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_expectedLoads;
    m_loadFinished.notify_all();
}

bool MibTree::isLoadExpected() const {
    return m_expectedLoads.load() != 0;
}

bool MibTree::toOid(const std::string& text, snmp::Oid& out) const {
    return toOid(text, out, true) == Lookup::Known;
}

Lookup MibTree::toOid(const std::string& text, snmp::Oid& out, bool wait) const {
    out.clear();
    if (text.empty() || text.find('\0') != std::string::npos || tooManyNumbers(text)) {
        return Lookup::Unknown;
    }
    oid buf[MAX_OID_LEN];
    size_t len = MAX_OID_LEN;
    const auto lock = lockForReading(wait);
    if (!lock.owns_lock()) {
        return Lookup::Loading;
    }
    // The parser also sets the library's last error, which sessions share.
    const auto shared = snmp::detail::lockNetSnmp();
    if (!snmp_parse_oid(text.c_str(), buf, &len) || len == 0) {
        return Lookup::Unknown;
    }
    for (size_t i = 0; i < len; ++i) {
        if (buf[i] > 0xFFFFFFFFul) {
            return Lookup::Unknown;
        }
    }
    out = snmp::detail::fromNetSnmp(buf, len);
    return Lookup::Known;
}

bool MibTree::nameOf(const snmp::Oid& id, std::string& out) const {
    return nameOf(id, out, true) == Lookup::Known;
}

Lookup MibTree::nameOf(const snmp::Oid& id, std::string& out, bool wait) const {
    out.clear();
    if (id.empty() || id.size() > MAX_OID_LEN) {
        return Lookup::Unknown;
    }
    bool overflow = false;
    {
        const auto lock = lockForReading(wait);
        if (!lock.owns_lock()) {
            return Lookup::Loading;
        }
        out = detail::mibName(id, &overflow);
    }
    // A name cut short (too long for the library) is still handed out.
    return overflow || out.empty() ? Lookup::Unknown : Lookup::Known;
}

Lookup MibTree::node(const snmp::Oid& id, MibNode& out, bool wait) const {
    const auto lock = lockForReading(wait);
    if (!lock.owns_lock()) {
        return Lookup::Loading;
    }
    const struct tree* tp = exactNode(id);
    if (!tp) {
        return Lookup::Unknown;
    }
    out = nodeOf(tp);
    return Lookup::Known;
}

Lookup MibTree::children(const snmp::Oid& id, std::vector<MibNode>& out, bool wait) const {
    out.clear();
    const auto lock = lockForReading(wait);
    if (!lock.owns_lock()) {
        return Lookup::Loading;
    }
    const struct tree* first = nullptr;
    if (id.empty()) {
        first = get_tree_head();
    } else if (const struct tree* tp = exactNode(id)) {
        first = tp->child_list;
    } else {
        return Lookup::Unknown;
    }
    for (const struct tree* child = first; child; child = child->next_peer) {
        out.push_back(nodeOf(child));
    }
    std::stable_sort(out.begin(), out.end(), [](const MibNode& a, const MibNode& b) {
        return a.oid.back() < b.oid.back();
    });
    return Lookup::Known;
}

}  // namespace orv::mib
