// An input box of the main window: an editable combo box whose drop-down list
// holds its history. A class of its own so that a screen reader gets the
// box's own accessible interface (AccessibleInputBox), and so that the
// window's Ctrl+E reaches the window while the user types in the box.
#pragma once

#include <QComboBox>

namespace orv {

class InputBox : public QComboBox {
    Q_OBJECT
public:
    explicit InputBox(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace orv
