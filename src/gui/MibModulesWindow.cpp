/*
 * Shows the outcome of loading MIB modules as a searchable table, with the parser's messages for
 * the current row below it. Data flows from the loader's catalog into a standard item model, then
 * through a filter proxy to the view. Every row stores its catalog index, so messages can be found
 * again after sorting or filtering. The loader's progress signal updates only the summary, while
 * its finished signal rebuilds the table. Row numbers used for copying and for the current row are
 * proxy rows, not catalog positions.
 */
#include "MibModulesWindow.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "Strings.h"
#include "WindowUtil.h"
#include "mib/MibCatalog.h"
#include "mib/MibLoader.h"

namespace orv {

namespace {

// Each row keeps its entry's place in the catalog and whether it is a problem.
constexpr int kEntryRole = Qt::UserRole + 1;
constexpr int kProblemRole = Qt::UserRole + 2;

// The search (every column, any letter case) and "problems only".
class ModuleFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // The base class does not know this flag, so the filter must be invalidated for rows to be
    // tested again.
    void setProblemsOnly(bool on) {
        m_problemsOnly = on;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        // The row number here belongs to the source model, and the problem flag is stored only on
        // column 0. A row must pass this test and the base class's text search to be shown.
        if (m_problemsOnly && !sourceModel()->index(row, 0, parent).data(kProblemRole).toBool()) {
            return false;
        }
        return QSortFilterProxyModel::filterAcceptsRow(row, parent);
    }

private:
    bool m_problemsOnly = false;
};

// Builds a push button owned by its parent, with one hint serving as both status tip and tooltip.
QPushButton* newButton(QWidget* parent, const char* name, const QString& caption,
                       const QString& hint) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // Push buttons in a dialog are auto-default unless told otherwise, so Enter in the search
    // field could press one of them.
    button->setAutoDefault(false);
    button->setStatusTip(hint);
    button->setToolTip(hint);
    return button;
}

}  // namespace

