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

protected:
    void showEvent(QShowEvent* event) override;

private:
    void restoreSettings();

    // The dialog's parts; their object names are the layout's.
    QLabel* m_iconLabel = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLabel* m_versionLabel = nullptr;
    QLabel* m_copyrightLabel = nullptr;
    QPushButton* m_okButton = nullptr;
};

}  // namespace orv
