/*
 * Drives the real main window for tests: opens it, finds its parts by object name, triggers
 * commands and collects what a query produced. setUp() comes first, since it prepares the
 * application and creates m_mib, on which the window is built; openWindow() comes next, before the
 * lookups and commands. run() and runQuery() go through triggerAction() and waitForQueryEnd() and
 * return an Outcome. driveDialog() handles commands that open a dialog and hold up the caller
 * until it closes.
 */
#include "GuiFixture.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QTimer>
#include <QToolBar>

#include "Application.h"
#include "MainWindow.h"
#include "results/ResultModel.h"
#include "results/ResultTools.h"
#include "results/ResultView.h"
#include "store/RegStore.h"
#include "widgets/StatusLine.h"

namespace orv::test {

// Looks for an object with both the name and the type, and takes the first match. A miss, or a
// null window, gives a warning and null, so the log tells which name was wrong.
QObject* findByName(const QWidget* window, const char* objectName, const QMetaObject& type) {
    QObject* found = nullptr;
    if (window) {
        const QString name = QLatin1String(objectName);
        // findChildren() searches below the window but leaves out the window itself, hence this
        // separate test.
        if (window->objectName() == name && type.cast(window)) {
            found = const_cast<QWidget*>(window);
        } else {
            const QList<QObject*> named = window->findChildren<QObject*>(name);
            for (QObject* object : named) {
                if (type.cast(object)) {
                    found = object;
                    break;
                }
            }
        }
    }
    if (!found) {
        qWarning("no %s named '%s'", type.className(), objectName);
    }
    return found;
}

GuiFixture::GuiFixture() = default;

GuiFixture::~GuiFixture() {
    // The window was built with m_mib's tree and loader, so it goes here, while they still exist,
    // whatever the order of the members.
    closeWindow();
}

mib::MibTree& GuiFixture::mibTree() const {
    return m_mib->tree();
}

mib::MibLoader& GuiFixture::mibLoader() const {
    return m_mib->loader();
}

bool GuiFixture::setUp() {
    if (!m_config.isValid()) {
        return false;
    }
    // Set before the application is initialised, so that a lookup of the user's configuration
    // directory from then on leads to the test's own.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    initialiseApplication();
    m_mib = std::make_unique<ApplicationMib>();
    return true;
}

QString GuiFixture::storePath() const {
    return RegStore::defaultPath();
}

bool GuiFixture::openWindow(bool keepStore) {
    // The old window goes before the store file is removed, so a file written while it closes
    // cannot reach the new window. With keepStore the new window starts from what the old one
    // left.
    closeWindow();
    if (!keepStore) {
        QFile::remove(storePath());
    }
    m_window = std::make_unique<MainWindow>(m_mib->tree(), m_mib->loader());
    m_window->show();
    m_window->activateWindow();
    if (!giveKeyboard(m_window.get())) {
        qWarning("the main window did not get the keyboard");
        return false;
    }
    return true;
}

void GuiFixture::closeWindow() {
    m_window.reset();
}

QAction* GuiFixture::action(const char* objectName) const {
    return child<QAction>(objectName);
}

QToolBar* GuiFixture::band(const char* objectName) const {
    return child<QToolBar>(objectName);
}

QMenu* GuiFixture::menu(const char* objectName) const {
    return child<QMenu>(objectName);
}

ResultView* GuiFixture::list() const {
    return child<ResultView>("ListView");
}

// Null when there is no list or its model is of another type; run() then returns no rows.
ResultModel* GuiFixture::results() const {
    ResultView* view = list();
    return view ? qobject_cast<ResultModel*>(view->model()) : nullptr;
}

StatusLine* GuiFixture::statusLine() const {
    return child<StatusLine>("StatusBar");
}

ResultTools* GuiFixture::tools() const {
    return child<ResultTools>("ResultTools");
}

bool GuiFixture::triggerAction(const char* objectName) const {
    QAction* command = action(objectName);
    if (!command) {
        return false;
    }
    // Brings the command's enabled state up to date before it is tested. trigger() does nothing on
    // a disabled action, so without the test below a refused command would pass for a triggered
    // one.
    m_window->updateCommandState(command);
    if (!command->isEnabled()) {
        qWarning("%s is disabled", objectName);
        return false;
    }
    command->trigger();
    return true;
}

void GuiFixture::fill(const QString& agent, const QString& community, const QString& oid) const {
    box("cboAgent")->setEditText(agent);
    box("cboCommunity")->setEditText(community);
    box("cboOid")->setEditText(oid);
}

bool GuiFixture::waitForQueryEnd(int timeoutMs) const {
    // Handles events while it waits, which lets the query go on, and returns as soon as the query
    // has ended. False means the time ran out first.
    const bool ended = QTest::qWaitFor([this] { return !m_window->isQueryRunning(); }, timeoutMs);
    // The last queued events of the query settle.
    QCoreApplication::processEvents();
    return ended;
}

QStringList GuiFixture::Outcome::texts() const {
    QStringList out;
    for (const MessageCatcher::Message& m : messages) {
        out << m.text;
    }
    return out;
}

// A command that could not be triggered leaves `started` false. After a timeout `finished` is
// false, but the messages and rows gathered so far are still returned.
GuiFixture::Outcome GuiFixture::run(int timeoutMs) const {
    Outcome outcome;
    // Created before the command is triggered, so that messages shown right at the start of the
    // query are caught too.
    MessageCatcher catcher;
    if (!triggerAction("actRun")) {
        return outcome;
    }
    outcome.started = true;
    outcome.finished = waitForQueryEnd(timeoutMs);
    outcome.messages = catcher.messages;
    if (ResultModel* model = results()) {
        for (int i = 0; i < model->count(); ++i) {
            outcome.rows << model->row(i);
        }
    }
    return outcome;
}

GuiFixture::Outcome GuiFixture::runQuery(const char* actionName, const QString& agent,
                                         const QString& community, const QString& oid,
                                         int timeoutMs) const {
    if (!triggerAction(actionName)) {
        return Outcome();
    }
    // Filled after the action, so these texts stand even if the action changes the boxes, and
    // before run(), which starts the query with them.
    fill(agent, community, oid);
    return run(timeoutMs);
}

// Returns the dialog's result code, or -1 if the action is missing or no matching dialog finished.
// The calling code is held in execute() while the dialog is open, so a timer started beforehand
// finds the dialog from inside its event loop and runs `drive` on it.
int GuiFixture::driveDialog(const char* actionName, const QMetaObject& type,
                            const std::function<void(QDialog*)>& drive) const {
    QAction* command = action(actionName);
    if (!command) {
        return -1;
    }
    bool driven = false;
    int result = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // `drive` may run the event loop itself, and the timer then fires again; the flag, set
        // before `drive` is called, keeps the dialog from being driven twice.
        if (driven) {
            return;
        }
        QDialog* dialog = nullptr;
        for (QDialog* candidate : m_window->findChildren<QDialog*>()) {
            if (type.cast(candidate) && candidate->isVisible()) {
                dialog = candidate;
                break;
            }
        }
        if (!dialog) {
            return;
        }
        driven = true;
        // Connected before `drive` runs, as that is where the dialog is expected to close.
        QObject::connect(dialog, &QDialog::finished, [&result](int r) { result = r; });
        // Keys, the dialog's own shortcuts and its labels' accelerators go to
        // the active window.
        if (!giveKeyboard(dialog)) {
            // Closes the dialog first, since QFAIL leaves just this lambda and execute() would go
            // on waiting.
            dialog->reject();
            QFAIL(qPrintable(QStringLiteral("the %1 did not get the keyboard")
                                 .arg(QLatin1String(type.className()))));
        }
        drive(dialog);
        if (dialog->isVisible()) {
            qWarning("the %s was left open", type.className());
            // A dialog still open here would keep execute() from returning and hang the test.
            dialog->reject();
        }
    });
    // Looks every 5 ms. The timer must be running before execute(), because the next statement
    // here is not reached until that call returns.
    poll.start(5);
    m_window->execute(command);
    return result;
}

}  // namespace orv::test
