#include "widgets/InputBox.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "widgets/AccessibleInputBox.h"

namespace orv {

namespace {

// On X11 the edit field takes Ctrl+E as "end of line" (End does the same)
// before any shortcut sees it. The window's Agent Settings command has that
// key, and the agent box is where the user is when they want it: the key is
// left to the window's shortcuts.
bool isWindowKey(const QEvent* event) {
    return event->type() == QEvent::ShortcutOverride &&
           static_cast<const QKeyEvent*>(event)->keyCombination() ==
               QKeyCombination(Qt::ControlModifier, Qt::Key_E);
}

}  // namespace

InputBox::InputBox(QWidget* parent) : QComboBox(parent) {
    AccessibleInputBox::install();
    setEditable(true);
    lineEdit()->installEventFilter(this);
}

// The edit field is asked first, then the box, which hands the question to
// the edit field again; both are answered here.
bool InputBox::event(QEvent* event) {
    if (isWindowKey(event)) {
        event->ignore();
        return true;
    }
    return QComboBox::event(event);
}

bool InputBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit() && isWindowKey(event)) {
        event->ignore();
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

}  // namespace orv
