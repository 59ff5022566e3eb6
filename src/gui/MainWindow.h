// The main window: input boxes with their histories, the result list, menu
// bar, action tool bar and status line, and the commands behind them.
#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

#include "ResultView.h"
#include "query/Query.h"
#include "render/Render.h"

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

class RegStore;
class ResultModel;
class ResultTools;

class MibModulesWindow;
class PassphraseStore;
class QueryThread;
class StatusLine;
class UiBridge;
class UserMibFolders;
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
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& name) { m_fileName = name; }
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
    // Busy: a query shows "Updating..." in the status line.
    bool isBusy() const;
    // A query worker exists and has not ended yet (in or outside the busy state).
    bool isQueryRunning() const;

    // The user's own MIB folders, searched after the standard ones. Setting
    // them loads the modules again (in the background).
    const QStringList& mibFolders() const;
    void setMibFolders(const QStringList& folders);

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
    using Handler = void (MainWindow::*)();

    void createCommands();
    void createMenus();
    void createBands();
    void createList();
    QAction* newCommand(const char* name, const QString& caption, const QString& hint,
                        const QKeySequence& shortcut, int tag, Handler handler);
    void restoreSettings();
    void saveSettingsAndStop();
    void readSettings();
    void applyOuterSize();
    void clearInputTexts();
    void writeSettings();
    void loadHistory(QComboBox* box);
    void saveHistory(QComboBox* box);
    // MIB modules: their commands, and the load's state beside the status text.
    void createMibCommands();
    void setUpMibModules();
    void showMibStatus();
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
    void save();
    void saveAs();
    void writeResults(const QString& fileName);
    void exitProgram();
    void toggleToolBar();
    void toggleStatusBar();
    void showDetail();
    void showOptions();
    void run();
    void stop();
    void clearResults();
    void chooseAction();
    void showAbout();
    void showMibModules();
    void showMibFolders();
    void listDoubleClicked();
    void exportResults();
    void copyRows();
    void selectAllRows();
    void showFind();
    void findNext();
    void findPrevious();
    void toggleTableView();
    void showAgentSettings();
    void updateCommunityCaption();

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
    // Beside the status text: MIB modules loading, then what the load found.
    QLabel* m_mibStatus = nullptr;
    WalkProgress* m_walkProgress = nullptr;
    bool m_walking = false;  // the query last started is a walk

    QMenu* m_fileMenu = nullptr;
    QMenu* m_editMenu = nullptr;
    QMenu* m_viewMenu = nullptr;
    QMenu* m_actionMenu = nullptr;
    QMenu* m_helpMenu = nullptr;

    QAction* m_saveAction = nullptr;
    QAction* m_saveAsAction = nullptr;
    QAction* m_exitAction = nullptr;
    QAction* m_toolBarAction = nullptr;
    QAction* m_statusBarAction = nullptr;
    QAction* m_detailAction = nullptr;
    QAction* m_optionsAction = nullptr;
    QAction* m_runAction = nullptr;
    QAction* m_stopAction = nullptr;
    QAction* m_clearAction = nullptr;
    QAction* m_getAction = nullptr;
    QAction* m_getNextAction = nullptr;
    QAction* m_walkAction = nullptr;
    QAction* m_aboutAction = nullptr;
    // Working with the results: copy and select rows, export, find, table view.
    QAction* m_exportAction = nullptr;
    QAction* m_copyAction = nullptr;
    QAction* m_selectAllAction = nullptr;
    QAction* m_findAction = nullptr;
    QAction* m_findNextAction = nullptr;
    QAction* m_findPreviousAction = nullptr;
    QAction* m_tableViewAction = nullptr;
    ResultTools* m_tools = nullptr;
    QAction* m_mibModulesAction = nullptr;
    QAction* m_mibFoldersAction = nullptr;

    // The worker of the most recently started query.
    QPointer<QueryThread> m_queryThread;
    // The current action, read by the query's request (see actionIndex()).
    std::atomic<std::int32_t> m_actionIndex{1};
    // The current results file, empty until the first save.
    QString m_fileName;
    // The settings store, read at start and written at exit.
    std::unique_ptr<RegStore> m_store;

    std::unique_ptr<QueryEvents> m_queryEvents;
    QHash<QAction*, Handler> m_handlers;
    QAction* m_executing = nullptr;
    QActionGroup* m_radioGroup = nullptr;
    UiBridge* m_bridge = nullptr;
    bool m_destroyed = false;
    QString m_appHint;
    // The user's MIB folders, and the load of the modules.
    mib::MibTree& m_mibTree;
    mib::MibLoader& m_mibLoader;
    UserMibFolders* m_userMibFolders = nullptr;
    QPointer<MibModulesWindow> m_mibModules;
    // Per-agent SNMP settings: their command, the second box's label
    // ("Community", or "User" for an SNMPv3 agent), the passphrases.
    QAction* m_agentSettingsAction = nullptr;
    QLabel* m_communityLabel = nullptr;
    PassphraseStore* m_passphrases = nullptr;
    // Outer size read from the store, applied once the frame is known.
    QSize m_pendingOuterSize;
};

// Sets the application-wide cursor: the busy arrow or the default.
enum class ScreenCursor { Default, AppStart };
void setScreenCursor(ScreenCursor cursor);

// The application's default report of a failure: a message box with the
// text, the application title, an error icon and an OK button.
void showExceptionReport(QWidget* parent, const QString& text);

}  // namespace orv
