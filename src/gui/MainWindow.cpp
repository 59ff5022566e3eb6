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

namespace {

// The short form of a hint: the text before the first "|" (or all of it).
QString shortHint(const QString& hint) {
    const int bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.left(bar);
}

// The long form of a hint: the text after the first "|" (or all of it).
QString longHint(const QString& hint) {
    const int bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

QComboBox* newInputBox(QWidget* parent, const char* name, const QString& hint, int width) {
    auto* box = new InputBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setDuplicatesEnabled(true);
    box->setMaxVisibleItems(12);
    box->setStatusTip(longHint(hint));
    box->setFixedWidth(width);
    box->setFocusPolicy(Qt::StrongFocus);
    // Completion would change what the user typed; the history rule decides.
    box->setCompleter(nullptr);
    return box;
}

// The menu bar behaves as a menu bar on every desktop style: Alt pressed and
// released alone highlights its first caption for the keyboard.
class MenuBarStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == QStyle::SH_MenuBar_AltKeyNavigation) {
            return 1;
        }
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

}  // namespace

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

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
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
    m_userMibFolders = new UserMibFolders(this);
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

QAction* MainWindow::newCommand(const char* name, const QString& caption, const QString& hint,
                                const QKeySequence& shortcut, int tag, Handler handler) {
    auto* a = new QAction(caption, this);
    a->setObjectName(QLatin1String(name));
    a->setShortcut(shortcut);
    a->setShortcutContext(Qt::WindowShortcut);
    a->setToolTip(shortHint(hint));
    a->setStatusTip(longHint(hint));
    a->setData(tag);
    a->setIconVisibleInMenu(false);
    addAction(a);
    m_handlers.insert(a, handler);
    connect(a, &QAction::triggered, this, [this, a] { execute(a); });
    return a;
}