// Builds the widgets, connects them and fills the table from whatever catalog the loader holds at
// that moment. The window is modeless, so a load can start or finish while it is open.
MibModulesWindow::MibModulesWindow(QWidget* owner)
    : QDialog(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("MibModulesForm"));
    setWindowTitle(QStringLiteral("MIB Modules"));
    setFont(windowFont());
    setModal(false);
    setSizeGripEnabled(true);

    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);

    lblSearch = new QLabel(QStringLiteral("&Search:"), this);
    lblSearch->setObjectName(QStringLiteral("lblSearch"));
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setClearButtonEnabled(true);
    edtSearch->setPlaceholderText(QStringLiteral("module, state, reason or file"));
    nameByLabel(lblSearch, edtSearch);
    chkProblems = new QCheckBox(QStringLiteral("&Problems only"), this);
    chkProblems->setObjectName(QStringLiteral("chkProblems"));

    m_model = new QStandardItemModel(0, 4, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("Module"), QStringLiteral("State"),
                                        QStringLiteral("Reason"), QStringLiteral("File")});
    auto* filter = new ModuleFilter(this);
    m_filter = filter;
    m_filter->setSourceModel(m_model);
    // Key column -1 makes the text search look at all columns instead of just the first.
    m_filter->setFilterKeyColumn(-1);
    m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);

    lstModules = new QTableView(this);
    lstModules->setObjectName(QStringLiteral("lstModules"));
    lstModules->setAccessibleName(QStringLiteral("MIB modules"));
    lstModules->setModel(m_filter);
    lstModules->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstModules->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstModules->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstModules->setSortingEnabled(true);
    // Enabling sorting applies a sort at once. Column -1 returns the proxy to source order, so
    // rows start in catalog order until a header is clicked.
    lstModules->sortByColumn(-1, Qt::AscendingOrder);
    lstModules->setWordWrap(false);
    lstModules->setShowGrid(false);
    // Tab leaves the table for the next control instead of stepping through cells, which the tab
    // order set below relies on.
    lstModules->setTabKeyNavigation(false);
    lstModules->verticalHeader()->hide();
    lstModules->verticalHeader()->setDefaultSectionSize(lstModules->fontMetrics().height() + 4);
    lstModules->horizontalHeader()->setStretchLastSection(true);
    lstModules->horizontalHeader()->resizeSection(0, 170);
    lstModules->horizontalHeader()->resizeSection(1, 150);
    lstModules->horizontalHeader()->resizeSection(2, 360);
    // Key presses on the table pass through eventFilter first, which replaces the view's own copy.
    lstModules->installEventFilter(this);

    lblMessages = new QLabel(QStringLiteral("What the parser said:"), this);
    lblMessages->setObjectName(QStringLiteral("lblMessages"));
    memMessages = new QPlainTextEdit(this);
    memMessages->setObjectName(QStringLiteral("memMessages"));
    memMessages->setReadOnly(true);
    memMessages->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    memMessages->setTabChangesFocus(true);
    memMessages->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memMessages->setMaximumHeight(110);
    nameByLabel(lblMessages, memMessages);

    btnCopy = newButton(this, "btnCopy", QStringLiteral("&Copy"),
                        QStringLiteral("Copies the selected rows, or all rows shown."));
    btnReload = newButton(this, "btnReload", QStringLiteral("&Reload"),
                          QStringLiteral("Loads every module of the MIB folders again."));
    btnFolders = newButton(this, "btnFolders", QStringLiteral("&Folders..."),
                           QStringLiteral("Chooses the folders that MIB modules are loaded from."));
    btnClose =
        newButton(this, "btnClose", QStringLiteral("Close"), QStringLiteral("Closes this window."));

    auto* search = new QHBoxLayout;
    search->addWidget(lblSearch);
    search->addWidget(edtSearch, 1);
    search->addWidget(chkProblems);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnCopy);
    buttons->addWidget(btnReload);
    buttons->addWidget(btnFolders);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSummary);
    layout->addLayout(search);
    layout->addWidget(lstModules, 1);
    layout->addWidget(lblMessages);
    layout->addWidget(memMessages);
    layout->addLayout(buttons);
    resize(820, 480);

    setTabOrder(edtSearch, chkProblems);
    setTabOrder(chkProblems, lstModules);
    setTabOrder(lstModules, memMessages);
    setTabOrder(memMessages, btnCopy);
    setTabOrder(btnCopy, btnReload);
    setTabOrder(btnReload, btnFolders);
    setTabOrder(btnFolders, btnClose);

    // The text is matched literally, so dots or brackets in a file name have no pattern meaning.
    connect(edtSearch, &QLineEdit::textChanged, m_filter,
            &QSortFilterProxyModel::setFilterFixedString);
    // Captures the local pointer because setProblemsOnly belongs to ModuleFilter, not to the
    // general proxy class.
    connect(chkProblems, &QCheckBox::toggled, this,
            [filter](bool on) { filter->setProblemsOnly(on); });
    // This must come after setModel, which gives the view a new selection model. A connection made
    // earlier would stay on the old one.
    connect(lstModules->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { showMessagesOfCurrent(); });
    connect(btnCopy, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(selectedText()); });
    // Reloads the folders the loader already has. The table is not touched here; it is rebuilt
    // when the loader emits finished.
    connect(btnReload, &QPushButton::clicked, this, [] {
        mib::MibLoader* loader = mib::MibLoader::instance();
        loader->load(loader->folders(), true);
    });
    // The window only announces the request; choosing folders is left to whoever handles the
    // signal.
    connect(btnFolders, &QPushButton::clicked, this, [this] { emit foldersRequested(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);

    mib::MibLoader* loader = mib::MibLoader::instance();
    connect(loader, &mib::MibLoader::progress, this,
            [this](int done, int total) { showProgress(done, total); });
    connect(loader, &mib::MibLoader::finished, this, [this] { showCatalog(); });
    // A load may have finished before this window existed, so the present state is read once
    // instead of waiting for the next signal.
    showCatalog();
    edtSearch->setFocus();
}

void MibModulesWindow::showProgress(int done, int total) {
    lblSummary->setText(str::loadingMibModules(done, total));
}

// Rebuilds all rows from the loader's current catalog. Without a catalog the table stays empty.
// During a load the rows come from the catalog available now, while the summary shows progress.
void MibModulesWindow::showCatalog() {
    mib::MibLoader* loader = mib::MibLoader::instance();
    m_catalog = loader->catalog();
    m_model->removeRows(0, m_model->rowCount());
    if (m_catalog) {
        int index = 0;
        for (const mib::ModuleEntry& e : m_catalog->entries) {
            QList<QStandardItem*> row;
            row << new QStandardItem(e.module) << new QStandardItem(mib::stateText(e.state))
                << new QStandardItem(e.reason) << new QStandardItem(e.file);
            // The tooltip repeats the full text, since word wrap is off and a narrow column cuts
            // long reasons and paths.
            for (QStandardItem* item : row) {
                item->setEditable(false);
                item->setToolTip(item->text());
            }
            // Both roles are set before the row is appended, so the filter already finds the
            // problem flag when it tests the new row. The index counts catalog order from 0 and
            // does not change when the view is sorted.
            row[0]->setData(index++, kEntryRole);
            row[0]->setData(e.isProblem(), kProblemRole);
            m_model->appendRow(row);
        }
    }
    if (loader->isLoading()) {
        showProgress(loader->done(), loader->total());
    } else {
        lblSummary->setText(m_catalog ? m_catalog->summary() : QString());
    }
    // The rebuild can leave no current row, so the message box is brought in line with the new
    // table.
    showMessagesOfCurrent();
}

// Fills the message box from the catalog entry behind the current row, or empties it when there is
// no catalog or no current row.
void MibModulesWindow::showMessagesOfCurrent() {
    const QModelIndex current = lstModules->currentIndex();
    if (!m_catalog || !current.isValid()) {
        memMessages->clear();
        return;
    }
    // The index is read from column 0 whichever cell is current. If only the third catalog entry
    // passes the filter, it sits in proxy row 0 but yields index 2.
    const int index = m_filter->index(current.row(), 0).data(kEntryRole).toInt();
    // Keeps a stored index that does not fit the present catalog from reading past its entries.
    if (index < 0 || index >= static_cast<int>(m_catalog->entries.size())) {
        memMessages->clear();
        return;
    }
    const mib::ModuleEntry& e = m_catalog->entries[static_cast<std::size_t>(index)];
    QStringList lines;
    lines << e.file;
    // With no messages, the entry's reason stands in for them, and if that is empty too, a fixed
    // sentence says the module loaded.
    if (e.messages.isEmpty()) {
        lines << (e.reason.isEmpty() ? QStringLiteral("Nothing: the module loaded as it is.")
                                     : e.reason);
    }
    for (const mib::ParserMessage& m : e.messages) {
        // A message without a positive line number is shown bare. The text is inserted last, so a
        // percent sequence inside it is not taken for a placeholder.
        lines << (m.line > 0 ? QStringLiteral("line %1: %2").arg(m.line).arg(m.text) : m.text);
    }
    if (e.moreMessages > 0) {
        lines << QStringLiteral("... and %1 more").arg(e.moreMessages);
    }
    memMessages->setPlainText(lines.join(QLatin1Char('\n')));
}

int MibModulesWindow::shownCount() const {
    return m_filter->rowCount();
}

// Turns proxy rows into tab-separated lines in the order given. Each line ends with a newline,
// including the last, while an empty list gives an empty string.
QString MibModulesWindow::textOfRows(const QList<int>& proxyRows) const {
    QStringList lines;
    for (int row : proxyRows) {
        QStringList cells;
        for (int column = 0; column < 4; ++column) {
            QString text = m_filter->index(row, column).data().toString();
            // Only an empty module name becomes a dash, so a line never begins with a tab. Empty
            // cells in the other columns stay empty.
            if (column == 0 && text.isEmpty()) {
                text = QStringLiteral("-");
            }
            cells << text;
        }
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Covers the rows that pass the filter, in the order the view has sorted them.
QString MibModulesWindow::shownText() const {
    QList<int> rows;
    for (int row = 0; row < m_filter->rowCount(); ++row) {
        rows << row;
    }
    return textOfRows(rows);
}

// Text for the clipboard, used by both the Copy button and the copy key. With nothing selected it
// falls back to all shown rows.
QString MibModulesWindow::selectedText() const {
    QList<int> rows;
    for (const QModelIndex& index : lstModules->selectionModel()->selectedRows()) {
        rows << index.row();
    }
    if (rows.isEmpty()) {
        return shownText();
    }
    // The selection model does not promise top-to-bottom order, so rows picked as 7, 2, 4 are
    // copied as 2, 4, 7.
    std::sort(rows.begin(), rows.end());
    return textOfRows(rows);
}

bool MibModulesWindow::eventFilter(QObject* watched, QEvent* event) {
    // Copy in the list copies whole rows, not the current cell.
    if (watched == lstModules && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        QApplication::clipboard()->setText(selectedText());
        // Returning true ends the event here; otherwise the view would handle the key too and
        // overwrite the clipboard with its own copy.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace orv
