/*
 * Builds the main window and runs its commands. Each command is a QAction whose handler is kept in
 * handlers_; menus, tool buttons, shortcuts and a double click in the list all reach it through
 * Execute, which first refreshes the command states with ActionListUpdate. Run starts a worker
 * thread with bridge_ as its link to the window, and the status bar's text decides whether the
 * window counts as busy. Commands are created before the menus and bands that show them, and
 * FormCreate runs once all parts exist.
 */
#include "MainForm.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProxyStyle>
#include <QShortcut>
#include <QStatusTipEvent>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "BandGrip.h"
#include "FormUtil.h"
#include "Pictures.h"
#include "ResultModel.h"
#include "RunThread.h"
#include "StatusLine.h"
#include "Strings.h"
#include "UiBridge.h"
#include "history/History.h"
#include "store/RegStore.h"

namespace orv {

// Set at the start of the constructor and cleared by the destructor; null outside that time.
TMainForm* MainForm = nullptr;

namespace {

// The short form of a hint: the text before the first "|" (or all of it).
QString ShortHint(const QString& hint) {
    // "About|Displays program information" gives "About"; "Run|" gives "Run".
    const int bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.left(bar);
}

// The long form of a hint: the text after the first "|" (or all of it).
QString LongHint(const QString& hint) {
    // "Run|" gives an empty text, so such a hint has a tool tip but nothing for the status bar.
    const int bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

QComboBox* NewInputBox(QWidget* parent, const char* name, const QString& hint, int width) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(true);
    // Enter must not add the text to the list by itself; UpdateHistory decides what is added and
    // where.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setDuplicatesEnabled(true);
    box->setMaxVisibleItems(12);
    box->setStatusTip(LongHint(hint));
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
    // Answers this one hint itself and leaves the others to the base style.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == QStyle::SH_MenuBar_AltKeyNavigation) {
            return 1;
        }
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

}  // namespace

void SetScreenCursor(ScreenCursor cursor) {
    if (cursor == ScreenCursor::Default) {
        // Qt keeps override cursors on a stack, so one restore might uncover another; the loop
        // empties the stack.
        while (QApplication::overrideCursor()) {
            QApplication::restoreOverrideCursor();
        }
        return;
    }
    // Changing the cursor already set keeps this function from stacking a second one when it is
    // called twice.
    if (QApplication::overrideCursor()) {
        QApplication::changeOverrideCursor(QCursor(Qt::BusyCursor));
    } else {
        QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    }
}

void ShowExceptionReport(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, str::appTitle(), str::exceptionReportText(text),
                    QMessageBox::Ok, parent);
    // exec() runs its own event loop, so events are still handled while the box is open.
    box.exec();
}

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    MainForm = this;
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(str::appTitle());
    setWindowIcon(ProgramIcon());
    setFont(FormFont());
    // The layout's outer bounds; the frame's share is taken off when it is known.
    move(189, 104);
    resize(571, 375);
    // Until the frame is known, 571 by 375 is applied to the client area; ApplyOuterSize corrects
    // this later from the size kept here.
    pendingOuterSize_ = QSize(571, 375);
    setContextMenuPolicy(Qt::NoContextMenu);
    setDockNestingEnabled(false);

    bridge_ = new UiBridge(this);
    Results = new ResultModel(this);
    Results->SetRowIcon(QIcon(DrawPicture(Picture::Cube)));

    CreateCommands();
    CreateMenus();
    CreateBands();
    CreateList();
    // ActionListUpdate uses the tool bar, the list and the status bar without a null check, so all
    // of them must exist before the idle handler and the event filter below are set up.
    StatusBar = new TStatusBar(this);
    setStatusBar(StatusBar);

    setTabOrder(cboAgent, cboCommunity);
    setTabOrder(cboCommunity, cboOid);
    setTabOrder(cboOid, ListView);

    // Idle: keep Run, Stop and Clear results current while the user works.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [this] {
                // An open modal dialog blocks the main window: no evaluation then.
                if (isVisible() && isEnabled() && !QApplication::activeModalWidget()) {
                    // Each call refreshes the enabled state of all state-dependent commands; the
                    // argument adds the check mark of that one command.
                    ActionListUpdate(actRun);
                    ActionListUpdate(actStop);
                    ActionListUpdate(actClear);
                }
            });
    // Shortcuts: bring the states up to date before the key is matched, so a
    // disabled command's key goes on to the focused control.
    qApp->installEventFilter(this);

    FormCreate();
}

