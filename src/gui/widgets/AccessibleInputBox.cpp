#include "widgets/AccessibleInputBox.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

#include "widgets/ChoiceBox.h"
#include "widgets/InputBox.h"

namespace orv {

namespace {

// Asked class by class from the most derived one, so this comes before the
// factory of QComboBox.
QAccessibleInterface* makeInterface(const QString& className, QObject* object) {
    if (className == QLatin1String(InputBox::staticMetaObject.className()) ||
        className == QLatin1String(ChoiceBox::staticMetaObject.className())) {
        return new AccessibleInputBox(static_cast<QComboBox*>(object));
    }
    return nullptr;
}

}  // namespace

AccessibleInputBox::AccessibleInputBox(QComboBox* box)
    : QAccessibleWidget(box, QAccessible::ComboBox) {}

void AccessibleInputBox::install() {
    static const bool installed = [] {
        QAccessible::installFactory(makeInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

QComboBox* AccessibleInputBox::box() const {
    return static_cast<QComboBox*>(object());
}

QString AccessibleInputBox::text(QAccessible::Text t) const {
    switch (t) {
        case QAccessible::Name:
            return box()->accessibleName();
        case QAccessible::Value:
            return box()->currentText();
        default:
            return QAccessibleWidget::text(t);
    }
}

// The list first, then the edit field, as in Qt's own interface: the list is
// a child of the box although it shows in a window of its own, and the list
// names the box as its parent.
int AccessibleInputBox::childCount() const {
    return box()->isEditable() ? 2 : 1;
}

QAccessibleInterface* AccessibleInputBox::child(int index) const {
    if (index == 0) {
        return QAccessible::queryAccessibleInterface(box()->view());
    }
    if (index == 1 && box()->isEditable()) {
        return QAccessible::queryAccessibleInterface(box()->lineEdit());
    }
    return nullptr;
}

int AccessibleInputBox::indexOfChild(const QAccessibleInterface* child) const {
    if (!child) {
        return -1;
    }
    if (child->object() == box()->view()) {
        return 0;
    }
    if (box()->isEditable() && child->object() == box()->lineEdit()) {
        return 1;
    }
    return -1;
}

// Screen coordinates: only the edit field is a child at a point of the box.
QAccessibleInterface* AccessibleInputBox::childAt(int x, int y) const {
    const QLineEdit* edit = box()->lineEdit();
    if (edit && edit->isVisible() &&
        QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size()).contains(x, y)) {
        return child(1);
    }
    return nullptr;
}

// Opening the list as Qt's own interface does, and the keyboard on request
// (QAccessibleWidget offers that for an enabled box that takes focus).
QStringList AccessibleInputBox::actionNames() const {
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
}

void AccessibleInputBox::doAction(const QString& actionName) {
    // Both open the list, or close it when it is open.
    if (actionName == showMenuAction() || actionName == pressAction()) {
        if (box()->view()->isVisible()) {
            box()->hidePopup();
        } else {
            box()->showPopup();
        }
    } else {
        QAccessibleWidget::doAction(actionName);
    }
}

QStringList AccessibleInputBox::keyBindingsForAction(const QString&) const {
    return {};
}

}  // namespace orv
