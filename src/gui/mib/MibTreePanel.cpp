#include "mib/MibTreePanel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

#include "mib/MibLoader.h"
#include "mib/MibTree.h"
#include "mib/MibTreeModel.h"
#include "widgets/AccessibleItemView.h"

namespace orv {

namespace {

// The matches of a search whose ancestors are opened at once.
constexpr std::size_t kOpenedMatches = 200;

}  // namespace

MibTreePanel::MibTreePanel(const mib::MibTree& tree, const mib::MibLoader& loader, QWidget* parent)
    : QDockWidget(QStringLiteral("MIB Tree"), parent), m_tree(tree) {
    setObjectName(QStringLiteral("MibTreePanel"));
    // Its table or tree takes the keyboard when a screen reader asks.
    AccessibleItemView::install();
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);

    auto* holder = new QWidget(this);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    m_search = new QLineEdit(holder);
    m_search->setObjectName(QStringLiteral("edtMibSearch"));
    m_search->setAccessibleName(QStringLiteral("Search"));
    m_search->setPlaceholderText(QStringLiteral("Search name, OID, module, description"));
    m_search->setClearButtonEnabled(true);
    m_search->installEventFilter(this);
    layout->addWidget(m_search);

    m_model = new MibTreeModel(tree, this);
    m_view = new QTreeView(holder);
    m_view->setObjectName(QStringLiteral("MibTreeView"));
    m_view->setAccessibleName(QStringLiteral("MIB Tree"));
    m_view->setModel(m_model);
    m_view->setUniformRowHeights(true);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setAllColumnsShowFocus(true);
    // A double-click asks for the node; the arrows and the +/- open it.
    m_view->setExpandsOnDoubleClick(false);
    m_view->header()->setStretchLastSection(true);
    // Room for names deep in the tree (far indented); the module beside
    // them, the panel scrolling sideways.
    m_view->header()->resizeSection(MibTreeModel::NameColumn, 300);
    m_view->installEventFilter(this);

    m_facts = new QPlainTextEdit(holder);
    m_facts->setObjectName(QStringLiteral("memMibNode"));
    m_facts->setAccessibleName(QStringLiteral("Node"));
    m_facts->setReadOnly(true);
    m_facts->setTabChangesFocus(true);
    m_facts->setUndoRedoEnabled(false);
    m_facts->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    auto* splitter = new QSplitter(Qt::Vertical, holder);
    splitter->setObjectName(QStringLiteral("MibTreeSplitter"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(m_view);
    splitter->addWidget(m_facts);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    setWidget(holder);
    setFocusProxy(m_search);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { search(text); });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        showFacts();
        emit nodeSelected();
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { showFacts(); });
    connect(m_view, &QTreeView::doubleClicked, this,
            [this](const QModelIndex& index) { chooseNode(index); });
    connect(&loader, &mib::MibLoader::finished, this, [this] { reloadTree(); });
}

MibTreePanel::~MibTreePanel() {
    if (m_indexThread.joinable()) {
        m_indexThread.join();
    }
}

void MibTreePanel::showEvent(QShowEvent* event) {
    QDockWidget::showEvent(event);
    if (!m_indexWanted) {
        m_indexWanted = true;
        buildIndex();
    }
}

snmp::Oid MibTreePanel::currentNode() const {
    const mib::MibNode* node = m_model->node(m_view->currentIndex());
    return node ? node->oid : m_pending;
}

const mib::MibNode* MibTreePanel::currentMibNode() const {
    return m_model->node(m_view->currentIndex());
}

bool MibTreePanel::selectObject(const snmp::Oid& id) {
    if (m_model->isLoading()) {
        // Which node is the deepest is known once the modules are there.
        m_pending = id;
        m_pendingObject = true;
        return false;
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t length = id.size(); length > 0; --length) {
            if (selectNode(snmp::Oid(id.begin(), id.begin() + static_cast<long>(length)))) {
                return true;
            }
        }
        if (!m_model->isFiltered()) {
            break;
        }
        // The search hides the node, or every node above it: the whole tree again.
        clearSearch();
    }
    return false;
}

bool MibTreePanel::selectNode(const snmp::Oid& id) {
    const QModelIndex index = m_model->indexOf(id);
    if (!index.isValid()) {
        // A node asked for while the modules load waits for them; once they
        // are there, a node they do not have is nobody's choice any more.
        if (m_model->isLoading()) {
            m_pending = id;
        } else {
            m_pending.clear();
        }
        m_pendingObject = false;
        return false;
    }
    m_pending.clear();
    m_pendingObject = false;
    m_view->setCurrentIndex(index);
    m_view->scrollTo(index);
    return true;
}

void MibTreePanel::reloadTree() {
    // The modules changed: the tree, the index and the matches are read anew;
    // the selected node stays selected when it is still there.
    const snmp::Oid selected = m_pending.empty() ? currentNode() : m_pending;
    const bool object = !m_pending.empty() && m_pendingObject;
    ++m_generation;
    m_index.reset();
    m_indexReady = false;
    m_matches.clear();
    m_match = -1;
    m_model->reload();
    if (m_indexWanted) {
        buildIndex();
    }
    if (object) {
        selectObject(selected);
    } else if (!selected.empty()) {
        selectNode(selected);
    }
    showFacts();
}

