/*
 * Builds the fixed parts of the main window: its commands, the menu bar and menus, the bands with
 * the input boxes and tool buttons, and the result list. The constructor calls createCommands,
 * addMenuBar, createBands, createList and createMenus in that order, and each step uses pointers
 * that earlier ones have set. The commands come first, so their rules and callbacks capture the
 * window and look up boxes, list and status line only when called. Menus and buttons then share
 * the same actions, so a command has one state wherever it appears. Changing the order of the
 * steps means checking which members are still null at each of them.
 */
#include "MainWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "agents/AgentCommands.h"
#include "commands/CommandSet.h"
#include "detail/DetailCommands.h"
#include "mib/MibCommands.h"
#include "mib/MibTreeCommands.h"
#include "mib/MibTreePanel.h"
#include "notify/NotificationCommands.h"
#include "results/ResultModel.h"
#include "results/ResultTools.h"
#include "results/ResultView.h"
#include "results/ResultsFileCommands.h"
#include "set/SetCommands.h"
#include "watch/WatchCommands.h"
#include "widgets/BandGrip.h"
#include "widgets/InputBox.h"
#include "widgets/Pictures.h"
#include "widgets/StatusLine.h"
#include "widgets/WindowUtil.h"

namespace orv {

namespace {

// Makes an editable box owned by its parent. The width given is only the starting one, since
// fillBand adds a grip that changes it.
QComboBox* newInputBox(QWidget* parent, const char* name, const QString& hint, int width) {
    auto* box = new InputBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(true);
    // Enter must not add the text to the list by itself: updateHistory alone moves or inserts
    // entries when a query starts, and it also drops the last one when its rule says so.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setDuplicatesEnabled(true);
    box->setMaxVisibleItems(12);
    // Qt sends the status tip to the window as a StatusTip event when the pointer enters the box;
    // MainWindow::event turns it into the application hint.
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
        // The other hints keep the base style's answers, so the menu bar still looks and behaves
        // like the rest of the desktop.
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

}  // namespace

// Shorthand for a command whose handler is a member function without arguments. An empty `enabled`
// means no rule for the enabled state, and a command made here has no rule for its check mark;
// those that need one call m_commands->add directly. The tag matters to the choice commands, where
// chooseAction reads the number from the action's data.
QAction* MainWindow::newCommand(const char* name, const QString& caption, const QString& hint,
                                const QKeySequence& shortcut, void (MainWindow::*handler)(),
                                std::function<bool()> enabled, int tag) {
    return m_commands->add(
        name, caption, hint, shortcut, [this, handler] { (this->*handler)(); },
        CommandSet::Need{std::move(enabled), {}}, tag);
}

// Needs m_commands and m_results, which the constructor makes just before. The boxes, tool bar,
// status line, list and m_tools are still null here, so a callback must read its member through
// `this` when it runs; a pointer copied now would stay null. Members that may still be missing
// when a rule is evaluated are tested first, as m_set and m_tools are.
void MainWindow::createCommands() {
    // Save, Run and what only an idle window may do: not while a query is busy.
    const auto idle = [this] { return !isBusy(); };
    // The rule is copied into the feature, which is fine after this method returns because it
    // captures only the window.
    m_file = new ResultsFileCommands(*m_commands, idle, m_results, this);
    m_exitAction =
        newCommand("actExit", QStringLiteral("E&xit"), QStringLiteral("Exit application."),
                   QKeySequence(), &MainWindow::exitProgram);
    // The check mark asks isVisibleTo(this), not isVisible(): before the window is shown
    // isVisible() is false for its children, while isVisibleTo tells whether the bar itself has
    // been hidden. toggleToolBar uses the same test, so mark and action agree.
    m_toolBarAction = m_commands->add(
        "actToolBar", QStringLiteral("&Toolbar"), QStringLiteral("Shows or hides toolbar."),
        QKeySequence(), [this] { toggleToolBar(); },
        CommandSet::Need{{}, [this] { return m_toolBar->isVisibleTo(this); }});
    m_statusBarAction = m_commands->add(
        "actStatusBar", QStringLiteral("Status &Bar"),
        QStringLiteral("Shows or hides the status bar."), QKeySequence(),
        [this] { toggleStatusBar(); },
        CommandSet::Need{{}, [this] { return m_statusLine->isVisibleTo(this); }});
    m_optionsAction = newCommand("actOptions", QStringLiteral("&Options..."),
                                 QStringLiteral("SnmpMgrOpen settings."), QKeySequence(),
                                 &MainWindow::showOptions);
    // Not while a Set is in progress either.
    m_runAction = newCommand("actRun", QStringLiteral("&Run"), QString(), QKeySequence(Qt::Key_F9),
                             &MainWindow::run,
                             [this, idle] { return idle() && !(m_set && m_set->isSetting()); });
    // Follows the busy state, not isQueryRunning(): while the worker is still checking the inputs
    // or opening its session, Stop stays disabled.
    m_stopAction =
        newCommand("actStop", QStringLiteral("Sto&p"), QString(), QKeySequence(Qt::Key_Escape),
                   &MainWindow::stop, [this] { return isBusy(); });
    // An empty list disables the command too, so its key is left to the focused control.
    m_clearAction = newCommand("actClear", QStringLiteral("&Clear results"), QString(),
                               QKeySequence(Qt::CTRL | Qt::Key_R), &MainWindow::clearResults,
                               [this] { return !isBusy() && m_results->count() > 0; });
    createChoiceCommands();
    m_aboutAction = newCommand(
        "actAbout", QStringLiteral("&About Orvane..."),
        QStringLiteral("About|Displays program information, version number, and copyright."),
        QKeySequence(), &MainWindow::showAbout);

    // The status line does not exist yet; setUpStatusPanels hands it over later through
    // m_mib->start().
    m_mib = new MibCommands(*m_commands, m_mibLoader, this);
    m_mibTreeCommands = new MibTreeCommands(
        *m_commands, m_mibTree, m_mibLoader, idle,
        [this] {
            // The list is made after the commands.
            return m_tools ? m_tools->currentObject() : snmp::Oid();
        },
        this);
    // It is made before the status line, so the handler below may use m_statusLine only because
    // the queued connection delivers the text after the constructor has returned to the event
    // loop.
    m_notify = new NotificationCommands(*m_commands, m_mibTree, this);
    // Queued: the start's own "Ready" would cover it.
    connect(
        m_notify, &NotificationCommands::resumeFailed, this,
        [this](const QString& text) {
            // A hint may have switched the status line to panels (see showStatusHint), so the
            // simple text is brought to the front before it is set.
            m_statusLine->setSimplePanel(true);
            m_statusLine->setSimpleText(text);
        },
        Qt::QueuedConnection);
    // Stricter than `idle`: a worker that is still opening or closing its session also disables
    // these commands, although the status line does not read as busy then.
    m_agents = new AgentCommands(
        *m_commands, [this] { return !isQueryRunning() && !isBusy(); }, this);
    // The callbacks are matched by position, and the first three have the same type: swapping
    // agent, community and Oid would still compile. They read the boxes at the moment of the call,
    // so they see the text as it stands, without the history rule that Run applies. m_agents is
    // used untested because it is made just above; m_tools is made later, in createList.
    m_watch = new WatchCommands(
        *m_commands, m_mibTree,
        {[this] { return m_agentBox->currentText(); },
         [this] { return m_communityBox->currentText(); },
         [this] { return m_oidBox->currentText(); },
         [this] { return m_tools ? m_tools->selectedObjects() : std::vector<snmp::Oid>(); },
         [this] { return m_tools && m_tools->listHasSelection(); },
         [this](const QString& a, const QString& c) { return m_agents->sessionOptions(a, c); },
         [this] { return m_querySettings; }},
        this);

    // Also matched by position. The two session callbacks differ only in the options they ask
    // m_agents for, one for reading and one for writing, and the compiler cannot tell them apart
    // if they are exchanged.
    m_set = new SetCommands(
        *m_commands, m_mibTree,
        {[this] { return m_agentBox->currentText(); },
         [this] { return m_communityBox->currentText(); },
         [this] { return m_oidBox->currentText(); },
         [this] {
             // The binding of the list's current row, while the list is the view shown.
             if (m_list && m_tools && m_tools->shownView() == m_list) {
                 // The current index is invalid when the list is empty or no row has been made
                 // current, and a valid row may still have no binding; both cases fall through to
                 // the empty VarBind.
                 const QModelIndex current = m_list->currentIndex();
                 if (current.isValid() && m_results->hasBinding(current.row())) {
                     return m_results->binding(current.row());
                 }
             }
             return snmp::VarBind{};
         },
         [this](const QString& a, const QString& c) { return m_agents->sessionOptions(a, c); },
         [this](const QString& a, const QString& c) { return m_agents->writeSessionOptions(a, c); },
         [this](const QString& a) { return m_agents->isReadOnly(a); },
         [this] { return m_querySettings; }, [this] { return !isBusy() && !isQueryRunning(); },
         [this](const QList<ResultRow>& rows) {
             // The rows read back, added to the list as a query's rows are.
             for (const ResultRow& row : rows) {
                 // These rows arrive complete and are appended one by one, unlike a query's rows,
                 // which the worker packs and streams and which leaveBusy flushes.
                 m_results->append(row);
             }
             // Scrolled once after the last row, not after each, so a long batch does not move the
             // view again and again.
             m_list->scrollToBottom();
         }},
        this);

    // The tool bar shows icons only and its buttons take them from these actions, so the icons are
    // needed for more than the menu.
    m_runAction->setIcon(QIcon(drawPicture(Picture::Run)));
    m_stopAction->setIcon(QIcon(drawPicture(Picture::Stop)));
    m_clearAction->setIcon(QIcon(drawPicture(Picture::Eraser)));
    // Both bars start visible, so the marks start set. If the restored settings hide a bar, the
    // rule given above corrects its mark when the View menu next opens.
    m_toolBarAction->setChecked(true);
    m_statusBarAction->setChecked(true);
}

// The tags are the numbers of the actions: 1 Get, 2 GetNext, 3 Walk. Ctrl+W, for example, makes
// chooseAction store 3 in m_actionIndex, and the next Run casts that 3 to QueryAction in
// takeQueryRequest. Choosing an action does not start a query. A changed tag would also change the
// meaning of the action index kept in the settings.
void MainWindow::createChoiceCommands() {
    m_getAction = newCommand("actGet", QStringLiteral("&Get"),
                             QStringLiteral("Retrieve the value of the specified variable."),
                             QKeySequence(Qt::CTRL | Qt::Key_G), &MainWindow::chooseAction, {}, 1);
    m_getNextAction = newCommand(
        "actGetNext", QStringLiteral("Get&Next"),
        QStringLiteral("Retrieve the value of the lexicographic successor the specified variable."),
        QKeySequence(Qt::CTRL | Qt::Key_T), &MainWindow::chooseAction, {}, 2);
    m_walkAction = newCommand("actWalk", QStringLiteral("&Walk"),
                              QStringLiteral("Retrieve the all values of the specified subtree."),
                              QKeySequence(Qt::CTRL | Qt::Key_W), &MainWindow::chooseAction, {}, 3);
    m_radioGroup = new QActionGroup(this);
    // At most one is checked, but none may be as well: the action index can hold a value other
    // than 1 to 3, and then no choice matches it. A plain exclusive group would not let the last
    // mark be cleared.
    m_radioGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction* a : {m_getAction, m_getNextAction, m_walkAction}) {
        a->setCheckable(true);
        m_radioGroup->addAction(a);
    }
}

// The bar is an ordinary child widget, not installed with setMenuBar; createBands puts it into a
// tool bar of its own, so this must run before createBands.
void MainWindow::addMenuBar() {
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("MenuBar"));
    m_menuBar->setAccessibleName(QStringLiteral("Menu"));
    // A native menu bar would leave the window on desktops that have a global one, and the menu
    // band would be empty.
    m_menuBar->setNativeMenuBar(false);
    // Clicking a menu leaves the keyboard focus where it was, so commands still act for the box or
    // list the user was in.
    m_menuBar->setFocusPolicy(Qt::NoFocus);
    // Given a style name, the proxy creates a base style of its own. Given the application's style
    // object, it would take ownership of it and destroy it together with the menu bar.
    auto* menuStyle = new MenuBarStyle(QApplication::style()->name());
    // setStyle does not take ownership, so the menu bar is made the parent and deletes the style.
    menuStyle->setParent(m_menuBar);
    m_menuBar->setStyle(menuStyle);
    // F10 does what Alt alone does.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(f10, &QShortcut::activated, this, [this] {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : this;
        // Press and release are sent directly one after the other, because another key between
        // them would make it an Alt combination instead of Alt alone. sendEvent returns after
        // delivery and does not own the events, so they can live on the stack.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    });
}

