/*
 * Adds the Watch command to the command set and keeps track of the windows it opens. When the
 * command runs, the Sources callbacks supply the agent, objects, session options and query
 * settings, which are packed into a WatchTarget and handed to a new WatchWindow. The list holds
 * only guarded pointers, which turn null when a window is deleted elsewhere.
 */
#include "watch/WatchCommands.h"

#include <QAction>
#include <QCloseEvent>
#include <QWidget>

#include <stdexcept>

#include "commands/CommandSet.h"
#include "mib/MibTree.h"
#include "watch/WatchTypes.h"
#include "watch/WatchWindow.h"

namespace orv {

WatchCommands::WatchCommands(CommandSet& commands, const mib::MibTree& tree, Sources sources,
                             QWidget* window)
    : QObject(window), m_tree(tree), m_sources(std::move(sources)), m_window(window) {
    // Not tied to the window's query: a watch runs sessions of its own.
    m_watch = commands.add(
        "actWatch", QStringLiteral("&Watch"),
        QStringLiteral("Watch|Polls the selected objects and draws how their values move."),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), [this] { openWatch(); },
        {[this] { return mayWatch(); }, {}});
    window->installEventFilter(this);
}

WatchCommands::~WatchCommands() {
    // The windows have no parent, so Qt would not delete them along with this object.
    closeAll();
}

QList<WatchWindow*> WatchCommands::windows() const {
    QList<WatchWindow*> open;
    for (const QPointer<WatchWindow>& w : m_windows) {
        if (w) {
            open << w.data();
        }
    }
    return open;
}

bool WatchCommands::mayWatch() const {
    if (m_sources.agent().isEmpty()) {
        return false;
    }
    // The text is not looked up here: an unknown name leaves the command enabled, and openWatch()
    // reports it.
    return m_sources.hasSelection() || !m_sources.oidText().isEmpty();
}

void WatchCommands::openWatch() {
    watch::WatchTarget target;
    const QString agent = m_sources.agent();
    target.objects = m_sources.selectedObjects();
    // Selected rows win over the Oid box. The text is also used when rows are selected but none
    // has a binding.
    if (target.objects.empty()) {
        // Without waiting for a MIB load under way: this is the UI thread.
        const QString text = m_sources.oidText().trimmed();
        snmp::Oid oid;
        switch (m_tree.toOid(text.toStdString(), oid, false)) {
            case mib::Lookup::Known:
                break;
            case mib::Lookup::Loading:
                throw std::runtime_error(QStringLiteral("The MIB modules are being loaded. Watch "
                                                        "'%1' again when they are loaded.")
                                             .arg(text)
                                             .toStdString());
            case mib::Lookup::Unknown:
                throw std::runtime_error(
                    QStringLiteral("Invalid Oid, '%1', specified.").arg(text).toStdString());
        }
        target.objects.push_back(oid);
    }
    target.agent = agent.toStdString();
    target.options = m_sources.sessionOptions(agent, m_sources.community());
    const QuerySettings settings = m_sources.querySettings();
    target.timeoutMs = settings.timeOut;
    target.retries = settings.retries;

    QStringList names;
    // One name per object, in the same order, as the window pairs them by index.
    for (const snmp::Oid& oid : target.objects) {
        std::string name;
        // While modules load, the numbers stand for the name.
        names << (m_tree.nameOf(oid, name, false) == mib::Lookup::Known
                      ? QString::fromStdString(name)
                      : QString::fromStdString(snmp::oidToA(oid)));
    }
    // A window of its own (no parent): it is closed with the main window.
    auto* window = new WatchWindow(std::move(target), names);
    // Entries of windows deleted since the last call are null by now; dropping them keeps the list
    // from growing.
    m_windows.removeAll(nullptr);
    m_windows << window;
    window->show();
    window->activateWindow();
}

void WatchCommands::closeAll() {
    // Deleting a window nulls its entry but leaves the list itself unchanged, so the loop can go
    // on. A later call from the destructor finds the list empty.
    for (const QPointer<WatchWindow>& w : m_windows) {
        if (w) {
            delete w.data();  // stops its polling
        }
    }
    m_windows.clear();
}

bool WatchCommands::eventFilter(QObject* watched, QEvent* event) {
    // The main window closing (the end of the program) closes the watches.
    if (watched == m_window && event->type() == QEvent::Close) {
        closeAll();
    }
    // The base class returns false, so the event still reaches the main window.
    return QObject::eventFilter(watched, event);
}

}  // namespace orv
