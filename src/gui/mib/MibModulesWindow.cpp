/*
 * Fills a table model from the loader's catalog and shows it through a sorting and filtering
 * proxy, so the view, the copied text and the parser messages all work with proxy rows. Each row
 * carries its entry's number in the catalog, which leads from a sorted or filtered row back to its
 * full entry. The loader's signals drive the updates: progress rewrites only the summary line, and
 * the end of a load rebuilds the rows. The window holds the catalog it last showed, and rows and
 * entry numbers have to be replaced together with it.
 */
#include "mib/MibModulesWindow.h"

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
#include "mib/MibCatalog.h"
#include "mib/MibLoader.h"
#include "widgets/WindowUtil.h"

namespace orv {

namespace {

// "Standard modules imported but not installed on this system: A, B".
QString missingStandardText(const QStringList& modules) {
    // Expects at least one name: an empty list would give the plural heading with nothing after
    // it, so showCatalog() calls this only when something is missing.
    return (modules.size() == 1
                ? QStringLiteral("Standard module imported but not installed on this system: ")
                : QStringLiteral("Standard modules imported but not installed on this system: ")) +
           modules.join(QStringLiteral(", "));
}

// Each row keeps its entry's place in the catalog and whether it is a problem.
constexpr int kEntryRole = Qt::UserRole + 1;
// Both roles are set on the item in column 0 only, so readers have to go to that column whichever
// cell is current.
constexpr int kProblemRole = Qt::UserRole + 2;

// The search (every column, any letter case) and "problems only".
class ModuleFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setProblemsOnly(bool on) {
        m_problemsOnly = on;
        // Makes the proxy test its rows again; without it the list would keep its old rows after
        // the box is toggled.
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        // The two conditions add up: with the box on, a row has to be a problem and also match the
        // search text, which the base class tests below.
        if (m_problemsOnly && !sourceModel()->index(row, 0, parent).data(kProblemRole).toBool()) {
            return false;
        }
        return QSortFilterProxyModel::filterAcceptsRow(row, parent);
    }

private:
    bool m_problemsOnly = false;
};

QPushButton* newButton(QWidget* parent, const char* name, const QString& caption,
                       const QString& hint) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in the search
    // field could then press one of them.
    button->setAutoDefault(false);
    button->setStatusTip(hint);
    button->setToolTip(hint);
    return button;
}

}  // namespace