// Needs m_menuBar, which owns the new menu. Besides creating it, this connects the refresh of the
// command states and the hints, so a menu made elsewhere lacks both unless they are connected
// separately.
QMenu* MainWindow::addMenu(const char* name, const QString& caption, const QString& hint) {
    QMenu* menu = m_menuBar->addMenu(caption);
    menu->setObjectName(QLatin1String(name));
    menu->menuAction()->setStatusTip(longHint(hint));
    menu->menuAction()->setObjectName(QLatin1String(name));
    menu->setToolTipsVisible(false);
    // Before a menu drops down, each of its items' commands is brought up to date.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (QAction* item : menu->actions()) {
            // Separators and the entry of a submenu are not commands of the set and are skipped.
            if (m_commands->contains(item)) {
                updateCommandState(item);
            }
        }
    });
    // The highlighted item's hint; a closing menu leaves none behind.
    connect(menu, &QMenu::hovered, this,
            [this](QAction* item) { setApplicationHint(item->statusTip()); });
    // An empty hint makes showStatusHint write "Ready" again. During a busy query auto-hint is
    // off, so the busy text stays; isBusy() compares that very text, and overwriting it would make
    // the window look idle.
    connect(menu, &QMenu::aboutToHide, this, [this] { setApplicationHint(QString()); });
    return menu;
}

