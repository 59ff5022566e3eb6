/*
 * Builds a modal question around a table with one row per item and leaves the decision to the
 * result of exec: accepted for Send, rejected for Cancel or closing. The constructor does the
 * whole work, and the texts are copied into the cells, so the dialog keeps no link to the items.
 * Sizes are worked out after the table is filled, since they depend on its contents.
 */
#include "set/SetConfirmDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "widgets/WindowUtil.h"

namespace orv {

SetConfirmDialog::SetConfirmDialog(QWidget* owner, const QString& agent,
                                   const std::vector<SetItem>& items, const QStringList& nowValues)
    : QDialog(owner) {
    setObjectName(QStringLiteral("SetConfirmForm"));
    // CustomizeWindowHint limits the title bar to the parts listed here: title, system menu and
    // close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Confirm Set"));
    setFont(windowFont());

    // The agent is filled in last, so a percent sign in its text is not taken for a place to fill.
    m_question = new QLabel(
        items.size() == 1 ? QStringLiteral("Set this value on the agent %1?").arg(agent)
                          : QStringLiteral("Set these %1 values on the agent %2 in one request?")
                                .arg(items.size())
                                .arg(agent),
        this);
    m_question->setObjectName(QStringLiteral("lblQuestion"));
    m_question->setWordWrap(true);

    m_table = new QTableWidget(static_cast<int>(items.size()), 3, this);
    m_table->setObjectName(QStringLiteral("tblChanges"));
    m_table->setAccessibleName(QStringLiteral("Changes"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Object"), QStringLiteral("Value now"), QStringLiteral("New value")});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setWordWrap(false);
    for (int row = 0; row < static_cast<int>(items.size()); ++row) {
        const SetItem& item = items[static_cast<std::size_t>(row)];
        const QStringList cells{item.name, row < nowValues.size() ? nowValues[row] : QString(),
                                item.valueText};
        for (int column = 0; column < 3; ++column) {
            auto* cell = new QTableWidgetItem(cells[column]);
            // Columns are capped below and do not wrap, so the tooltip is where a long value can
            // be read whole.
            cell->setToolTip(cells[column]);
            m_table->setItem(row, column, cell);
        }
    }
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Caps the first two columns at 320 pixels: a width of 500 becomes 320, while 120 stays. The
    // last column takes up the space left.
    for (int column = 0; column < 2; ++column) {
        m_table->setColumnWidth(column, qMin(m_table->columnWidth(column), 320));
    }
    // Room for up to 8 rows: 3 items ask for 3 rows, 20 items for 8, and the rest are scrolled to.
    const int rowsShown = qMin(static_cast<int>(items.size()), 8);
    m_table->setMinimumHeight(m_table->horizontalHeader()->sizeHint().height() +
                              rowsShown * m_table->verticalHeader()->defaultSectionSize() + 6);
    // Uses the header's length after the caps: 700 gives a minimum of 708, while 1200 gives 900.
    m_table->setMinimumWidth(qMin(m_table->horizontalHeader()->length() + 8, 900));

    auto* buttons = new QDialogButtonBox(this);
    m_send = buttons->addButton(QStringLiteral("&Send"), QDialogButtonBox::AcceptRole);
    m_send->setObjectName(QStringLiteral("btnSend"));
    m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_question);
    layout->addWidget(m_table, 1);
    layout->addWidget(buttons);
    m_send->setDefault(true);
    m_table->setFocus();
}

}  // namespace orv
