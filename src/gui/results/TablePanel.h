// The table view: a choice of the tables found in the results, and the
// chosen table with one row per index and one column per column of the
// table, the index first; a click on a column's title sorts by it.
#pragma once

#include <QList>
#include <QWidget>

class QComboBox;
class QLabel;

namespace orv {

class ResultView;
class TableModel;

class TablePanel : public QWidget {
    Q_OBJECT
public:
    TablePanel(TableModel* model, QWidget* parent = nullptr);

    // The table view itself.
    ResultView* view() const { return m_view; }
    // The controls that Tab goes through, in order.
    QList<QWidget*> tabChain() const;

private:
    // The choice follows the tables the model has found.
    void updateChoice();

    TableModel* m_model;

    // The panel's parts; their object names are the layout's.
    QLabel* m_tableLabel = nullptr;
    QComboBox* m_tableBox = nullptr;
    QLabel* m_noTableLabel = nullptr;
    ResultView* m_view = nullptr;
};

}  // namespace orv
