/*
 * Carries one Set from the menu command to its logged outcome as a chain of steps on the UI
 * thread, with worker threads between them. startSet collects the bindings and starts a read of
 * the present values, confirm shows them and starts the sending, and finish logs and reports. The
 * members m_agent, m_target, m_items and m_nowTexts hand the Set from step to step. Once m_setting
 * is true, each way out goes through end, which clears it.
 */
#include "set/SetCommands.h"

#include <QAction>
#include <QDateTime>
#include <QMessageBox>
#include <QThread>
#include <QWidget>

#include "Strings.h"
#include "commands/CommandSet.h"
#include "mib/MibTree.h"
#include "set/SetConfirmDialog.h"
#include "set/SetEntry.h"
#include "set/SetLog.h"
#include "set/SetValueDialog.h"
#include "widgets/WindowUtil.h"

namespace orv {

namespace {

const QString kHint = QStringLiteral(
    "Set|Sets values of objects on the agent in the box: the type from the MIB, "
    "a confirmation before anything is sent, the values read back.");
const QString kReadOnlyHint = QStringLiteral(
    "Set|Set is disabled: the settings of this agent say Read only (Action > Agent "
    "Settings).");

void tell(QWidget* owner, QMessageBox::Icon icon, const QString& text, const QString& reason) {
    QMessageBox box(icon, str::appTitle(), text, QMessageBox::Ok, owner);
    if (!reason.isEmpty()) {
        box.setInformativeText(reason);
    }
    box.exec();
}

}  // namespace

// Sources holds functions, not values, so agent, community and settings are asked for at each use.
// The tree is kept by reference and must outlive this object.
SetCommands::SetCommands(CommandSet& commands, const mib::MibTree& tree, Sources sources,
                         QWidget* window)
    : QObject(window), m_tree(tree), m_sources(std::move(sources)), m_window(window) {
    setObjectName(QStringLiteral("SetCommands"));
    m_set = commands.add(
        "actSet", QStringLiteral("&Set..."), kHint, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V),
        [this] { startSet(); }, CommandSet::Need{[this] { return maySet(); }, {}});
    m_hint = kHint;
}

// The QPointer is null once a finished worker is deleted, so there is then nothing to wait for.
// Destroying this object drops the queued continuation too: neither confirm nor finish runs
// afterwards.
SetCommands::~SetCommands() {
    // A worker still talking to the agent ends within its timeout.
    if (m_worker) {
        m_worker->wait();
    }
}

// Answers whether Set is enabled and, on the way, keeps the hint in step with the agent. m_hint
// remembers the hint last set, so the action is touched when the hint changes, not at each call.
bool SetCommands::maySet() {
    const QString agent = m_sources.agent();
    const bool readOnly = !agent.isEmpty() && m_sources.readOnly(agent);
    // The hint says why an agent gets no Set.
    const QString hint = readOnly ? kReadOnlyHint : kHint;
    if (hint != m_hint) {
        m_hint = hint;
        m_set->setToolTip(shortHint(hint));
        m_set->setStatusTip(longHint(hint));
    }
    return !m_setting && m_sources.idle() && !agent.isEmpty() && !readOnly;
}

// Both lambdas hold the result through a shared_ptr: the worker writes it, and the UI thread reads
// it after finished, so the two never use it at once. The queued connection, with this object as
// context, is what brings the continuation to the UI thread.
template <typename Result>
void SetCommands::onWorker(std::function<Result()> job, std::function<void(const Result&)> then) {
    auto result = std::make_shared<Result>();
    QThread* worker = QThread::create([job = std::move(job), result] { *result = job(); });
    worker->setObjectName(QStringLiteral("SetWorker"));
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    connect(
        worker, &QThread::finished, this, [then = std::move(then), result] { then(*result); },
        Qt::QueuedConnection);
    m_worker = worker;
    worker->start();
}

