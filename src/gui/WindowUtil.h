// Small helpers shared by the windows.
#pragma once

#include <QFont>

class QWidget;

namespace orv {

// The desktop's default sans font at 8 points, 11 pixels high.
QFont windowFont();

// Places a dialog centred over its owner: left = owner's left plus half the
// difference of the outer widths, top likewise, halves rounded toward zero;
// a negative left or top becomes 0.
void centerOverOwner(QWidget* dialog, const QWidget* owner);

}  // namespace orv
