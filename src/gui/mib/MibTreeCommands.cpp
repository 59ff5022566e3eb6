#include "mib/MibTreeCommands.h"

#include <QAction>
#include <QEvent>
#include <QLineEdit>
#include <QMainWindow>

#include "Strings.h"
#include "commands/CommandSet.h"
#include "mib/MibTreePanel.h"
#include "store/RegStore.h"

namespace orv {

namespace {

// Dotted decimal, with or without a leading dot, to an OID; empty when the
// text is anything else.
snmp::Oid parseDotted(const QString& text) {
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

MibTreeCommands::MibTreeCommands(CommandSet& commands, const mib::MibTree& tree,
                                 const mib::MibLoader& loader, QMainWindow* window)
    : QObject(window), m_window(window) {
    setObjectName(QStringLiteral("MibTreeCommands"));
    m_panel = new MibTreePanel(tree, loader, window);
    m_panel->setAccessibleName(QStringLiteral("MIB Tree"));
    window->addDockWidget(Qt::LeftDockWidgetArea, m_panel);
    // Hidden until the user shows it: the window starts as it always has.
    m_panel->hide();
    m_panel->toggleViewAction()->setVisible(false);
    m_panel->installEventFilter(this);
    m_command = commands.add(
        "actMibTree", QStringLiteral("MIB T&ree"),
        QStringLiteral("MIB Tree|Shows or hides the tree of the loaded MIB modules."),
        QKeySequence(Qt::CTRL | Qt::Key_B), [this] { toggle(); },
        CommandSet::Need{{}, [this] { return isShown(); }});
}

bool MibTreeCommands::isShown() const {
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
    if (shown == isShown()) {
        return;
    }
    m_panel->setVisible(shown);
    if (shown) {
        m_used = true;
        if (m_width > 0) {
            m_window->resizeDocks({m_panel}, {m_width}, Qt::Horizontal);
        }
    }
}

bool MibTreeCommands::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_panel && event->type() == QEvent::Resize && m_panel->isVisible()) {
        m_width = m_panel->width();
    }
    return QObject::eventFilter(watched, event);
}

void MibTreeCommands::read(const RegStore& store) {
    if (store.valueExists(str::mibTreeWidth())) {
        m_width = store.readInteger(str::mibTreeWidth());
    }
    if (store.valueExists(str::mibTreeNode())) {
        const snmp::Oid node = parseDotted(store.readString(str::mibTreeNode()));
        if (!node.empty()) {
            m_panel->selectNode(node);
        }
    }
    if (store.valueExists(str::showMibTree())) {
        m_used = true;
        setShown(store.readBool(str::showMibTree()));
    }
}

void MibTreeCommands::write(RegStore& store) const {
    if (!m_used && !store.valueExists(str::showMibTree())) {
        return;
    }
    store.writeBool(str::showMibTree(), isShown());
    if (m_width > 0) {
        store.writeInteger(str::mibTreeWidth(), m_width);
    }
    const snmp::Oid node = m_panel->currentNode();
    if (!node.empty()) {
        store.writeString(str::mibTreeNode(),
                          QStringLiteral(".") + QString::fromStdString(snmp::oidToA(node)));
    }
}

}  // namespace orv
