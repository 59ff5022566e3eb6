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
#include "BandGrip.h"
#include "DetailDialog.h"
#include "InputBox.h"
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
#include "WindowUtil.h"
#include "agents/AgentSettings.h"
#include "history/History.h"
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
        // Packed here, so that the UI thread, which every row waits for, only stores it.
        std::string packed = ResultModel::pack(row);
        m_window->sync([&] { m_window->Results->stream(std::move(packed)); });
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
    Results = new ResultModel(this);
    Results->setRowIcon(QIcon(drawPicture(Picture::Cube)));

    createCommands();
    createMenus();
    createBands();
    createList();
    StatusBar = new StatusLine(this);
    setStatusBar(StatusBar);

    setTabOrder(cboAgent, cboCommunity);
    setTabOrder(cboCommunity, cboOid);
    setTabOrder(cboOid, ListView);
    Tools->chainTabOrder(ListView);

    // Idle: keep Run, Stop and Clear results current while the user works.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [this] {
                // An open modal dialog blocks the main window: no evaluation then.
                if (isVisible() && isEnabled() && !QApplication::activeModalWidget()) {
                    updateCommandState(actRun);
                    updateCommandState(actStop);
                    updateCommandState(actClear);
                }
            });
    // Shortcuts: bring the states up to date before the key is matched, so a
    // disabled command's key goes on to the focused control.
    qApp->installEventFilter(this);

    restoreSettings();
    setUpMibModules();
    // The second box is the community, or the user of an SNMPv3 agent.
    m_passphrases = new PassphraseStore(this);
    connect(cboAgent, &QComboBox::editTextChanged, this, [this] { updateCommunityCaption(); });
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
    actSave = newCommand("actSave", QStringLiteral("&Save"), QStringLiteral("Save current file."),
                         QKeySequence(Qt::CTRL | Qt::Key_S), 0, &MainWindow::save);
    actSaveAs = newCommand("actSaveAs", QStringLiteral("Save &As..."),
                           QStringLiteral("Save current file with different name."), QKeySequence(),
                           0, &MainWindow::saveAs);
    actExit = newCommand("actExit", QStringLiteral("E&xit"), QStringLiteral("Exit application."),
                         QKeySequence(), 0, &MainWindow::exitProgram);
    actToolBar = newCommand("actToolBar", QStringLiteral("&Toolbar"),
                            QStringLiteral("Shows or hides toolbar."), QKeySequence(), 0,
                            &MainWindow::toggleToolBar);
    actStatusBar = newCommand("actStatusBar", QStringLiteral("Status &Bar"),
                              QStringLiteral("Shows or hides the status bar."), QKeySequence(), 0,
                              &MainWindow::toggleStatusBar);
    actDetail =
        newCommand("actDetail", QStringLiteral("&Detail..."), QStringLiteral("MIB Object Detail."),
                   QKeySequence(Qt::Key_Enter), 0, &MainWindow::showDetail);
    // Enter on the keypad is the same key to the user; the menu names the key "Enter".
    actDetail->setShortcuts({QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Return)});
    actOptions = newCommand("actOptions", QStringLiteral("&Options..."),
                            QStringLiteral("SnmpMgrOpen settings."), QKeySequence(), 0,
                            &MainWindow::showOptions);
    actRun = newCommand("actRun", QStringLiteral("&Run"), QString(), QKeySequence(Qt::Key_F9), 0,
                        &MainWindow::run);
    actStop = newCommand("actStop", QStringLiteral("Sto&p"), QString(),
                         QKeySequence(Qt::Key_Escape), 0, &MainWindow::stop);
    actClear = newCommand("actClear", QStringLiteral("&Clear results"), QString(),
                          QKeySequence(Qt::CTRL | Qt::Key_R), 0, &MainWindow::clearResults);
    actGet = newCommand("actGet", QStringLiteral("&Get"),
                        QStringLiteral("Retrieve the value of the specified variable."),
                        QKeySequence(Qt::CTRL | Qt::Key_G), 1, &MainWindow::chooseAction);
    actGetNext = newCommand(
        "actGetNext", QStringLiteral("Get&Next"),
        QStringLiteral("Retrieve the value of the lexicographic successor the specified variable."),
        QKeySequence(Qt::CTRL | Qt::Key_T), 2, &MainWindow::chooseAction);
    actWalk = newCommand("actWalk", QStringLiteral("&Walk"),
                         QStringLiteral("Retrieve the all values of the specified subtree."),
                         QKeySequence(Qt::CTRL | Qt::Key_W), 3, &MainWindow::chooseAction);
    actAbout = newCommand(
        "actAbout", QStringLiteral("&About Orvane..."),
        QStringLiteral("About|Displays program information, version number, and copyright."),
        QKeySequence(), 0, &MainWindow::showAbout);

    actExport =
        newCommand("actExport", QStringLiteral("&Export..."),
                   QStringLiteral("Export the results shown to a CSV file."),
                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), 0, &MainWindow::exportResults);
    actCopy = newCommand("actCopy", QStringLiteral("&Copy"),
                         QStringLiteral("Copy the selected rows to the clipboard."),
                         QKeySequence(Qt::CTRL | Qt::Key_C), 0, &MainWindow::copyRows);
    actSelectAll = newCommand("actSelectAll", QStringLiteral("Select &All"),
                              QStringLiteral("Select every row of the results shown."),
                              QKeySequence(Qt::CTRL | Qt::Key_A), 0, &MainWindow::selectAllRows);
    actFind = newCommand("actFind", QStringLiteral("&Find..."),
                         QStringLiteral("Find a text in the results."),
                         QKeySequence(Qt::CTRL | Qt::Key_F), 0, &MainWindow::showFind);
    actFindNext = newCommand("actFindNext", QStringLiteral("Find &Next"),
                             QStringLiteral("Find the next row that holds the text."),
                             QKeySequence(Qt::Key_F3), 0, &MainWindow::findNext);
    actFindPrevious =
        newCommand("actFindPrevious", QStringLiteral("Find &Previous"),
                   QStringLiteral("Find the previous row that holds the text."),
                   QKeySequence(Qt::SHIFT | Qt::Key_F3), 0, &MainWindow::findPrevious);
    actTableView =
        newCommand("actTableView", QStringLiteral("&As Table"),
                   QStringLiteral("Shows the walked tables in the results as tables."),
                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T), 0, &MainWindow::toggleTableView);
    actTableView->setCheckable(true);
    m_actAgentSettings =
        newCommand("actAgentSettings", QStringLiteral("A&gent Settings..."),
                   QStringLiteral("SNMP version and SNMPv3 security of the agent in the box."),
                   QKeySequence(Qt::CTRL | Qt::Key_E), 0, &MainWindow::showAgentSettings);

    createMibCommands();

    actRun->setIcon(QIcon(drawPicture(Picture::Run)));
    actStop->setIcon(QIcon(drawPicture(Picture::Stop)));
    actClear->setIcon(QIcon(drawPicture(Picture::Eraser)));

    actToolBar->setCheckable(true);
    actToolBar->setChecked(true);
    actStatusBar->setCheckable(true);
    actStatusBar->setChecked(true);

    m_radioGroup = new QActionGroup(this);
    m_radioGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction* a : {actGet, actGetNext, actWalk}) {
        a->setCheckable(true);
        m_radioGroup->addAction(a);
    }
}

