#include "MainWindow.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProxyStyle>
#include <QShortcut>
#include <QStatusTipEvent>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "AboutDialog.h"
#include "AgentSettingsDialog.h"
#include "Application.h"
#include "BandGrip.h"
#include "DetailDialog.h"
#include "InputBox.h"
#include "MibFoldersEditor.h"
#include "MibModulesWindow.h"
#include "OptionsDialog.h"
#include "PassphraseStore.h"
#include "Pictures.h"
#include "QuerySettings.h"
#include "QueryThread.h"
#include "ResultModel.h"
#include "ResultTools.h"
#include "ResultView.h"
#include "StatusLine.h"
#include "Strings.h"
#include "UiBridge.h"
#include "UserMibFolders.h"
#include "WalkProgress.h"
#include "WindowUtil.h"
#include "agents/AgentSettings.h"
#include "history/History.h"
#include "mib/MibFolders.h"
#include "query/Query.h"
#include "render/Render.h"
#include "results/ResultsFile.h"
#include "store/RegStore.h"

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

void setScreenCursor(ScreenCursor cursor) {
    if (cursor == ScreenCursor::Default) {
        while (QApplication::overrideCursor()) {
            QApplication::restoreOverrideCursor();
        }
        return;
    }
    if (QApplication::overrideCursor()) {
        QApplication::changeOverrideCursor(QCursor(Qt::BusyCursor));
    } else {
        QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    }
}

void showExceptionReport(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, str::appTitle(), str::exceptionReportText(text),
                    QMessageBox::Ok, parent);
    box.exec();
}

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
    m_userMibFolders = new UserMibFolders(m_mibLoader, this);
    m_results = new ResultModel(this);
    m_results->setRowIcon(QIcon(drawPicture(Picture::Cube)));

    createCommands();
    createMenus();
    createBands();
    createList();
    m_statusLine = new StatusLine(this);
    setStatusBar(m_statusLine);

    setTabOrder(m_agentBox, m_communityBox);
    setTabOrder(m_communityBox, m_oidBox);
    setTabOrder(m_oidBox, m_list);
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
    setUpMibModules();
    // The second box is the community, or the user of an SNMPv3 agent.
    m_passphrases = new PassphraseStore(this);
    connect(m_agentBox, &QComboBox::editTextChanged, this, [this] { updateCommunityCaption(); });
    updateCommunityCaption();
}

MainWindow::~MainWindow() {
    // Destroyed after the window was hidden: settings first, then the query.
    saveSettingsAndStop();
    qApp->removeEventFilter(this);
}

// ---------------------------------------------------------------------------
// Commands

bool MainWindow::execute(QAction* command) {
    if (!command) {
        return false;
    }
    updateCommandState(command);
    if (!command->isEnabled()) {
        return false;
    }
    const Handler handler = m_handlers.value(command, nullptr);
    if (!handler) {
        return false;
    }
    QAction* outer = m_executing;
    m_executing = command;
    try {
        (this->*handler)();
    } catch (const std::exception& e) {
        showExceptionReport(this, QString::fromUtf8(e.what()));
    }
    m_executing = outer;
    return true;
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
    auto setEnabled = [](QAction* a, bool on) {
        if (a->isEnabled() != on) {
            a->setEnabled(on);
        }
    };
    auto setChecked = [this](QAction* a, bool on) {
        const bool toggle =
            a == m_toolBarAction || a == m_statusBarAction || a == m_tableViewAction;
        const bool radio = a == m_getAction || a == m_getNextAction || a == m_walkAction;
        if (on && !a->isCheckable()) {
            a->setCheckable(true);
        }
        if (a->isChecked() != on) {
            a->setChecked(on);
        }
        if (!on && !toggle && !radio && a->isCheckable()) {
            a->setCheckable(false);
        }
    };

    const bool busy = isBusy();
    setEnabled(m_saveAction, !busy);
    setEnabled(m_saveAsAction, m_saveAction->isEnabled());
    setChecked(m_toolBarAction, m_toolBar->isVisibleTo(this));
    setChecked(m_statusBarAction, m_statusLine->isVisibleTo(this));
    setEnabled(m_detailAction, !m_tools->isTableViewShown() && m_list->currentSelectedRow() >= 0);
    setEnabled(m_runAction, m_saveAsAction->isEnabled());
    setEnabled(m_stopAction, !m_runAction->isEnabled());
    setEnabled(m_clearAction, m_runAction->isEnabled() && m_results->count() > 0);
    // The results' own commands: Export as Save; Copy, Select All and the
    // search on the view shown (the list or the table view); Find and Table
    // View always.
    setEnabled(m_exportAction, m_saveAction->isEnabled());
    setEnabled(m_copyAction, m_tools->hasSelection());
    setEnabled(m_selectAllAction, m_tools->shownRows() > 0);
    setEnabled(m_findNextAction, m_tools->hasFindText() && m_tools->shownRows() > 0);
    setEnabled(m_findPreviousAction, m_findNextAction->isEnabled());
    setChecked(m_tableViewAction, m_tools->isTableViewShown());
    // MIB modules load in the background: their commands are always there.
    setEnabled(m_mibModulesAction, true);
    setEnabled(m_mibFoldersAction, true);
    setEnabled(m_agentSettingsAction,
               !isQueryRunning() && !busy && !m_agentBox->currentText().isEmpty());
    if (command && command != m_toolBarAction && command != m_statusBarAction &&
        command != m_tableViewAction) {
        setChecked(command, command->data().toInt() == m_actionIndex.load());
    }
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
    if (m_executing) {
        m_actionIndex.store(m_executing->data().toInt());
    }
}

void MainWindow::listDoubleClicked() {
    execute(m_detailAction);
}

void MainWindow::exportResults() {
    m_tools->exportCsv();
}

void MainWindow::copyRows() {
    m_tools->copy();
}

void MainWindow::selectAllRows() {
    m_tools->selectAll();
}

void MainWindow::showFind() {
    m_tools->openFind();
}

void MainWindow::findNext() {
    m_tools->findNext();
}

void MainWindow::findPrevious() {
    m_tools->findPrevious();
}

void MainWindow::toggleTableView() {
    m_tools->setTableViewShown(!m_tools->isTableViewShown());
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
    request.timeoutMs = TimeOut.load();
    request.retries = Retries.load();
    request.mib = &m_mibTree;
    // The agent's own settings (SNMPv2c without any) and its passphrases.
    const AgentSettings agent = readAgentSettings(*m_store, request.agent);
    PassphraseStore::Passphrases secrets = m_passphrases->forQuery(request.agent, agent);
    request.session = agent.sessionOptions(request.community, std::move(secrets.authentication),
                                           std::move(secrets.privacy));
    return request;
}

}  // namespace orv
