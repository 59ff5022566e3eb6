// The "Set Value" dialog: the bindings of one Set, each an object (a MIB
// name or an OID), the type its value is sent as, and the value. The type is
// chosen from the object's syntax in the MIB when it has one; an enumeration
// offers its labels with their numbers, BITS are typed by their names, an
// OCTET STRING as text or as hex. "Add" adds another binding to the same
// request. OK checks every value as it will be sent (type, range, size);
// a value that cannot be sent is refused with the reason beside its field,
// and the dialog stays open.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <vector>

#include "mib/ValueSyntax.h"
#include "set/SetOperation.h"
#include "snmp/Types.h"

class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace orv {

namespace mib {
class MibTree;
}

class SetValueDialog : public QDialog {
    Q_OBJECT
public:
    // The first binding is for `objectText`; with `current` (the value the
    // result list shows for it) its type and value start from that value.
    SetValueDialog(QWidget* owner, const mib::MibTree& tree, const QString& objectText,
                   const snmp::Value* current = nullptr);

    // A binding's fields, by their position (0 the first).
    int bindingCount() const { return static_cast<int>(m_rows.size()); }
    QLineEdit* objectField(int binding) const;
    QComboBox* typeField(int binding) const;
    QComboBox* entryField(int binding) const;  // "Text" or "Hex" (OCTET STRING)
    QComboBox* valueField(int binding) const;
    QLabel* problemLabel(int binding) const;

    // Adds a binding with empty fields (what "Add" does).
    void addBinding();

    // The bindings as checked by OK (empty before).
    const std::vector<SetItem>& items() const { return m_items; }

    void accept() override;

private:
    struct Row {
        QGroupBox* box = nullptr;
        QLineEdit* object = nullptr;
        QComboBox* type = nullptr;
        QComboBox* entry = nullptr;
        QComboBox* value = nullptr;
        QLabel* problem = nullptr;
        QString syntaxOf;  // the object text whose syntax the fields show
        mib::ValueSyntax syntax;
    };

    Row& newRow();
    // The object's syntax: type preselected, enumeration labels offered.
    void takeSyntax(Row& row, bool keepValue);
    void updateEntry(Row& row);
    void showProblem(Row& row, const QString& reason);
    // The binding of a row, or the reason it cannot be sent.
    bool check(Row& row, SetItem& item);

    const mib::MibTree& m_tree;
    std::vector<Row> m_rows;
    QVBoxLayout* m_rowsLayout = nullptr;
    QPushButton* m_add = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    std::vector<SetItem> m_items;
};

}  // namespace orv
