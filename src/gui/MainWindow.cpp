#include "MainWindow.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStatusTipEvent>
#include <QThread>
#include <QToolBar>
#include <QTreeView>
#include <memory>

#include "Strings.h"
#include "agents/AgentCommands.h"
#include "commands/CommandSet.h"
#include "history/History.h"
#include "mib/MibCommands.h"
#include "mib/MibTreeCommands.h"
#include "mib/MibTreePanel.h"
#include "query/Query.h"
#include "query/QueryThread.h"
#include "query/UiBridge.h"
#include "query/WalkProgress.h"
#include "render/Render.h"
#include "results/ResultModel.h"
#include "results/ResultTools.h"
#include "results/ResultView.h"
#include "results/ResultsFileCommands.h"
#include "store/RegStore.h"
#include "widgets/Pictures.h"
#include "widgets/StatusLine.h"
#include "widgets/WindowUtil.h"

namespace orv {

// The window's side of a running query. Every report comes on the query's
// thread and becomes a window operation carried out on the UI thread through
// the bridge, in the order of the query's steps; the query waits for each.
class MainWindow::QueryEvents final : public QueryObserver {
public:
    explicit QueryEvents(MainWindow* window) : m_window(window) {}

    void busy() override {
        m_window->sync([this] { m_window->enterBusy(); });
    }
    void row(const ResultRow& row) override {
        // Packed here, into room that every row reuses, so that the UI thread,
        // which every row waits for, only copies its bytes into the list.
        ResultModel::pack(row, m_packed);
        m_window->sync([this] { m_window->m_results->stream(m_packed); });
    }
    void walkRow(const ResultRow& row, const std::function<void()>& meanwhile) override {
        ResultModel::pack(row, m_packed);
        m_window->m_bridge->call([this] { m_window->m_results->stream(m_packed); }, meanwhile);
    }
    void error(const QString& text, const QString& reason) override {
        m_window->showError(text, reason);
    }
    void ready() override {
        m_window->sync([this] { m_window->leaveBusy(); });
    }
    void closed() override {
        m_window->sync([] { setScreenCursor(ScreenCursor::Default); });
    }
    bool stopRequested() const override {
        return QThread::currentThread()->isInterruptionRequested();
    }

private:
    MainWindow* m_window;
    std::string m_packed;  // the worker's: the row being handed over
};

MainWindow::MainWindow(mib::MibTree& mibTree, mib::MibLoader& mibLoader, QWidget* parent)
    : QMainWindow(parent), m_mibTree(mibTree), m_mibLoader(mibLoader) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(str::appTitle());
    setWindowIcon(programIcon());
    setFont(windowFont());
    // The layout's outer bounds; the frame's share is taken off when it is known.
    move(189, 104);
    resize(571, 375);
    m_pendingOuterSize = QSize(571, 375);
    setContextMenuPolicy(Qt::NoContextMenu);
    setDockNestingEnabled(false);

    m_bridge = new UiBridge(this);
    m_queryEvents = std::make_unique<QueryEvents>(this);
    m_commands = new CommandSet(this);
    m_commands->setChoice([this] { return m_actionIndex.load(); });
    m_results = new ResultModel(this);
    m_results->setRowIcon(QIcon(drawPicture(Picture::Cube)));

    createCommands();
    addMenuBar();
    createBands();
    createList();
    createMenus();
    m_statusLine = new StatusLine(this);
    setStatusBar(m_statusLine);

    setTabOrder(m_agentBox, m_communityBox);
    setTabOrder(m_communityBox, m_oidBox);
    // The MIB tree panel, at the window's left, between the boxes and the
    // list; while it is hidden, Tab passes it by.
    m_mibTreeCommands->panel()->chainTabOrder(m_oidBox, m_list);
    m_tools->chainTabOrder(m_list);