void MainWindow::createCommands() {
    m_saveAction =
        newCommand("actSave", QStringLiteral("&Save"), QStringLiteral("Save current file."),
                   QKeySequence(Qt::CTRL | Qt::Key_S), 0, &MainWindow::save);
    m_saveAsAction = newCommand("actSaveAs", QStringLiteral("Save &As..."),
                                QStringLiteral("Save current file with different name."),
                                QKeySequence(), 0, &MainWindow::saveAs);
    m_exitAction =
        newCommand("actExit", QStringLiteral("E&xit"), QStringLiteral("Exit application."),
                   QKeySequence(), 0, &MainWindow::exitProgram);
    m_toolBarAction = newCommand("actToolBar", QStringLiteral("&Toolbar"),
                                 QStringLiteral("Shows or hides toolbar."), QKeySequence(), 0,
                                 &MainWindow::toggleToolBar);
    m_statusBarAction = newCommand("actStatusBar", QStringLiteral("Status &Bar"),
                                   QStringLiteral("Shows or hides the status bar."), QKeySequence(),
                                   0, &MainWindow::toggleStatusBar);
    m_detailAction =
        newCommand("actDetail", QStringLiteral("&Detail..."), QStringLiteral("MIB Object Detail."),
                   QKeySequence(Qt::Key_Enter), 0, &MainWindow::showDetail);
    // Enter on the keypad is the same key to the user; the menu names the key "Enter".
    m_detailAction->setShortcuts({QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Return)});
    m_optionsAction = newCommand("actOptions", QStringLiteral("&Options..."),
                                 QStringLiteral("SnmpMgrOpen settings."), QKeySequence(), 0,
                                 &MainWindow::showOptions);
    m_runAction = newCommand("actRun", QStringLiteral("&Run"), QString(), QKeySequence(Qt::Key_F9),
                             0, &MainWindow::run);
    m_stopAction = newCommand("actStop", QStringLiteral("Sto&p"), QString(),
                              QKeySequence(Qt::Key_Escape), 0, &MainWindow::stop);
    m_clearAction = newCommand("actClear", QStringLiteral("&Clear results"), QString(),
                               QKeySequence(Qt::CTRL | Qt::Key_R), 0, &MainWindow::clearResults);
    m_getAction = newCommand("actGet", QStringLiteral("&Get"),
                             QStringLiteral("Retrieve the value of the specified variable."),
                             QKeySequence(Qt::CTRL | Qt::Key_G), 1, &MainWindow::chooseAction);
    m_getNextAction = newCommand(
        "actGetNext", QStringLiteral("Get&Next"),
        QStringLiteral("Retrieve the value of the lexicographic successor the specified variable."),
        QKeySequence(Qt::CTRL | Qt::Key_T), 2, &MainWindow::chooseAction);
    m_walkAction = newCommand("actWalk", QStringLiteral("&Walk"),
                              QStringLiteral("Retrieve the all values of the specified subtree."),
                              QKeySequence(Qt::CTRL | Qt::Key_W), 3, &MainWindow::chooseAction);
    m_aboutAction = newCommand(
        "actAbout", QStringLiteral("&About Orvane..."),
        QStringLiteral("About|Displays program information, version number, and copyright."),
        QKeySequence(), 0, &MainWindow::showAbout);

    m_exportAction =
        newCommand("actExport", QStringLiteral("&Export..."),
                   QStringLiteral("Export the results shown to a CSV file."),
                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), 0, &MainWindow::exportResults);
    m_copyAction = newCommand("actCopy", QStringLiteral("&Copy"),
                              QStringLiteral("Copy the selected rows to the clipboard."),
                              QKeySequence(Qt::CTRL | Qt::Key_C), 0, &MainWindow::copyRows);
    m_selectAllAction =
        newCommand("actSelectAll", QStringLiteral("Select &All"),
                   QStringLiteral("Select every row of the results shown."),
                   QKeySequence(Qt::CTRL | Qt::Key_A), 0, &MainWindow::selectAllRows);
    m_findAction = newCommand("actFind", QStringLiteral("&Find..."),
                              QStringLiteral("Find a text in the results."),
                              QKeySequence(Qt::CTRL | Qt::Key_F), 0, &MainWindow::showFind);
    m_findNextAction = newCommand("actFindNext", QStringLiteral("Find &Next"),
                                  QStringLiteral("Find the next row that holds the text."),
                                  QKeySequence(Qt::Key_F3), 0, &MainWindow::findNext);
    m_findPreviousAction =
        newCommand("actFindPrevious", QStringLiteral("Find &Previous"),
                   QStringLiteral("Find the previous row that holds the text."),
                   QKeySequence(Qt::SHIFT | Qt::Key_F3), 0, &MainWindow::findPrevious);
    m_tableViewAction =
        newCommand("actTableView", QStringLiteral("&As Table"),
                   QStringLiteral("Shows the walked tables in the results as tables."),
                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T), 0, &MainWindow::toggleTableView);
    m_tableViewAction->setCheckable(true);
    m_agentSettingsAction =
        newCommand("actAgentSettings", QStringLiteral("A&gent Settings..."),
                   QStringLiteral("SNMP version and SNMPv3 security of the agent in the box."),
                   QKeySequence(Qt::CTRL | Qt::Key_E), 0, &MainWindow::showAgentSettings);

    createMibCommands();

    m_runAction->setIcon(QIcon(drawPicture(Picture::Run)));
    m_stopAction->setIcon(QIcon(drawPicture(Picture::Stop)));
    m_clearAction->setIcon(QIcon(drawPicture(Picture::Eraser)));

    m_toolBarAction->setCheckable(true);
    m_toolBarAction->setChecked(true);
    m_statusBarAction->setCheckable(true);
    m_statusBarAction->setChecked(true);

    m_radioGroup = new QActionGroup(this);
    m_radioGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction* a : {m_getAction, m_getNextAction, m_walkAction}) {
        a->setCheckable(true);
        m_radioGroup->addAction(a);
    }
}