// Builds the widgets, then the layout and tab order, then the connections, and fills the list
// last. The widgets are children of the window, which deletes them; the loader is held by
// reference only.
MibModulesWindow::MibModulesWindow(QWidget* owner, mib::MibLoader& loader)
    : QDialog(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      m_loader(loader) {
    setObjectName(QStringLiteral("MibModulesForm"));
    setWindowTitle(QStringLiteral("MIB Modules"));
    setFont(windowFont());
    setModal(false);
    setSizeGripEnabled(true);

    m_summaryLabel = new QLabel(this);
    m_summaryLabel->setObjectName(QStringLiteral("lblSummary"));
    m_summaryLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Its text is also its accessible name: a screen reader reads the line.
    m_missingLabel = new QLabel(this);
    m_missingLabel->setObjectName(QStringLiteral("lblMissing"));
    m_missingLabel->setTextFormat(Qt::PlainText);
    m_missingLabel->setWordWrap(true);
    m_missingLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Stays hidden, taking no room in the layout, until showCatalog() finds missing standard
    // modules.
    m_missingLabel->hide();

    m_searchLabel = new QLabel(QStringLiteral("&Search:"), this);
    m_searchLabel->setObjectName(QStringLiteral("lblSearch"));
    m_searchEdit = new QLineEdit(this);
    m_searchEdit->setObjectName(QStringLiteral("edtSearch"));
    m_searchEdit->setClearButtonEnabled(true);
    m_searchEdit->setPlaceholderText(QStringLiteral("module, state, reason or file"));
    nameByLabel(m_searchLabel, m_searchEdit);
    m_problemsOnlyBox = new QCheckBox(QStringLiteral("&Problems only"), this);
    m_problemsOnlyBox->setObjectName(QStringLiteral("chkProblems"));

    m_model = new QStandardItemModel(0, 4, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("Module"), QStringLiteral("State"),
                                        QStringLiteral("Reason"), QStringLiteral("File")});
    auto* filter = new ModuleFilter(this);
    m_filter = filter;
    m_filter->setSourceModel(m_model);
    // Column -1 makes the proxy search all columns; a row passes when one of its cells contains
    // the text.
    m_filter->setFilterKeyColumn(-1);
    m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);

    m_moduleList = new QTableView(this);
    m_moduleList->setObjectName(QStringLiteral("lstModules"));
    m_moduleList->setAccessibleName(QStringLiteral("MIB modules"));
    m_moduleList->setModel(m_filter);
    m_moduleList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_moduleList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_moduleList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_moduleList->setSortingEnabled(true);
    // Turning sorting on sorts by a column at once. Column -1 undoes that and leaves the rows in
    // catalog order until the user clicks a header.
    m_moduleList->sortByColumn(-1, Qt::AscendingOrder);
    m_moduleList->setWordWrap(false);
    m_moduleList->setShowGrid(false);
    // Tab leaves the table for the next widget instead of moving from cell to cell, so the tab
    // order set below works from the keyboard.
    m_moduleList->setTabKeyNavigation(false);
    m_moduleList->verticalHeader()->hide();
    m_moduleList->verticalHeader()->setDefaultSectionSize(m_moduleList->fontMetrics().height() + 4);
    m_moduleList->horizontalHeader()->setStretchLastSection(true);
    m_moduleList->horizontalHeader()->resizeSection(0, 170);
    m_moduleList->horizontalHeader()->resizeSection(1, 150);
    m_moduleList->horizontalHeader()->resizeSection(2, 360);
    m_moduleList->installEventFilter(this);

    m_messagesLabel = new QLabel(QStringLiteral("What the parser said:"), this);
    m_messagesLabel->setObjectName(QStringLiteral("lblMessages"));
    m_messagesText = new QPlainTextEdit(this);
    m_messagesText->setObjectName(QStringLiteral("memMessages"));
    m_messagesText->setReadOnly(true);
    m_messagesText->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                            Qt::TextSelectableByKeyboard);
    // Tab moves on from the text here too; otherwise a text edit may keep the key for itself.
    m_messagesText->setTabChangesFocus(true);
    m_messagesText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_messagesText->setMaximumHeight(110);
    nameByLabel(m_messagesLabel, m_messagesText);

    m_copyButton = newButton(this, "btnCopy", QStringLiteral("&Copy"),
                             QStringLiteral("Copies the selected rows, or all rows shown."));
    m_reloadButton = newButton(this, "btnReload", QStringLiteral("&Reload"),
                               QStringLiteral("Loads every module of the MIB folders again."));
    m_foldersButton =
        newButton(this, "btnFolders", QStringLiteral("&Folders..."),
                  QStringLiteral("Chooses the folders that MIB modules are loaded from."));
    m_closeButton =
        newButton(this, "btnClose", QStringLiteral("Close"), QStringLiteral("Closes this window."));

    auto* search = new QHBoxLayout;
    search->addWidget(m_searchLabel);
    search->addWidget(m_searchEdit, 1);
    search->addWidget(m_problemsOnlyBox);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_copyButton);
    buttons->addWidget(m_reloadButton);
    buttons->addWidget(m_foldersButton);
    buttons->addStretch(1);
    buttons->addWidget(m_closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_summaryLabel);
    layout->addWidget(m_missingLabel);
    layout->addLayout(search);
    layout->addWidget(m_moduleList, 1);
    layout->addWidget(m_messagesLabel);
    layout->addWidget(m_messagesText);
    layout->addLayout(buttons);
    resize(820, 480);

    setTabOrder(m_searchEdit, m_problemsOnlyBox);
    setTabOrder(m_problemsOnlyBox, m_moduleList);
    setTabOrder(m_moduleList, m_messagesText);
    setTabOrder(m_messagesText, m_copyButton);
    setTabOrder(m_copyButton, m_reloadButton);
    setTabOrder(m_reloadButton, m_foldersButton);
    setTabOrder(m_foldersButton, m_closeButton);

    // The search text is taken literally, so a dot or an asterisk in a file name matches itself
    // and is no pattern.
    connect(m_searchEdit, &QLineEdit::textChanged, m_filter,
            &QSortFilterProxyModel::setFilterFixedString);
    connect(m_problemsOnlyBox, &QCheckBox::toggled, this,
            [filter](bool on) { filter->setProblemsOnly(on); });
    // Setting a model gives the view a new selection model, so this connection has to come after
    // setModel() and would be lost if the model were set again.
    connect(m_moduleList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { showMessagesOfCurrent(); });
    connect(m_copyButton, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(selectedText()); });
    // Starts a load of the same folders and leaves the list alone; the rows change when the loader
    // signals that it has finished.
    connect(m_reloadButton, &QPushButton::clicked, this,
            [this] { m_loader.load(m_loader.folders(), true); });
    connect(m_foldersButton, &QPushButton::clicked, this, [this] { emit foldersRequested(); });
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::close);

    connect(&m_loader, &mib::MibLoader::progress, this,
            [this](int done, int total) { showProgress(done, total); });
    connect(&m_loader, &mib::MibLoader::finished, this, [this] { showCatalog(); });
    // The loader may have finished or be in the middle of a load when the window opens, so its
    // present state is shown once here and its signals do the rest.
    showCatalog();
    m_searchEdit->setFocus();
}

void MibModulesWindow::showProgress(int done, int total) {
    m_summaryLabel->setText(str::loadingMibModules(done, total));
}

