// The main window: input boxes with their histories, the result list, menu
// bar, action tool bar and status line, and the query they run. It creates the
// features that have commands of their own (the results' tools, the results
// file, the detail dialog, the MIB modules and tree, the agents' settings, the
// notifications, the watches, the Set), gives their commands their
// menu places, and wires them together.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "QuerySettings.h"
#include "query/Query.h"
#include "render/Render.h"
#include "results/ResultView.h"

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QMenuBar;
class QToolBar;

namespace orv::mib {
class MibLoader;
class MibTree;
}  // namespace orv::mib

namespace orv {

class AgentCommands;
class CommandSet;
class DetailCommands;
class MibCommands;
class MibTreeCommands;
class NotificationCommands;
class RegStore;
class ResultModel;
class ResultTools;
class ResultsFileCommands;
class SetCommands;
class QueryThread;
class StatusLine;
class UiBridge;
class WatchCommands;
class WalkProgress;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The window uses the process's MIB tree and its loader (both outlive it)
    // and hands them to the parts that need them.
    MainWindow(mib::MibTree& mibTree, mib::MibLoader& mibLoader, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The current action: 1 Get, 2 GetNext, 3 Walk (other values do nothing).
    std::int32_t actionIndex() const { return m_actionIndex.load(); }
    void setActionIndex(std::int32_t index) { m_actionIndex.store(index); }
    // The current results file, empty until the first save.
    QString fileName() const;
    void setFileName(const QString& name);
    // The worker of the most recently started query; null once it has ended.
    QueryThread* queryThread() const;
    // The settings store, read at start and written at exit.
    const RegStore* store() const;

    // The history rule for one input box (UI thread).
    void updateHistory(QComboBox* box);

    // Runs a command as a click would: its state is brought up to date first,
    // and a disabled command does nothing. True when the command ran.
    bool execute(QAction* command);
    // The command state rule for one command.
    void updateCommandState(QAction* command);
    // Busy: the status line reads "Updating..." (a query has its session open).
    bool isBusy() const;
    // A query worker exists and has not ended yet (in or outside the busy state).
    bool isQueryRunning() const;

    // The user's own MIB folders, searched after the standard ones. Setting
    // them loads the modules again (in the background).
    const QStringList& mibFolders() const;
    void setMibFolders(const QStringList& folders);

    // The timeout and retries of every query, from Options.
    QuerySettings querySettings() const { return m_querySettings; }
    void setQuerySettings(const QuerySettings& settings) { m_querySettings = settings; }

    // The hint handler of the status bar: the application hint, or "Ready".
    void showStatusHint();
    // The application hint: the long form of the hint of what the pointer
    // rests on or the open menu highlights.
    const QString& applicationHint() const { return m_appHint; }
    void setApplicationHint(const QString& hint);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void createCommands();
    void createChoiceCommands();
    void createMenus();
    void createBands();
    void createList();
    QAction* newCommand(const char* name, const QString& caption, const QString& hint,
                        const QKeySequence& shortcut, void (MainWindow::*handler)(),
                        std::function<bool()> enabled = {}, int tag = 0);
    void addMenuBar();
    QMenu* addMenu(const char* name, const QString& caption, const QString& hint);
    QToolBar* newBand(const char* name, const QString& title);
    void createInputBands();
    void createToolBar();
    void restoreSettings();
    void saveSettingsAndStop();
    void readSettings();
    void applyOuterSize();
    void clearInputTexts();
    void writeSettings();
    void loadHistory(QComboBox* box);
    void saveHistory(QComboBox* box);
    // Beside the status text: a walk's progress, then the MIB modules' load.
    void setUpStatusPanels();
    // Reports a failure of the start once the window is up.
    void reportLater(const QString& text);
    // Serves the worker's window operations until it has ended. With
    // `breakWaits` the system call it waits in is cut short at every round.
    void waitForQuery(bool breakWaits = false);

    class QueryEvents;
    // What Run hands to the query: the action, the three texts after the
    // history rule, the timeout and the retries, taken once on the UI thread.
    QueryRequest takeQueryRequest();
    // Shows a failure of the query and waits until the user has closed it.
    void showError(const QString& text, const QString& reason = QString());

    // Window operations of a query, carried out on the UI thread.
    void sync(const std::function<void()>& op);
    void enterBusy();
    void leaveBusy();

    // Command handlers.
    void exitProgram();
    void toggleToolBar();
    void toggleStatusBar();
    void showOptions();
    void run();
    void stop();
    void clearResults();
    void chooseAction();
    void showAbout();

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The parts of the window; their object names are the layout's names.
    QMenuBar* m_menuBar = nullptr;
    QToolBar* m_menuBand = nullptr;
    QToolBar* m_agentBand = nullptr;
    QToolBar* m_communityBand = nullptr;
    QToolBar* m_oidBand = nullptr;
    QToolBar* m_toolBar = nullptr;
    QComboBox* m_agentBox = nullptr;
    QComboBox* m_communityBox = nullptr;
    QComboBox* m_oidBox = nullptr;
    ResultView* m_list = nullptr;
    ResultModel* m_results = nullptr;
    StatusLine* m_statusLine = nullptr;
    WalkProgress* m_walkProgress = nullptr;
    bool m_walking = false;  // the query last started is a walk

    QMenu* m_fileMenu = nullptr;
    QMenu* m_editMenu = nullptr;
    QMenu* m_viewMenu = nullptr;
    QMenu* m_actionMenu = nullptr;
    QMenu* m_helpMenu = nullptr;

    QAction* m_exitAction = nullptr;
    QAction* m_toolBarAction = nullptr;
    QAction* m_statusBarAction = nullptr;
    QAction* m_optionsAction = nullptr;
    QAction* m_runAction = nullptr;
    QAction* m_stopAction = nullptr;
    QAction* m_clearAction = nullptr;
    QAction* m_getAction = nullptr;
    QAction* m_getNextAction = nullptr;
    QAction* m_walkAction = nullptr;
    QAction* m_aboutAction = nullptr;
    // The commands and their state rule; the features with commands of their
    // own: the results' tools and file, the detail dialog, the MIB modules, the
    // agents' settings.
    CommandSet* m_commands = nullptr;
    ResultTools* m_tools = nullptr;
    ResultsFileCommands* m_file = nullptr;
    DetailCommands* m_detail = nullptr;
    MibCommands* m_mib = nullptr;
    MibTreeCommands* m_mibTreeCommands = nullptr;
    AgentCommands* m_agents = nullptr;
    NotificationCommands* m_notify = nullptr;
    WatchCommands* m_watch = nullptr;
    SetCommands* m_set = nullptr;

    // The worker of the most recently started query.
    QPointer<QueryThread> m_queryThread;
    // The current action, read by the query's request (see actionIndex()).
    std::atomic<std::int32_t> m_actionIndex{1};
    // The settings store, read at start and written at exit.
    std::unique_ptr<RegStore> m_store;

    std::unique_ptr<QueryEvents> m_queryEvents;
    QuerySettings m_querySettings;
    QActionGroup* m_radioGroup = nullptr;
    UiBridge* m_bridge = nullptr;
    bool m_destroyed = false;
    QString m_appHint;
    // The MIB tree and the loader of its modules, which the application made.
    mib::MibTree& m_mibTree;
    mib::MibLoader& m_mibLoader;
    // The second box's label: "Community", or "User" for an SNMPv3 agent.
    QLabel* m_communityLabel = nullptr;
    // Outer size read from the store, applied once the frame is known.
    QSize m_pendingOuterSize;
};

}  // namespace orv
