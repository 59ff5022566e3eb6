/*
 * Lets the user type one or more bindings and turns them into SetItems that can be sent. Each
 * binding is a Row of widgets kept in m_rows, with the MIB syntax last looked up for its object
 * text. Edits run through signal handlers: a new object goes to takeSyntax, a new type to
 * updateEntry, and a change in a field clears the problem shown. OK runs check on the rows and
 * fills m_items when they all pass. MIB lookups here do not wait for a load, so a missing syntax
 * is a normal case.
 */
#include "set/SetValueDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "mib/MibTree.h"
#include "render/Render.h"
#include "set/SetEntry.h"
#include "widgets/ChoiceBox.h"
#include "widgets/InputBox.h"
#include "widgets/WindowUtil.h"

namespace orv {

namespace {

const QString kNoType = QStringLiteral("(choose)");

// Index 0 is the "(choose)" line and -1 means no selection; both give an empty name, which the
// callers take as no type chosen.
QString typeNameOf(const QComboBox* type) {
    return type->currentIndex() <= 0 ? QString() : type->currentText();
}

}  // namespace

SetValueDialog::SetValueDialog(QWidget* owner, const mib::MibTree& tree, const QString& objectText,
                               const snmp::Value* current)
    : QDialog(owner), m_tree(tree) {
    setObjectName(QStringLiteral("SetValueForm"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Set Value"));
    setFont(windowFont());

    m_rowsLayout = new QVBoxLayout;
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    m_buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    m_add = m_buttons->addButton(QStringLiteral("&Add"), QDialogButtonBox::ActionRole);
    m_add->setObjectName(QStringLiteral("btnAdd"));
    m_add->setToolTip(QStringLiteral("Another object to set in the same request."));
    m_add->setAccessibleDescription(m_add->toolTip());
    connect(m_add, &QPushButton::clicked, this, [this] { addBinding(); });
    // Connected to this class's accept, which checks the rows and may leave the dialog open, while
    // Cancel closes it without a check.
    connect(m_buttons, &QDialogButtonBox::accepted, this, &SetValueDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_rowsLayout);
    layout->addStretch(1);
    layout->addWidget(m_buttons);

    // The reference points into m_rows and holds as long as no other row is added, which is the
    // case to the end of the constructor.
    Row& first = newRow();
    first.object->setText(objectText.trimmed());
    takeSyntax(first, false);
    if (current) {
        const SetEntry entry = entryOf(*current, first.syntax);
        // The type of the current value is a fallback, used when the MIB gave none.
        if (!entry.typeName.isEmpty() && typeNameOf(first.type).isEmpty()) {
            first.type->setCurrentText(entry.typeName);
        }
        // The value is taken over when its type is the one now chosen. If the MIB says OCTET
        // STRING but the current value is a TimeTicks, the type stays OCTET STRING and the value
        // field stays empty.
        if (!entry.typeName.isEmpty() && entry.typeName == typeNameOf(first.type)) {
            first.entry->setCurrentIndex(entry.hex ? 1 : 0);
            first.value->setEditText(entry.text);
        }
    }
    updateEntry(first);
    first.problem->clear();
    first.problem->hide();
    (first.object->text().isEmpty() ? static_cast<QWidget*>(first.object) : first.value)
        ->setFocus();
}

// Builds the widgets, stores the row and then connects the signals. The reference returned is
// valid until the next call, since push_back may move the rows.
SetValueDialog::Row& SetValueDialog::newRow() {
    const int number = static_cast<int>(m_rows.size()) + 1;
    Row row;
    row.box = new QGroupBox(QStringLiteral("Binding %1").arg(number), this);
    row.box->setObjectName(QStringLiteral("grpBinding%1").arg(number));
    row.object = new QLineEdit(row.box);
    row.object->setObjectName(QStringLiteral("edtObject"));
    row.object->setPlaceholderText(QStringLiteral("sysContact.0 or .1.3.6.1.2.1.1.4.0"));
    auto* type = new ChoiceBox(row.box);
    type->setObjectName(QStringLiteral("cboType"));
    type->addItem(kNoType);
    type->addItems(setTypeNames());
    row.type = type;
    auto* entry = new ChoiceBox(row.box);
    entry->setObjectName(QStringLiteral("cboEntry"));
    // The order matters: index 1 is read as hex in check and set as hex in updateEntry and the
    // constructor.
    entry->addItems({QStringLiteral("Text"), QStringLiteral("Hex")});
    entry->setToolTip(
        QStringLiteral("An OCTET STRING typed as text (or in the form of its DISPLAY-HINT, "
                       "such as a MAC address), or as hex bytes: 00 1a 2b, 00:1a:2b, 001a2b."));
    row.entry = entry;
    auto* value = new InputBox(row.box);
    value->setObjectName(QStringLiteral("cboValue"));
    value->setEditable(true);
    // Enter must not add typed text to the list of labels, and without a completer the text stays
    // as typed instead of being completed to a label.
    value->setInsertPolicy(QComboBox::NoInsert);
    value->setCompleter(nullptr);
    value->setMinimumWidth(260);
    row.value = value;
    row.problem = new QLabel(row.box);
    row.problem->setObjectName(QStringLiteral("lblProblem"));
    row.problem->setWordWrap(true);
    row.problem->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPalette warn = row.problem->palette();
    warn.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x20));
    row.problem->setPalette(warn);
    row.problem->hide();

    auto* form = new QFormLayout(row.box);
    auto label = [&row](const char* name, const QString& caption, QWidget* field) {
        auto* l = new QLabel(caption, row.box);
        l->setObjectName(QLatin1String(name));
        nameByLabel(l, field);
        return l;
    };
    form->addRow(label("lblObject", QStringLiteral("&Object:"), row.object), row.object);
    auto* typeLine = new QHBoxLayout;
    typeLine->addWidget(row.type, 1);
    typeLine->addWidget(label("lblEntry", QStringLiteral("E&ntry:"), row.entry));
    typeLine->addWidget(row.entry);
    form->addRow(label("lblType", QStringLiteral("&Type:"), row.type), typeLine);
    form->addRow(label("lblValue", QStringLiteral("&Value:"), row.value), row.value);
    // The line edit inside the combo box is a widget of its own, so it gets the accessible name as
    // well.
    row.value->lineEdit()->setAccessibleName(row.value->accessibleName());
    form->addRow(row.problem);
    m_rowsLayout->addWidget(row.box);
    m_rows.push_back(row);

    // The fields of this binding, found again by its position: the vector
    // may move its rows.
    const std::size_t at = m_rows.size() - 1;
    // editingFinished also comes when the field is left unchanged. Comparing with syntaxOf avoids
    // a new lookup then, which would rebuild the value list for nothing.
    connect(row.object, &QLineEdit::editingFinished, this, [this, at] {
        Row& r = m_rows[at];
        if (r.object->text().trimmed() != r.syntaxOf) {
            takeSyntax(r, true);
        }
    });
    // textEdited reports typing by the user, not setText, so filling the field from code does not
    // come through here.
    connect(row.object, &QLineEdit::textEdited, this, [this, at] { showProblem(m_rows[at], {}); });
    // Connected after push_back, because the handlers index m_rows. The first addItem above
    // already moves the index from -1 to 0, which would have called them too early.
    connect(row.type, &QComboBox::currentIndexChanged, this, [this, at] {
        updateEntry(m_rows[at]);
        showProblem(m_rows[at], {});
    });
    connect(row.entry, &QComboBox::currentIndexChanged, this,
            [this, at] { showProblem(m_rows[at], {}); });
    connect(row.value, &QComboBox::editTextChanged, this,
            [this, at] { showProblem(m_rows[at], {}); });
    return m_rows.back();
}

void SetValueDialog::addBinding() {
    Row& row = newRow();
    updateEntry(row);
    row.object->setFocus();
}

// at() throws std::out_of_range for a position without a row; a negative one turns into a huge
// index and throws too.
QLineEdit* SetValueDialog::objectField(int binding) const {
    return m_rows.at(static_cast<std::size_t>(binding)).object;
}
QComboBox* SetValueDialog::typeField(int binding) const {
    return m_rows.at(static_cast<std::size_t>(binding)).type;
}
QComboBox* SetValueDialog::entryField(int binding) const {
    return m_rows.at(static_cast<std::size_t>(binding)).entry;
}
QComboBox* SetValueDialog::valueField(int binding) const {
    return m_rows.at(static_cast<std::size_t>(binding)).value;
}
QLabel* SetValueDialog::problemLabel(int binding) const {
    return m_rows.at(static_cast<std::size_t>(binding)).problem;
}

// Brings the type and value fields in line with the object text. The text is noted in syntaxOf
// even if it is not found, so the same text is not looked up again when the field is left.
void SetValueDialog::takeSyntax(Row& row, bool keepValue) {
    const QString text = row.object->text().trimmed();
    row.syntaxOf = text;
    row.syntax = mib::ValueSyntax{};
    snmp::Oid object;
    if (!text.isEmpty() && m_tree.toOid(text.toStdString(), object, false) == mib::Lookup::Known) {
        // Not waiting for a load of the MIB: the user then picks the type.
        m_tree.valueSyntax(object, row.syntax, false);
    }
    // With no syntax, or a type the list does not offer, the type already chosen stays.
    if (row.syntax.type != 0 && setTypeNames().contains(row.syntax.typeName)) {
        row.type->setCurrentText(row.syntax.typeName);
    }
    // Saved first, because clear also empties the edit text. It is put back after the labels are
    // added, since the first item added to an empty combo box becomes its current text.
    const QString typed = row.value->currentText();
    row.value->clear();
    // A BITS value can name several bits at once, so its labels are not offered as single choices;
    // updateEntry puts them in the placeholder.
    if (!row.syntax.bits) {
        for (const auto& [label, number] : row.syntax.labels) {
            row.value->addItem(enumerationText(label, number));
        }
    }
    row.value->setEditText(keepValue ? typed : QString());
    // Called even though a type change does so by signal: the type may be the same as before while
    // the labels differ.
    updateEntry(row);
}

// Adapts the entry field and the placeholder to the chosen type.
void SetValueDialog::updateEntry(Row& row) {
    const QString type = typeNameOf(row.type);
    const bool octets = isOctetType(type);
    // Opaque is typed as hex bytes only.
    if (type == QLatin1String("Opaque")) {
        // The choice is disabled below for Opaque, so it stays at Hex. Changing to OCTET STRING
        // afterwards enables it again, still at Hex.
        row.entry->setCurrentIndex(1);
    }
    row.entry->setEnabled(type == QLatin1String("OCTET STRING"));
    row.entry->setVisible(octets);
    // The label is not kept in Row. Searching inside this row's box finds the right one, though
    // every row uses the same object name.
    if (auto* label = row.box->findChild<QLabel*>(QStringLiteral("lblEntry"))) {
        label->setVisible(octets);
    }
    QString hint;
    // BITS comes before the test for labels because it has labels too: with labels a and b the
    // hint is "names of bits: a b". A type without a case gets an empty hint, which removes the
    // one of the type before.
    if (type == QLatin1String("BITS")) {
        QStringList names;
        for (const auto& [label, number] : row.syntax.labels) {
            names << label;
        }
        hint = names.isEmpty() ? QStringLiteral("bit numbers, as in 0 3")
                               : QStringLiteral("names of bits: ") + names.join(QLatin1Char(' '));
    } else if (!row.syntax.labels.empty()) {
        hint = QStringLiteral("a label or its number");
    } else if (type == QLatin1String("IpAddress")) {
        hint = QStringLiteral("192.0.2.1");
    } else if (type == QLatin1String("OBJECT IDENTIFIER")) {
        hint = QStringLiteral(".1.3.6.1.4.1 or a MIB name");
    } else if (type == QLatin1String("TimeTicks")) {
        hint = QStringLiteral("hundredths of a second");
    }
    row.value->lineEdit()->setPlaceholderText(hint);
}

// Handlers call this with an empty reason at each edit, so an unchanged text returns at once. The
// reason also goes to the value field's accessible description, where a screen reader can find it.
void SetValueDialog::showProblem(Row& row, const QString& reason) {
    if (row.problem->text() == reason) {
        return;
    }
    row.problem->setText(reason);
    row.problem->setVisible(!reason.isEmpty());
    row.value->setAccessibleDescription(reason);
    row.value->lineEdit()->setAccessibleDescription(reason);
}

// Tests the object first, then the value against it, and stops at the first problem with the focus
// in the field to correct. A refused item may be half filled; accept then drops the whole list.
bool SetValueDialog::check(Row& row, SetItem& item) {
    const QString text = row.object->text().trimmed();
    snmp::Oid object;
    if (text.isEmpty()) {
        showProblem(row, QStringLiteral("Type the object: a MIB name or an OID."));
        row.object->setFocus();
        return false;
    }
    // The UI thread does not wait for a MIB load under way.
    const mib::Lookup found = m_tree.toOid(text.toStdString(), object, false);
    if (found != mib::Lookup::Known) {
        showProblem(row, found == mib::Lookup::Loading
                             ? QStringLiteral("The MIB modules are being loaded: try again when "
                                              "they are loaded.")
                             : QStringLiteral("'%1' is no object: type a MIB name (sysContact.0) "
                                              "or an OID (.1.3.6.1.2.1.1.4.0).")
                                   .arg(text));
        row.object->setFocus();
        return false;
    }
    // The text can differ if it was set from code without editingFinished. This has to come before
    // the entry is put together, since it may change the type.
    if (text != row.syntaxOf) {
        takeSyntax(row, true);
    }
    const SetEntry entry{typeNameOf(row.type), row.entry->currentIndex() == 1,
                         row.value->currentText()};
    QString reason;
    if (!readSetEntry(m_tree, object, entry, item.value, reason, false)) {
        showProblem(row, reason);
        (entry.typeName.isEmpty() ? static_cast<QWidget*>(row.type) : row.value)->setFocus();
        return false;
    }
    item.object = object;
    std::string name;
    item.name = m_tree.nameOf(object, name, false) == mib::Lookup::Known
                    ? QString::fromStdString(name)
                    : oidText(object);
    // Made from the value as read, not from the typed text, so the confirmation shows what will be
    // sent.
    item.valueText = describeValue(item.value, row.syntax);
    showProblem(row, QString());
    return true;
}

void SetValueDialog::accept() {
    // Every binding is checked, the last first, so that the focus ends in
    // the first field refused.
    std::vector<SetItem> items(m_rows.size());
    bool ok = true;
    for (std::size_t i = m_rows.size(); i-- > 0;) {
        // check stands before the && so that it runs even after a refusal. With rows 0 and 2
        // refused out of three, the focus goes to row 2 and then ends in row 0.
        ok = check(m_rows[i], items[i]) && ok;
    }
    if (!ok) {
        return;
    }
    // Stored once no row is refused, in the order of the rows; until then items returns the list
    // as it was.
    m_items = std::move(items);
    QDialog::accept();
}

}  // namespace orv
