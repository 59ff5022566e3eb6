/*
 * Puts the MIB tree panel into the main window as a dock and registers the commands that show it,
 * find an object in it or act on its selected node. Node commands run no query themselves: they
 * turn the node into text and emit a signal that leaves the running to the window. Whether a
 * command is enabled is decided by functions asked again at each update, so both menus refresh the
 * states before they open. The panel's width is recorded as it is resized, used when it is shown
 * again, and kept in the store with its visibility and node.
 */
#include "mib/MibTreeCommands.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QTreeView>

#include "Strings.h"
#include "commands/CommandSet.h"
#include "mib/MibNodeIndex.h"
#include "mib/MibTreePanel.h"
#include "store/RegStore.h"

namespace orv {

namespace {

// Dotted decimal, with or without a leading dot, to an OID; empty when the
// text is anything else.
snmp::Oid parseDotted(const QString& text) {
    // One leading dot is dropped and each part has to be an unsigned 32-bit number: ".1.3.6" gives
    // 1, 3, 6, while "1..3", an empty text or a part above 4294967295 gives an empty OID.
    snmp::Oid id;
    const QString digits = text.startsWith(QLatin1Char('.')) ? text.mid(1) : text;
    for (const QString& part : digits.split(QLatin1Char('.'))) {
        bool ok = false;
        const uint number = part.toUInt(&ok);
        if (!ok) {
            return {};
        }
        id.push_back(number);
    }
    return id;
}

}  // namespace

// The window is the parent of both this object and the panel and deletes them. The panel has to
// exist before the commands are added, because their functions use it.
MibTreeCommands::MibTreeCommands(CommandSet& commands, const mib::MibTree& tree,
                                 const mib::MibLoader& loader, std::function<bool()> mayRun,
                                 std::function<snmp::Oid()> currentObject, QMainWindow* window)
    : QObject(window),
      m_window(window),
      m_commands(commands),
      m_currentObject(std::move(currentObject)) {
    setObjectName(QStringLiteral("MibTreeCommands"));
    m_panel = new MibTreePanel(tree, loader, window);
    m_panel->setAccessibleName(QStringLiteral("MIB Tree"));
    window->addDockWidget(Qt::LeftDockWidgetArea, m_panel);
    // Hidden until the user shows it: the window starts as it always has.
    m_panel->hide();
    // A main window lists the toggle actions of its docks in its own context menu. Hiding this one
    // leaves the command below as the way to show the panel, with its remembered width and focus.
    m_panel->toggleViewAction()->setVisible(false);
    // Lets eventFilter() record the panel's width.
    m_panel->installEventFilter(this);
    m_command = commands.add(
        "actMibTree", QStringLiteral("MIB T&ree"),
        QStringLiteral("MIB Tree|Shows or hides the tree of the loaded MIB modules."),
        QKeySequence(Qt::CTRL | Qt::Key_B), [this] { toggle(); },
        CommandSet::Need{{}, [this] { return isShown(); }});
    // The current object is asked for twice, here to enable the command and again in showObject()
    // when it runs, as the row may have changed between.
    m_showObject = commands.add(
        "actShowInMibTree", QStringLiteral("&Show in MIB Tree"),
        QStringLiteral("Show in MIB Tree|Selects the object of the current row in the MIB tree."),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B), [this] { showObject(); },
        CommandSet::Need{[this] { return !m_currentObject().empty(); }, {}});
    addNodeCommands(commands, std::move(mayRun));
}