TMainForm::~TMainForm() {
    // Destroyed after the window was hidden: settings first, then the query.
    FormDestroy();
    // The filter sits on the application, so it sees events of other windows too and has to go
    // before the parts it uses.
    qApp->removeEventFilter(this);
    // The pointer is cleared only if it still means this window, not one created later.
    if (MainForm == this) {
        MainForm = nullptr;
    }
}

// Creates a command and ties it to its handler. tag is compared with ActionIndex to decide the
// check mark; hint may hold a short and a long part.
QAction* TMainForm::NewCommand(const char* name, const QString& caption, const QString& hint,
                               const QKeySequence& shortcut, int tag, Handler handler) {
    auto* a = new QAction(caption, this);
    a->setObjectName(QLatin1String(name));
    a->setShortcut(shortcut);
    a->setShortcutContext(Qt::WindowShortcut);
    a->setToolTip(ShortHint(hint));
    a->setStatusTip(LongHint(hint));
    a->setData(tag);
    // The pictures appear on the tool buttons and not in the menus.
    a->setIconVisibleInMenu(false);
    // Adding the action to the window makes its shortcut work there.
    addAction(a);
    handlers_.insert(a, handler);
    // Goes through Execute rather than straight to the handler, so the enabled state is checked
    // again at the moment of use.
    connect(a, &QAction::triggered, this, [this, a] { Execute(a); });
    return a;
}

