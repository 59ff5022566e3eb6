// The main window: input boxes with their histories, the result list, menu
// bar, action tool bar and status line, and the fourteen commands.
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

namespace orv {

class RegStore;
class ResultModel;
class ResultTools;

class MibModulesWindow;
class PassphraseStore;
class QueryThread;
class StatusLine;
class UiBridge;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The current action: 1 Get, 2 GetNext, 3 Walk (other values do nothing).
    std::atomic<std::int32_t> ActionIndex{1};
    std::int32_t actionIndex() const { return ActionIndex.load(); }
    void setActionIndex(std::int32_t index) { ActionIndex.store(index); }
    // The current results file, empty until the first save.
    QString fileName() const { return FileName; }
    void setFileName(const QString& name) { FileName = name; }
    // The worker of the most recently started query; null once it has ended.
    QueryThread* queryThread() const;
    // The settings store, read at start and written at exit.
    const RegStore* store() const;
    // The current results file, empty until the first save.
    QString FileName;
    // The settings store, read at start and written at exit.
    std::unique_ptr<RegStore> Registry;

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
    const QStringList& mibFolders() const { return m_mibFolders; }
    void setMibFolders(const QStringList& folders);

    // The hint handler of the status bar: the application hint, or "Ready".
    void showStatusHint();
    // The application hint: the long form of the hint of what the pointer
    // rests on or the open menu highlights.
    const QString& applicationHint() const { return m_appHint; }
    void setApplicationHint(const QString& hint);

    // Components, named as in the window layout.
    QMenuBar* MenuBar = nullptr;
    QToolBar* MenuBand = nullptr;
    QToolBar* AgentBand = nullptr;
    QToolBar* CommunityBand = nullptr;
    QToolBar* OidBand = nullptr;
    QToolBar* ToolBar = nullptr;
    QComboBox* cboAgent = nullptr;
    QComboBox* cboCommunity = nullptr;
    QComboBox* cboOid = nullptr;
    ResultView* ListView = nullptr;
    ResultModel* Results = nullptr;
    StatusLine* StatusBar = nullptr;
    // Beside the status text: MIB modules loading, then what the load found.
    QLabel* MibStatus = nullptr;

    QMenu* miFile = nullptr;
    QMenu* miEdit = nullptr;
    QMenu* miView = nullptr;
    QMenu* miAction = nullptr;
    QMenu* miHelp = nullptr;

    QAction* actSave = nullptr;
    QAction* actSaveAs = nullptr;
    QAction* actExit = nullptr;
    QAction* actToolBar = nullptr;
    QAction* actStatusBar = nullptr;
    QAction* actDetail = nullptr;
    QAction* actOptions = nullptr;
    QAction* actRun = nullptr;
    QAction* actStop = nullptr;
    QAction* actClear = nullptr;
    QAction* actGet = nullptr;
    QAction* actGetNext = nullptr;
    QAction* actWalk = nullptr;
    QAction* actAbout = nullptr;
    // Working with the results: copy and select rows, export, find, table view.
    QAction* actExport = nullptr;
    QAction* actCopy = nullptr;
    QAction* actSelectAll = nullptr;
    QAction* actFind = nullptr;
    QAction* actFindNext = nullptr;
    QAction* actFindPrevious = nullptr;
    QAction* actTableView = nullptr;
    ResultTools* Tools = nullptr;
    QAction* actMibModules = nullptr;
    QAction* actMibFolders = nullptr;

    // The worker of the most recently started query.
    QPointer<QueryThread> RunThread;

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
    // MIB modules (MainWindowMib.cpp).
    void createMibCommands();
    void setUpMibModules();
    void loadMibModules();
    void showMibStatus();
    void readMibFolders();
    void writeMibFolders();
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

    std::unique_ptr<QueryEvents> m_queryEvents;
    QHash<QAction*, Handler> m_handlers;
    QAction* m_executing = nullptr;
    QActionGroup* m_radioGroup = nullptr;
    UiBridge* m_bridge = nullptr;
    bool m_destroyed = false;
    QString m_appHint;
    QStringList m_mibFolders;
    QPointer<MibModulesWindow> m_mibModules;
    // Per-agent SNMP settings: their command, the second box's label
    // ("Community", or "User" for an SNMPv3 agent), the passphrases.
    QAction* m_actAgentSettings = nullptr;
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