void MibTreeCommands::addNodeCommands(CommandSet& commands, std::function<bool()> mayRun) {
    // The node commands act on the selected node of the panel while it is shown.
    const auto hasNode = [this] { return isShown() && m_panel->currentMibNode() != nullptr; };
    // The conditions build on each other: a node, then a node and leave to run, then also a table.
    // They are captured by value because they are called long after this function has returned.
    const auto mayQuery = [hasNode, mayRun] { return hasNode() && mayRun(); };
    const auto isTable = [this, mayQuery] {
        const mib::MibNode* node = m_panel->currentMibNode();
        // A table's row node counts as well as the table node itself.
        return mayQuery() && node &&
               (node->kind == mib::NodeKind::Table || node->kind == mib::NodeKind::Row);
    };
    struct Spec {
        const char* name;
        const char* caption;
        const char* hint;
        QKeyCombination key;
        std::function<void()> handler;
        std::function<bool()> enabled;
    };
    const Spec specs[] = {
        {"actNodeGet", "&Get",
         "Get|Gets the value of the selected MIB node (of a scalar, its instance .0).",
         Qt::CTRL | Qt::SHIFT | Qt::Key_G, [this] { requestQuery(QueryAction::Get, false); },
         mayQuery},
        {"actNodeGetNext", "Get&Next", "GetNext|Gets the value that follows the selected MIB node.",
         Qt::CTRL | Qt::SHIFT | Qt::Key_N, [this] { requestQuery(QueryAction::GetNext, false); },
         mayQuery},
        {"actNodeWalk", "&Walk", "Walk|Gets every value below the selected MIB node.",
         Qt::CTRL | Qt::SHIFT | Qt::Key_W, [this] { requestQuery(QueryAction::Walk, false); },
         mayQuery},
        {"actNodeWalkTable", "Walk as &Table",
         "Walk as Table|Walks the selected MIB table and shows it as a table.",
         Qt::CTRL | Qt::SHIFT | Qt::Key_L, [this] { requestQuery(QueryAction::Walk, true); },
         isTable},
        {"actNodeCopyName", "Copy &Name",
         "Copy Name|Copies the name of the selected MIB node to the clipboard.",
         Qt::CTRL | Qt::SHIFT | Qt::Key_C, [this] { copyNode(false); }, hasNode},
        {"actNodeCopyOid", "Copy &OID",
         "Copy OID|Copies the object identifier of the selected MIB node to the clipboard.",
         Qt::CTRL | Qt::SHIFT | Qt::Key_O, [this] { copyNode(true); }, hasNode},
    };
    m_nodeMenu = new QMenu(QStringLiteral("MIB Tree &Node"), m_window);
    m_nodeMenu->setObjectName(QStringLiteral("miMibNode"));
    m_nodeMenu->menuAction()->setObjectName(QStringLiteral("miMibNode"));
    m_nodeMenu->menuAction()->setStatusTip(
        QStringLiteral("Contains commands for the selected node of the MIB tree."));
    m_nodeMenu->setToolTipsVisible(false);
    for (const Spec& spec : specs) {
        QAction* command =
            commands.add(spec.name, QString::fromUtf8(spec.caption), QString::fromUtf8(spec.hint),
                         QKeySequence(spec.key), spec.handler, CommandSet::Need{spec.enabled, {}});
        // Menu order is the order of the specs, and the separator is placed by object name;
        // renaming the Copy Name command here alone would lose it.
        if (command->objectName() == QLatin1String("actNodeCopyName")) {
            m_nodeMenu->addSeparator();
        }
        m_nodeMenu->addAction(command);
    }
    // The same commands on the tree's context menu (a right click, the menu
    // key or Shift+F10), their states brought up to date first.
    QTreeView* view = m_panel->treeView();
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position is in the viewport's coordinates, so it is mapped to the screen through the
    // viewport and not through the view, whose frame or header would shift it.
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
        m_commands.update(nullptr);
        QPoint where = at;
        // A right click below the last node also ends up here, and the menu then opens at the
        // current node, the one its commands act on.
        if (!view->indexAt(at).isValid()) {
            // From the keyboard: at the selected node.
            where = view->visualRect(view->currentIndex()).center();
        }
        m_nodeMenu->exec(view->viewport()->mapToGlobal(where));
    });
    // Covers the menu when it is opened from a menu bar, where no context menu request comes
    // first.
    connect(m_nodeMenu, &QMenu::aboutToShow, this, [this] { m_commands.update(nullptr); });
}

void MibTreeCommands::requestQuery(QueryAction action, bool asTable) {
    // The node is looked up again when the command runs, since the states were worked out earlier
    // and the selection may have gone since.
    const mib::MibNode* node = m_panel->currentMibNode();
    if (!node) {
        return;
    }
    // Get asks for a scalar's instance; the others start at the node itself.
    const QString text = action == QueryAction::Get ? mib::queryText(*node) : mib::nodeName(*node);
    emit queryRequested(text, action, asTable);
}

