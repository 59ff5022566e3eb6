/*
 * Creates a window's actions and keeps their enabled and checked states in line with the callbacks
 * given for them. Each action is stored with its handler and needs in m_entries, and m_index maps
 * it to its position there. A trigger goes to execute, which runs update first and then the
 * handler, so a state that has become outdated cannot let a command through.
 */
#include "commands/CommandSet.h"

#include <QAction>
#include <QActionGroup>
#include <QWidget>

#include <exception>

#include "widgets/WindowUtil.h"

namespace orv {

CommandSet::CommandSet(QWidget* window) : QObject(window), m_window(window) {
    setObjectName(QStringLiteral("Commands"));
}

QAction* CommandSet::add(const char* name, const QString& caption, const QString& hint,
                         const QKeySequence& shortcut, std::function<void()> handler, Need need,
                         int tag) {
    auto* a = new QAction(caption, m_window);
    a->setObjectName(QLatin1String(name));
    a->setShortcut(shortcut);
    a->setShortcutContext(Qt::WindowShortcut);
    a->setToolTip(shortHint(hint));
    a->setStatusTip(longHint(hint));
    a->setData(tag);
    a->setIconVisibleInMenu(false);
    if (need.checked) {
        a->setCheckable(true);
    }
    m_window->addAction(a);
    // The index is taken before push_back, so it is the position the new entry gets. Entries are
    // never removed, which keeps it valid.
    m_index.insert(a, static_cast<int>(m_entries.size()));
    m_entries.push_back(Entry{a, std::move(handler), std::move(need)});
    connect(a, &QAction::triggered, this, [this, a] { execute(a); });
    return a;
}

bool CommandSet::execute(QAction* command) {
    if (!command || !contains(command)) {
        return false;
    }
    update(command);
    if (!command->isEnabled()) {
        return false;
    }
    // A copy: the handler may add commands.
    const std::function<void()> handler = m_entries[m_index.value(command)].handler;
    if (!handler) {
        return false;
    }
    // Handlers may execute other commands; restoring the outer one keeps executing() right after a
    // nested call, also when the handler threw a std::exception.
    QAction* outer = m_executing;
    m_executing = command;
    try {
        handler();
    } catch (const std::exception& e) {
        showExceptionReport(m_window, QString::fromUtf8(e.what()));
    }
    m_executing = outer;
    return true;
}

void CommandSet::update(QAction* command) {
    // A toggle and a command of a choice group stay checkable; any other
    // command is checkable only while the choice rule checks it.
    auto setChecked = [](QAction* a, bool on, bool keepCheckable) {
        // Qt ignores setChecked(true) on an action that is not checkable, so this has to come
        // first.
        if (on && !a->isCheckable()) {
            a->setCheckable(true);
        }
        if (a->isChecked() != on) {
            a->setChecked(on);
        }
        if (!on && !keepCheckable && a->isCheckable()) {
            a->setCheckable(false);
        }
    };
    for (const Entry& e : m_entries) {
        if (e.need.checked) {
            setChecked(e.action, e.need.checked(), true);
        }
        const bool on = e.need.enabled ? e.need.enabled() : true;
        if (e.action->isEnabled() != on) {
            e.action->setEnabled(on);
        }
    }
    // Without a choice rule the current number is 0, which also matches commands added without a
    // tag.
    if (command && contains(command) && !m_entries[m_index.value(command)].need.checked) {
        const int current = m_choice ? m_choice() : 0;
        setChecked(command, command->data().toInt() == current, command->actionGroup() != nullptr);
    }
}

}  // namespace orv
