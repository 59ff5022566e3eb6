// What a screen reader hears of the main window's input boxes (and of the
// dialogs' ChoiceBoxes): the box's
// label as its name, whatever it holds, and its text as its value. (Qt's own
// interface for an editable combo box gives its text as the name as well.)
#pragma once

#include <QAccessibleWidget>

class QComboBox;

namespace orv {

class AccessibleInputBox : public QAccessibleWidget {
public:
    explicit AccessibleInputBox(QComboBox* box);

    // Installs the factory that gives every InputBox and ChoiceBox this
    // interface (once).
    static void install();

    QString text(QAccessible::Text t) const override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    QComboBox* box() const;
};

}  // namespace orv