// Comes after createList, because the menus take commands from m_tools and m_detail, which are
// made there.
void MainWindow::createMenus() {
    auto addSeparator = [](QMenu* menu, const char* name) {
        menu->addSeparator()->setObjectName(QLatin1String(name));
    };
    m_fileMenu =
        addMenu("miFile", QStringLiteral("&File"), QStringLiteral("File related commands."));
    m_fileMenu->addActions(
        {m_file->saveCommand(), m_file->saveAsCommand(), m_tools->exportCommand()});
    addSeparator(m_fileMenu, "N1");
    m_fileMenu->addAction(m_exitAction);

    m_editMenu = addMenu("miEdit", QStringLiteral("&Edit"),
                         QStringLiteral("Contains commands for the rows of the results."));
    m_editMenu->addActions({m_tools->copyCommand(), m_tools->selectAllCommand()});
    addSeparator(m_editMenu, "N5");
    m_editMenu->addActions(
        {m_tools->findCommand(), m_tools->findNextCommand(), m_tools->findPreviousCommand()});

    m_viewMenu = addMenu("miView", QStringLiteral("&View"),
                         QStringLiteral("Contains commands for manipulating the view."));
    m_viewMenu->addActions({m_toolBarAction, m_statusBarAction, m_tools->tableViewCommand(),
                            m_mibTreeCommands->treeCommand()});
    m_viewMenu->addAction(m_mibTreeCommands->showObjectCommand());
    m_viewMenu->addAction(m_notify->notificationsCommand());
    // Enter or a double-click on a node of the MIB tree asks for it in the Oid box.
    connect(m_mibTreeCommands->panel(), &MibTreePanel::queryTextChosen, this,
            [this](const QString& text) { m_oidBox->setEditText(text); });
    // The node's commands run the query through Run, as the boxes do.
    connect(m_mibTreeCommands, &MibTreeCommands::queryRequested, this,
            [this](const QString& text, QueryAction action, bool asTable) {
                // Text and action are set before Run, since takeQueryRequest reads both when Run
                // starts. They stay changed even if Run turns out to be disabled.
                m_oidBox->setEditText(text);
                // The choice goes through its command, as a click would, so m_actionIndex is
                // updated. An action other than Get or GetNext is treated as Walk.
                execute(action == QueryAction::Get       ? m_getAction
                        : action == QueryAction::GetNext ? m_getNextAction
                                                         : m_walkAction);
                // execute() returns false for a disabled Run, and then the view is left as it is.
                if (execute(m_runAction) && asTable) {
                    m_tools->setTableViewShown(true);
                }
            });
    addSeparator(m_viewMenu, "N2");
    m_viewMenu->addAction(m_detail->detailCommand());
    addSeparator(m_viewMenu, "N3");
    m_viewMenu->addActions({m_optionsAction, m_mib->foldersCommand()});

    m_actionMenu =
        addMenu("miAction", QStringLiteral("&Action"), QStringLiteral("Contains action commands."));
    m_actionMenu->addActions({m_runAction, m_stopAction, m_clearAction});
    addSeparator(m_actionMenu, "N4");
    m_actionMenu->addActions({m_getAction, m_getNextAction, m_walkAction});
    // This menu comes from the MIB tree's commands and not from addMenu, so its hints are
    // connected here by hand.
    QMenu* nodeMenu = m_mibTreeCommands->nodeMenu();
    m_actionMenu->addMenu(nodeMenu);
    connect(nodeMenu, &QMenu::hovered, this,
            [this](QAction* item) { setApplicationHint(item->statusTip()); });
    addSeparator(m_actionMenu, "N7");
    m_actionMenu->addAction(m_agents->settingsCommand());
    m_actionMenu->addAction(m_watch->watchCommand());
    m_actionMenu->addAction(m_set->setCommand());

    m_helpMenu = addMenu("miHelp", QStringLiteral("&Help"), QStringLiteral("Help topics."));
    m_helpMenu->addAction(m_mib->modulesCommand());
    addSeparator(m_helpMenu, "N6");
    m_helpMenu->addAction(m_aboutAction);
}

