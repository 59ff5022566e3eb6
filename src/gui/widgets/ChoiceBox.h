// A drop-down list of fixed choices in a dialog, named for a screen reader by
// its label, as the main window's input boxes are (see AccessibleInputBox).
// Qt's own interface of a combo box gives the current choice as the name on
// Linux; here the choice is the value, and the selected entry of the box's
// list: the list's selection follows the current choice, also while the list
// is closed, and goes back to it when the list closes without a new choice.
#pragma once

#include <QComboBox>

namespace orv {

class ChoiceBox : public QComboBox {
    Q_OBJECT
public:
    explicit ChoiceBox(QWidget* parent = nullptr);

    void hidePopup() override;

private:
    void selectCurrentInList();
};

}  // namespace orv