void MibTreePanel::buildIndex() {
    if (m_indexReady || m_indexThread.joinable()) {
        // Made, or being made (an index of an older load is followed by a new one).
        return;
    }
    const int generation = m_generation;
    const mib::MibTree* tree = &m_tree;
    m_indexThread = std::thread([this, tree, generation] {
        auto index = std::make_shared<mib::MibNodeIndex>();
        const bool whole = index->build(*tree, false) == mib::Lookup::Known;
        // The model's items too, so that the UI thread only swaps them in.
        std::shared_ptr<MibTreeModel::Prepared> prepared;
        if (whole) {
            prepared = MibTreeModel::prepare(index);
        }
        // Handed to the UI thread; dropped with the panel if it is gone first
        // (the destructor waits for this thread, then the queued call goes).
        QMetaObject::invokeMethod(
            this, [this, generation, prepared] { indexBuilt(generation, prepared); },
            Qt::QueuedConnection);
    });
}

void MibTreePanel::indexBuilt(int generation,
                              const std::shared_ptr<MibTreeModel::Prepared>& prepared) {
    m_indexThread.join();
    if (generation != m_generation) {
        // The modules have been loaded again meanwhile.
        buildIndex();
        return;
    }
    if (!prepared) {
        // A load is under way; its end makes the index (reloadTree).
        return;
    }
    m_index = prepared->index;
    m_indexReady = true;
    m_model->adopt(prepared);
    if (!m_search->text().trimmed().isEmpty()) {
        search(m_search->text());
    }
    emit searchReady();
}

void MibTreePanel::search(const QString& text) {
    if (m_search->text() != text) {
        // Setting the field's text searches again through textChanged.
        m_search->setText(text);
        return;
    }
    m_matches.clear();
    m_match = -1;
    if (!m_indexReady) {
        m_indexWanted = true;
        buildIndex();
    }
    if (text.trimmed().isEmpty() || !m_indexReady) {
        const snmp::Oid selected = currentNode();
        m_model->clearFilter();
        if (!selected.empty()) {
            selectNode(selected);
        }
        return;
    }
    m_matches = m_index->search(text);
    m_model->setFilter(m_index->withAncestors(m_matches));
    // The first matches are shown where they live; the others open as the
    // user goes to them (a short text matches most of the tree).
    m_view->setUpdatesEnabled(false);
    const std::size_t opened = std::min<std::size_t>(m_matches.size(), kOpenedMatches);
    for (std::size_t i = 0; i < opened; ++i) {
        for (int up = m_index->at(m_matches[i]).parent; up >= 0; up = m_index->at(up).parent) {
            const QModelIndex index = m_model->indexOfEntry(up);
            if (m_view->isExpanded(index)) {
                break;
            }
            m_view->expand(index);
        }
    }
    m_view->setUpdatesEnabled(true);
    if (!m_matches.empty()) {
        goToMatch(1);
    }
}

void MibTreePanel::nextMatch() {
    goToMatch(1);
}

void MibTreePanel::previousMatch() {
    goToMatch(-1);
}

void MibTreePanel::goToMatch(int step) {
    if (m_matches.empty()) {
        return;
    }
    const int count = matchCount();
    m_match = m_match < 0 ? (step > 0 ? 0 : count - 1) : (m_match + step + count) % count;
    selectNode(m_index->at(m_matches[static_cast<std::size_t>(m_match)]).node.oid);
}

void MibTreePanel::chooseNode(const QModelIndex& index) {
    if (const mib::MibNode* node = m_model->node(index)) {
        emit queryTextChosen(mib::queryText(*node));
    }
}

void MibTreePanel::clearSearch() {
    m_search->clear();
}

void MibTreePanel::showFacts() {
    const mib::MibNode* node = m_model->node(m_view->currentIndex());
    if (node) {
        m_facts->setPlainText(mib::nodeText(*node));
    } else if (m_model->isLoading()) {
        m_facts->setPlainText(QStringLiteral("MIB modules are being loaded."));
    } else {
        m_facts->clear();
    }
}

bool MibTreePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_search && watched != m_view) {
        return QDockWidget::eventFilter(watched, event);
    }
    const bool override = event->type() == QEvent::ShortcutOverride;
    if (!override && event->type() != QEvent::KeyPress) {
        return QDockWidget::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool f3 = key->key() == Qt::Key_F3;
    // F3 and Shift+F3 go from match to match in the panel, not to the list's
    // Find Next; Enter is the field's and the tree's, not the list's Detail.
    // Esc stays the window's while its Stop is enabled.
    if (override) {
        if (f3 || enter) {
            event->accept();
            return true;
        }
        return false;
    }
    if (f3) {
        if (key->modifiers() & Qt::ShiftModifier) {
            previousMatch();
        } else {
            nextMatch();
        }
        return true;
    }
    if (enter) {
        if (watched == m_search) {
            nextMatch();
        } else {
            chooseNode(m_view->currentIndex());
        }
        return true;
    }
    if (watched == m_search && key->key() == Qt::Key_Escape && !m_search->text().isEmpty()) {
        clearSearch();
        return true;
    }
    return false;
}

void MibTreePanel::chainTabOrder(QWidget* before, QWidget* after) {
    setTabOrder(before, m_search);
    setTabOrder(m_search, m_view);
    setTabOrder(m_view, m_facts);
    setTabOrder(m_facts, after);
}

}  // namespace orv
