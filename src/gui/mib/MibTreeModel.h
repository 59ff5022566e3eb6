// The MIB tree as an item model for the tree panel: every node of the loaded
// modules, "name (number)" with its module beside it and its kind as a
// picture and in what a screen reader reads. Until the panel's index of the
// nodes is there, children are read from the MibTree when a node is first
// expanded (fetchMore), in numeric order; once it is (adopt), every node is
// the index's, and a filter shows only some of them (the matches of a search
// and their ancestors). reload() reads the tree again after a load.
#pragma once

#include <QAbstractItemModel>

#include <deque>
#include <memory>
#include <vector>

#include "mib/MibNodeIndex.h"
#include "mib/MibTree.h"
#include "snmp/Oid.h"

namespace orv {

class MibTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { NameColumn = 0, ModuleColumn = 1, ColumnCount = 2 };
    // The node's OID as dotted text with a leading dot (QString), and its
    // kind (int, mib::NodeKind).
    enum Role { OidRole = Qt::UserRole + 1, KindRole };

    explicit MibTreeModel(const mib::MibTree& tree, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The node shown at `index`; null for an invalid index.
    const mib::MibNode* node(const QModelIndex& index) const;
    // The index (column 0) of the node `id`, reading the children on the way
    // down; invalid when the tree has no such node or the filter hides it.
    QModelIndex indexOf(const snmp::Oid& id);

    // Reads the tree anew (after a load); the filter and the index are
    // dropped. While a load is under way the model is empty and isLoading()
    // is true.
    void reload();
    bool isLoading() const { return m_loading; }

    // One node in the model.
    struct Item {
        const mib::MibNode* node = nullptr;  // in m_read or in m_index
        int parent = -1;
        int row = 0;  // among the parent's shown children
        bool fetched = false;
        bool inView = true;         // not hidden by the filter
        std::vector<int> children;  // every child read, in numeric order
        std::vector<int> shown;     // those in view
    };
    // The items of every node of an index, made beforehand on any thread.
    struct Prepared {
        std::shared_ptr<const mib::MibNodeIndex> index;
        std::vector<Item> items;
    };
    static std::shared_ptr<Prepared> prepare(std::shared_ptr<const mib::MibNodeIndex> index);
    // Takes every node from an index of the nodes of the load now in the
    // tree. What the views hold (selection, open nodes) stays.
    void adopt(const std::shared_ptr<Prepared>& prepared);
    void adopt(std::shared_ptr<const mib::MibNodeIndex> index) { adopt(prepare(std::move(index))); }
    bool hasIndex() const { return m_index != nullptr; }
    // With the index adopted: shows only the entries `shown` of the index
    // (each one's ancestors must be in it too); clearFilter shows all again.
    void setFilter(const std::vector<int>& shown);
    void clearFilter();
    bool isFiltered() const { return m_filtered; }
    // The index of the entry `entry` of the adopted index (column 0);
    // invalid when it is not shown.
    QModelIndex indexOfEntry(int entry) const;

private:
    int itemOf(const QModelIndex& index) const;
    QModelIndex indexOfItem(int item, int column = 0) const;
    // Reads the children of `item` from the tree; `announce` tells the views.
    bool fetch(int item, bool announce);
    void updateShown(int item);

    const mib::MibTree& m_tree;
    // [0] is the invisible root above the roots; with an index, item i + 1
    // is the index's entry i.
    std::vector<Item> m_items;
    mib::MibNode m_root;
    std::deque<mib::MibNode> m_read;  // the nodes read from the tree
    std::shared_ptr<const mib::MibNodeIndex> m_index;
    bool m_loading = false;
    bool m_filtered = false;
};

}  // namespace orv