void TMainForm::CreateCommands() {
    actSave = NewCommand("actSave", QStringLiteral("&Save"), QStringLiteral("Save current file."),
                         QKeySequence(Qt::CTRL | Qt::Key_S), 0, &TMainForm::actSaveExecute);
    actSaveAs = NewCommand("actSaveAs", QStringLiteral("Save &As..."),
                           QStringLiteral("Save current file with different name."), QKeySequence(),
                           0, &TMainForm::actSaveAsExecute);
    actExit = NewCommand("actExit", QStringLiteral("E&xit"), QStringLiteral("Exit application."),
                         QKeySequence(), 0, &TMainForm::actExitExecute);
    actToolBar = NewCommand("actToolBar", QStringLiteral("&Toolbar"),
                            QStringLiteral("Shows or hides toolbar."), QKeySequence(), 0,
                            &TMainForm::actToolBarExecute);
    actStatusBar = NewCommand("actStatusBar", QStringLiteral("Status &Bar"),
                              QStringLiteral("Shows or hides the status bar."), QKeySequence(), 0,
                              &TMainForm::actStatusBarExecute);
    actDetail =
        NewCommand("actDetail", QStringLiteral("&Detail..."), QStringLiteral("MIB Object Detail."),
                   QKeySequence(Qt::Key_Return), 0, &TMainForm::actDetailExecute);
    // Enter on the keypad is the same key to the user.
    actDetail->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    actOptions = NewCommand("actOptions", QStringLiteral("&Options..."),
                            QStringLiteral("SnmpMgrOpen settings."), QKeySequence(), 0,
                            &TMainForm::actOptionsExecute);
    actRun = NewCommand("actRun", QStringLiteral("&Run"), QString(), QKeySequence(Qt::Key_F9), 0,
                        &TMainForm::actRunExecute);
    actStop = NewCommand("actStop", QStringLiteral("Sto&p"), QString(),
                         QKeySequence(Qt::Key_Escape), 0, &TMainForm::actStopExecute);
    actClear = NewCommand("actClear", QStringLiteral("&Clear results"), QString(),
                          QKeySequence(Qt::CTRL | Qt::Key_R), 0, &TMainForm::actClearExecute);
    // The tags 1, 2 and 3 of this command and the next two are the values that RadioGroupExecute
    // stores in ActionIndex.
    actGet = NewCommand("actGet", QStringLiteral("&Get"),
                        QStringLiteral("Retrieve the value of the specified variable."),
                        QKeySequence(Qt::CTRL | Qt::Key_G), 1, &TMainForm::RadioGroupExecute);
    actGetNext = NewCommand(
        "actGetNext", QStringLiteral("Get&Next"),
        QStringLiteral("Retrieve the value of the lexicographic successor the specified variable."),
        QKeySequence(Qt::CTRL | Qt::Key_T), 2, &TMainForm::RadioGroupExecute);
    actWalk = NewCommand("actWalk", QStringLiteral("&Walk"),
                         QStringLiteral("Retrieve the all values of the specified subtree."),
                         QKeySequence(Qt::CTRL | Qt::Key_W), 3, &TMainForm::RadioGroupExecute);
    actAbout = NewCommand(
        "actAbout", QStringLiteral("&About Orvane..."),
        QStringLiteral("About|Displays program information, version number, and copyright."),
        QKeySequence(), 0, &TMainForm::actAboutExecute);

    actRun->setIcon(QIcon(DrawPicture(Picture::Run)));
    actStop->setIcon(QIcon(DrawPicture(Picture::Stop)));
    actClear->setIcon(QIcon(DrawPicture(Picture::Eraser)));

    // Both marks start on because both bars start visible; later ActionListUpdate takes them from
    // the real visibility.
    actToolBar->setCheckable(true);
    actToolBar->setChecked(true);
    actStatusBar->setCheckable(true);
    actStatusBar->setChecked(true);

    radioGroup_ = new QActionGroup(this);
    // The optional policy allows none of the three to be checked, as when ActionIndex matches none
    // of their tags.
    radioGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction* a : {actGet, actGetNext, actWalk}) {
        a->setCheckable(true);
        radioGroup_->addAction(a);
    }
}

void TMainForm::CreateMenus() {
    MenuBar = new QMenuBar(this);
    MenuBar->setObjectName(QStringLiteral("MenuBar"));
    // The bar is placed in MenuBand, so it must stay a widget of the window and not move to a menu
    // bar of the desktop.
    MenuBar->setNativeMenuBar(false);
    MenuBar->setFocusPolicy(Qt::NoFocus);
    // Built from the style's name, the proxy gets a base style of its own instead of taking over
    // the application's. setStyle does not take ownership, so the menu bar becomes its parent.
    auto* menuStyle = new MenuBarStyle(QApplication::style()->name());
    menuStyle->setParent(MenuBar);
    MenuBar->setStyle(menuStyle);
    // F10 does what Alt alone does.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(f10, &QShortcut::activated, this, [this] {
        // The menu bar reacts to Alt going down and up with no other key between, so both events
        // are sent back to back, to the focused control if there is one.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : this;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    });

    auto addMenu = [this](const char* name, const QString& caption, const QString& hint) {
        QMenu* menu = MenuBar->addMenu(caption);
        menu->setObjectName(QLatin1String(name));
        menu->menuAction()->setStatusTip(LongHint(hint));
        menu->menuAction()->setObjectName(QLatin1String(name));
        menu->setToolTipsVisible(false);
        // Before a menu drops down, each of its items' commands is brought up to date.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            for (QAction* item : menu->actions()) {
                // Separators have no handler and are skipped.
                if (handlers_.contains(item)) {
                    ActionListUpdate(item);
                }
            }
        });
        // The highlighted item's hint; a closing menu leaves none behind.
        connect(menu, &QMenu::hovered, this,
                [this](QAction* item) { SetApplicationHint(item->statusTip()); });
        connect(menu, &QMenu::aboutToHide, this, [this] { SetApplicationHint(QString()); });
        return menu;
    };
    miFile = addMenu("miFile", QStringLiteral("&File"), QStringLiteral("File related commands."));
    miFile->addAction(actSave);
    miFile->addAction(actSaveAs);
    miFile->addSeparator()->setObjectName(QStringLiteral("N1"));
    miFile->addAction(actExit);

    miView = addMenu("miView", QStringLiteral("&View"),
                     QStringLiteral("Contains commands for manipulating the view."));
    miView->addAction(actToolBar);
    miView->addAction(actStatusBar);
    miView->addSeparator()->setObjectName(QStringLiteral("N2"));
    miView->addAction(actDetail);
    miView->addSeparator()->setObjectName(QStringLiteral("N3"));
    miView->addAction(actOptions);

    miAction =
        addMenu("miAction", QStringLiteral("&Action"), QStringLiteral("Contains action commands."));
    miAction->addAction(actRun);
    miAction->addAction(actStop);
    miAction->addAction(actClear);
    miAction->addSeparator()->setObjectName(QStringLiteral("N4"));
    miAction->addAction(actGet);
    miAction->addAction(actGetNext);
    miAction->addAction(actWalk);

    miHelp = addMenu("miHelp", QStringLiteral("&Help"), QStringLiteral("Help topics."));
    miHelp->addAction(actAbout);
}

