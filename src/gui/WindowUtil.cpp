/*
 * Supplies the font of the windows and the placing of dialogs.
 */
#include "WindowUtil.h"

#include <QApplication>
#include <QWidget>

namespace orv {

QFont windowFont() {
    QFont font = QApplication::font();
    font.setPixelSize(11);
    return font;
}

void centerOverOwner(QWidget* dialog, const QWidget* owner) {
    if (!dialog || !owner) {
        return;
    }
    const QRect o = owner->frameGeometry();
    const QRect d = dialog->frameGeometry();
    // An owner at 100, 800 wide, and a dialog 301 wide give 100 + 499 / 2 = 349.
    int left = o.left() + (o.width() - d.width()) / 2;
    int top = o.top() + (o.height() - d.height()) / 2;
    if (left < 0) {
        left = 0;
    }
    if (top < 0) {
        top = 0;
    }
    dialog->move(left, top);
}

}  // namespace orv
