// The object detail dialog: the four texts of the selected result row, and
// Previous/Next buttons that move the main list's selection row by row.
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace orv {

class DetailDialog : public QDialog {
    Q_OBJECT
public:
    explicit DetailDialog(QWidget* owner);

    // Components, named as in the dialog layout.
    QLabel* Label1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* Label2 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    QLabel* Label3 = nullptr;
    QPlainTextEdit* Memo3 = nullptr;
    QLabel* Label4 = nullptr;
    QPlainTextEdit* Memo4 = nullptr;
    QPushButton* btnPrev = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnClose = nullptr;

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
    // The click of btnPrev and btnNext: the step is the button's Tag.
    void step(QPushButton* Sender);
};

}  // namespace orv
