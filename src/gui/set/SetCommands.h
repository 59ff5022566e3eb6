// Setting values as a feature of the main window: the Action > Set...
// command. For the object of the result list's current row (with its value)
// or the one in the Oid box, it opens the "Set Value" dialog; then reads the
// objects' values now with a Get, asks for a confirmation, sends the Set,
// reads the objects back into the result list, and logs every binding
// (SetLog). The requests run on a worker thread, each with a session of its
// own, beside nothing else of the window: while a Set is in progress Run and
// Set are disabled (isSetting). An agent whose settings say "Read only"
// gets no Set: the command is disabled, and its hint says why.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "QuerySettings.h"
#include "render/Render.h"
#include "set/SetOperation.h"
#include "snmp/SessionOptions.h"

class QAction;
class QThread;
class QWidget;

namespace orv {

namespace mib {
class MibTree;
}

class CommandSet;

class SetCommands : public QObject {
    Q_OBJECT
public:
    // What the command reads from the main window, and where the read-back
    // rows go.
    struct Sources {
        std::function<QString()> agent;
        std::function<QString()> community;
        std::function<QString()> oidText;
        // The binding of the list's current row (an empty name when none).
        std::function<snmp::VarBind()> currentBinding;
        // How the Gets and the Set talk to the agent (AgentCommands).
        std::function<snmp::SessionOptions(const QString& agent, const QString& community)>
            readOptions;
        std::function<snmp::SessionOptions(const QString& agent, const QString& community)>
            writeOptions;
        std::function<bool(const QString& agent)> readOnly;
        std::function<QuerySettings()> querySettings;
        // Run would be enabled: no query is busy or running.
        std::function<bool()> idle;
        // Shows rows in the result list as a query's rows are shown.
        std::function<void(const QList<ResultRow>& rows)> showRows;
    };

    SetCommands(CommandSet& commands, const mib::MibTree& tree, Sources sources, QWidget* window);
    ~SetCommands() override;

    // The command, for its menu place.
    QAction* setCommand() const { return m_set; }
    // A Set is in progress: from the dialog's OK until its outcome is shown.
    bool isSetting() const { return m_setting; }

signals:
    // A Set has ended: sent (its outcome shown), or cancelled.
    void setEnded();

private:
    bool maySet();
    void startSet();
    void confirm(const CurrentValues& current);
    void finish(const SetOutcome& outcome);
    void end();
    // Runs `job` on a worker thread; `then` gets its result on the UI thread.
    template <typename Result>
    void onWorker(std::function<Result()> job, std::function<void(const Result&)> then);

    const mib::MibTree& m_tree;
    Sources m_sources;
    QWidget* m_window;
    QAction* m_set = nullptr;
    bool m_setting = false;
    QString m_hint;
    QPointer<QThread> m_worker;

    // The Set in progress.
    QString m_agent;
    SetTarget m_target;
    std::vector<SetItem> m_items;
    QStringList m_nowTexts;
};

}  // namespace orv
