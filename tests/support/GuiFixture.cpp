#include "GuiFixture.h"

#include <QAction>
#include <QApplication>
#include <QFile>

#include "Application.h"
#include "MainWindow.h"
#include "ResultModel.h"
#include "ResultView.h"
#include "StatusLine.h"
#include "store/RegStore.h"

namespace orv::test {

GuiFixture::~GuiFixture() {
    closeWindow();
}

bool GuiFixture::setUp() {
    if (!m_config.isValid()) {
        return false;
    }
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    initialiseApplication();
    return true;
}

QString GuiFixture::storePath() const {
    return RegStore::defaultPath();
}

bool GuiFixture::openWindow(bool keepStore) {
    closeWindow();
    if (!keepStore) {
        QFile::remove(storePath());
    }
    m_window = std::make_unique<MainWindow>();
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

QObject* GuiFixture::findObject(const char* objectName, const QMetaObject& type) const {
    if (!m_window) {
        return nullptr;
    }
    const QString name = QLatin1String(objectName);
    if (m_window->objectName() == name && type.cast(m_window.get())) {
        return m_window.get();
    }
    const QList<QObject*> found = m_window->findChildren<QObject*>(name);
    for (QObject* object : found) {
        if (type.cast(object)) {
            return object;
        }
    }
    return nullptr;
}

QAction* GuiFixture::action(const char* objectName) const {
    return child<QAction>(objectName);
}

ResultView* GuiFixture::list() const {
    return child<ResultView>("ListView");
}

ResultModel* GuiFixture::results() const {
    ResultView* view = list();
    return view ? qobject_cast<ResultModel*>(view->model()) : nullptr;
}

StatusLine* GuiFixture::statusLine() const {
    return child<StatusLine>("StatusBar");
}

bool GuiFixture::triggerAction(const char* objectName) const {
    QAction* command = action(objectName);
    if (!command) {
        return false;
    }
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
    const bool ended = QTest::qWaitFor([this] { return !m_window->isQueryRunning(); }, timeoutMs);
    // The last queued events of the query settle.
    QCoreApplication::processEvents();
    return ended;
}

GuiFixture::Outcome GuiFixture::runQuery(const char* actionName, const QString& agent,
                                         const QString& community, const QString& oid,
                                         int timeoutMs) const {
    Outcome outcome;
    if (!triggerAction(actionName)) {
        return outcome;
    }
    fill(agent, community, oid);
    MessageCatcher catcher;
    if (!triggerAction("actRun")) {
        return outcome;
    }
    outcome.finished = waitForQueryEnd(timeoutMs);
    outcome.messages = catcher.messages;
    if (ResultModel* model = results()) {
        for (int i = 0; i < model->count(); ++i) {
            outcome.rows << model->row(i);
        }
    }
    return outcome;
}

}  // namespace orv::test
