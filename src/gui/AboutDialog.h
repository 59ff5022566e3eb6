// The about box: the program's icon, name, version and copyright line.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace orv {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* owner);

    // Parts, named as in the dialog's layout.
    QLabel* ProgramIcon = nullptr;
    QLabel* Name = nullptr;
    QLabel* Version = nullptr;
    QLabel* Copyright = nullptr;
    QPushButton* OKButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void restoreSettings();
};

}  // namespace orv