// The menu bar gets the first row to itself; after the break the three input bands and the tool
// bar follow in the second row, in the order they are added.
void TMainForm::CreateBands() {
    auto newBand = [this](const char* name) {
        auto* band = new QToolBar(this);
        band->setObjectName(QLatin1String(name));
        band->setMovable(true);
        band->setFloatable(false);
        band->setAllowedAreas(Qt::TopToolBarArea);
        band->setIconSize(QSize(16, 16));
        band->setContextMenuPolicy(Qt::PreventContextMenu);
        // Without its toggle action on show, a band cannot be switched off from a list of tool
        // bars.
        band->toggleViewAction()->setVisible(false);
        return band;
    };
    // The box must exist already, as it becomes the label's buddy, but is added to the band after
    // the label so that it stands to the right.
    auto addLabel = [](QToolBar* band, const QString& text, QWidget* buddy) {
        auto* label = new QLabel(text, band);
        label->setContentsMargins(2, 0, 4, 0);
        label->setBuddy(buddy);
        band->addWidget(label);
    };

    MenuBand = newBand("MenuBand");
    MenuBand->addWidget(MenuBar);
    addToolBar(Qt::TopToolBarArea, MenuBand);
    addToolBarBreak(Qt::TopToolBarArea);

    AgentBand = newBand("AgentBand");
    cboAgent = NewInputBox(AgentBand, "cboAgent", QStringLiteral("IP Address or IP Hostname."), 90);
    addLabel(AgentBand, QStringLiteral("Agent"), cboAgent);
    AgentBand->addWidget(cboAgent);
    AgentBand->addWidget(new BandGrip(cboAgent, AgentBand));
    addToolBar(Qt::TopToolBarArea, AgentBand);

    CommunityBand = newBand("CommunityBand");
    cboCommunity = NewInputBox(
        CommunityBand, "cboCommunity",
        QStringLiteral("A community name identifies a collection of SNMP managers and agents."),
        88);
    addLabel(CommunityBand, QStringLiteral("Community"), cboCommunity);
    CommunityBand->addWidget(cboCommunity);
    CommunityBand->addWidget(new BandGrip(cboCommunity, CommunityBand));
    addToolBar(Qt::TopToolBarArea, CommunityBand);

    OidBand = newBand("OidBand");
    cboOid = NewInputBox(OidBand, "cboOid",
                         QStringLiteral("String format of an object identifier.Option 'all' is "
                                        "applicable only for 'walk' action."),
                         90);
    addLabel(OidBand, QStringLiteral("Oid"), cboOid);
    OidBand->addWidget(cboOid);
    OidBand->addWidget(new BandGrip(cboOid, OidBand));
    addToolBar(Qt::TopToolBarArea, OidBand);

    ToolBar = newBand("ToolBar");
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    struct ButtonSpec {
        QAction* action;
        const char* name;
        const char* hint;
    };
    // The ending bar in each hint gives the button a tool tip and an empty status tip.
    for (const ButtonSpec& b :
         {ButtonSpec{actRun, "btnRun", "Run|"}, ButtonSpec{actStop, "btnStop", "Stop|"},
          ButtonSpec{actClear, "btnClear", "Clear results|"}}) {
        auto* button = new QToolButton(ToolBar);
        button->setObjectName(QLatin1String(b.name));
        button->setDefaultAction(b.action);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        const QString hint = QString::fromLatin1(b.hint);
        // Set after the default action, which brings its own tool tip and status tip to the
        // button.
        button->setToolTip(ShortHint(hint));
        button->setStatusTip(LongHint(hint));
        ToolBar->addWidget(button);
    }
    addToolBar(Qt::TopToolBarArea, ToolBar);
}

