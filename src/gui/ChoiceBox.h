// A drop-down list of fixed choices in a dialog, named for a screen reader by
// its label (the choice shown is its value), as the main window's input
// boxes are (see AccessibleInputBox). Qt's own interface of a combo box gives
// the current choice as the name on Linux.
#pragma once

#include <QComboBox>

namespace orv {

class ChoiceBox : public QComboBox {
    Q_OBJECT
public:
    explicit ChoiceBox(QWidget* parent = nullptr);
};

}  // namespace orv
