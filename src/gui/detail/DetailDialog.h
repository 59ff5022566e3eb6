// The object detail dialog: the four texts of the selected result row, and
// Previous/Next buttons that move the main list's selection row by row.
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace orv::mib {
class MibLoader;
class MibTree;
}  // namespace orv::mib

namespace orv {

class DetailMibArea;
class ResultModel;
class ResultView;

class DetailDialog : public QDialog {
    Q_OBJECT
public:
    // Shows the rows of `results` that `list` selects, and moves that
    // selection; what the MIB says of them comes from `mibTree`.
    DetailDialog(QWidget* owner, ResultView* list, const ResultModel* results,
                 const mib::MibTree& mibTree, const mib::MibLoader& mibLoader);

    // Fills the memos from the row selected in the main window's list and
    // enables the step buttons that have a neighbour row to go to.
    void showItem();

public slots:
    // Esc and the title bar's close box end the dialog as Close does.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void prepareToShow();
    // The list's current row when it is selected (several rows may be), or -1.
    int selectedRow() const;
    // Previous (-1) and Next (+1): selects the row `delta` rows away and shows it.
    void step(int delta);

    ResultView* const m_list;
    const ResultModel* const m_results;
    // What the MIB says of the row, below the four texts.
    DetailMibArea* m_mibArea = nullptr;

    // The dialog's parts; their object names are the layout's.
    QLabel* m_oidLabel = nullptr;
    QPlainTextEdit* m_oidText = nullptr;
    QLabel* m_nameLabel = nullptr;
    QPlainTextEdit* m_nameText = nullptr;
    QLabel* m_typeLabel = nullptr;
    QPlainTextEdit* m_typeText = nullptr;
    QLabel* m_valueLabel = nullptr;
    QPlainTextEdit* m_valueText = nullptr;
    QPushButton* m_previousButton = nullptr;
    QPushButton* m_nextButton = nullptr;
    QPushButton* m_closeButton = nullptr;
};

}  // namespace orv
