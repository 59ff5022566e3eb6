/*
 * Shows one table of the model at a time, picked in a combo box and sorted by a proxy between
 * model and view. The model holds the truth: a user's pick goes to setCurrentTable(), and the
 * model's signals bring updateChoice() back to match the box to it. The view sees proxy rows, so a
 * row number from it must be mapped to the source before it is used on the model.
 */
#include "TablePanel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

#include "ResultView.h"
#include "TableModel.h"

namespace orv {

TablePanel::TablePanel(TableModel* model, QWidget* parent) : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("TablePanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto* choice = new QHBoxLayout;
    choice->setContentsMargins(2, 0, 2, 0);
    cboTable = new QComboBox(this);
    cboTable->setObjectName(QStringLiteral("cboTable"));
    cboTable->setAccessibleName(QStringLiteral("Table"));
    cboTable->setStatusTip(QStringLiteral("The table of the results to show."));
    cboTable->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cboTable->setMinimumContentsLength(24);
    lblTable = new QLabel(QStringLiteral("&Table:"), this);
    lblTable->setObjectName(QStringLiteral("lblTable"));
    lblTable->setBuddy(cboTable);
    lblNoTable = new QLabel(
        QStringLiteral("No table in the results: walk a table, such as IF-MIB::ifTable."), this);
    lblNoTable->setObjectName(QStringLiteral("lblNoTable"));
    choice->addWidget(lblTable);
    choice->addWidget(cboTable);
    choice->addWidget(lblNoTable);
    choice->addStretch(1);
    layout->addLayout(choice);

    TableView = new ResultView(this);
    TableView->setObjectName(QStringLiteral("TableView"));
    TableView->setAccessibleName(QStringLiteral("Table rows"));
    // Sorting by a column goes through a proxy; the index column's key is the
    // index's own order, which is where the table starts.
    auto* sorted = new QSortFilterProxyModel(this);
    sorted->setObjectName(QStringLiteral("TableSort"));
    sorted->setSourceModel(model);
    sorted->setSortRole(TableModel::SortRole);
    // Rows are put in place again when the source model's data changes, not just on a click on a
    // title.
    sorted->setDynamicSortFilter(true);
    TableView->setModel(sorted);
    // The indicator is set first because setSortingEnabled(true) sorts at once by the column and
    // order it finds there.
    TableView->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    TableView->setSortingEnabled(true);
    TableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    TableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TableView->setTextElideMode(Qt::ElideRight);
    TableView->setShowGrid(true);
    TableView->setWordWrap(false);
    TableView->setCornerButtonEnabled(false);
    TableView->verticalHeader()->hide();
    TableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The height follows the font but never drops below 18 pixels: a font 13 pixels high gives 18,
    // one of 16 gives 20.
    TableView->verticalHeader()->setDefaultSectionSize(
        qMax(18, TableView->fontMetrics().height() + 4));
    TableView->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    TableView->horizontalHeader()->setHighlightSections(false);
    TableView->horizontalHeader()->setDefaultSectionSize(100);
    layout->addWidget(TableView, 1);

    connect(model, &TableModel::tablesChanged, this, &TablePanel::updateChoice);
    connect(model, &QAbstractItemModel::modelReset, this, &TablePanel::updateChoice);
    // activated comes only from the user's choice, not from setCurrentIndex() in updateChoice(),
    // so the two can't call each other in a loop.
    connect(cboTable, &QComboBox::activated, this,
            [this](int chosen) { m_model->setCurrentTable(chosen); });
    // The model may hold tables already, for which no signal will come.
    updateChoice();
    hide();
}

void TablePanel::updateChoice() {
    const int count = m_model->tableCount();
    // Fewer tables than entries: the box is emptied and the loop below fills it from 0. Otherwise
    // just the new ones are appended, so with 2 entries and 3 tables only index 2 is added.
    if (cboTable->count() > count) {
        cboTable->clear();
    }
    for (int i = cboTable->count(); i < count; ++i) {
        cboTable->addItem(m_model->tableName(i));
    }
    cboTable->setCurrentIndex(m_model->currentTable());
    cboTable->setEnabled(count > 0);
    lblNoTable->setVisible(count == 0);
}

}  // namespace orv
