// The table view: a choice of the tables found in the results, and the
// chosen table with one row per index and one column per column of the
// table, the index first; a click on a column's title sorts by it.
#pragma once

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

    // Components, named as in the window layout.
    QLabel* lblTable = nullptr;
    QComboBox* cboTable = nullptr;
    QLabel* lblNoTable = nullptr;
    ResultView* TableView = nullptr;

private:
    // The choice follows the tables the model has found.
    void updateChoice();

    TableModel* m_model;
};

}  // namespace orv