// Only creates and configures the band; the caller fills it and places it with addToolBar. It can
// be dragged within the top area, but not floated or docked at another edge.
QToolBar* MainWindow::newBand(const char* name, const QString& title) {
    auto* band = new QToolBar(this);
    band->setObjectName(QLatin1String(name));
    // What a screen reader calls the band.
    band->setWindowTitle(title);
    band->setMovable(true);
    band->setFloatable(false);
    band->setAllowedAreas(Qt::TopToolBarArea);
    band->setIconSize(QSize(16, 16));
    // Swallows the right click here. With NoContextMenu it would be passed on to the parent
    // widget.
    band->setContextMenuPolicy(Qt::PreventContextMenu);
    band->toggleViewAction()->setVisible(false);
    // The button that shows what does not fit in a narrow band.
    if (auto* more = band->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
        // The button is found by the object name Qt gives it internally; if it is not found, the
        // band works the same but the button keeps its default name.
        more->setAccessibleName(QStringLiteral("More"));
    }
    return band;
}

// The order of the calls is the order on screen: the menu band alone in the first row, then after
// the break Agent, Community, Oid and the tool buttons in the second.
void MainWindow::createBands() {
    m_menuBand = newBand("MenuBand", QStringLiteral("Menu"));
    m_menuBand->addWidget(m_menuBar);
    addToolBar(Qt::TopToolBarArea, m_menuBand);
    addToolBarBreak(Qt::TopToolBarArea);
    createInputBands();
    createToolBar();
}

