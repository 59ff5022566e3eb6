/*
 * Ensures the accessibility factory is registered when a box is made.
 */
#include "InputBox.h"

#include "AccessibleInputBox.h"

namespace orv {

InputBox::InputBox(QWidget* parent) : QComboBox(parent) {
    AccessibleInputBox::install();
}

}  // namespace orv
