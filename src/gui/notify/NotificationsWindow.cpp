/*
 * Shows the notification store of NotificationCommands in a filtered table and passes the user's
 * settings and commands back to it. Rows flow from the store into m_model, through m_filter and
 * into the table, so row numbers taken from the table are those of the filter and go through
 * notificationAt() to reach the store. Signals of NotificationCommands bring new rows and changes
 * of state, and a timer brings the drop counts. Copy, Export and Save read m_filter too, and so
 * see the rows that pass the filter. NotificationCommands is held by reference and must outlive
 * the window.
 */
#include "notify/NotificationsWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "Strings.h"
#include "mib/MibNodeIndex.h"
#include "mib/MibTree.h"
#include "notify/NotificationCommands.h"
#include "notify/NotificationModel.h"
#include "notify/NotificationsFile.h"
#include "notify/NotifyUsersDialog.h"
#include "render/Render.h"
#include "results/ExportDialog.h"
#include "results/ResultsFile.h"
#include "results/RowsCopy.h"
#include "results/TableText.h"
#include "widgets/AccessibleItemView.h"
#include "widgets/ChoiceBox.h"
#include "widgets/WindowUtil.h"

namespace orv {

namespace {

// The hint is both the status tip and the tooltip. Auto-default is switched off because a push
// button in a QDialog has it on by default, and Enter in a field such as the filter would then
// click a button.
QPushButton* newButton(QWidget* parent, const char* name, const QString& caption,
                       const QString& hint) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    button->setStatusTip(hint);
    button->setToolTip(hint);
    return button;
}

QLabel* newLabel(QWidget* parent, const char* name, const QString& caption) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// A line whose text is also what a screen reader reads of it.
QLabel* newLine(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Plain text, because the state line can hold user names and error messages; with the
    // automatic format of QLabel, markup in them would be rendered rather than shown as it is.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// How often the counts of dropped notifications are read while the window
// is open: datagrams that are dropped bring no notification that would
// update them.
constexpr int kDropsRefreshMs = 500;

}  // namespace

// Builds the window in an order that matters: the widgets get their values from
// NotificationCommands first and are connected afterwards, so filling them in does not call its
// setters. The model is filled last, when the connections that follow it are in place.
NotificationsWindow::NotificationsWindow(NotificationCommands& notifications, QWidget* owner)
    : QDialog(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      m_notifications(notifications) {
    setObjectName(QStringLiteral("NotificationsForm"));
    // Its table or tree takes the keyboard when a screen reader asks.
    AccessibleItemView::install();
    setWindowTitle(QStringLiteral("Notifications"));
    setFont(windowFont());
    setModal(false);
    setSizeGripEnabled(true);

    QLabel* portLabel = newLabel(this, "lblPort", QStringLiteral("&Port:"));
    m_portEdit = new QSpinBox(this);
    m_portEdit->setObjectName(QStringLiteral("spnPort"));
    // The range lets the valueChanged handler below narrow the port to 16 bits without loss, and
    // it leaves out port 0, which would ask the system to pick a port.
    m_portEdit->setRange(1, 65535);
    m_portEdit->setValue(m_notifications.port());
    nameByLabel(portLabel, m_portEdit);
    QLabel* addressLabel = newLabel(this, "lblAddresses", QStringLiteral("&Addresses:"));
    m_addressBox = new ChoiceBox(this);
    m_addressBox->setObjectName(QStringLiteral("cboAddresses"));
    // The order of the items counts: index 1 is loopback only, both when the current index is set
    // here and in the currentIndexChanged handler.
    m_addressBox->addItems({QStringLiteral("All addresses (IPv4 and IPv6)"),
                            QStringLiteral("Loopback only (127.0.0.1 and ::1)")});
    m_addressBox->setCurrentIndex(m_notifications.loopbackOnly() ? 1 : 0);
    nameByLabel(addressLabel, m_addressBox);
    QLabel* communitiesLabel = newLabel(this, "lblCommunities", QStringLiteral("Co&mmunities:"));
    m_communitiesEdit = new QLineEdit(this);
    m_communitiesEdit->setObjectName(QStringLiteral("edtCommunities"));
    m_communitiesEdit->setText(m_notifications.communities());
    m_communitiesEdit->setPlaceholderText(
        QStringLiteral("every community; or some, separated by commas or spaces"));
    m_communitiesEdit->setToolTip(
        QStringLiteral("SNMPv1 and SNMPv2c notifications of other communities are dropped "
                       "and counted."));
    nameByLabel(communitiesLabel, m_communitiesEdit);
    m_listenButton =
        newButton(this, "btnListen", QStringLiteral("&Listen"),
                  QStringLiteral("Listens for traps and informs on the port and addresses."));
    m_stopButton = newButton(this, "btnStop", QStringLiteral("&Stop"),
                             QStringLiteral("Stops listening for traps and informs."));

    m_usersButton =
        newButton(this, "btnUsers", QStringLiteral("&Users..."),
                  QStringLiteral("The SNMPv3 users whose traps and informs are taken in."));

    m_stateLabel = newLine(this, "lblState");
    m_dropsLabel = newLine(this, "lblDrops");

    QLabel* filterLabel = newLabel(this, "lblFilter", QStringLiteral("&Filter:"));
    m_filterEdit = new QLineEdit(this);
    m_filterEdit->setObjectName(QStringLiteral("edtFilter"));
    m_filterEdit->setClearButtonEnabled(true);
    m_filterEdit->setPlaceholderText(QStringLiteral("text in any column"));
    nameByLabel(filterLabel, m_filterEdit);

    m_model = new NotificationModel(this);
    m_filter = new QSortFilterProxyModel(this);
    m_filter->setSourceModel(m_model);
    // Column -1 makes the proxy search every column, so a row stays if one of its texts holds the
    // filter text. Nothing here sorts the proxy, so the rows that pass keep the order of the
    // model.
    m_filter->setFilterKeyColumn(-1);
    m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);

    m_list = new QTableView(this);
    m_list->setObjectName(QStringLiteral("lstNotifications"));
    m_list->setAccessibleName(QStringLiteral("Notifications"));
    m_list->setModel(m_filter);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setWordWrap(false);
    m_list->setShowGrid(false);
    // Tab leaves the list for the next widget in the tab order instead of walking from cell to
    // cell.
    m_list->setTabKeyNavigation(false);
    m_list->verticalHeader()->hide();
    // All rows get one fixed height from the font, so a growing list needs no measuring of its
    // contents.
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 4);
    QHeaderView* header = m_list->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setStretchLastSection(true);
    // Each column as wide as its usual texts in the list's font, so that
    // the bindings, the column that says most, get the rest of the width.
    const QFontMetrics metrics = m_list->fontMetrics();
    const QString samples[] = {QStringLiteral("2026-12-31 23:59:59.999"),
                               QStringLiteral("255.255.255.255:65535"),
                               QStringLiteral("SNMPv2c inform"), QStringLiteral("Community/User"),
                               QStringLiteral("SNMPv2-MIB::authenticationFailure")};
    const QFontMetrics titles = header->fontMetrics();
    // One pass per entry of samples; a sixth sample needs a higher bound here. The wider of sample
    // and title wins, plus 24 pixels of room: a sample of 150 and a title of 60 give a column of
    // 174.
    for (int c = 0; c < 5; ++c) {
        const QString title = m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        header->resizeSection(
            c,
            std::max(metrics.horizontalAdvance(samples[c]), titles.horizontalAdvance(title)) + 24);
    }
    // Ctrl+C in the list copies its selected rows.
    auto* copyKey = new QAction(m_list);
    copyKey->setShortcut(QKeySequence::Copy);
    // Works only while the list itself has the focus, so Ctrl+C in the detail text or in a field
    // still copies the text selected there.
    copyKey->setShortcutContext(Qt::WidgetShortcut);
    m_list->addAction(copyKey);
    connect(copyKey, &QAction::triggered, this, [this] { copySelected(); });