    // Idle: keep Run, Stop and Clear results current while the user works.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [this] {
                // An open modal dialog blocks the main window: no evaluation then.
                if (isVisible() && isEnabled() && !QApplication::activeModalWidget()) {
                    updateCommandState(m_runAction);
                    updateCommandState(m_stopAction);
                    updateCommandState(m_clearAction);
                }
            });
    // Shortcuts: bring the states up to date before the key is matched, so a
    // disabled command's key goes on to the focused control.
    qApp->installEventFilter(this);

    restoreSettings();
    setUpStatusPanels();
    // The second box is the community, or the user of an SNMPv3 agent.
    m_agents->attach(m_agentBox, m_communityBox, m_communityLabel, m_store.get());
}

MainWindow::~MainWindow() {
    // Destroyed after the window was hidden: settings first, then the query.
    saveSettingsAndStop();
    qApp->removeEventFilter(this);
}

// ---------------------------------------------------------------------------
// Commands

bool MainWindow::execute(QAction* command) {
    return m_commands->execute(command);
}

QString MainWindow::fileName() const {
    return m_file->fileName();
}

void MainWindow::setFileName(const QString& name) {
    m_file->setFileName(name);
}

QueryThread* MainWindow::queryThread() const {
    return m_queryThread.data();
}

const RegStore* MainWindow::store() const {
    return m_store.get();
}

bool MainWindow::isBusy() const {
    return m_statusLine && m_statusLine->simpleText() == str::updating();
}

bool MainWindow::isQueryRunning() const {
    return !m_queryThread.isNull() && !m_queryThread->isFinished();
}

void MainWindow::updateCommandState(QAction* command) {
    m_commands->update(command);
}

void MainWindow::exitProgram() {
    close();
}

void MainWindow::toggleToolBar() {
    m_toolBar->setVisible(!m_toolBar->isVisibleTo(this));
}

void MainWindow::toggleStatusBar() {
    m_statusLine->setVisible(!m_statusLine->isVisibleTo(this));
}

void MainWindow::run() {
    // A worker that still runs outside the busy state (checking the inputs,
    // opening the session, closing it) is left to finish; this Run is ignored.
    if (isQueryRunning()) {
        QApplication::beep();
        return;
    }
    QueryRequest request = takeQueryRequest();
    m_walking = request.action == QueryAction::Walk;
    m_queryThread = QueryThread::launch(m_bridge, std::move(request), m_queryEvents.get());
}

void MainWindow::stop() {
    if (!m_queryThread.isNull()) {
        m_queryThread->requestInterruption();
    }
    waitForQuery();
}

void MainWindow::waitForQuery(bool breakWaits) {
    m_bridge->serveUntil([this, breakWaits] {
        if (!isQueryRunning()) {
            return true;
        }
        // Again at every round: the worker may have entered a new wait.
        if (breakWaits) {
            m_queryThread->breakWait();
        }
        return false;
    });
    if (!m_queryThread.isNull()) {
        m_queryThread->wait();
    }
}

void MainWindow::clearResults() {
    if (m_results->count() == 0) {
        return;
    }
    m_list->setUpdatesEnabled(false);
    m_results->clear();
    m_list->setUpdatesEnabled(true);
}

void MainWindow::chooseAction() {
    if (QAction* chosen = m_commands->executing()) {
        m_actionIndex.store(chosen->data().toInt());
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && isActiveWindow()) {
        updateCommandState(m_runAction);
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// History

void MainWindow::updateHistory(QComboBox* box) {
    QStringList items;
    items.reserve(box->count());
    for (int i = 0; i < box->count(); ++i) {
        items << box->itemText(i);
    }
    const HistoryChange change = updateHistoryList(items, box->currentText());
    if (change.matched >= 0) {
        if (change.matched > 0) {
            box->removeItem(change.matched);
            box->insertItem(0, items[0]);
        }
        // The top entry selected already: the box keeps the text as typed,
        // letter case included (communities are case-sensitive).
        const bool selectedAlready = change.matched == 0 && box->currentIndex() == 0;
        if (!selectedAlready) {
            box->setCurrentIndex(0);
            box->setEditText(items[0]);
        }
        return;
    }
    box->insertItem(0, items[0]);
    if (change.droppedLast) {
        box->removeItem(box->count() - 1);
    }
    box->setCurrentIndex(0);
    box->setEditText(items[0]);
}

// ---------------------------------------------------------------------------
// Start and exit

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
}

bool MainWindow::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        // Hints of controls and of highlighted menu items arrive here.
        setApplicationHint(longHint(static_cast<QStatusTipEvent*>(event)->tip()));
        return true;
    }
    return QMainWindow::event(event);
}

