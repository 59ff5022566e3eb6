// The commands of a window and the one rule that decides their states.
//
// Every feature of the window adds its own commands here, each with its
// handler and what it needs to be enabled (and, for a command that shows an
// on/off state, whether it is on). The rule below applies those needs to
// every command at once; no handler enables, disables or checks a command.
#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QWidget;

namespace orv {

class CommandSet : public QObject {
    Q_OBJECT
public:
    // What a command needs. Without `enabled` it is always enabled; with
    // `checked` it is a toggle whose on/off state the rule keeps.
    struct Need {
        std::function<bool()> enabled;
        std::function<bool()> checked;
    };

    // The commands belong to `window`: their shortcuts work in it.
    explicit CommandSet(QWidget* window);

    // A new command of the window, named `name` (its object name). `hint` is
    // "short|long" (or one text for both). `tag` is the command's number for
    // the choice rule (see setChoice); 0 for none.
    QAction* add(const char* name, const QString& caption, const QString& hint,
                 const QKeySequence& shortcut, std::function<void()> handler, Need need = {},
                 int tag = 0);

    // Runs a command as a click would: the rule is applied first, and a
    // disabled command does nothing. True when the command ran. A failure
    // thrown by the handler is reported in a message box.
    bool execute(QAction* command);
    // The command state rule, applied to every command; `command` (may be
    // null) also gets its check mark from the choice rule unless it is a toggle.
    void update(QAction* command);
    bool contains(QAction* command) const { return m_index.contains(command); }
    // The command whose handler runs now (the innermost), or null.
    QAction* executing() const { return m_executing; }
    // The choice rule: a command is checked when its tag is `current()`.
    void setChoice(std::function<int()> current) { m_choice = std::move(current); }

private:
    struct Entry {
        QAction* action;
        std::function<void()> handler;
        Need need;
    };

    QWidget* m_window;
    std::vector<Entry> m_entries;
    QHash<QAction*, int> m_index;
    QAction* m_executing = nullptr;
    std::function<int()> m_choice;
};

}  // namespace orv