    QLabel* detailLabel = newLabel(this, "lblDetail", QStringLiteral("&Detail:"));
    m_detailText = new QPlainTextEdit(this);
    m_detailText->setObjectName(QStringLiteral("memDetail"));
    m_detailText->setReadOnly(true);
    m_detailText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Tab moves on to the buttons; without this the text box would keep the key to itself.
    m_detailText->setTabChangesFocus(true);
    m_detailText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_detailText->setMaximumHeight(160);
    nameByLabel(detailLabel, m_detailText);

    m_copyButton = newButton(this, "btnCopy", QStringLiteral("&Copy"),
                             QStringLiteral("Copies the selected rows, or all rows shown."));
    m_exportButton = newButton(this, "btnExport", QStringLiteral("&Export..."),
                               QStringLiteral("Exports the rows shown to a CSV file."));
    m_saveButton = newButton(this, "btnSave", QStringLiteral("Sa&ve..."),
                             QStringLiteral("Saves the rows shown, with their bindings, to a text "
                                            "file (Ctrl+S)."));
    // Ctrl+S anywhere in the window, as Save in the main window.
    auto* saveKey = new QAction(this);
    saveKey->setShortcut(QKeySequence::Save);
    saveKey->setShortcutContext(Qt::WindowShortcut);
    addAction(saveKey);
    connect(saveKey, &QAction::triggered, this, [this] { saveText(); });
    m_closeButton = newButton(this, "btnClose", QStringLiteral("Close"),
                              QStringLiteral("Closes this window; listening goes on."));