void MibTreeCommands::copyNode(bool oid) {
    const mib::MibNode* node = m_panel->currentMibNode();
    if (!node) {
        return;
    }
    // The OID is copied with a leading dot, the form in which write() also stores the node.
    QApplication::clipboard()->setText(oid ? QStringLiteral(".") +
                                                 QString::fromStdString(snmp::oidToA(node->oid))
                                           : mib::nodeName(*node));
}

void MibTreeCommands::showObject() {
    const snmp::Oid object = m_currentObject();
    if (object.empty()) {
        return;
    }
    // The panel is shown before the object is selected and the tree focused, since a hidden widget
    // cannot take the focus. Unlike toggle(), this goes to the tree and not to the search field.
    setShown(true);
    m_panel->selectObject(object);
    m_panel->treeView()->setFocus(Qt::ShortcutFocusReason);
}

bool MibTreeCommands::isShown() const {
    // Tells whether the panel would be visible if the window were. It therefore holds before the
    // window is first shown and while it is closing, when isVisible() would report false and a
    // wrong state could be stored.
    return m_panel->isVisibleTo(m_window);
}

void MibTreeCommands::toggle() {
    const bool show = !isShown();
    setShown(show);
    if (show) {
        m_panel->searchField()->setFocus(Qt::ShortcutFocusReason);
    }
}

void MibTreeCommands::setShown(bool shown) {
    // Asking for the present state does nothing, so a panel already shown keeps its size and is
    // not marked as used by this call.
    if (shown == isShown()) {
        return;
    }
    m_panel->setVisible(shown);
    if (shown) {
        // Stays set when the panel is hidden again, so that write() stores the hidden state too.
        m_used = true;
        // At first two fifths of the window, so that names deep in the tree show.
        const int width = m_width > 0 ? m_width : qMax(280, m_window->width() * 2 / 5);
        m_window->resizeDocks({m_panel}, {width}, Qt::Horizontal);
    }
}

bool MibTreeCommands::eventFilter(QObject* watched, QEvent* event) {
    // Sizes set while the panel is not on screen are ignored, so they cannot replace the width the
    // user last saw. The event is only observed and goes on to the panel.
    if (watched == m_panel && event->type() == QEvent::Resize && m_panel->isVisible()) {
        m_width = m_panel->width();
    }
    return QObject::eventFilter(watched, event);
}

// The width is read before the panel is shown, because setShown() uses it. A value that is absent
// leaves the matching state as it is, and a width of 0 or less counts as none.
void MibTreeCommands::read(const RegStore& store) {
    if (store.valueExists(str::mibTreeWidth())) {
        m_width = store.readInteger(str::mibTreeWidth());
    }
    if (store.valueExists(str::mibTreeNode())) {
        const snmp::Oid node = parseDotted(store.readString(str::mibTreeNode()));
        // Text that is no dotted OID comes back empty, and the selection then stays as it was.
        if (!node.empty()) {
            m_panel->selectNode(node);
        }
    }
    if (store.valueExists(str::showMibTree())) {
        // The value's presence means the panel was used in an earlier run, even if it says hidden,
        // so write() goes on storing it.
        m_used = true;
        setShown(store.readBool(str::showMibTree()));
    }
}

void MibTreeCommands::write(RegStore& store) const {
    // Nothing is written for a panel never used, unless the store already has its state, which is
    // then kept up to date.
    if (!m_used && !store.valueExists(str::showMibTree())) {
        return;
    }
    store.writeBool(str::showMibTree(), isShown());
    if (m_width > 0) {
        store.writeInteger(str::mibTreeWidth(), m_width);
    }
    const snmp::Oid node = m_panel->currentNode();
    // With no node selected, the node stored earlier is left in place and not cleared.
    if (!node.empty()) {
        store.writeString(str::mibTreeNode(),
                          QStringLiteral(".") + QString::fromStdString(snmp::oidToA(node)));
    }
}

}  // namespace orv