// Rebuilds all rows from the loader's current catalog. The shared pointer keeps that catalog alive
// while the rows refer to it, and a null catalog leaves the list, the missing line and, when
// nothing is loading, the summary empty.
void MibModulesWindow::showCatalog() {
    m_catalog = m_loader.catalog();
    m_model->removeRows(0, m_model->rowCount());
    if (m_catalog) {
        int index = 0;
        for (const mib::ModuleEntry& e : m_catalog->entries) {
            QList<QStandardItem*> row;
            row << new QStandardItem(e.module) << new QStandardItem(mib::stateText(e.state))
                << new QStandardItem(e.reason) << new QStandardItem(e.file);
            for (QStandardItem* item : row) {
                item->setEditable(false);
                item->setToolTip(item->text());
            }
            // The number is the entry's position, 0 for the first, and stays with the row however
            // it is sorted. Both values are set before the row is appended, so the filter has them
            // when it first tests the row.
            row[0]->setData(index++, kEntryRole);
            row[0]->setData(e.isProblem(), kProblemRole);
            // The model takes ownership of the items here.
            m_model->appendRow(row);
        }
    }
    // The problems stay in the list; this line says why so many modules miss
    // an import on a system without the standard set.
    const QStringList missing = m_catalog ? m_catalog->missingStandardImports() : QStringList();
    m_missingLabel->setText(missing.isEmpty() ? QString() : missingStandardText(missing));
    m_missingLabel->setVisible(!missing.isEmpty());
    // While a load runs, the counts so far take the place of the summary, which would describe the
    // catalog of an earlier load.
    if (m_loader.isLoading()) {
        showProgress(m_loader.done(), m_loader.total());
    } else {
        m_summaryLabel->setText(m_catalog ? m_catalog->summary() : QString());
    }
    // The old current row went with the old rows, so the message text is brought in line with what
    // is current now.
    showMessagesOfCurrent();
}

void MibModulesWindow::showMessagesOfCurrent() {
    const QModelIndex current = m_moduleList->currentIndex();
    if (!m_catalog || !current.isValid()) {
        m_messagesText->clear();
        return;
    }
    // The current cell may be in another column, so the number is read from column 0 of its row.
    // The proxy passes the role through from the model, and no mapping to a source row is needed.
    const int index = m_filter->index(current.row(), 0).data(kEntryRole).toInt();
    // Rows and catalog are replaced in separate steps, so the number is checked against the
    // catalog held now: with 5 entries, 0 to 4 pass and 5 clears the text.
    if (index < 0 || index >= static_cast<int>(m_catalog->entries.size())) {
        m_messagesText->clear();
        return;
    }
    const mib::ModuleEntry& e = m_catalog->entries[static_cast<std::size_t>(index)];
    QStringList lines;
    lines << e.file;
    // An entry without messages still gets a line under its file name: its reason, or a fixed
    // sentence when it has none.
    if (e.messages.isEmpty()) {
        lines << (e.reason.isEmpty() ? QStringLiteral("Nothing: the module loaded as it is.")
                                     : e.reason);
    }
    for (const mib::ParserMessage& m : e.messages) {
        // A line number of 0 or less is left out. The message is filled in last, so a "%1" within
        // it stays as it is.
        lines << (m.line > 0 ? QStringLiteral("line %1: %2").arg(m.line).arg(m.text) : m.text);
    }
    if (e.moreMessages > 0) {
        lines << QStringLiteral("... and %1 more").arg(e.moreMessages);
    }
    m_messagesText->setPlainText(lines.join(QLatin1Char('\n')));
}

int MibModulesWindow::shownCount() const {
    return m_filter->rowCount();
}

// Takes row numbers of the proxy, in the order the lines should have. Every line has four cells
// and so three tabs, even when some are empty, and the text ends with a line break unless there
// are no rows.
QString MibModulesWindow::textOfRows(const QList<int>& proxyRows) const {
    QStringList lines;
    for (int row : proxyRows) {
        QStringList cells;
        for (int column = 0; column < 4; ++column) {
            QString text = m_filter->index(row, column).data().toString();
            // A file without a module name gets a dash, so that its line does not begin with a
            // tab.
            if (column == 0 && text.isEmpty()) {
                text = QStringLiteral("-");
            }
            cells << text;
        }
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString MibModulesWindow::shownText() const {
    QList<int> rows;
    for (int row = 0; row < m_filter->rowCount(); ++row) {
        rows << row;
    }
    return textOfRows(rows);
}

QString MibModulesWindow::selectedText() const {
    QList<int> rows;
    for (const QModelIndex& index : m_moduleList->selectionModel()->selectedRows()) {
        rows << index.row();
    }
    // With nothing selected, everything shown is copied; if the search hides all rows, that is an
    // empty text.
    if (rows.isEmpty()) {
        return shownText();
    }
    // The selection model gives rows in the order of selection, not of the list. Rows picked as 7,
    // 2, 4 are copied as 2, 4, 7.
    std::sort(rows.begin(), rows.end());
    return textOfRows(rows);
}

bool MibModulesWindow::eventFilter(QObject* watched, QEvent* event) {
    // Copy in the list copies whole rows, not the current cell.
    if (watched == m_moduleList && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        QApplication::clipboard()->setText(selectedText());
        // Returning true keeps the key from the table, whose own copy would overwrite the
        // clipboard with the current cell.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace orv