    // The port, the addresses and the buttons on one row; the communities
    // below, as wide as the addresses reach.
    auto* listening = new QGridLayout;
    // Row 0 holds port, addresses and the buttons in column 4. The communities field starts in
    // column 1 of row 1 and spans three columns, which ends it at column 3, the one that
    // stretches.
    listening->addWidget(portLabel, 0, 0);
    listening->addWidget(m_portEdit, 0, 1);
    listening->addWidget(addressLabel, 0, 2);
    listening->addWidget(m_addressBox, 0, 3);
    listening->addWidget(communitiesLabel, 1, 0);
    listening->addWidget(m_communitiesEdit, 1, 1, 1, 3);
    listening->setColumnStretch(3, 1);
    auto* listenButtons = new QHBoxLayout;
    listenButtons->addWidget(m_listenButton);
    listenButtons->addWidget(m_stopButton);
    listenButtons->addWidget(m_usersButton);
    listening->addLayout(listenButtons, 0, 4);
    auto* filter = new QHBoxLayout;
    filter->addWidget(filterLabel);
    filter->addWidget(m_filterEdit, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_copyButton);
    buttons->addWidget(m_exportButton);
    buttons->addWidget(m_saveButton);
    buttons->addStretch(1);
    buttons->addWidget(m_closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(listening);
    layout->addWidget(m_stateLabel);
    layout->addWidget(m_dropsLabel);
    layout->addLayout(filter);
    layout->addWidget(m_list, 1);
    layout->addWidget(detailLabel);
    layout->addWidget(m_detailText);
    layout->addLayout(buttons);
    resize(1040, 640);

    // Follows the layout from top to bottom. Without these calls Tab would go in the order of
    // creation, and a widget added later has to be linked in here at its place.
    setTabOrder(m_portEdit, m_addressBox);
    setTabOrder(m_addressBox, m_communitiesEdit);
    setTabOrder(m_communitiesEdit, m_listenButton);
    setTabOrder(m_listenButton, m_stopButton);
    setTabOrder(m_stopButton, m_usersButton);
    setTabOrder(m_usersButton, m_filterEdit);
    setTabOrder(m_filterEdit, m_list);
    setTabOrder(m_list, m_detailText);
    setTabOrder(m_detailText, m_copyButton);
    setTabOrder(m_copyButton, m_exportButton);
    setTabOrder(m_exportButton, m_saveButton);
    setTabOrder(m_saveButton, m_closeButton);

    // These three write each change to NotificationCommands at once, so Listen needs no step that
    // gathers the fields. The port spin box also reports while a number is being typed.
    connect(m_portEdit, &QSpinBox::valueChanged, this,
            [this](int port) { m_notifications.setPort(static_cast<std::uint16_t>(port)); });
    connect(m_addressBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_notifications.setLoopbackOnly(index == 1); });
    connect(m_communitiesEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_notifications.setCommunities(text); });
    connect(m_listenButton, &QPushButton::clicked, this, [this] { m_notifications.listen(); });
    connect(m_stopButton, &QPushButton::clicked, this, [this] { m_notifications.stopListening(); });
    connect(m_usersButton, &QPushButton::clicked, this, [this] { editUsers(); });
    // A fixed string, so characters such as "." or "*" in the filter are searched for as typed and
    // are not a pattern.
    connect(m_filterEdit, &QLineEdit::textChanged, m_filter,
            &QSortFilterProxyModel::setFilterFixedString);
    // The selection model is created by setModel(), so this must come after it; another setModel()
    // call would bring a new selection model and leave this connection on the old one.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { showDetailOfCurrent(); });
    // A reset drops the current row without a currentChanged signal, so the detail would go on
    // showing a row that is gone. The view was connected to the proxy earlier, in setModel(), and
    // has therefore handled the reset before this runs.
    connect(m_filter, &QAbstractItemModel::modelReset, this, [this] { showDetailOfCurrent(); });
    connect(m_copyButton, &QPushButton::clicked, this, [this] { copySelected(); });
    connect(m_exportButton, &QPushButton::clicked, this, [this] { exportCsv(); });
    connect(m_saveButton, &QPushButton::clicked, this, [this] { saveText(); });
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::close);
    // With this window as the context object, the connections end when it is destroyed, while
    // NotificationCommands lives on and goes on sending.
    connect(&m_notifications, &NotificationCommands::notificationsAdded, this,
            [this] { showNotifications(); });
    connect(&m_notifications, &NotificationCommands::listeningChanged, this,
            [this] { showState(); });
    auto* dropsTimer = new QTimer(this);
    connect(dropsTimer, &QTimer::timeout, this, [this] { showDrops(); });
    dropsTimer->start(kDropsRefreshMs);

    // Loads what was received before the window was opened; from then on showNotifications()
    // brings the model up to date with sync(). The list starts at its newest row.
    m_model->reset(m_notifications.store());
    if (m_filter->rowCount() > 0) {
        m_list->scrollToBottom();
    }
    showState();
    showDrops();
}

