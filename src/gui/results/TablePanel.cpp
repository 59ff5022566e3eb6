/*
 * Puts a table chooser above a sortable view of the model and keeps the two in step. Picking an
 * entry calls setCurrentTable(); the model answers with a reset, which refreshes the view through
 * the sort proxy and brings updateChoice() to set the box. The box's positions are the model's
 * table numbers, so its entries must stay in the model's order.
 */
#include "results/TablePanel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

#include "results/ResultView.h"
#include "results/TableModel.h"

namespace orv {

TablePanel::TablePanel(TableModel* model, QWidget* parent) : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("TablePanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto* choice = new QHBoxLayout;
    choice->setContentsMargins(2, 0, 2, 0);
    m_tableBox = new QComboBox(this);
    m_tableBox->setObjectName(QStringLiteral("cboTable"));
    m_tableBox->setAccessibleName(QStringLiteral("Table"));
    m_tableBox->setStatusTip(QStringLiteral("The table of the results to show."));
    m_tableBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_tableBox->setMinimumContentsLength(24);
    m_tableLabel = new QLabel(QStringLiteral("&Table:"), this);
    m_tableLabel->setObjectName(QStringLiteral("lblTable"));
    m_tableLabel->setBuddy(m_tableBox);
    m_noTableLabel = new QLabel(
        QStringLiteral("No table in the results: walk a table, such as IF-MIB::ifTable."), this);
    m_noTableLabel->setObjectName(QStringLiteral("lblNoTable"));
    choice->addWidget(m_tableLabel);
    choice->addWidget(m_tableBox);
    choice->addWidget(m_noTableLabel);
    choice->addStretch(1);
    layout->addLayout(choice);

    m_view = new ResultView(this);
    m_view->setObjectName(QStringLiteral("TableView"));
    m_view->setAccessibleName(QStringLiteral("Table rows"));
    // Sorting by a column goes through a proxy; the index column's key is the
    // index's own order, which is where the table starts.
    auto* sorted = new QSortFilterProxyModel(this);
    sorted->setObjectName(QStringLiteral("TableSort"));
    sorted->setSourceModel(model);
    sorted->setSortRole(TableModel::SortRole);
    // Rows keep arriving during a walk; the dynamic filter sorts them in as they come, without a
    // new click on the header.
    sorted->setDynamicSortFilter(true);
    m_view->setModel(sorted);
    // Set before sorting is enabled, because setSortingEnabled(true) sorts at once by the
    // indicator's column and order.
    m_view->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    m_view->setSortingEnabled(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setTextElideMode(Qt::ElideRight);
    m_view->setShowGrid(true);
    m_view->setWordWrap(false);
    m_view->setCornerButtonEnabled(false);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height, so none is measured by its contents: a font height of 12 gives 18,
    // one of 20 gives 24.
    m_view->verticalHeader()->setDefaultSectionSize(qMax(18, m_view->fontMetrics().height() + 4));
    m_view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->horizontalHeader()->setDefaultSectionSize(100);
    layout->addWidget(m_view, 1);

    // Both signals are needed: a new table may appear without a reset, and setCurrentTable()
    // resets the model without emitting tablesChanged.
    connect(model, &TableModel::tablesChanged, this, &TablePanel::updateChoice);
    connect(model, &QAbstractItemModel::modelReset, this, &TablePanel::updateChoice);
    // activated comes only from the user's choice, so the setCurrentIndex() in updateChoice() does
    // not call back into the model.
    connect(m_tableBox, &QComboBox::activated, this,
            [this](int chosen) { m_model->setCurrentTable(chosen); });
    updateChoice();
    hide();
}

QList<QWidget*> TablePanel::tabChain() const {
    return {m_tableBox, m_view};
}

void TablePanel::updateChoice() {
    const int count = m_model->tableCount();
    // Tables are only added until a reset drops them all, so more entries than tables means the
    // names are outdated. Otherwise just the missing ones are added: with 3 entries and 5 tables,
    // tables 3 and 4.
    if (m_tableBox->count() > count) {
        m_tableBox->clear();
    }
    for (int i = m_tableBox->count(); i < count; ++i) {
        m_tableBox->addItem(m_model->tableName(i));
    }
    // Set after the entries exist, since an index beyond them could not be selected; -1 leaves the
    // box without a choice.
    m_tableBox->setCurrentIndex(m_model->currentTable());
    m_tableBox->setEnabled(count > 0);
    m_noTableLabel->setVisible(count == 0);
}

}  // namespace orv