void TMainForm::CreateList() {
    auto* holder = new QWidget(this);
    auto* layout = new QVBoxLayout(holder);
    // The 2-pixel gap between the bands and the list.
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(0);

    // A table view: appending rows costs the same however long the list is.
    ListView = new QTableView(holder);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setModel(Results);
    ListView->setSortingEnabled(false);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setIconSize(QSize(16, 16));
    ListView->setTextElideMode(Qt::ElideRight);
    ListView->setShowGrid(false);
    ListView->setWordWrap(false);
    ListView->setCornerButtonEnabled(false);
    ListView->verticalHeader()->hide();
    // Rows of one fixed height need no measuring of their contents.
    ListView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A font 17 pixels high gives rows of 21; one of 12 would give 16, so the minimum of 18
    // applies and leaves room around the 16-pixel icon.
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
    // A double click goes through Execute like the menu item, so it does nothing while Detail is
    // disabled.
    connect(ListView, &QAbstractItemView::doubleClicked, this, [this] { ListViewDblClick(); });
    layout->addWidget(ListView);
    setCentralWidget(holder);
}

// ---------------------------------------------------------------------------
// Commands

bool TMainForm::Execute(QAction* command) {
    // The result is false when nothing ran: no command, a disabled one, or one without a handler.
    if (!command) {
        return false;
    }
    // The state may be out of date since the last idle moment, so it is worked out anew before it
    // is tested.
    ActionListUpdate(command);
    if (!command->isEnabled()) {
        return false;
    }
    const Handler handler = handlers_.value(command, nullptr);
    if (!handler) {
        return false;
    }
    // A handler can run an event loop in which another command is executed. The outer command is
    // kept and put back, so that executing_ names the innermost one, which RadioGroupExecute
    // reads.
    QAction* outer = executing_;
    executing_ = command;
    try {
        (this->*handler)();
    } catch (const std::exception& e) {
        // Reported here, so that the exception does not travel up through Qt's signal code.
        ShowExceptionReport(this, QString::fromUtf8(e.what()));
    }
    executing_ = outer;
    // Also true after a reported exception: it says that the handler was called, not that it
    // succeeded.
    return true;
}

bool TMainForm::IsBusy() const {
    // Busy is not a flag of its own but the text in the status bar, so code that sets the simple
    // text also changes which commands are enabled.
    return StatusBar && StatusBar->SimpleText() == str::updating();
}

bool TMainForm::WorkerRunning() const {
    // The pointer may be null, or may still refer to a finished thread; both count as not running.
    return !RunThread.isNull() && !RunThread->isFinished();
}