int NotificationsWindow::shownCount() const {
    return m_filter->rowCount();
}

// Row numbers of the filter, not of the store. With nothing selected it answers with all rows
// shown: for three rows, 0, 1 and 2. An empty list gives an empty result.
QList<int> NotificationsWindow::selectedRows() const {
    QList<int> rows = selectedRowsOf(*m_list);
    if (rows.isEmpty()) {
        for (int r = 0; r < m_filter->rowCount(); ++r) {
            rows << r;
        }
    }
    return rows;
}

// Builds the text from the filter model without touching the clipboard. The fallback to all rows
// has to stay in step with the AllRows that copySelected() passes.
QString NotificationsWindow::selectedText() const {
    return rowsText(*m_filter, selectedRows());
}

QString NotificationsWindow::detailText() const {
    return m_detailText->toPlainText();
}

QString NotificationsWindow::stateText() const {
    return m_stateLabel->text();
}

QString NotificationsWindow::dropsText() const {
    return m_dropsLabel->text();
}

void NotificationsWindow::editUsers() {
    // Asked for only when the keyring is not available; the dialog takes an empty text to mean
    // that there is no problem.
    const QString keyringProblem =
        m_notifications.keyringAvailable() ? QString() : m_notifications.keyringProblem();
    QPointer<NotifyUsersDialog> dialog(
        new NotifyUsersDialog(this, m_notifications.users(), m_notifications.learnEngineIds(),
                              m_notifications.rememberPassphrases(), keyringProblem));
    // The dialog calls this from its accept(), while it is still open. A false answer keeps it
    // open and shows the error there, so the user's input is not lost when the users cannot be
    // stored.
    dialog->setKeeper([this](const NotifyUsersDialog& d, QString* error) {
        return m_notifications.setUsers(d.users(), d.learnEngineIds(), d.rememberPassphrases(),
                                        error);
    });
    // The second test comes after exec() on purpose. exec() runs an event loop in which this
    // window can be destroyed and the dialog, its child, with it; the pointer is then null and
    // showState() must not be called on a window that is gone. Otherwise the state line is
    // renewed, as the list of users without passphrases may have changed.
    if (dialog->exec() == QDialog::Accepted && dialog) {
        showState();
    }
    // A dialog already taken down with its owner is left alone.
    delete dialog.data();
}

void NotificationsWindow::copySelected() {
    copyRows(*m_list, WithoutSelection::AllRows);
}