void MainWindow::createMenus() {
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("MenuBar"));
    m_menuBar->setAccessibleName(QStringLiteral("Menu"));
    m_menuBar->setNativeMenuBar(false);
    m_menuBar->setFocusPolicy(Qt::NoFocus);
    auto* menuStyle = new MenuBarStyle(QApplication::style()->name());
    menuStyle->setParent(m_menuBar);
    m_menuBar->setStyle(menuStyle);
    // F10 does what Alt alone does.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(f10, &QShortcut::activated, this, [this] {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : this;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    });

    auto addMenu = [this](const char* name, const QString& caption, const QString& hint) {
        QMenu* menu = m_menuBar->addMenu(caption);
        menu->setObjectName(QLatin1String(name));
        menu->menuAction()->setStatusTip(longHint(hint));
        menu->menuAction()->setObjectName(QLatin1String(name));
        menu->setToolTipsVisible(false);
        // Before a menu drops down, each of its items' commands is brought up to date.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            for (QAction* item : menu->actions()) {
                if (m_handlers.contains(item)) {
                    updateCommandState(item);
                }
            }
        });
        // The highlighted item's hint; a closing menu leaves none behind.
        connect(menu, &QMenu::hovered, this,
                [this](QAction* item) { setApplicationHint(item->statusTip()); });
        connect(menu, &QMenu::aboutToHide, this, [this] { setApplicationHint(QString()); });
        return menu;
    };
    m_fileMenu =
        addMenu("miFile", QStringLiteral("&File"), QStringLiteral("File related commands."));
    m_fileMenu->addAction(m_saveAction);
    m_fileMenu->addAction(m_saveAsAction);
    m_fileMenu->addAction(m_exportAction);
    m_fileMenu->addSeparator()->setObjectName(QStringLiteral("N1"));
    m_fileMenu->addAction(m_exitAction);

    m_editMenu = addMenu("miEdit", QStringLiteral("&Edit"),
                         QStringLiteral("Contains commands for the rows of the results."));
    m_editMenu->addAction(m_copyAction);
    m_editMenu->addAction(m_selectAllAction);
    m_editMenu->addSeparator()->setObjectName(QStringLiteral("N5"));
    m_editMenu->addAction(m_findAction);
    m_editMenu->addAction(m_findNextAction);
    m_editMenu->addAction(m_findPreviousAction);

    m_viewMenu = addMenu("miView", QStringLiteral("&View"),
                         QStringLiteral("Contains commands for manipulating the view."));
    m_viewMenu->addAction(m_toolBarAction);
    m_viewMenu->addAction(m_statusBarAction);
    m_viewMenu->addAction(m_tableViewAction);
    m_viewMenu->addSeparator()->setObjectName(QStringLiteral("N2"));
    m_viewMenu->addAction(m_detailAction);
    m_viewMenu->addSeparator()->setObjectName(QStringLiteral("N3"));
    m_viewMenu->addAction(m_optionsAction);
    m_viewMenu->addAction(m_mibFoldersAction);

    m_actionMenu =
        addMenu("miAction", QStringLiteral("&Action"), QStringLiteral("Contains action commands."));
    m_actionMenu->addAction(m_runAction);
    m_actionMenu->addAction(m_stopAction);
    m_actionMenu->addAction(m_clearAction);
    m_actionMenu->addSeparator()->setObjectName(QStringLiteral("N4"));
    m_actionMenu->addAction(m_getAction);
    m_actionMenu->addAction(m_getNextAction);
    m_actionMenu->addAction(m_walkAction);
    m_actionMenu->addSeparator()->setObjectName(QStringLiteral("N7"));
    m_actionMenu->addAction(m_agentSettingsAction);

    m_helpMenu = addMenu("miHelp", QStringLiteral("&Help"), QStringLiteral("Help topics."));
    m_helpMenu->addAction(m_mibModulesAction);
    m_helpMenu->addSeparator()->setObjectName(QStringLiteral("N6"));
    m_helpMenu->addAction(m_aboutAction);
}

