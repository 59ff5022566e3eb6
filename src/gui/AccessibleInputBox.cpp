/*
 * Gives Qt's accessibility layer a custom interface for two combo box classes. After install has
 * registered makeInterface, Qt calls it with a class name and an object when it needs an
 * interface. The interface keeps no state of its own: text and doAction read or drive the combo
 * box at the time of the call.
 */
#include "AccessibleInputBox.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

#include "ChoiceBox.h"
#include "InputBox.h"

namespace orv {

namespace {

// Asked class by class from the most derived one, so this comes before the
// factory of QComboBox.
QAccessibleInterface* makeInterface(const QString& className, QObject* object) {
    if (className == QLatin1String(InputBox::staticMetaObject.className()) ||
        className == QLatin1String(ChoiceBox::staticMetaObject.className())) {
        // The class name has matched a subclass of QComboBox, so the static cast holds.
        return new AccessibleInputBox(static_cast<QComboBox*>(object));
    }
    // Null makes Qt go on to its other factories.
    return nullptr;
}

}  // namespace

AccessibleInputBox::AccessibleInputBox(QComboBox* box)
    : QAccessibleWidget(box, QAccessible::ComboBox) {}

void AccessibleInputBox::install() {
    // The static's initialiser runs once, so each box's constructor may call install without
    // adding the factory again.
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

QStringList AccessibleInputBox::actionNames() const {
    return {showMenuAction(), pressAction()};
}

void AccessibleInputBox::doAction(const QString& actionName) {
    // Both open the history list, or close it when it is open.
    if (actionName == showMenuAction() || actionName == pressAction()) {
        if (box()->view()->isVisible()) {
            box()->hidePopup();
        } else {
            box()->showPopup();
        }
    }
}

QStringList AccessibleInputBox::keyBindingsForAction(const QString&) const {
    return {};
}

}  // namespace orv
