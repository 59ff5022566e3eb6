/*
 * Serves an OID tree to Qt views from one flat vector of items, whose positions travel as the
 * internal ids of the model indexes. Item 0 is the hidden root. At first fetch() appends a node's
 * children when they are asked for; later adopt() swaps in a full set of items built by prepare(),
 * after which item i + 1 stands for index entry i. Views see only each item's shown list, which
 * updateShown() derives from its children and their inView flags. Item numbers stay valid until
 * reload() or adopt() replaces the vector, and both tell the views.
 */
#include "mib/MibTreeModel.h"

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

#include "mib/MibNodeIndex.h"

namespace orv {

namespace {

// A small picture of each kind: a letter on a coloured square, so that
// kinds stand apart without reading the text.
QIcon kindIcon(mib::NodeKind kind) {
    // Icons are drawn once per kind and then reused. The cache has no lock, so calls must stay on
    // the GUI thread, where QPixmap belongs anyway.
    static QHash<int, QIcon> icons;
    const int key = static_cast<int>(kind);
    const auto it = icons.constFind(key);
    if (it != icons.constEnd()) {
        return *it;
    }
    struct Look {
        char letter;
        QRgb colour;
    };
    static const Look looks[] = {
        {'G', qRgb(0x9a, 0x7b, 0x2f)},  // group
        {'S', qRgb(0x2f, 0x7a, 0x3c)},  // scalar
        {'T', qRgb(0x2c, 0x5a, 0xa0)},  // table
        {'R', qRgb(0x4a, 0x7c, 0xc8)},  // row
        {'C', qRgb(0x3c, 0x8c, 0x8c)},  // column
        {'N', qRgb(0xb0, 0x40, 0x40)},  // notification
        {'O', qRgb(0x80, 0x80, 0x80)},  // other
    };
    // The table is in the numeric order of the kinds. A value outside 0 to 6 is clamped, so 9
    // would be drawn as 'O', though it is cached under its own key.
    const Look& look = looks[std::clamp(key, 0, 6)];
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is copied into the icon; a pixmap
        // should not be copied while it is being painted on.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(look.colour));
        painter.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
        QFont font = painter.font();
        font.setPixelSize(11);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(QLatin1Char(look.letter)));
    }
    QIcon icon(pixmap);
    icons.insert(key, icon);
    return icon;
}

}  // namespace

// Reads the top level at once and without row signals, since no view can be attached yet. If a
// load is running, the model starts empty with m_loading set.
MibTreeModel::MibTreeModel(const mib::MibTree& tree, QObject* parent)
    : QAbstractItemModel(parent), m_tree(tree) {
    m_items.emplace_back();
    m_items[0].node = &m_root;
    fetch(0, false);
}

// An invalid index means the hidden root, which is how Qt asks for the top level.
int MibTreeModel::itemOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<int>(index.internalId()) : 0;
}

// The root maps back to an invalid index. The row is the one updateShown() stored last, so it is
// meaningful only for an item in view.
QModelIndex MibTreeModel::indexOfItem(int item, int column) const {
    if (item <= 0) {
        return {};
    }
    return createIndex(m_items[static_cast<std::size_t>(item)].row, column,
                       static_cast<quintptr>(item));
}

// Only column 0 has children, so a parent in another column yields nothing. Rows count the shown
// children, not all those read.
QModelIndex MibTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column < 0 || column >= ColumnCount || row < 0 || parent.column() > 0) {
        return {};
    }
    const Item& up = m_items[static_cast<std::size_t>(itemOf(parent))];
    if (row >= static_cast<int>(up.shown.size())) {
        return {};
    }
    return createIndex(row, column, static_cast<quintptr>(up.shown[static_cast<std::size_t>(row)]));
}

QModelIndex MibTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) {
        return {};
    }
    return indexOfItem(m_items[child.internalId()].parent);
}

int MibTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) {
        return 0;
    }
    return static_cast<int>(m_items[static_cast<std::size_t>(itemOf(parent))].shown.size());
}

int MibTreeModel::columnCount(const QModelIndex&) const {
    return ColumnCount;
}

// Before the children are read, the node's own flag answers, so that a view can offer to expand
// it. Afterwards the shown list decides, as a filter may have hidden every child.
bool MibTreeModel::hasChildren(const QModelIndex& parent) const {
    if (parent.column() > 0) {
        return false;
    }
    const Item& item = m_items[static_cast<std::size_t>(itemOf(parent))];
    if (item.fetched) {
        return !item.shown.empty();
    }
    return item.node->hasChildren;
}

bool MibTreeModel::canFetchMore(const QModelIndex& parent) const {
    if (parent.column() > 0) {
        return false;
    }
    const int i = itemOf(parent);
    const Item& item = m_items[static_cast<std::size_t>(i)];
    // The root is exempt from the flag because m_root is not a node read from the tree.
    return !item.fetched && (i == 0 || item.node->hasChildren);
}