// Sets the state line and which controls can be used. Listening comes first, so an earlier error
// is not shown while the port is open; the last error comes next, and the plain "Not listening."
// stands for neither.
void NotificationsWindow::showState() {
    const bool listening = m_notifications.isListening();
    QString text;
    if (listening) {
        text = QStringLiteral("Listening on %1.").arg(m_notifications.endpointsText());
        const QStringList incomplete = m_notifications.usersWithoutPassphrases();
        if (!incomplete.isEmpty()) {
            // The names are filled into this piece before it is added to the text. If arg() ran
            // over the whole text afterwards, a "%1" inside a user name would be taken for a place
            // to fill in.
            text += QStringLiteral(
                        " Not for the SNMPv3 users %1: their passphrases are not "
                        "known in this run; type them in Users...")
                        .arg(incomplete.join(QStringLiteral(", ")));
            // Shown only together with users that lack a passphrase; a keyring error alone does
            // not appear in this line.
            if (!m_notifications.keyringReadError().isEmpty()) {
                text += QStringLiteral(" (The keyring could not give them: %1)")
                            .arg(m_notifications.keyringReadError());
            }
        }
    } else if (!m_notifications.lastError().isEmpty()) {
        text = m_notifications.lastError();
    } else {
        text = QStringLiteral("Not listening.");
    }
    m_stateLabel->setText(text);
    m_stateLabel->setAccessibleName(text);
    // Port, addresses and communities are locked while listening, so the fields go on showing what
    // is in use. The Users button is left alone here, since the text above asks the user to type
    // missing passphrases while it listens.
    m_listenButton->setEnabled(!listening);
    m_stopButton->setEnabled(listening);
    m_portEdit->setEnabled(!listening);
    m_addressBox->setEnabled(!listening);
    m_communitiesEdit->setEnabled(!listening);
}

// Joins counts from two places: the first four come from drops(), the last two from the store,
// which discards its oldest notifications to stay within its capacity. Called by the timer, and by
// showNotifications() so that the counts keep up with new rows.
void NotificationsWindow::showDrops() {
    const notify::DropCounts drops = m_notifications.drops();
    const QString text = QStringLiteral(
                             "Dropped: %1 bad community, %2 unknown user, %3 wrong digest, "
                             "%4 not decodable; %5 oldest, to keep at most %6.")
                             .arg(drops.badCommunity)
                             .arg(drops.unknownUser)
                             .arg(drops.wrongDigest)
                             .arg(drops.notDecodable)
                             .arg(m_notifications.store().dropped())
                             .arg(m_notifications.store().capacity());
    // The timer comes here twice a second, mostly with the same numbers; the label and its
    // accessible name are touched only when a number has changed.
    if (m_dropsLabel->text() != text) {
        m_dropsLabel->setText(text);
        m_dropsLabel->setAccessibleName(text);
    }
}

void NotificationsWindow::showNotifications() {
    // The list follows the newest rows while it is scrolled to its end.
    QScrollBar* bar = m_list->verticalScrollBar();
    // Has to be read before sync(), because new rows raise the maximum. Say value and maximum are
    // both 40 and three rows arrive: the maximum becomes 43, and a test made afterwards would find
    // the list no longer at its end. A list too short to scroll has 0 for both and counts as at
    // its end.
    const bool atEnd = bar->value() >= bar->maximum();
    m_model->sync(m_notifications.store());
    if (atEnd) {
        m_list->scrollToBottom();
    }
    showDrops();
}