void MainWindow::createBands() {
    auto newBand = [this](const char* name, const QString& title) {
        auto* band = new QToolBar(this);
        band->setObjectName(QLatin1String(name));
        // What a screen reader calls the band.
        band->setWindowTitle(title);
        band->setMovable(true);
        band->setFloatable(false);
        band->setAllowedAreas(Qt::TopToolBarArea);
        band->setIconSize(QSize(16, 16));
        band->setContextMenuPolicy(Qt::PreventContextMenu);
        band->toggleViewAction()->setVisible(false);
        // The button that shows what does not fit in a narrow band.
        if (auto* more = band->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
            more->setAccessibleName(QStringLiteral("More"));
        }
        return band;
    };
    auto addLabel = [](QToolBar* band, const QString& text, QWidget* buddy) -> QLabel* {
        auto* label = new QLabel(text, band);
        label->setContentsMargins(2, 0, 4, 0);
        label->setBuddy(buddy);
        band->addWidget(label);
        // A screen reader names the box by its label, whatever text it holds
        // (the text is its value), also while its edit field has the focus.
        buddy->setAccessibleName(text);
        if (auto* box = qobject_cast<QComboBox*>(buddy); box && box->lineEdit()) {
            box->lineEdit()->setAccessibleName(text);
        }
        return label;
    };
    auto addGrip = [](QToolBar* band, QComboBox* box) {
        auto* grip = new BandGrip(box, band);
        grip->setAccessibleName(QStringLiteral("%1 width").arg(box->accessibleName()));
        band->addWidget(grip);
    };

    m_menuBand = newBand("MenuBand", QStringLiteral("Menu"));
    m_menuBand->addWidget(m_menuBar);
    addToolBar(Qt::TopToolBarArea, m_menuBand);
    addToolBarBreak(Qt::TopToolBarArea);

    m_agentBand = newBand("AgentBand", QStringLiteral("Agent"));
    m_agentBox =
        newInputBox(m_agentBand, "cboAgent", QStringLiteral("IP Address or IP Hostname."), 90);
    addLabel(m_agentBand, QStringLiteral("Agent"), m_agentBox);
    m_agentBand->addWidget(m_agentBox);
    addGrip(m_agentBand, m_agentBox);
    addToolBar(Qt::TopToolBarArea, m_agentBand);

    m_communityBand = newBand("CommunityBand", QStringLiteral("Community"));
    m_communityBox = newInputBox(
        m_communityBand, "cboCommunity",
        QStringLiteral("A community name identifies a collection of SNMP managers and agents."),
        88);
    m_communityLabel = addLabel(m_communityBand, QStringLiteral("Community"), m_communityBox);
    m_communityBand->addWidget(m_communityBox);
    addGrip(m_communityBand, m_communityBox);
    addToolBar(Qt::TopToolBarArea, m_communityBand);

    m_oidBand = newBand("OidBand", QStringLiteral("Oid"));
    m_oidBox = newInputBox(m_oidBand, "cboOid",
                           QStringLiteral("String format of an object identifier.Option 'all' is "
                                          "applicable only for 'walk' action."),
                           90);
    addLabel(m_oidBand, QStringLiteral("Oid"), m_oidBox);
    m_oidBand->addWidget(m_oidBox);
    addGrip(m_oidBand, m_oidBox);
    addToolBar(Qt::TopToolBarArea, m_oidBand);

    m_toolBar = newBand("ToolBar", QStringLiteral("Toolbar"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    struct ButtonSpec {
        QAction* action;
        const char* name;
        const char* hint;
    };
    for (const ButtonSpec& b :
         {ButtonSpec{m_runAction, "btnRun", "Run|"}, ButtonSpec{m_stopAction, "btnStop", "Stop|"},
          ButtonSpec{m_clearAction, "btnClear", "Clear results|"}}) {
        auto* button = new QToolButton(m_toolBar);
        button->setObjectName(QLatin1String(b.name));
        button->setDefaultAction(b.action);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        const QString hint = QString::fromLatin1(b.hint);
        button->setToolTip(shortHint(hint));
        button->setStatusTip(longHint(hint));
        button->setAccessibleName(shortHint(hint));
        m_toolBar->addWidget(button);
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);
}

void MainWindow::createList() {
    auto* holder = new QWidget(this);
    auto* layout = new QVBoxLayout(holder);
    // The 2-pixel gap between the bands and the list.
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(0);

    // A table view: appending rows costs the same however long the list is.
    m_list = new ResultView(holder);
    m_list->setObjectName(QStringLiteral("ListView"));
    m_list->setAccessibleName(QStringLiteral("Results"));
    m_list->setModel(m_results);
    m_list->setSortingEnabled(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setIconSize(QSize(16, 16));
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setShowGrid(false);
    m_list->setWordWrap(false);
    m_list->setCornerButtonEnabled(false);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->verticalHeader()->setDefaultSectionSize(qMax(18, m_list->fontMetrics().height() + 4));
    QHeaderView* header = m_list->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setSortIndicatorShown(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int c = 0; c < 4; ++c) {
        header->resizeSection(c, 130);
    }
    // The selection stays visible when the list loses the focus.
    QPalette pal = m_list->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight,
                 pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    m_list->setPalette(pal);
    connect(m_list, &ResultView::doubleClickedAnywhere, this, [this] { listDoubleClicked(); });
    connect(m_list, &ResultView::enterPressed, this, [this] { execute(m_detailAction); });
    layout->addWidget(m_list);
    m_tools =
        new ResultTools(m_list, m_results, m_findPreviousAction, m_findNextAction, layout, this);
    setCentralWidget(holder);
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
    // The agent's own settings (SNMPv2c without any) and its passphrases.
    const AgentSettings agent = readAgentSettings(*m_store, request.agent);
    PassphraseStore::Passphrases secrets = m_passphrases->forQuery(request.agent, agent);
    request.session = agent.sessionOptions(request.community, std::move(secrets.authentication),
                                           std::move(secrets.privacy));
    return request;
}

// ---------------------------------------------------------------------------
// Start and exit: the settings store

void MainWindow::reportLater(const QString& text) {
    QTimer::singleShot(0, this, [this, text] { showExceptionReport(this, text); });
}

void MainWindow::restoreSettings() {
    m_actionIndex.store(1);
    m_store = std::make_unique<RegStore>();
    QString loadError;
    if (!m_store->load(&loadError)) {
        // An unreadable file: start as if nothing were stored; it is kept aside.
        reportLater(loadError);
    }
    try {
        readSettings();
    } catch (const StoreError& e) {
        // A value of the wrong kind ends the start here; the window still shows.
        reportLater(e.text());
        clearInputTexts();
        return;
    }
    clearInputTexts();
    m_statusLine->setSimpleText(str::ready());
    m_agentBox->setFocus();
}

void MainWindow::clearInputTexts() {
    // The histories are offered in the drop-down lists only; the boxes start empty.
    for (QComboBox* box : {m_agentBox, m_communityBox, m_oidBox}) {
        box->setCurrentIndex(-1);
        box->clearEditText();
    }
}

void MainWindow::readSettings() {
    RegStore& reg = *m_store;
    if (!reg.keyExists(str::programKey())) {
        m_communityBox->addItems(str::defaultCommunities());
        m_oidBox->addItems(str::defaultOids());
        return;
    }
    reg.openKey(str::programKey(), false);
    if (reg.valueExists(str::windowState())) {
        if (reg.readInteger(str::windowState()) == 3) {
            setWindowState(Qt::WindowMaximized);
        } else {
            // The stored values are the outer frame's, applied unchecked.
            QRect outer = frameGeometry();
            if (reg.valueExists(str::top())) {
                outer.moveTop(reg.readInteger(str::top()));
            }
            if (reg.valueExists(str::left())) {
                outer.moveLeft(reg.readInteger(str::left()));
            }
            if (reg.valueExists(str::height())) {
                outer.setHeight(reg.readInteger(str::height()));
            }
            if (reg.valueExists(str::width())) {
                outer.setWidth(reg.readInteger(str::width()));
            }
            move(outer.topLeft());
            resize(outer.size());
            m_pendingOuterSize = outer.size();
        }
    }
    if (reg.valueExists(str::showToolBar())) {
        m_toolBar->setVisible(reg.readBool(str::showToolBar()));
    }
    if (reg.valueExists(str::showStatusBar())) {
        m_statusLine->setVisible(reg.readBool(str::showStatusBar()));
    }
    if (reg.valueExists(str::showTableView())) {
        m_tools->setTableViewShown(reg.readBool(str::showTableView()));
    }
    if (reg.valueExists(str::actionIndex())) {
        m_actionIndex.store(reg.readInteger(str::actionIndex()));
    }
    if (reg.valueExists(str::timeOut())) {
        TimeOut.store(reg.readInteger(str::timeOut()));
    }
    if (reg.valueExists(str::retries())) {
        Retries.store(reg.readInteger(str::retries()));
    }
    m_userMibFolders->read(reg);
    reg.closeKey();

    const std::pair<QString, QComboBox*> histories[] = {
        {str::agentHistoryKey(), m_agentBox},
        {str::communityHistoryKey(), m_communityBox},
        {str::oidHistoryKey(), m_oidBox}};
    for (const auto& [key, box] : histories) {
        if (reg.keyExists(key)) {
            reg.openKey(key, false);
            loadHistory(box);
            reg.closeKey();
        }
    }
}

void MainWindow::loadHistory(QComboBox* box) {
    const QStringList names = m_store->valueNames();
    for (const QString& name : names) {
        box->addItem(m_store->readString(name));
    }
}

void MainWindow::saveHistory(QComboBox* box) {
    for (int i = 0; i < box->count(); ++i) {
        m_store->writeString(str::historyItem(i), box->itemText(i));
    }
}

void MainWindow::writeSettings() {
    RegStore& reg = *m_store;
    int showState = isMinimized() ? 2 : 1;
    if (showState != 2 && isMaximized()) {
        showState = 3;
    }
    if (!reg.openKey(str::programKey(), true)) {
        throw StoreError(QStringLiteral("Failed to set data for '%1'").arg(str::windowState()));
    }
    if (!isMaximized() && !isMinimized()) {
        const QRect outer = frameGeometry();
        reg.writeInteger(str::top(), outer.top());
        reg.writeInteger(str::left(), outer.left());
        reg.writeInteger(str::height(), outer.height());
        reg.writeInteger(str::width(), outer.width());
    }
    reg.writeInteger(str::windowState(), showState);
    reg.writeBool(str::showToolBar(), m_toolBar->isVisibleTo(this));
    reg.writeBool(str::showStatusBar(), m_statusLine->isVisibleTo(this));
    // Written once the table view has been used: a store without it stays as it was.
    if (m_tools->isTableViewShown() || reg.valueExists(str::showTableView())) {
        reg.writeBool(str::showTableView(), m_tools->isTableViewShown());
    }
    reg.writeInteger(str::actionIndex(), m_actionIndex.load());
    reg.writeInteger(str::timeOut(), TimeOut.load());
    reg.writeInteger(str::retries(), Retries.load());
    m_userMibFolders->write(reg);
    reg.closeKey();

    const std::pair<QString, QComboBox*> histories[] = {
        {str::agentHistoryKey(), m_agentBox},
        {str::communityHistoryKey(), m_communityBox},
        {str::oidHistoryKey(), m_oidBox}};
    for (const auto& [key, box] : histories) {
        if (!reg.openKey(key, true)) {
            throw StoreError(
                QStringLiteral("Failed to set data for '%1'").arg(str::historyItem(0)));
        }
        saveHistory(box);
        reg.closeKey();
    }
    QString error;
    if (!reg.save(&error)) {
        throw StoreError(error);
    }
}

void MainWindow::saveSettingsAndStop() {
    if (m_destroyed) {
        return;
    }
    m_destroyed = true;
    try {
        writeSettings();
    } catch (const StoreError& e) {
        // Reported; the query below is stopped all the same.
        showExceptionReport(this, e.text());
    }
    if (isBusy()) {
        execute(m_stopAction);
    }
    // A worker outside the busy state still uses the window: let it end. It
    // may be waiting in a system call with no end in sight, such as a connect
    // to an agent that lets it hang while its session opens. Its stop request
    // is set, and its waits are cut short until it has ended; messages it has
    // for the closed window are not shown (showError).
    if (isQueryRunning()) {
        m_queryThread->requestInterruption();
        waitForQuery(true);
    }
}

// ---------------------------------------------------------------------------
// Save and Save As

namespace {

// The save-file dialog. A name holding a wildcard ("*.orv", which is offered
// while there is no file yet) is a pattern for the list, not a file to write:
// confirming it leaves the dialog open.
class ResultsFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override {
        const QStringList files = selectedFiles();
        if (!files.isEmpty()) {
            const QString name = QFileInfo(files.constFirst()).fileName();
            if (name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'))) {
                return;
            }
        }
        QFileDialog::accept();
    }
};

// Asks before a file of the name that the extension rule made is replaced;
// the file dialog asked only about the name as the user typed it.
bool confirmReplace(QWidget* owner, const QString& path) {
    const QString text = QStringLiteral("%1 already exists.\nDo you want to replace it?")
                             .arg(QDir::toNativeSeparators(path));
    return QMessageBox::question(owner, str::appTitle(), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace

void MainWindow::save() {
    if (m_fileName.isEmpty()) {
        execute(m_saveAsAction);
        return;
    }
    writeResults(m_fileName);
}

void MainWindow::saveAs() {
    QCoreApplication::processEvents();

    ResultsFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Orvane Files (*.orv)"));
    dialog.selectFile(m_fileName.isEmpty() ? QStringLiteral("*.orv") : m_fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    const QString chosen = dialog.selectedFiles().constFirst();

    // Declining to replace the file of the renamed name is a cancel: nothing
    // is written and the current file stays what it was, so that a later Save
    // neither replaces that file nor writes a name without the extension.
    const QString renamed = resultsFileName(chosen);
    if (renamed != chosen && QFileInfo::exists(renamed) && !confirmReplace(this, renamed)) {
        return;
    }
    m_fileName = renamed;
    writeResults(m_fileName);
}

void MainWindow::writeResults(const QString& fileName) {
    setScreenCursor(ScreenCursor::AppStart);
    try {
        orv::saveResults(fileName, m_results->rows());
    } catch (...) {
        setScreenCursor(ScreenCursor::Default);
        throw;
    }
    setScreenCursor(ScreenCursor::Default);
}

// ---------------------------------------------------------------------------
// The Options and About commands

namespace {

// Destroys a dialog when the command ends, however it ends; a dialog already
// taken down with its owner is left alone.
template <class Dialog>
class DialogUse {
public:
    explicit DialogUse(Dialog* dialog) : m_dialog(dialog) {}
    ~DialogUse() { delete m_dialog.data(); }
    DialogUse(const DialogUse&) = delete;
    DialogUse& operator=(const DialogUse&) = delete;
    Dialog* operator->() const { return m_dialog.data(); }
    explicit operator bool() const { return !m_dialog.isNull(); }

private:
    QPointer<Dialog> m_dialog;
};

}  // namespace

void MainWindow::showOptions() {
    DialogUse<OptionsDialog> OptForm(new OptionsDialog(this));
    const int result = OptForm->exec();
    if (result == QDialog::Accepted && OptForm) {
        // Positions are 16-bit; the settings take them widened with their sign.
        TimeOut.store(static_cast<std::int32_t>(OptForm->timeOutPosition()));
        Retries.store(static_cast<std::int32_t>(OptForm->retriesPosition()));
    }
}

void MainWindow::showAgentSettings() {
    DialogUse<AgentSettingsDialog> form(
        new AgentSettingsDialog(this, m_agentBox->currentText(), *m_store, *m_passphrases));
    form->exec();
    updateCommunityCaption();
}

void MainWindow::updateCommunityCaption() {
    const bool v3 = m_store && readAgentSettings(*m_store, m_agentBox->currentText()).version ==
                                   snmp::Version::V3;
    const QString caption = v3 ? QStringLiteral("User") : QStringLiteral("Community");
    if (m_communityLabel->text() != caption) {
        m_communityLabel->setText(caption);
        m_communityBox->setAccessibleName(caption);
        if (m_communityBox->lineEdit()) {
            m_communityBox->lineEdit()->setAccessibleName(caption);
        }
    }
}

void MainWindow::showAbout() {
    DialogUse<AboutDialog> AboutBox(new AboutDialog(this));
    AboutBox->exec();
}

// ---------------------------------------------------------------------------
// The Detail command

void MainWindow::showDetail() {
    auto form = std::make_unique<DetailDialog>(this, m_list, m_results);
    form->exec();
}

// ---------------------------------------------------------------------------
// MIB modules

void MainWindow::createMibCommands() {
    m_mibModulesAction = newCommand(
        "actMibModules", QStringLiteral("MIB &Modules..."),
        QStringLiteral("MIB Modules|Lists every MIB module found, and why one is not loaded."),
        QKeySequence(Qt::CTRL | Qt::Key_M), 0, &MainWindow::showMibModules);
    m_mibFoldersAction = newCommand(
        "actMibFolders", QStringLiteral("MIB &Folders..."),
        QStringLiteral("MIB Folders|Chooses the folders that MIB modules are loaded from."),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M), 0, &MainWindow::showMibFolders);
}

void MainWindow::setUpMibModules() {
    // Beside the status text: how a walk goes, then the MIB modules.
    m_walkProgress = new WalkProgress(m_results, m_statusLine);
    m_statusLine->addPermanentWidget(m_walkProgress);
    m_mibStatus = new QLabel(m_statusLine);
    m_mibStatus->setObjectName(QStringLiteral("MibStatus"));
    m_mibStatus->setAccessibleName(QStringLiteral("MIB modules"));
    m_mibStatus->setContentsMargins(2, 0, 2, 0);
    m_statusLine->addPermanentWidget(m_mibStatus);

    connect(m_userMibFolders, &UserMibFolders::statusChanged, this, [this] { showMibStatus(); });
    m_userMibFolders->load();
    showMibStatus();
}

const QStringList& MainWindow::mibFolders() const {
    return m_userMibFolders->folders();
}

void MainWindow::setMibFolders(const QStringList& folders) {
    m_userMibFolders->setFolders(folders);
    showMibStatus();
}

void MainWindow::showMibStatus() {
    const QString text = m_userMibFolders->statusText();
    m_mibStatus->setText(text);
    m_mibStatus->setAccessibleDescription(text);
}

void MainWindow::showMibModules() {
    if (!m_mibModules) {
        m_mibModules = new MibModulesWindow(this);
        m_mibModules->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_mibModules, &MibModulesWindow::foldersRequested, this,
                [this] { execute(m_mibFoldersAction); });
    }
    m_mibModules->show();
    m_mibModules->raise();
    m_mibModules->activateWindow();
}

void MainWindow::showMibFolders() {
    // The window that asked is the editor's owner, so it comes back on top.
    QWidget* owner = m_mibModules && m_mibModules->isActiveWindow() ? m_mibModules.data()
                                                                    : static_cast<QWidget*>(this);
    QPointer<MibFoldersEditor> editor(
        new MibFoldersEditor(owner, mib::standardFolders(programMibDir()), mibFolders()));
    const int result = editor->exec();
    if (editor && result == QDialog::Accepted && editor->folders() != mibFolders()) {
        setMibFolders(editor->folders());
    }
    delete editor.data();
}

}  // namespace orv
