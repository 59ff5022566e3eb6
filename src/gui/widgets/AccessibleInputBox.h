// What a screen reader hears of the main window's input boxes and of the
// dialogs' ChoiceBoxes: the box's label as its name, whatever it holds, and
// its text as its value. (Qt's own interface of a combo box gives its text
// as the name on Linux.) The children are those of Qt's own interface: the
// drop-down list, whose children are the entries (for a ChoiceBox the
// current choice is the selected entry), and the edit field of an editable
// box. The box takes the keyboard when a screen reader or voice control asks
// for it (setFocusAction, AT-SPI's grabFocus).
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

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    QComboBox* box() const;
};

}  // namespace orv