void MibTreeModel::fetchMore(const QModelIndex& parent) {
    if (canFetchMore(parent)) {
        fetch(itemOf(parent), true);
    }
}

// Returns false only while a load is running; the item then stays unfetched. True also covers a
// node without children, which is marked fetched and not read again.
bool MibTreeModel::fetch(int item, bool announce) {
    if (m_items[static_cast<std::size_t>(item)].fetched) {
        return true;
    }
    std::vector<mib::MibNode> nodes;
    // The UI thread never waits for a load: while one runs, nothing is read,
    // and the load's end reads the tree anew (reload).
    const mib::Lookup answer =
        m_tree.children(m_items[static_cast<std::size_t>(item)].node->oid, nodes, false);
    if (answer == mib::Lookup::Loading) {
        // Stays set until reload() clears it, and no row signal has been sent at this point.
        m_loading = true;
        return false;
    }
    if (announce && !nodes.empty()) {
        // Qt needs the range before the rows appear: three children are announced as rows 0 to 2.
        // An empty range must not be announced, hence the check.
        beginInsertRows(indexOfItem(item), 0, static_cast<int>(nodes.size()) - 1);
    }
    std::vector<int> children;
    children.reserve(nodes.size());
    for (mib::MibNode& node : nodes) {
        // m_read is a deque because appending to it leaves earlier elements in place, so the node
        // pointers held by items stay good.
        m_read.push_back(std::move(node));
        Item child;
        child.node = &m_read.back();
        child.parent = item;
        children.push_back(static_cast<int>(m_items.size()));
        m_items.push_back(std::move(child));
    }
    // Taken only now, since the push_back calls above may have moved m_items and left an earlier
    // reference dangling.
    Item& self = m_items[static_cast<std::size_t>(item)];
    self.children = std::move(children);
    self.fetched = true;
    updateShown(item);
    // The nodes were moved from one by one, but the vector keeps its size, so this test agrees
    // with the one before beginInsertRows().
    if (announce && !nodes.empty()) {
        endInsertRows();
    }
    return true;
}

// Renumbers the visible children without gaps: with children 4, 5, 6 and 5 hidden, shown is 4, 6
// and their rows are 0 and 1. Hidden children keep a stale row. It sends no signals, so callers
// must wrap it in a reset or an insertion.
void MibTreeModel::updateShown(int item) {
    Item& self = m_items[static_cast<std::size_t>(item)];
    self.shown.clear();
    for (int child : self.children) {
        Item& c = m_items[static_cast<std::size_t>(child)];
        if (c.inView) {
            c.row = static_cast<int>(self.shown.size());
            self.shown.push_back(child);
        }
    }
}

QVariant MibTreeModel::data(const QModelIndex& index, int role) const {
    const mib::MibNode* n = node(index);
    if (!n) {
        return {};
    }
    // The number is the last part of the OID, so sysDescr, 1.3.6.1.2.1.1.1, reads "sysDescr (1)".
    // The OID must not be empty here.
    const QString name = QStringLiteral("%1 (%2)").arg(n->label).arg(n->oid.back());
    switch (role) {
        case Qt::DisplayRole:
            return index.column() == NameColumn ? name : n->module;
        case Qt::DecorationRole:
            if (index.column() == NameColumn) {
                return kindIcon(n->kind);
            }
            break;
        case Qt::ToolTipRole:
            return mib::kindName(n->kind);
        case Qt::AccessibleTextRole:
            if (index.column() == NameColumn) {
                return name + QStringLiteral(", ") + mib::kindName(n->kind);
            }
            return n->module;
        case OidRole:
            return QStringLiteral(".") + QString::fromStdString(snmp::oidToA(n->oid));
        case KindRole:
            return static_cast<int>(n->kind);
        default:
            break;
    }
    return {};
}

QVariant MibTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return section == NameColumn ? QStringLiteral("Name") : QStringLiteral("Module");
    }
    return {};
}

Qt::ItemFlags MibTreeModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

const mib::MibNode* MibTreeModel::node(const QModelIndex& index) const {
    // An internal id is a position in this model's own m_items, so an index of another model must
    // not be looked up.
    if (!index.isValid() || index.model() != this) {
        return nullptr;
    }
    return m_items[index.internalId()].node;
}

// With an index adopted this is a single lookup. Otherwise it walks down one number at a time,
// fetching as it goes: for 1.3.6 it finds 1 below the root, then 3, then 6. It may therefore
// insert rows, and it gives up when a load is running.
QModelIndex MibTreeModel::indexOf(const snmp::Oid& id) {
    if (id.empty()) {
        return {};
    }
    if (m_index) {
        const int entry = m_index->find(id);
        return entry < 0 ? QModelIndex() : indexOfEntry(entry);
    }
    int item = 0;
    for (std::size_t depth = 1; depth <= id.size(); ++depth) {
        if (!fetch(item, true)) {
            return {};
        }
        const std::vector<int>& children = m_items[static_cast<std::size_t>(item)].children;
        // Siblings differ only in their last number and are kept in numeric order, which the
        // binary search relies on.
        const auto it = std::lower_bound(
            children.begin(), children.end(), id[depth - 1],
            [this](int child, std::uint32_t number) {
                return m_items[static_cast<std::size_t>(child)].node->oid.back() < number;
            });
        if (it == children.end() ||
            m_items[static_cast<std::size_t>(*it)].node->oid.back() != id[depth - 1]) {
            return {};
        }
        item = *it;
    }
    return indexOfItem(item);
}

