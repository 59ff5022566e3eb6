// The MIB tree panel, docked at the left of the main window: a search field,
// the tree of every loaded MIB node, and what the MIB says of the selected
// node below it. The search runs over a flat index of the nodes, not over the
// tree's items: it is made once per load on a thread of its own, from the
// first time the panel is shown or searched, so the window never waits for it.
#pragma once

#include <QDockWidget>

#include <memory>
#include <thread>
#include <vector>

#include "mib/MibNodeIndex.h"
#include "mib/MibTreeModel.h"
#include "snmp/Oid.h"

class QLineEdit;
class QPlainTextEdit;
class QTreeView;

namespace orv {

namespace mib {
class MibLoader;
class MibTree;
}  // namespace mib

class MibTreePanel : public QDockWidget {
    Q_OBJECT
public:
    MibTreePanel(const mib::MibTree& tree, const mib::MibLoader& loader, QWidget* parent);
    // Waits for the index's thread, if it runs.
    ~MibTreePanel() override;

    QTreeView* treeView() const { return m_view; }
    // Tab goes from `before` through the search field, the tree and the
    // facts to `after`; while the panel is hidden, Tab passes it by.
    void chainTabOrder(QWidget* before, QWidget* after);
    QLineEdit* searchField() const { return m_search; }
    QPlainTextEdit* factsView() const { return m_facts; }
    MibTreeModel* model() const { return m_model; }

    // The selected node's OID (or the one waiting for the modules to load);
    // empty when none.
    snmp::Oid currentNode() const;
    // The selected node; null when none is.
    const mib::MibNode* currentMibNode() const;
    // Selects the node `id` (opening its ancestors); false when the tree has
    // no such node (or the search hides it). A node asked for while the
    // modules load is selected once they have loaded.
    bool selectNode(const snmp::Oid& id);
    // Selects the node of an object, `id` being the object's OID or one of
    // its instances (sysDescr.0 selects sysDescr): the deepest node of the
    // tree at or above `id`. A search that hides it is cleared. False when
    // no node is (no module loaded has a node above it).
    bool selectObject(const snmp::Oid& id);

    // The search: the matches of the text, and going from one to the next.
    void search(const QString& text);
    int matchCount() const { return static_cast<int>(m_matches.size()); }
    // The nodes in the search index (0 until it is ready).
    int indexSize() const { return m_index ? m_index->size() : 0; }
    // Whether the index of the loaded nodes is there: until it is, a search
    // shows the whole tree, and it is applied once the index has been made.
    bool isSearchReady() const { return m_indexReady; }
    void nextMatch();
    void previousMatch();
    void clearSearch();

signals:
    // The selected node changed.
    void nodeSelected();
    // The index has been made (isSearchReady()).
    void searchReady();
    // Enter or a double-click on a node: the text that asks for it
    // (mib::queryText), for the Oid box.
    void queryTextChosen(const QString& text);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reloadTree();
    void showFacts();
    void goToMatch(int step);
    void chooseNode(const QModelIndex& index);
    void buildIndex();
    // The index and the model's items made on the index's thread; null
    // when a load began meanwhile.
    void indexBuilt(int generation, const std::shared_ptr<MibTreeModel::Prepared>& prepared);

    const mib::MibTree& m_tree;
    MibTreeModel* m_model = nullptr;
    QLineEdit* m_search = nullptr;
    QTreeView* m_view = nullptr;
    QPlainTextEdit* m_facts = nullptr;

    // The index of the load now in the tree (shared with the model); null
    // until it has been made.
    std::shared_ptr<const mib::MibNodeIndex> m_index;
    bool m_indexReady = false;
    bool m_indexWanted = false;    // shown or searched once: made after each load
    std::thread m_indexThread;     // making an index, while joinable
    int m_generation = 0;          // counts the loads: an older index is dropped
    std::vector<int> m_matches;    // entries of m_index
    int m_match = -1;              // the match gone to last
    snmp::Oid m_pending;           // to select once the modules have loaded
    bool m_pendingObject = false;  // m_pending is an object's (selectObject)
};

}  // namespace orv
