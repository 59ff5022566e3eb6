/*
 * Gives the results their commands, the table view and the find bar, and carries the commands out.
 * Nearly everything goes through shownView, which picks the table panel's view or the list by
 * whether the panel is hidden, so copying, selecting, exporting and searching follow a switch of
 * view without any further state. The find bar's signals and the Find Next and Find Previous
 * commands all end in find, which makes the row found the current one, and the next search starts
 * there. The calls that return objects answer for the list only.
 */
#include "results/ResultTools.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QToolButton>

#include "Strings.h"
#include "commands/CommandSet.h"
#include "results/ExportDialog.h"
#include "results/FindBar.h"
#include "results/ResultModel.h"
#include "results/ResultView.h"
#include "results/RowsCopy.h"
#include "results/TableModel.h"
#include "results/TablePanel.h"
#include "results/TableText.h"

namespace orv {

ResultTools::ResultTools(CommandSet& commands, std::function<bool()> mayExport, ResultView* list,
                         ResultModel* results, const mib::MibTree& mibTree, QBoxLayout* layout,
                         QWidget* window)
    : QObject(window), m_list(list), m_results(results), m_window(window) {
    setObjectName(QStringLiteral("ResultTools"));
    // The commands come first because the find bar is given two of them. Their conditions read the
    // panel and the bar, so none may be evaluated before both exist.
    createCommands(commands, std::move(mayExport));
    m_tableModel = new TableModel(results, mibTree, this);
    m_tablePanel = new TablePanel(m_tableModel, layout->parentWidget());
    m_findBar = new FindBar(m_findPrevious, m_findNext, layout->parentWidget());
    layout->addWidget(m_tablePanel, 1);
    layout->addWidget(m_findBar);

    connect(m_findBar, &FindBar::searchChanged, this, [this] { find(From::Current); });
    connect(m_findBar, &FindBar::nextRequested, this, [this] { find(From::AfterCurrent); });
    connect(m_findBar, &FindBar::previousRequested, this, [this] { find(From::BeforeCurrent); });
    connect(m_findBar, &FindBar::closed, this, [this] {
        m_findBar->setNotFound(false);
        shownView()->setFocus(Qt::OtherFocusReason);
    });
}

void ResultTools::createCommands(CommandSet& commands, std::function<bool()> mayExport) {
    using Need = CommandSet::Need;
    m_export = commands.add(
        "actExport", QStringLiteral("&Export..."),
        QStringLiteral("Export the results shown to a CSV file."),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), [this] { exportCsv(); },
        Need{std::move(mayExport), {}});
    m_copy = commands.add(
        "actCopy", QStringLiteral("&Copy"),
        QStringLiteral("Copy the selected rows to the clipboard."),
        QKeySequence(Qt::CTRL | Qt::Key_C), [this] { copy(); },
        Need{[this] { return hasSelection(); }, {}});
    m_selectAll = commands.add(
        "actSelectAll", QStringLiteral("Select &All"),
        QStringLiteral("Select every row of the results shown."),
        QKeySequence(Qt::CTRL | Qt::Key_A), [this] { selectAll(); },
        Need{[this] { return shownRows() > 0; }, {}});
    m_find = commands.add("actFind", QStringLiteral("&Find..."),
                          QStringLiteral("Find a text in the results."),
                          QKeySequence(Qt::CTRL | Qt::Key_F), [this] { openFind(); });
    // The search goes on in the view shown (the list or the table view).
    const auto canFind = [this] { return hasFindText() && shownRows() > 0; };
    // hasFindText is false while the bar is hidden, so the condition of these two commands fails
    // once the bar is closed, even with a text left in the field.
    m_findNext = commands.add(
        "actFindNext", QStringLiteral("Find &Next"),
        QStringLiteral("Find the next row that holds the text."), QKeySequence(Qt::Key_F3),
        [this] { findNext(); }, Need{canFind, {}});
    m_findPrevious = commands.add(
        "actFindPrevious", QStringLiteral("Find &Previous"),
        QStringLiteral("Find the previous row that holds the text."),
        QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { findPrevious(); }, Need{canFind, {}});
    m_tableView = commands.add(
        "actTableView", QStringLiteral("&As Table"),
        QStringLiteral("Shows the walked tables in the results as tables."),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T),
        [this] { setTableViewShown(!isTableViewShown()); },
        Need{{}, [this] { return isTableViewShown(); }});
}

void ResultTools::chainTabOrder(QWidget* previous) {
    const QList<QWidget*> chain =
        QList<QWidget*>{previous} + m_tablePanel->tabChain() + m_findBar->tabChain();
    for (int i = 1; i < chain.size(); ++i) {
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    }
}

ResultView* ResultTools::shownView() const {
    return isTableViewShown() ? m_tablePanel->view() : m_list;
}

QAbstractItemModel* ResultTools::shownModel() const {
    return shownView()->model();
}

int ResultTools::shownRows() const {
    return shownModel()->rowCount();
}