void SetCommands::startSet() {
    const QString agent = m_sources.agent();
    const QString community = m_sources.community();
    if (community.isEmpty()) {
        // The values are read with it before the Set, and read back after.
        tell(m_window, QMessageBox::Warning,
             QStringLiteral("Type the community (for an SNMPv3 agent, the user) first: the "
                            "values are read with it before and after the Set."),
             QString());
        return;
    }
    // Without a current row the text of the Oid box starts the dialog and no value is passed, so
    // the value field starts empty.
    const snmp::VarBind current = m_sources.currentBinding();
    QString objectText;
    if (!current.name.empty()) {
        std::string name;
        objectText = m_tree.nameOf(current.name, name, false) == mib::Lookup::Known
                         ? QString::fromStdString(name)
                         : oidText(current.name);
    } else {
        objectText = m_sources.oidText();
    }
    QPointer<SetValueDialog> dialog(new SetValueDialog(
        m_window, m_tree, objectText, current.name.empty() ? nullptr : &current.value));
    const int result = dialog->exec();
    if (!dialog) {
        return;  // taken down with its owner
    }
    // Copied before the delete, because items returns a reference into the dialog.
    std::vector<SetItem> items = dialog->items();
    delete dialog.data();
    if (result != QDialog::Accepted || items.empty()) {
        return;
    }

    // Agent and community are those read before the dialog opened; timeouts and options are asked
    // for now that it is closed.
    const QuerySettings settings = m_sources.querySettings();
    m_agent = agent;
    m_target = SetTarget{};
    m_target.agent = agent.toStdString();
    m_target.readOptions = m_sources.readOptions(agent, community);
    m_target.writeOptions = m_sources.writeOptions(agent, community);
    m_target.timeoutMs = settings.timeOut;
    m_target.retries = settings.retries;
    m_items = std::move(items);
    m_nowTexts.clear();
    m_setting = true;
    setScreenCursor(ScreenCursor::AppStart);
    // The job gets copies, so the worker thread reads no member of this object.
    const SetTarget target = m_target;
    const std::vector<SetItem> toRead = m_items;
    onWorker<CurrentValues>([target, toRead] { return readCurrentValues(target, toRead); },
                            [this](const CurrentValues& now) { confirm(now); });
}

void SetCommands::confirm(const CurrentValues& current) {
    setScreenCursor(ScreenCursor::Default);
    if (!current.failure.isEmpty()) {
        tell(m_window, QMessageBox::Critical,
             QStringLiteral("The values now could not be read from %1: nothing was sent.")
                 .arg(m_agent),
             current.failure);
        end();
        return;
    }
    // Each item gets one text, because the confirmation pairs them by position: with 3 items and 2
    // values read, the third text is empty.
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        mib::ValueSyntax syntax;
        m_tree.valueSyntax(m_items[i].object, syntax, false);
        m_nowTexts << (i < current.values.size() ? describeValue(current.values[i], syntax)
                                                 : QString());
    }
    QPointer<SetConfirmDialog> dialog(new SetConfirmDialog(m_window, m_agent, m_items, m_nowTexts));
    const int result = dialog->exec();
    delete dialog.data();
    if (result != QDialog::Accepted) {
        end();  // nothing sent
        return;
    }
    setScreenCursor(ScreenCursor::AppStart);
    const SetTarget target = m_target;
    const std::vector<SetItem> toSet = m_items;
    onWorker<SetOutcome>([target, toSet] { return sendSet(target, toSet); },
                         [this](const SetOutcome& outcome) { finish(outcome); });
}

// Logs first, whatever the outcome: the message boxes block until they are closed, and the time
// logged would be later by that wait. end comes last because it clears the items and texts used
// here.
void SetCommands::finish(const SetOutcome& outcome) {
    setScreenCursor(ScreenCursor::Default);
    QString logError;
    const bool logged = appendSetLog(
        setLogLines(QDateTime::currentDateTimeUtc(), m_agent, m_items, m_nowTexts, outcome),
        &logError);
    if (outcome.kind == SetOutcome::Kind::Done) {
        QList<ResultRow> rows;
        for (const snmp::VarBind& binding : outcome.readBack) {
            std::string name;
            // The UI thread does not wait for a MIB load: the row is then
            // shown without its name.
            m_tree.nameOf(binding.name, name, false);
            rows << renderBinding(binding, QString::fromStdString(name));
        }
        // What was read back is shown even if the read-back also reports a failure, which gets its
        // own message.
        if (!rows.isEmpty()) {
            m_sources.showRows(rows);
        }
        if (!outcome.readBackFailure.isEmpty()) {
            tell(m_window, QMessageBox::Warning,
                 QStringLiteral("The values were set on %1, but reading them back failed.")
                     .arg(m_agent),
                 outcome.readBackFailure);
        }
    } else {
        tell(m_window, QMessageBox::Critical, outcome.text, outcome.reason);
    }
    if (!logged) {
        tell(m_window, QMessageBox::Warning, QStringLiteral("The Set could not be logged."),
             logError);
    }
    end();
}

// m_setting is false before the signal goes out, so a slot that asks isSetting sees the Set as
// over.
void SetCommands::end() {
    m_setting = false;
    m_items.clear();
    m_nowTexts.clear();
    emit setEnded();
}

}  // namespace orv
