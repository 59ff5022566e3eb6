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

#include "render/Render.h"

class QAction;
class QActionGroup;
class QComboBox;
class QMenu;
class QMenuBar;
class QToolBar;
class QTableView;

namespace orv {

class RegStore;
class ResultModel;
class TRunThread;
class TStatusBar;
class UiBridge;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // The current action: 1 Get, 2 GetNext, 3 Walk (other values do nothing).
    std::atomic<std::int32_t> ActionIndex{1};
    // The current results file, empty until the first save.
    QString FileName;
    // The settings store, read at start and written at exit.
    std::unique_ptr<RegStore> Registry;

    // Performs one query; called by the query worker only.
    void RunQuery();
    // Appends one rendered row to the result list (worker thread).
    void AddResultRow(const ResultRow& row);
    // Shows a failure of the query and waits until the user has closed it.
    void ShowError(const QString& text, const QString& reason = QString());
    // The history rule for one input box (UI thread).
    void UpdateHistory(QComboBox* box);

    // Runs a command as a click would: its state is brought up to date first,
    // and a disabled command does nothing. True when the command ran.
    bool Execute(QAction* command);
    // The command state rule for one command.
    void ActionListUpdate(QAction* command);
    // Busy: a query shows "Updating..." in the status line.
    bool IsBusy() const;
    // A query worker exists and has not ended yet (in or outside the busy state).
    bool WorkerRunning() const;

    // The hint handler of the status bar: the application hint, or "Ready".
    void StatusBarHint();
    // The application hint: the long form of the hint of what the pointer
    // rests on or the open menu highlights.
    const QString& ApplicationHint() const { return appHint_; }
    void SetApplicationHint(const QString& hint);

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
    QTableView* ListView = nullptr;
    ResultModel* Results = nullptr;
    TStatusBar* StatusBar = nullptr;

    QMenu* miFile = nullptr;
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

    // The worker of the most recently started query.
    QPointer<TRunThread> RunThread;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    using Handler = void (TMainForm::*)();

    void CreateCommands();
    void CreateMenus();
    void CreateBands();
    void CreateList();
    QAction* NewCommand(const char* name, const QString& caption, const QString& hint,
                        const QKeySequence& shortcut, int tag, Handler handler);
    void FormCreate();
    void FormDestroy();
    void ReadSettings();
    void ApplyOuterSize();
    void ClearInputTexts();
    void WriteSettings();
    void LoadHistory(QComboBox* box);
    void SaveHistory(QComboBox* box);
    // Reports a failure of the start once the window is up.
    void ReportLater(const QString& text);
    // Serves the worker's window operations until it has ended. With
    // `breakWaits` the system call it waits in is cut short at every round.
    void WaitForWorker(bool breakWaits = false);

    // Window operations of a query, carried out on the UI thread.
    void Sync(const std::function<void()>& op);
    void EnterBusy();
    void LeaveBusy();

    // Command handlers.
    void actSaveExecute();
    void actSaveAsExecute();
    void SaveResults(const QString& fileName);
    void actExitExecute();
    void actToolBarExecute();
    void actStatusBarExecute();
    void actDetailExecute();
    void actOptionsExecute();
    void actRunExecute();
    void actStopExecute();
    void actClearExecute();
    void RadioGroupExecute();
    void actAboutExecute();
    void ListViewDblClick();

    bool eventFilter(QObject* watched, QEvent* event) override;

    QHash<QAction*, Handler> handlers_;
    QAction* executing_ = nullptr;
    QActionGroup* radioGroup_ = nullptr;
    UiBridge* bridge_ = nullptr;
    bool destroyed_ = false;
    QString appHint_;
    // Outer size read from the store, applied once the frame is known.
    QSize pendingOuterSize_;
};

// The one main window of the process.
extern TMainForm* MainForm;

// Sets the application-wide cursor: the busy arrow or the default.
enum class ScreenCursor { Default, AppStart };
void SetScreenCursor(ScreenCursor cursor);

// The application's default report of a failure: a message box with the
// text, the application title, an error icon and an OK button.
void ShowExceptionReport(QWidget* parent, const QString& text);

}  // namespace orv