void MainWindow::createInputBands() {
    auto addLabel = [](QToolBar* band, const QString& text, QWidget* buddy) -> QLabel* {
        auto* label = new QLabel(text, band);
        label->setContentsMargins(2, 0, 4, 0);
        label->setBuddy(buddy);
        band->addWidget(label);
        // A screen reader names the box by its label, whatever text it holds
        // (the text is its value), also while its edit field has the focus.
        buddy->setAccessibleName(text);
        // The edit field is a widget of its own and takes the focus, so the name on the box alone
        // would not be enough.
        if (auto* box = qobject_cast<QComboBox*>(buddy); box && box->lineEdit()) {
            box->lineEdit()->setAccessibleName(text);
        }
        return label;
    };
    // A band's label, its box and the grip that sizes the box.
    auto fillBand = [&](QToolBar* band, const QString& title, QComboBox* box) {
        // Must come before the grip is named: addLabel gives the box its accessible name, from
        // which the grip's is made, so "Agent" becomes "Agent width".
        QLabel* label = addLabel(band, title, box);
        band->addWidget(box);
        auto* grip = new BandGrip(box, band);
        grip->setAccessibleName(QStringLiteral("%1 width").arg(box->accessibleName()));
        band->addWidget(grip);
        addToolBar(Qt::TopToolBarArea, band);
        return label;
    };

    m_agentBand = newBand("AgentBand", QStringLiteral("Agent"));
    m_agentBox =
        newInputBox(m_agentBand, "cboAgent", QStringLiteral("IP Address or IP Hostname."), 90);
    fillBand(m_agentBand, QStringLiteral("Agent"), m_agentBox);

    m_communityBand = newBand("CommunityBand", QStringLiteral("Community"));
    m_communityBox = newInputBox(
        m_communityBand, "cboCommunity",
        QStringLiteral("A community name identifies a collection of SNMP managers and agents."),
        88);
    // The only label that is kept: its text depends on the agent, and the constructor passes it to
    // m_agents->attach together with the boxes.
    m_communityLabel = fillBand(m_communityBand, QStringLiteral("Community"), m_communityBox);

    m_oidBand = newBand("OidBand", QStringLiteral("Oid"));
    m_oidBox = newInputBox(m_oidBand, "cboOid",
                           QStringLiteral("String format of an object identifier.Option 'all' is "
                                          "applicable only for 'walk' action."),
                           90);
    fillBand(m_oidBand, QStringLiteral("Oid"), m_oidBox);
}