bool ResultTools::hasSelection() const {
    return shownView()->selectionModel()->hasSelection();
}

bool ResultTools::isTableViewShown() const {
    // isHidden tells whether the panel itself was hidden; isVisible would also be false while the
    // window is not shown yet.
    return !m_tablePanel->isHidden();
}

void ResultTools::setTableViewShown(bool shown) {
    // An unchanged state ends here, so tableViewToggled is emitted for real changes only.
    if (shown == isTableViewShown()) {
        return;
    }
    // Read before anything is switched: shownView changes with the panel, and a hidden widget
    // loses the focus.
    const bool hadFocus = shownView()->hasFocus();
    m_tablePanel->setVisible(shown);
    m_list->setVisible(!shown);
    m_tableModel->setActive(shown);
    if (hadFocus) {
        shownView()->setFocus(Qt::OtherFocusReason);
    }
    if (!m_findBar->isHidden()) {
        // The message was about the rows of the other view.
        m_findBar->setNotFound(false);
    }
    emit tableViewToggled(shown);
}

bool ResultTools::hasFindText() const {
    return !m_findBar->isHidden() && !m_findBar->text().isEmpty();
}

QList<int> ResultTools::selectedRows() const {
    return selectedRowsOf(*shownView());
}

snmp::Oid ResultTools::currentObject() const {
    snmp::Oid object;
    const QModelIndex current = m_list->currentIndex();
    // The row number of the list's view is used as a row of m_results, so the two must stay in the
    // same order. A row without a binding gives an empty OID, which bindingOid sees to.
    if (current.isValid() && shownView() == m_list) {
        m_results->bindingOid(current.row(), object);
    }
    return object;
}

std::vector<snmp::Oid> ResultTools::selectedObjects() const {
    std::vector<snmp::Oid> objects;
    if (shownView() != m_list) {
        return objects;
    }
    for (int row : selectedRows()) {
        // A fresh one for each row, as the last was moved away.
        snmp::Oid oid;
        if (m_results->bindingOid(row, oid)) {
            objects.push_back(std::move(oid));
        }
    }
    return objects;
}

bool ResultTools::listHasSelection() const {
    return shownView() == m_list && m_list->selectionModel()->hasSelection();
}

void ResultTools::copy() {
    copyRows(*shownView(), WithoutSelection::Nothing);
}

void ResultTools::selectAll() {
    ResultView* view = shownView();
    view->selectAll();
    // Detail and the keyboard need a current row; an existing one stays.
    if (!view->currentIndex().isValid() && view->model()->rowCount() > 0) {
        // NoUpdate moves only the current row; another flag could undo the selection just made.
        view->selectionModel()->setCurrentIndex(view->model()->index(0, 0),
                                                QItemSelectionModel::NoUpdate);
    }
}

void ResultTools::exportCsv() {
    QCoreApplication::processEvents();
    const QString name = chooseCsvFile(
        m_window, QStringLiteral("ExportDialog"),
        m_exportFileName.isEmpty() ? QStringLiteral("results.csv") : m_exportFileName);
    if (name.isEmpty()) {
        return;
    }
    m_exportFileName = name;
    // Override cursors stack up, so each one set needs one restore; the catch makes sure of it
    // when saveCsv throws, and passes the error on.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    try {
        saveCsv(name, *shownModel());
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

void ResultTools::openFind() {
    m_findBar->open();
}

void ResultTools::findNext() {
    find(From::AfterCurrent);
}

void ResultTools::findPrevious() {
    find(From::BeforeCurrent);
}

// Looks for the text from a place set by `from`. Current includes the current row, so that typing
// on stays on a row that still matches; the other two begin one row beyond it, or the search would
// find the same row again. Without a current row, start stays -1 and findRow is left to decide
// where to begin.
void ResultTools::find(From from) {
    if (m_findBar->text().isEmpty()) {
        m_findBar->setNotFound(false);
        return;
    }
    const QModelIndex current = shownView()->currentIndex();
    int start = current.isValid() ? current.row() : -1;
    FindDirection direction = FindDirection::Forward;
    if (from == From::AfterCurrent && start >= 0) {
        ++start;
    } else if (from == From::BeforeCurrent) {
        direction = FindDirection::Backward;
        if (start >= 0) {
            // From row 4 the search begins at 3; from row 0 it goes round to the last, so with 10
            // rows at 9.
            start = start == 0 ? shownRows() - 1 : start - 1;
        }
    }
    const int row =
        findRow(*shownModel(), m_findBar->text(), start, direction, m_findBar->sensitivity());
    m_findBar->setNotFound(row < 0);
    if (row >= 0) {
        goToRow(row);
    }
}

void ResultTools::goToRow(int row) {
    ResultView* view = shownView();
    const QModelIndex target = view->model()->index(row, 0);
    // The whole row replaces the selection and becomes current, which is what the next find starts
    // from.
    view->selectionModel()->setCurrentIndex(
        target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(target);
}

}  // namespace orv
