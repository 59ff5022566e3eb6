/*
 * Makes a non-editable combo box and ensures its accessibility factory is registered.
 */
#include "ChoiceBox.h"

#include "AccessibleInputBox.h"

namespace orv {

ChoiceBox::ChoiceBox(QWidget* parent) : QComboBox(parent) {
    AccessibleInputBox::install();
    setEditable(false);
}

}  // namespace orv