void MainWindow::createMenus() {
    MenuBar = new QMenuBar(this);
    MenuBar->setObjectName(QStringLiteral("MenuBar"));
    MenuBar->setAccessibleName(QStringLiteral("Menu"));
    MenuBar->setNativeMenuBar(false);
    MenuBar->setFocusPolicy(Qt::NoFocus);
    auto* menuStyle = new MenuBarStyle(QApplication::style()->name());
    menuStyle->setParent(MenuBar);
    MenuBar->setStyle(menuStyle);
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
        QMenu* menu = MenuBar->addMenu(caption);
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
    miFile = addMenu("miFile", QStringLiteral("&File"), QStringLiteral("File related commands."));
    miFile->addAction(actSave);
    miFile->addAction(actSaveAs);
    miFile->addAction(actExport);
    miFile->addSeparator()->setObjectName(QStringLiteral("N1"));
    miFile->addAction(actExit);

    miEdit = addMenu("miEdit", QStringLiteral("&Edit"),
                     QStringLiteral("Contains commands for the rows of the results."));
    miEdit->addAction(actCopy);
    miEdit->addAction(actSelectAll);
    miEdit->addSeparator()->setObjectName(QStringLiteral("N5"));
    miEdit->addAction(actFind);
    miEdit->addAction(actFindNext);
    miEdit->addAction(actFindPrevious);

    miView = addMenu("miView", QStringLiteral("&View"),
                     QStringLiteral("Contains commands for manipulating the view."));
    miView->addAction(actToolBar);
    miView->addAction(actStatusBar);
    miView->addAction(actTableView);
    miView->addSeparator()->setObjectName(QStringLiteral("N2"));
    miView->addAction(actDetail);
    miView->addSeparator()->setObjectName(QStringLiteral("N3"));
    miView->addAction(actOptions);
    miView->addAction(actMibFolders);

    miAction =
        addMenu("miAction", QStringLiteral("&Action"), QStringLiteral("Contains action commands."));
    miAction->addAction(actRun);
    miAction->addAction(actStop);
    miAction->addAction(actClear);
    miAction->addSeparator()->setObjectName(QStringLiteral("N4"));
    miAction->addAction(actGet);
    miAction->addAction(actGetNext);
    miAction->addAction(actWalk);
    miAction->addSeparator()->setObjectName(QStringLiteral("N7"));
    miAction->addAction(m_actAgentSettings);

    miHelp = addMenu("miHelp", QStringLiteral("&Help"), QStringLiteral("Help topics."));
    miHelp->addAction(actMibModules);
    miHelp->addSeparator()->setObjectName(QStringLiteral("N6"));
    miHelp->addAction(actAbout);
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

    MenuBand = newBand("MenuBand", QStringLiteral("Menu"));
    MenuBand->addWidget(MenuBar);
    addToolBar(Qt::TopToolBarArea, MenuBand);
    addToolBarBreak(Qt::TopToolBarArea);

    AgentBand = newBand("AgentBand", QStringLiteral("Agent"));
    cboAgent = newInputBox(AgentBand, "cboAgent", QStringLiteral("IP Address or IP Hostname."), 90);
    addLabel(AgentBand, QStringLiteral("Agent"), cboAgent);
    AgentBand->addWidget(cboAgent);
    addGrip(AgentBand, cboAgent);
    addToolBar(Qt::TopToolBarArea, AgentBand);

    CommunityBand = newBand("CommunityBand", QStringLiteral("Community"));
    cboCommunity = newInputBox(
        CommunityBand, "cboCommunity",
        QStringLiteral("A community name identifies a collection of SNMP managers and agents."),
        88);
    m_communityLabel = addLabel(CommunityBand, QStringLiteral("Community"), cboCommunity);
    CommunityBand->addWidget(cboCommunity);
    addGrip(CommunityBand, cboCommunity);
    addToolBar(Qt::TopToolBarArea, CommunityBand);

    OidBand = newBand("OidBand", QStringLiteral("Oid"));
    cboOid = newInputBox(OidBand, "cboOid",
                         QStringLiteral("String format of an object identifier.Option 'all' is "
                                        "applicable only for 'walk' action."),
                         90);
    addLabel(OidBand, QStringLiteral("Oid"), cboOid);
    OidBand->addWidget(cboOid);
    addGrip(OidBand, cboOid);
    addToolBar(Qt::TopToolBarArea, OidBand);

    ToolBar = newBand("ToolBar", QStringLiteral("Toolbar"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    struct ButtonSpec {
        QAction* action;
        const char* name;
        const char* hint;
    };
    for (const ButtonSpec& b :
         {ButtonSpec{actRun, "btnRun", "Run|"}, ButtonSpec{actStop, "btnStop", "Stop|"},
          ButtonSpec{actClear, "btnClear", "Clear results|"}}) {
        auto* button = new QToolButton(ToolBar);
        button->setObjectName(QLatin1String(b.name));
        button->setDefaultAction(b.action);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        const QString hint = QString::fromLatin1(b.hint);
        button->setToolTip(shortHint(hint));
        button->setStatusTip(longHint(hint));
        button->setAccessibleName(shortHint(hint));
        ToolBar->addWidget(button);
    }
    addToolBar(Qt::TopToolBarArea, ToolBar);
}

void MainWindow::createList() {
    auto* holder = new QWidget(this);
    auto* layout = new QVBoxLayout(holder);
    // The 2-pixel gap between the bands and the list.
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(0);

    // A table view: appending rows costs the same however long the list is.
    ListView = new ResultView(holder);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setAccessibleName(QStringLiteral("Results"));
    ListView->setModel(Results);
    ListView->setSortingEnabled(false);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setIconSize(QSize(16, 16));
    ListView->setTextElideMode(Qt::ElideRight);
    ListView->setShowGrid(false);
    ListView->setWordWrap(false);
    ListView->setCornerButtonEnabled(false);
    ListView->verticalHeader()->hide();
    ListView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ListView->verticalHeader()->setDefaultSectionSize(
        qMax(18, ListView->fontMetrics().height() + 4));
    QHeaderView* header = ListView->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setSortIndicatorShown(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int c = 0; c < 4; ++c) {
        header->resizeSection(c, 130);
    }
    // The selection stays visible when the list loses the focus.
    QPalette pal = ListView->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight,
                 pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    ListView->setPalette(pal);
    connect(ListView, &ResultView::doubleClickedAnywhere, this, [this] { listDoubleClicked(); });
    connect(ListView, &ResultView::enterPressed, this, [this] { execute(actDetail); });
    layout->addWidget(ListView);
    Tools = new ResultTools(ListView, Results, actFindPrevious, actFindNext, layout, this);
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
    return RunThread.data();
}

const RegStore* MainWindow::store() const {
    return Registry.get();
}

bool MainWindow::isBusy() const {
    return StatusBar && StatusBar->simpleText() == str::updating();
}

bool MainWindow::isQueryRunning() const {
    return !RunThread.isNull() && !RunThread->isFinished();
}

void MainWindow::updateCommandState(QAction* command) {
    auto setEnabled = [](QAction* a, bool on) {
        if (a->isEnabled() != on) {
            a->setEnabled(on);
        }
    };
    auto setChecked = [this](QAction* a, bool on) {
        const bool toggle = a == actToolBar || a == actStatusBar || a == actTableView;
        const bool radio = a == actGet || a == actGetNext || a == actWalk;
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
    setEnabled(actSave, !busy);
    setEnabled(actSaveAs, actSave->isEnabled());
    setChecked(actToolBar, ToolBar->isVisibleTo(this));
    setChecked(actStatusBar, StatusBar->isVisibleTo(this));
    setEnabled(actDetail, !Tools->isTableViewShown() && ListView->currentSelectedRow() >= 0);
    setEnabled(actRun, actSaveAs->isEnabled());
    setEnabled(actStop, !actRun->isEnabled());
    setEnabled(actClear, actRun->isEnabled() && Results->count() > 0);
    // The results' own commands: Export as Save; Copy, Select All and the
    // search on the view shown (the list or the table view); Find and Table
    // View always.
    setEnabled(actExport, actSave->isEnabled());
    setEnabled(actCopy, Tools->hasSelection());
    setEnabled(actSelectAll, Tools->shownRows() > 0);
    setEnabled(actFindNext, Tools->hasFindText() && Tools->shownRows() > 0);
    setEnabled(actFindPrevious, actFindNext->isEnabled());
    setChecked(actTableView, Tools->isTableViewShown());
    // MIB modules load in the background: their commands are always there.
    setEnabled(actMibModules, true);
    setEnabled(actMibFolders, true);
    setEnabled(m_actAgentSettings,
               !isQueryRunning() && !busy && !cboAgent->currentText().isEmpty());
    if (command && command != actToolBar && command != actStatusBar && command != actTableView) {
        setChecked(command, command->data().toInt() == ActionIndex.load());
    }
}

void MainWindow::exitProgram() {
    close();
}

void MainWindow::toggleToolBar() {
    ToolBar->setVisible(!ToolBar->isVisibleTo(this));
}

void MainWindow::toggleStatusBar() {
    StatusBar->setVisible(!StatusBar->isVisibleTo(this));
}

void MainWindow::run() {
    // A worker that still runs outside the busy state (checking the inputs,
    // opening the session, closing it) is left to finish; this Run is ignored.
    if (isQueryRunning()) {
        QApplication::beep();
        return;
    }
    RunThread = QueryThread::launch(m_bridge, takeQueryRequest(), m_queryEvents.get());
}

void MainWindow::stop() {
    if (!RunThread.isNull()) {
        RunThread->requestInterruption();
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
            RunThread->breakWait();
        }
        return false;
    });
    if (!RunThread.isNull()) {
        RunThread->wait();
    }
}

void MainWindow::clearResults() {
    if (Results->count() == 0) {
        return;
    }
    ListView->setUpdatesEnabled(false);
    Results->Clear();
    ListView->setUpdatesEnabled(true);
}

void MainWindow::chooseAction() {
    if (m_executing) {
        ActionIndex.store(m_executing->data().toInt());
    }
}

void MainWindow::listDoubleClicked() {
    execute(actDetail);
}

void MainWindow::exportResults() {
    Tools->exportCsv();
}

void MainWindow::copyRows() {
    Tools->copy();
}

void MainWindow::selectAllRows() {
    Tools->selectAll();
}

void MainWindow::showFind() {
    Tools->openFind();
}

void MainWindow::findNext() {
    Tools->findNext();
}

void MainWindow::findPrevious() {
    Tools->findPrevious();
}

void MainWindow::toggleTableView() {
    Tools->setTableViewShown(!Tools->isTableViewShown());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && isActiveWindow()) {
        updateCommandState(actRun);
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
    if (StatusBar->isVisibleTo(this) && StatusBar->autoHint()) {
        showStatusHint();
    }
}

void MainWindow::showStatusHint() {
    if (!m_appHint.isEmpty()) {
        StatusBar->setSimplePanel(false);
        StatusBar->clearPanels();
        StatusBar->addPanel(m_appHint);
    } else {
        StatusBar->clearPanels();
        StatusBar->setSimplePanel(true);
        StatusBar->setSimpleText(str::ready());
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
    StatusBar->setAutoHint(false);
    StatusBar->clearPanels();
    StatusBar->setSimplePanel(true);
    StatusBar->setSimpleText(str::updating());
}

void MainWindow::leaveBusy() {
    // Every row of the query is in the list when it is Ready.
    Results->flush();
    StatusBar->setSimpleText(str::ready());
    StatusBar->setAutoHint(true);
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
    if (!cboAgent->currentText().isEmpty() && !cboCommunity->currentText().isEmpty() &&
        !cboOid->currentText().isEmpty()) {
        updateHistory(cboAgent);
        updateHistory(cboCommunity);
        updateHistory(cboOid);
    }
    QueryRequest request;
    request.action = static_cast<QueryAction>(ActionIndex.load());
    request.agent = cboAgent->currentText();
    request.community = cboCommunity->currentText();
    request.oidText = cboOid->currentText();
    request.timeoutMs = TimeOut.load();
    request.retries = Retries.load();
    // The agent's own settings (SNMPv2c without any) and its passphrases.
    const AgentSettings agent = readAgentSettings(*Registry, request.agent);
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
    ActionIndex.store(1);
    Registry = std::make_unique<RegStore>();
    QString loadError;
    if (!Registry->load(&loadError)) {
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
    StatusBar->setSimpleText(str::ready());
    cboAgent->setFocus();
}

void MainWindow::clearInputTexts() {
    // The histories are offered in the drop-down lists only; the boxes start empty.
    for (QComboBox* box : {cboAgent, cboCommunity, cboOid}) {
        box->setCurrentIndex(-1);
        box->clearEditText();
    }
}

void MainWindow::readSettings() {
    RegStore& reg = *Registry;
    if (!reg.keyExists(str::programKey())) {
        cboCommunity->addItems(str::defaultCommunities());
        cboOid->addItems(str::defaultOids());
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
        ToolBar->setVisible(reg.readBool(str::showToolBar()));
    }
    if (reg.valueExists(str::showStatusBar())) {
        StatusBar->setVisible(reg.readBool(str::showStatusBar()));
    }
    if (reg.valueExists(str::showTableView())) {
        Tools->setTableViewShown(reg.readBool(str::showTableView()));
    }
    if (reg.valueExists(str::actionIndex())) {
        ActionIndex.store(reg.readInteger(str::actionIndex()));
    }
    if (reg.valueExists(str::timeOut())) {
        TimeOut.store(reg.readInteger(str::timeOut()));
    }
    if (reg.valueExists(str::retries())) {
        Retries.store(reg.readInteger(str::retries()));
    }
    readMibFolders();
    reg.closeKey();

    const std::pair<QString, QComboBox*> histories[] = {{str::agentHistoryKey(), cboAgent},
                                                        {str::communityHistoryKey(), cboCommunity},
                                                        {str::oidHistoryKey(), cboOid}};
    for (const auto& [key, box] : histories) {
        if (reg.keyExists(key)) {
            reg.openKey(key, false);
            loadHistory(box);
            reg.closeKey();
        }
    }
}

void MainWindow::loadHistory(QComboBox* box) {
    const QStringList names = Registry->valueNames();
    for (const QString& name : names) {
        box->addItem(Registry->readString(name));
    }
}

void MainWindow::saveHistory(QComboBox* box) {
    for (int i = 0; i < box->count(); ++i) {
        Registry->writeString(str::historyItem(i), box->itemText(i));
    }
}

void MainWindow::writeSettings() {
    RegStore& reg = *Registry;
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
    reg.writeBool(str::showToolBar(), ToolBar->isVisibleTo(this));
    reg.writeBool(str::showStatusBar(), StatusBar->isVisibleTo(this));
    // Written once the table view has been used: a store without it stays as it was.
    if (Tools->isTableViewShown() || reg.valueExists(str::showTableView())) {
        reg.writeBool(str::showTableView(), Tools->isTableViewShown());
    }
    reg.writeInteger(str::actionIndex(), ActionIndex.load());
    reg.writeInteger(str::timeOut(), TimeOut.load());
    reg.writeInteger(str::retries(), Retries.load());
    writeMibFolders();
    reg.closeKey();

    const std::pair<QString, QComboBox*> histories[] = {{str::agentHistoryKey(), cboAgent},
                                                        {str::communityHistoryKey(), cboCommunity},
                                                        {str::oidHistoryKey(), cboOid}};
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
        execute(actStop);
    }
    // A worker outside the busy state still uses the window: let it end. It
    // may be waiting in a system call with no end in sight, such as a connect
    // to an agent that lets it hang while its session opens. Its stop request
    // is set, and its waits are cut short until it has ended; messages it has
    // for the closed window are not shown (ShowError).
    if (isQueryRunning()) {
        RunThread->requestInterruption();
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
    if (FileName.isEmpty()) {
        execute(actSaveAs);
        return;
    }
    writeResults(FileName);
}

void MainWindow::saveAs() {
    QCoreApplication::processEvents();

    ResultsFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Orvane Files (*.orv)"));
    dialog.selectFile(FileName.isEmpty() ? QStringLiteral("*.orv") : FileName);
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
    FileName = renamed;
    writeResults(FileName);
}

void MainWindow::writeResults(const QString& fileName) {
    setScreenCursor(ScreenCursor::AppStart);
    try {
        orv::saveResults(fileName, Results->rows());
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
        new AgentSettingsDialog(this, cboAgent->currentText(), *Registry, *m_passphrases));
    form->exec();
    updateCommunityCaption();
}

void MainWindow::updateCommunityCaption() {
    const bool v3 = Registry && readAgentSettings(*Registry, cboAgent->currentText()).version ==
                                    snmp::Version::V3;
    const QString caption = v3 ? QStringLiteral("User") : QStringLiteral("Community");
    if (m_communityLabel->text() != caption) {
        m_communityLabel->setText(caption);
        cboCommunity->setAccessibleName(caption);
        if (cboCommunity->lineEdit()) {
            cboCommunity->lineEdit()->setAccessibleName(caption);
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
    auto form = std::make_unique<DetailDialog>(this, ListView, Results);
    form->exec();
}

}  // namespace orv