// Hidden entries are refused here because their stored row is out of date.
QModelIndex MibTreeModel::indexOfEntry(int entry) const {
    const std::size_t item = static_cast<std::size_t>(entry) + 1;
    if (!m_index || entry < 0 || item >= m_items.size() || !m_items[item].inView) {
        return {};
    }
    return indexOfItem(static_cast<int>(item));
}

void MibTreeModel::reload() {
    // The root is fetched inside the reset, so no insertion is announced. Every index handed out
    // earlier becomes invalid.
    beginResetModel();
    m_items.clear();
    m_items.emplace_back();
    m_items[0].node = &m_root;
    m_read.clear();
    m_index.reset();
    m_loading = false;
    m_filtered = false;
    fetch(0, false);
    endResetModel();
}

// Touches nothing but the index passed in, so it needs no model and can run off the GUI thread.
// The root's node stays null until adopt() sets it.
std::shared_ptr<MibTreeModel::Prepared> MibTreeModel::prepare(
    std::shared_ptr<const mib::MibNodeIndex> index) {
    auto prepared = std::make_shared<Prepared>();
    std::vector<Item>& items = prepared->items;
    // Sized once up front, so the references taken in the loop stay valid.
    items.resize(static_cast<std::size_t>(index->size()) + 1);
    items[0].fetched = true;
    for (int e = 0; e < index->size(); ++e) {
        const mib::MibNodeIndex::Entry& entry = index->at(e);
        Item& item = items[static_cast<std::size_t>(e) + 1];
        item.node = &entry.node;
        // Entry numbers shift by one to make room for the root: a top-level entry has parent -1
        // and lands under item 0, and a child of entry 4 gets parent 5.
        item.parent = entry.parent + 1;
        item.fetched = true;
        // Parents come before their children, children in numeric order.
        Item& up = items[static_cast<std::size_t>(item.parent)];
        item.row = static_cast<int>(up.children.size());
        up.children.push_back(e + 1);
    }
    for (Item& item : items) {
        // Nothing is filtered yet, so the rows set above are right for the shown lists too.
        item.shown = item.children;
    }
    prepared->index = std::move(index);
    return prepared;
}

void MibTreeModel::adopt(const std::shared_ptr<Prepared>& prepared) {
    // The items read so far become the index's; the views keep their
    // selection and open nodes through the persistent indexes, moved by OID.
    emit layoutAboutToBeChanged();
    const mib::MibNodeIndex& index = *prepared->index;
    const QModelIndexList before = persistentIndexList();
    std::vector<int> entries;
    entries.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& old : before) {
        const Item& item = m_items[static_cast<std::size_t>(itemOf(old))];
        // Looked up before the swap, while the old items and their nodes still exist. A node
        // missing from the index gives -1 and its persistent index becomes invalid.
        entries.push_back(old.isValid() ? index.find(item.node->oid) : -1);
    }

    // Leaves the old items in `prepared`, so it cannot be adopted a second time.
    m_items.swap(prepared->items);
    m_items[0].node = &m_root;
    m_read.clear();
    m_index = prepared->index;
    m_filtered = false;

    QModelIndexList after;
    after.reserve(before.size());
    for (int i = 0; i < before.size(); ++i) {
        const int entry = entries[static_cast<std::size_t>(i)];
        after << (entry < 0 ? QModelIndex() : indexOfItem(entry + 1, before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void MibTreeModel::setFilter(const std::vector<int>& shown) {
    // Filters are lists of entry numbers, which mean nothing without an adopted index. The numbers
    // themselves are not range-checked.
    if (!m_index) {
        return;
    }
    beginResetModel();
    m_filtered = true;
    for (Item& item : m_items) {
        item.inView = false;
    }
    // The root is no entry of the index, so it is put back in view by hand.
    m_items[0].inView = true;
    for (int entry : shown) {
        m_items[static_cast<std::size_t>(entry) + 1].inView = true;
    }
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        updateShown(static_cast<int>(i));
    }
    endResetModel();
}

void MibTreeModel::clearFilter() {
    // Returning early avoids a needless reset, which would cost the views their selection and open
    // nodes.
    if (!m_filtered) {
        return;
    }
    beginResetModel();
    m_filtered = false;
    for (Item& item : m_items) {
        item.inView = true;
    }
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        updateShown(static_cast<int>(i));
    }
    endResetModel();
}

}  // namespace orv