void TMainForm::ActionListUpdate(QAction* command) {
    // This runs before each idle wait, so an action is touched only when its state differs.
    auto setEnabled = [](QAction* a, bool on) {
        if (a->isEnabled() != on) {
            a->setEnabled(on);
        }
    };
    // An ordinary command can show a mark only while it is checkable, so it is made checkable when
    // marked and plain again when unmarked. The two bar toggles and the three query kinds stay
    // checkable throughout.
    auto setChecked = [this](QAction* a, bool on) {
        const bool toggle = a == actToolBar || a == actStatusBar;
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

    // The states build on one another, so their order matters. While busy, Save, Save As and Run
    // go off, then Stop goes on as the opposite of Run, and Clear stays off even if there are
    // rows. When idle, Stop is off and Clear needs at least one row.
    const bool busy = IsBusy();
    setEnabled(actSave, !busy);
    setEnabled(actSaveAs, actSave->isEnabled());
    // isVisibleTo tells whether the bar would show with its window, so the mark is right even
    // while the window itself is hidden.
    setChecked(actToolBar, ToolBar->isVisibleTo(this));
    setChecked(actStatusBar, StatusBar->isVisibleTo(this));
    setEnabled(actDetail, ListView->selectionModel()->hasSelection());
    setEnabled(actRun, actSaveAs->isEnabled());
    setEnabled(actStop, !actRun->isEnabled());
    setEnabled(actClear, actRun->isEnabled() && Results->Count() > 0);
    // The two bar toggles have had their mark set from visibility above and must not be compared
    // by tag.
    if (command && command != actToolBar && command != actStatusBar) {
        // With ActionIndex at 3, actWalk with tag 3 is checked, while actGet with tag 1 is not.
        setChecked(command, command->data().toInt() == ActionIndex.load());
    }
}

void TMainForm::actExitExecute() {
    close();
}

void TMainForm::actToolBarExecute() {
    // Turns round the real visibility instead of reading the check mark, which Execute has just
    // reset to match the bar.
    ToolBar->setVisible(!ToolBar->isVisibleTo(this));
}

void TMainForm::actStatusBarExecute() {
    StatusBar->setVisible(!StatusBar->isVisibleTo(this));
}

void TMainForm::actRunExecute() {
    // A worker that still runs outside the busy state (checking the inputs,
    // opening the session, closing it) is left to finish; this Run is ignored.
    if (WorkerRunning()) {
        QApplication::beep();
        return;
    }
    RunThread = TRunThread::Start(bridge_);
}

void TMainForm::actStopExecute() {
    if (!RunThread.isNull()) {
        // This only asks the worker to end; the wait below lasts until it has.
        RunThread->requestInterruption();
    }
    WaitForWorker();
}

void TMainForm::WaitForWorker(bool breakWaits) {
    // The condition is tested again and again until no worker runs. A bare wait() here would block
    // both threads if the worker were itself waiting for this one.
    bridge_->ServeUntil([this, breakWaits] {
        if (!WorkerRunning()) {
            return true;
        }
        // Again at every round: the worker may have entered a new wait.
        if (breakWaits) {
            RunThread->BreakWait();
        }
        return false;
    });
    // Tested again, because the thread object may be gone by now. If it is still there, wait()
    // makes sure that the thread has really ended before the caller goes on.
    if (!RunThread.isNull()) {
        RunThread->wait();
    }
}

void TMainForm::actClearExecute() {
    // An empty list is left alone, without a needless reset or repaint.
    if (Results->Count() == 0) {
        return;
    }
    // Painting is held back, so the list is redrawn once, in its cleared state.
    ListView->setUpdatesEnabled(false);
    Results->Clear();
    ListView->setUpdatesEnabled(true);
}

void TMainForm::RadioGroupExecute() {
    // The three query commands share this handler, and executing_ tells which one was chosen.
    // Execute has refreshed the marks before this line, so they follow the new index at a later
    // refresh, such as when the menu opens.
    if (executing_) {
        ActionIndex.store(executing_->data().toInt());
    }
}

void TMainForm::ListViewDblClick() {
    Execute(actDetail);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && isActiveWindow()) {
        // One call covers the enabled state of the other commands as well. The event itself is
        // passed on below.
        ActionListUpdate(actRun);
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// History

void TMainForm::UpdateHistory(QComboBox* box) {
    // The rule works on a copy of the entries; the box is then changed to match, with as few moves
    // as possible.
    QStringList items;
    items.reserve(box->count());
    for (int i = 0; i < box->count(); ++i) {
        items << box->itemText(i);
    }
    // The typed text is read before items are moved, since removing or inserting items can change
    // the edit text. Afterwards items[0] is the entry that belongs at the top.
    const HistoryChange change = updateHistoryList(items, box->currentText());
    if (change.matched >= 0) {
        // With A, B, C in the list and C matched at 2, C is removed and inserted at 0, giving C,
        // A, B. Removing comes first, because an insertion at the top would shift C to 3.
        if (change.matched > 0) {
            box->removeItem(change.matched);
            box->insertItem(0, items[0]);
        }
        // If the top entry is already selected and its text is unchanged, the box is left alone,
        // and so is the user's cursor in it.
        const bool selectedAlready = box->currentIndex() == 0 && change.matched == 0 &&
                                     box->currentText() == box->itemText(0);
        if (!selectedAlready) {
            box->setCurrentIndex(0);
            // The index may have been 0 before, in which case selecting it alone need not refresh
            // the edited text.
            box->setEditText(items[0]);
        }
        return;
    }
    box->insertItem(0, items[0]);
    // The new entry is already in, so the last index now belongs to the entry pushed out at the
    // end.
    if (change.droppedLast) {
        box->removeItem(box->count() - 1);
    }
    box->setCurrentIndex(0);
    box->setEditText(items[0]);
}

// ---------------------------------------------------------------------------
// Start and exit

void TMainForm::closeEvent(QCloseEvent* event) {
    // The window closes without a question, also while a query is running.
    event->accept();
}

bool TMainForm::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        // Hints of controls and of highlighted menu items arrive here.
        SetApplicationHint(LongHint(static_cast<QStatusTipEvent*>(event)->tip()));
        // Handled here in full; QMainWindow would otherwise show the tip through its own status
        // bar message.
        return true;
    }
    return QMainWindow::event(event);
}