// Fills the detail from the current row, which is the row with the keyboard focus and only one
// even when several are selected. The text is built anew on each call: a line per binding, then an
// empty line and the MIB's part.
void NotificationsWindow::showDetailOfCurrent() {
    const QModelIndex current = m_list->currentIndex();
    if (!current.isValid()) {
        m_detailText->clear();
        return;
    }
    const notify::Notification* shown = notificationAt(current.row());
    // Null if the row has no entry in the store; the text is then emptied, so it does not describe
    // another row.
    if (!shown) {
        m_detailText->clear();
        return;
    }
    const notify::Notification& n = *shown;
    QStringList lines;
    for (std::size_t i = 0; i < n.bindings.size(); ++i) {
        // There can be fewer names than bindings. A binding beyond the last name gets an empty
        // one, and its line starts with the OID if rendering gives no name either: with three
        // bindings and two names, this holds for the third.
        const QString name =
            i < n.bindingNames.size() ? QString::fromStdString(n.bindingNames[i]) : QString();
        const ResultRow rendered = renderBinding(n.bindings[i], name);
        // The three texts go into one arg() call, which fills all places in a single pass; a "%2"
        // inside a received value stays as it is.
        lines << QStringLiteral("%1 = %2: %3")
                     .arg(rendered.name.isEmpty() ? rendered.oid : rendered.name, rendered.type,
                          rendered.value);
    }
    // Without a trap OID there is nothing to look up, and the detail ends with the bindings.
    if (!n.trapOid.empty()) {
        mib::MibNode node;
        const mib::Lookup lookup = m_notifications.mibTree().node(n.trapOid, node, false);
        lines << QString();
        if (lookup == mib::Lookup::Known) {
            lines << mib::nodeText(node);
        } else if (lookup == mib::Lookup::Loading) {
            // This text stays until the detail is built again; nothing in this window waits for
            // the modules to finish loading.
            lines << QStringLiteral("The MIB modules are loading; select the row again later.");
        } else {
            lines << QStringLiteral("No loaded MIB module describes %1.").arg(oidText(n.trapOid));
        }
    }
    m_detailText->setPlainText(lines.join(QLatin1Char('\n')));
}

// Goes from the row shown to the row of m_model and uses that as the index into the store, which
// holds as long as the model keeps the store's order. If the filter shows only source rows 4 and
// 9, shown row 1 leads to at(9). The pointer leads into the store, so use it at once and do not
// keep it: the store discards old entries as new ones arrive.
const notify::Notification* NotificationsWindow::notificationAt(int shownRow) const {
    const int row = m_filter->mapToSource(m_filter->index(shownRow, 0)).row();
    // A row the filter does not have maps to an invalid index, whose row is -1. The upper bound
    // covers a store that holds fewer entries than the model has rows.
    if (row < 0 || static_cast<std::size_t>(row) >= m_notifications.store().size()) {
        return nullptr;
    }
    return &m_notifications.store().at(static_cast<std::size_t>(row));
}

namespace {

// Writes a file with the busy cursor; a failure is reported in a message box.
bool writeFile(QWidget* parent, const std::function<void()>& write) {
    // Override cursors are stacked, so this call needs exactly one restoreOverrideCursor() on each
    // way out.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    try {
        write();
    } catch (const ResultsFileError& e) {
        // Restored before the report, so the message box does not appear under the busy cursor.
        // ResultsFileError is the one failure handled here; a writer passed in has to report its
        // failures with it.
        QApplication::restoreOverrideCursor();
        showExceptionReport(parent, e.text());
        return false;
    }
    QApplication::restoreOverrideCursor();
    return true;
}

}  // namespace

bool NotificationsWindow::exportTo(const QString& path) {
    return writeFile(this, [&] { saveCsv(path, *m_filter); });
}

bool NotificationsWindow::saveTo(const QString& path) {
    return writeFile(this, [&] {
        // The callback gets rows of the model passed beside it. Both have to be the filter's: with
        // m_model as the model, notificationAt() would map the rows a second time and put bindings
        // under the wrong notification.
        saveNotifications(path, *m_filter, [this](int row) { return notificationAt(row); });
    });
}

void NotificationsWindow::saveText() {
    const QString name = chooseFileToWrite(
        this, {QStringLiteral("SaveDialog"), QStringLiteral("Save"),
               QStringLiteral("Text Files (*.txt)"), QStringLiteral(".txt"),
               m_saveFileName.isEmpty() ? QStringLiteral("notifications.txt") : m_saveFileName});
    // An empty name means that no file was chosen; the name remembered from before is kept.
    if (name.isEmpty()) {
        return;
    }
    // Remembered for the next time the dialog opens, even if the writing then fails. The result of
    // saveTo() is not needed, as writeFile() has already reported a failure.
    m_saveFileName = name;
    saveTo(name);
}

void NotificationsWindow::exportCsv() {
    const QString name = chooseCsvFile(
        this, QStringLiteral("ExportDialog"),
        m_exportFileName.isEmpty() ? QStringLiteral("notifications.csv") : m_exportFileName);
    if (name.isEmpty()) {
        return;
    }
    // Kept apart from m_saveFileName, so the CSV and the text file each offer their own last name.
    m_exportFileName = name;
    exportTo(name);
}

}  // namespace orv