void MainWindow::setApplicationHint(const QString& hint) {
    if (hint == m_appHint) {
        return;
    }
    m_appHint = hint;
    // Only a visible status bar with auto-hint on takes the change.
    if (m_statusLine->isVisibleTo(this) && m_statusLine->autoHint()) {
        showStatusHint();
    }
}

void MainWindow::showStatusHint() {
    if (!m_appHint.isEmpty()) {
        m_statusLine->setSimplePanel(false);
        m_statusLine->clearPanels();
        m_statusLine->addPanel(m_appHint);
    } else {
        m_statusLine->clearPanels();
        m_statusLine->setSimplePanel(true);
        m_statusLine->setSimpleText(str::ready());
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    applyOuterSize();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        applyOuterSize();
    }
}

void MainWindow::applyOuterSize() {
    // The placement's size is the outer frame's; the frame is known once the
    // window shows in its normal state (a maximized start waits until restored).
    if (!m_pendingOuterSize.isValid() || !isVisible() || windowState() != Qt::WindowNoState) {
        return;
    }
    const QSize frame = frameGeometry().size() - geometry().size();
    resize(m_pendingOuterSize - frame);
    m_pendingOuterSize = QSize();
}

// ---------------------------------------------------------------------------
// The query

void MainWindow::sync(const std::function<void()>& op) {
    m_bridge->call(op);
}

void MainWindow::enterBusy() {
    setScreenCursor(ScreenCursor::AppStart);
    m_statusLine->setAutoHint(false);
    m_statusLine->clearPanels();
    m_statusLine->setSimplePanel(true);
    m_statusLine->setSimpleText(str::updating());
    if (m_walking) {
        m_walkProgress->start();
    } else {
        m_walkProgress->clear();
    }
}

void MainWindow::leaveBusy() {
    // Every row of the query is in the list when it is Ready.
    m_results->flush();
    m_walkProgress->finish();
    m_statusLine->setSimpleText(str::ready());
    m_statusLine->setAutoHint(true);
}

void MainWindow::showError(const QString& text, const QString& reason) {
    sync([&] {
        // Once the window is being destroyed, a message would only hold up the exit.
        if (m_destroyed) {
            return;
        }
        QMessageBox box(QMessageBox::Critical, str::appTitle(), text, QMessageBox::Ok, this);
        if (!reason.isEmpty()) {
            box.setInformativeText(reason);
        }
        box.exec();
    });
}

QueryRequest MainWindow::takeQueryRequest() {
    // A query that can run (no empty box) moves each text to the top of its
    // box's history first; one that cannot reports the empty input itself.
    if (!m_agentBox->currentText().isEmpty() && !m_communityBox->currentText().isEmpty() &&
        !m_oidBox->currentText().isEmpty()) {
        updateHistory(m_agentBox);
        updateHistory(m_communityBox);
        updateHistory(m_oidBox);
    }
    QueryRequest request;
    request.action = static_cast<QueryAction>(m_actionIndex.load());
    request.agent = m_agentBox->currentText();
    request.community = m_communityBox->currentText();
    request.oidText = m_oidBox->currentText();
    request.timeoutMs = m_querySettings.timeOut;
    request.retries = m_querySettings.retries;
    request.mib = &m_mibTree;
    request.session = m_agents->sessionOptions(request.agent, request.community);
    return request;
}

}  // namespace orv