void MainWindow::createToolBar() {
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
        // Ties the button to the command: a click triggers it, and icon and enabled state follow
        // it. It also copies the action's tips, so the button's own are set after it.
        button->setDefaultAction(b.action);
        button->setAutoRaise(true);
        // A click on Run leaves the focus in the input box, so the user can go on typing there.
        button->setFocusPolicy(Qt::NoFocus);
        const QString hint = QString::fromLatin1(b.hint);
        button->setToolTip(shortHint(hint));
        button->setStatusTip(longHint(hint));
        button->setAccessibleName(shortHint(hint));
        m_toolBar->addWidget(button);
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);
}

// Needs m_results as the model and creates m_tools and m_detail at its end; from then on the
// callbacks given out in createCommands find a list and tools to ask.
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
    // Set before the columns are sized below, because the header has no sections to resize until a
    // model supplies the columns.
    m_list->setModel(m_results);
    // Rows stay in the order in which they were added, so row numbers in the view and in the model
    // agree.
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
    // One fixed height for the rows, so none has to be measured. A font 12 pixels high gives
    // max(18, 16) = 18, which still holds the 16-pixel icon; one of 17 pixels gives 21.
    m_list->verticalHeader()->setDefaultSectionSize(qMax(18, m_list->fontMetrics().height() + 4));
    QHeaderView* header = m_list->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setSortIndicatorShown(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int c = 0; c < 4; ++c) {
        // Four columns of 130 make 520 pixels, which fits the window's initial outer width of 571.
        header->resizeSection(c, 130);
    }
    // The selection stays visible when the list loses the focus.
    QPalette pal = m_list->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight,
                 pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    // palette() was copied, so the changes take effect only when the copy is set back.
    m_list->setPalette(pal);
    layout->addWidget(m_list);
    // Made before m_detail, which receives it, and given the layout that holds the list.
    m_tools = new ResultTools(
        *m_commands, [this] { return !isBusy(); }, m_list, m_results, m_mibTree, layout, this);
    m_detail =
        new DetailCommands(*m_commands, m_list, m_results, m_tools, m_mibTree, m_mibLoader, this);
    // The window takes ownership of the holder, and with it of the layout and the list.
    setCentralWidget(holder);
}

}  // namespace orv