void TMainForm::SetApplicationHint(const QString& hint) {
    // The same hint can arrive repeatedly while the mouse moves; without a change the status bar
    // is not rebuilt.
    if (hint == appHint_) {
        return;
    }
    // Remembered even when the status bar does not take it, so the next comparison is against the
    // latest hint.
    appHint_ = hint;
    // Only a visible status bar with auto-hint on takes the change.
    if (StatusBar->isVisibleTo(this) && StatusBar->AutoHint()) {
        StatusBarHint();
    }
}

void TMainForm::StatusBarHint() {
    // A hint is shown in a panel of its own; an empty hint removes the panel and returns to the
    // simple text with the ready message.
    if (!appHint_.isEmpty()) {
        StatusBar->SetSimplePanel(false);
        StatusBar->ClearPanels();
        StatusBar->AddPanel(appHint_);
    } else {
        StatusBar->ClearPanels();
        StatusBar->SetSimplePanel(true);
        StatusBar->SetSimpleText(str::ready());
    }
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The frame can be measured only after the base class has handled the show.
    ApplyOuterSize();
}

void TMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        // Covers a window that started maximized: its size is applied when it returns to the
        // normal state.
        ApplyOuterSize();
    }
}

void TMainForm::ApplyOuterSize() {
    // The placement's size is the outer frame's; the frame is known once the
    // window shows in its normal state (a maximized start waits until restored).
    if (!pendingOuterSize_.isValid() || !isVisible() || windowState() != Qt::WindowNoState) {
        return;
    }
    // With a frame 16 wide and 39 high in total, an outer size of 571 by 375 leaves a client area
    // of 555 by 336.
    const QSize frame = frameGeometry().size() - geometry().size();
    resize(pendingOuterSize_ - frame);
    // An invalid size marks the job as done, so later shows and restores keep the size the user
    // has chosen.
    pendingOuterSize_ = QSize();
}

}  // namespace orv
