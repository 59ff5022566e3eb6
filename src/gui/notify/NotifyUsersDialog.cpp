/*
 * Edits its own list of SNMPv3 users through one set of fields shared by all of them. m_users and
 * the list widget run in parallel, entry i of one belonging to row i of the other, and m_row tells
 * whose values the fields hold. When the row changes, keepFields() writes the fields back before
 * showUser() loads the new user; adding and removing set m_row to -1 in between, so that nothing
 * is written to the wrong user. accept() writes back once more, checks the users in list order and
 * lets m_keeper store them, which can refuse and so keep the dialog open.
 */
#include "notify/NotifyUsersDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "Strings.h"
#include "widgets/ChoiceBox.h"
#include "widgets/WindowUtil.h"

namespace orv {

namespace {

// The protocol boxes: "None" first, then each protocol by its stored name.
constexpr snmp::AuthProtocol kAuthProtocols[] = {
    snmp::AuthProtocol::Md5,    snmp::AuthProtocol::Sha,    snmp::AuthProtocol::Sha224,
    snmp::AuthProtocol::Sha256, snmp::AuthProtocol::Sha384, snmp::AuthProtocol::Sha512};
// The order of both arrays is the order of the boxes, moved by one for "None": Aes is entry 1 here
// and index 2 in its box. keepFields() goes back from index to entry, so the boxes must be filled
// from these arrays and nothing else.
constexpr snmp::PrivProtocol kPrivProtocols[] = {snmp::PrivProtocol::Des, snmp::PrivProtocol::Aes,
                                                 snmp::PrivProtocol::Aes192,
                                                 snmp::PrivProtocol::Aes256};

// Joins with a comma and a space, a form that engineIdsFromText() takes apart again by splitting
// at the commas and trimming each part.
QString engineIdsText(const std::vector<std::string>& engineIds) {
    QStringList texts;
    for (const std::string& id : engineIds) {
        texts << QStringLiteral("0x") + QString::fromStdString(notify::engineIdToHex(id));
    }
    return texts.join(QStringLiteral(", "));
}

// The engine IDs of the text (separated by commas); false when one is none.
bool engineIdsFromText(const QString& text, std::vector<std::string>& engineIds) {
    // Empty and blank parts are skipped, so "a, ,b," is read as the two parts "a" and "b", and an
    // empty text gives no engine IDs and true. On false the list holds the IDs read before the bad
    // one, and the caller should not use it.
    engineIds.clear();
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (part.trimmed().isEmpty()) {
            continue;
        }
        std::string id;
        if (!notify::engineIdFromHex(part.trimmed().toStdString(), id)) {
            return false;
        }
        engineIds.push_back(std::move(id));
    }
    return true;
}

// UTF-8 decides the length: four letters "ä" make a secret of 8 bytes, and the shortest length in
// problemOf() is compared with that size, not with the number of characters.
snmp::Secret secretOf(const QLineEdit* field) {
    const QByteArray bytes = field->text().toUtf8();
    return snmp::Secret(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

// Fills the list before connecting it and chooses the first row after that, so the choice itself
// loads the fields through currentRowChanged. The users are the dialog's own copy; cancelling
// leaves the caller's as they were.
NotifyUsersDialog::NotifyUsersDialog(QWidget* owner, std::vector<notify::TrapUser> users,
                                     bool learnEngineIds, bool rememberPassphrases,
                                     const QString& keyringProblem)
    : QDialog(owner), m_users(std::move(users)) {
    setObjectName(QStringLiteral("NotifyUsersForm"));
    setWindowTitle(QStringLiteral("SNMPv3 Users"));
    setFont(windowFont());

    auto* listLabel = new QLabel(QStringLiteral("U&sers:"), this);
    listLabel->setObjectName(QStringLiteral("lblUsers"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstUsers"));
    nameByLabel(listLabel, m_list);
    // The names are short: the width goes to the fields.
    m_list->setMaximumWidth(m_list->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 14);
    m_addButton = new QPushButton(QStringLiteral("&Add"), this);
    m_addButton->setObjectName(QStringLiteral("btnAddUser"));
    // Off for this button and Remove, so that Enter in a field goes to the dialog's default button
    // and does not add or remove a user.
    m_addButton->setAutoDefault(false);
    m_removeButton = new QPushButton(QStringLiteral("&Remove"), this);
    m_removeButton->setObjectName(QStringLiteral("btnRemoveUser"));
    m_removeButton->setAutoDefault(false);

    auto* form = new QFormLayout;
    const auto addRow = [this, form](const char* name, const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption, this);
        label->setObjectName(QLatin1String(name));
        nameByLabel(label, field);
        form->addRow(label, field);
    };
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edtUser"));
    addRow("lblUser", QStringLiteral("&User:"), m_name);
    m_authProtocol = new ChoiceBox(this);
    m_authProtocol->setObjectName(QStringLiteral("cboAuthProtocol"));
    m_authProtocol->addItem(QStringLiteral("None"));
    for (snmp::AuthProtocol p : kAuthProtocols) {
        m_authProtocol->addItem(QString::fromLatin1(snmp::authProtocolName(p)));
    }
    addRow("lblAuthProtocol", QStringLiteral("Au&thentication protocol:"), m_authProtocol);
    m_authPassphrase = new QLineEdit(this);
    m_authPassphrase->setObjectName(QStringLiteral("edtAuthPassphrase"));
    m_authPassphrase->setEchoMode(QLineEdit::Password);
    addRow("lblAuthPassphrase", QStringLiteral("Authentication &passphrase:"), m_authPassphrase);
    m_privProtocol = new ChoiceBox(this);
    m_privProtocol->setObjectName(QStringLiteral("cboPrivProtocol"));
    m_privProtocol->addItem(QStringLiteral("None"));
    for (snmp::PrivProtocol p : kPrivProtocols) {
        m_privProtocol->addItem(QString::fromLatin1(snmp::privProtocolName(p)));
    }
    addRow("lblPrivProtocol", QStringLiteral("Pri&vacy protocol:"), m_privProtocol);
    m_privPassphrase = new QLineEdit(this);
    m_privPassphrase->setObjectName(QStringLiteral("edtPrivPassphrase"));
    m_privPassphrase->setEchoMode(QLineEdit::Password);
    addRow("lblPrivPassphrase", QStringLiteral("Privac&y passphrase:"), m_privPassphrase);
    m_engineIds = new QLineEdit(this);
    m_engineIds->setObjectName(QStringLiteral("edtEngineId"));
    m_engineIds->setPlaceholderText(QStringLiteral("hex, such as 0x80001f8880...; commas between"));
    // Wide enough for its hint.
    m_engineIds->setMinimumWidth(
        m_engineIds->fontMetrics().horizontalAdvance(m_engineIds->placeholderText()) + 16);
    addRow("lblEngineId", QStringLiteral("&Engine ID:"), m_engineIds);
    m_learn = new QCheckBox(QStringLiteral("&Learn engine IDs from first traps"), this);
    m_learn->setObjectName(QStringLiteral("chkLearnEngineIds"));
    m_learn->setChecked(learnEngineIds);
    m_remember = new QCheckBox(QStringLiteral("Re&member passphrases"), this);
    m_remember->setObjectName(QStringLiteral("chkRemember"));
    m_remember->setAccessibleName(accessibleCaption(m_remember->text()));
    m_remember->setToolTip(
        QStringLiteral("Keep the passphrases in the desktop's keyring (Secret Service); "
                       "otherwise they are kept until Orvane exits."));
    m_keyringNote = new QLabel(this);
    m_keyringNote->setObjectName(QStringLiteral("lblKeyring"));
    m_keyringNote->setWordWrap(true);
    m_keyringNote->setTextFormat(Qt::PlainText);
    m_remember->setChecked(rememberPassphrases);
    if (keyringProblem.isEmpty()) {
        m_keyringNote->setVisible(false);
    } else {
        // Unticking stays possible while they are remembered.
        m_remember->setEnabled(rememberPassphrases);
        m_keyringNote->setText(QStringLiteral("Passphrases are kept until Orvane exits: ") +
                               keyringProblem);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("btnsUsers"));

    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(m_addButton);
    listButtons->addWidget(m_removeButton);
    auto* left = new QVBoxLayout;
    left->addWidget(listLabel);
    left->addWidget(m_list, 1);
    left->addLayout(listButtons);
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addLayout(form, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(m_learn);
    layout->addWidget(m_remember);
    layout->addWidget(m_keyringNote);
    layout->addWidget(buttons);

    for (const notify::TrapUser& user : m_users) {
        m_list->addItem(QString::fromStdString(user.credentials.securityName));
    }
    // keepFields() has to come first: it needs the old m_row, and showUser() moves m_row and
    // empties the passphrase fields, which would lose a passphrase just typed.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        keepFields();
        showUser(row);
    });
    // textEdited comes from typing only, not from the setText() in showUser(), so loading a user
    // does not rewrite its list entry. With no user shown, item() gives null and the text goes
    // nowhere.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (QListWidgetItem* item = m_list->item(m_row)) {
            item->setText(text);
        }
    });
    connect(m_authProtocol, &QComboBox::currentIndexChanged, this, [this] { updateEnabling(); });
    connect(m_privProtocol, &QComboBox::currentIndexChanged, this, [this] { updateEnabling(); });
    connect(m_addButton, &QPushButton::clicked, this, [this] { addUser(); });
    connect(m_removeButton, &QPushButton::clicked, this, [this] { removeUser(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // With no users the dialog starts with a fresh entry to fill in. OK is refused until that
    // entry is complete or removed.
    if (m_users.empty()) {
        addUser();
    } else {
        m_list->setCurrentRow(0);
    }
    resize(700, 340);
}

bool NotifyUsersDialog::learnEngineIds() const {
    return m_learn->isChecked();
}

bool NotifyUsersDialog::rememberPassphrases() const {
    return m_remember->isChecked();
}

// Loads one user into the fields and makes it the one that keepFields() writes to. It does not
// save what the fields held, so callers do that first or set m_row to -1. A row without a user,
// such as the -1 of an empty list, empties the text fields and disables the controls.
void NotifyUsersDialog::showUser(int row) {
    m_row = row;
    const bool has = row >= 0 && static_cast<std::size_t>(row) < m_users.size();
    m_authPassphrase->clear();
    m_privPassphrase->clear();
    if (!has) {
        m_name->clear();
        m_engineIds->clear();
        updateEnabling();
        return;
    }
    const snmp::SessionOptions& c = m_users[static_cast<std::size_t>(row)].credentials;
    m_name->setText(QString::fromStdString(c.securityName));
    // The level alone decides what the boxes show. A protocol still stored under a lower level is
    // not displayed, and its box stands at "None".
    const bool auth = c.securityLevel != snmp::SecurityLevel::NoAuthNoPriv;
    const bool priv = c.securityLevel == snmp::SecurityLevel::AuthPriv;
    // Looked up by name. A name that is not in the box gives -1, which keepFields() and
    // updateEnabling() treat like "None" because they test for an index above 0.
    m_authProtocol->setCurrentIndex(
        auth ? m_authProtocol->findText(QString::fromLatin1(snmp::authProtocolName(c.authProtocol)))
             : 0);
    m_privProtocol->setCurrentIndex(
        priv ? m_privProtocol->findText(QString::fromLatin1(snmp::privProtocolName(c.privProtocol)))
             : 0);
    // A known passphrase is never shown; an empty field keeps it.
    const QString kept = QStringLiteral("(unchanged)");
    m_authPassphrase->setPlaceholderText(c.authPassphrase.empty() ? QString() : kept);
    m_privPassphrase->setPlaceholderText(c.privPassphrase.empty() ? QString() : kept);
    m_engineIds->setText(engineIdsText(m_users[static_cast<std::size_t>(row)].engineIds));
    updateEnabling();
}

// Writes the fields into the user of m_row and does nothing when there is none, which is what -1
// is for. It does not refuse input: bad values are stored in a form that problemOf() recognises,
// so the user can move between rows with entries half done.
void NotifyUsersDialog::keepFields() {
    if (m_row < 0 || static_cast<std::size_t>(m_row) >= m_users.size()) {
        return;
    }
    notify::TrapUser& user = m_users[static_cast<std::size_t>(m_row)];
    snmp::SessionOptions& c = user.credentials;
    c.version = snmp::Version::V3;
    c.securityName = m_name->text().trimmed().toStdString();
    const int auth = m_authProtocol->currentIndex();
    const int priv = m_privProtocol->currentIndex();
    // Both boxes make one level: authentication 0 gives NoAuthNoPriv whatever privacy says,
    // authentication 4 with privacy 0 gives AuthNoPriv, and 4 with 2 gives AuthPriv.
    c.securityLevel = auth <= 0   ? snmp::SecurityLevel::NoAuthNoPriv
                      : priv <= 0 ? snmp::SecurityLevel::AuthNoPriv
                                  : snmp::SecurityLevel::AuthPriv;
    if (auth > 0) {
        // Minus one for the "None" at index 0: index 4 is kAuthProtocols[3], Sha256. The test for
        // an index above 0 keeps the subscript from becoming negative; with "None" the former
        // protocol stays stored.
        c.authProtocol = kAuthProtocols[auth - 1];
    }
    if (priv > 0) {
        c.privProtocol = kPrivProtocols[priv - 1];
    }
    // An empty field stands for "no change" and must not overwrite the stored passphrase, because
    // showUser() leaves the field empty even when there is one.
    if (!m_authPassphrase->text().isEmpty()) {
        c.authPassphrase = secretOf(m_authPassphrase);
    }
    if (!m_privPassphrase->text().isEmpty()) {
        c.privPassphrase = secretOf(m_privPassphrase);
    }
    // Privacy without authentication is kept as typed, for accept() to refuse.
    if (auth <= 0 && priv > 0) {
        // AuthPriv makes problemOf() look for an authentication passphrase, and the cleared one is
        // what it then reports, with the hint that privacy needs authentication. Without the
        // clear() a passphrase stored earlier would let the pair through.
        c.securityLevel = snmp::SecurityLevel::AuthPriv;
        c.authPassphrase.clear();
    }
    // Parsed into a list of its own, so the IDs read before a bad one do not reach the user's
    // entry.
    std::vector<std::string> ids;
    if (engineIdsFromText(m_engineIds->text(), ids)) {
        user.engineIds = std::move(ids);
    } else {
        // Marked as bad: an engine ID of no bytes, which accept() refuses.
        user.engineIds = {std::string()};
    }
}

// The fields are saved before m_row is given up, or the edits to the user shown so far would be
// lost. The entry goes into m_users before its list row is chosen, since choosing it calls
// showUser(): with two users there, the new one is entry 2 and row 2 is loaded from it.
void NotifyUsersDialog::addUser() {
    keepFields();
    notify::TrapUser user;
    user.credentials.version = snmp::Version::V3;
    // The new user starts at the highest level, so both passphrases are asked for unless the
    // protocols are changed.
    user.credentials.securityLevel = snmp::SecurityLevel::AuthPriv;
    user.credentials.authProtocol = snmp::AuthProtocol::Sha256;
    user.credentials.privProtocol = snmp::PrivProtocol::Aes;
    m_users.push_back(std::move(user));
    m_row = -1;  // the new row's fields are not to be taken into the old one
    m_list->addItem(QString());
    m_list->setCurrentRow(m_list->count() - 1);
    m_name->setFocus();
}

void NotifyUsersDialog::removeUser() {
    const int row = m_row;
    if (row < 0 || static_cast<std::size_t>(row) >= m_users.size()) {
        return;
    }
    // Taking the item changes the current row, and the handler then calls keepFields(). With -1 it
    // returns at once; with the old number it would write the removed user's fields into the one
    // that moved up to its place.
    m_row = -1;
    m_users.erase(m_users.begin() + row);
    delete m_list->takeItem(row);
    // The signal sent during takeItem() can carry a row number from before the removal. With row 0
    // of two removed, it may name row 1 although the remaining user is now at 0, so the fields are
    // loaded again from the final row.
    showUser(m_list->currentRow());
}

// Works from m_row and the two boxes, so showUser() calls it after setting them. A passphrase can
// be typed only when its protocol is not "None"; the privacy box stays usable without
// authentication, a pair that accept() refuses.
void NotifyUsersDialog::updateEnabling() {
    const bool has = m_row >= 0;
    const bool auth = m_authProtocol->currentIndex() > 0;
    const bool priv = m_privProtocol->currentIndex() > 0;
    for (QWidget* field :
         {static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_authProtocol),
          static_cast<QWidget*>(m_privProtocol), static_cast<QWidget*>(m_engineIds)}) {
        field->setEnabled(has);
    }
    m_authPassphrase->setEnabled(has && auth);
    m_privPassphrase->setEnabled(has && priv);
    m_removeButton->setEnabled(has);
}

// Gives the first problem of one user as a text for the message box, or an empty text if there is
// none. The name is checked first because the later messages quote it. It reads m_users and not
// the fields, so keepFields() has to run before it.
QString NotifyUsersDialog::problemOf(std::size_t index) const {
    const notify::TrapUser& user = m_users[index];
    const snmp::SessionOptions& c = user.credentials;
    const QString name = QString::fromStdString(c.securityName);
    if (name.isEmpty()) {
        return QStringLiteral("Type the name of the user.");
    }
    if (name.contains(QLatin1Char('\t'))) {
        return QStringLiteral("The user name %1 holds a tab.").arg(name);
    }
    // Compares with earlier entries only, so a pair is reported once and at its later entry: with
    // the same name at 0 and 2, entry 0 passes and entry 2 is named.
    for (std::size_t i = 0; i < index; ++i) {
        if (m_users[i].credentials.securityName == c.securityName) {
            return QStringLiteral("The user %1 is there twice.").arg(name);
        }
    }
    const bool auth = c.securityLevel != snmp::SecurityLevel::NoAuthNoPriv;
    const bool priv = c.securityLevel == snmp::SecurityLevel::AuthPriv;
    // An empty passphrase is also too short, so one comparison finds both cases and the text tells
    // them apart. The messages have the 8 written out; a change of snmp::kMinPassphraseLength
    // means changing them too.
    if (auth && c.authPassphrase.size() < snmp::kMinPassphraseLength) {
        return c.authPassphrase.empty()
                   ? QStringLiteral(
                         "Type the authentication passphrase of %1 (privacy needs "
                         "authentication).")
                         .arg(name)
                   : QStringLiteral("The authentication passphrase of %1 is shorter than 8 bytes.")
                         .arg(name);
    }
    if (priv && c.privPassphrase.size() < snmp::kMinPassphraseLength) {
        return c.privPassphrase.empty()
                   ? QStringLiteral("Type the privacy passphrase of %1.").arg(name)
                   : QStringLiteral("The privacy passphrase of %1 is shorter than 8 bytes.")
                         .arg(name);
    }
    for (const std::string& id : user.engineIds) {
        // The mark that keepFields() leaves when the text could not be read as engine IDs. A user
        // with no engine IDs at all has an empty list and passes.
        if (id.empty()) {
            return QStringLiteral("An engine ID of %1 is not hex of 5 to 32 bytes.").arg(name);
        }
    }
    return {};
}

// Overrides the slot that the OK button calls. Closing depends on two steps in this order: each
// user must pass problemOf(), and then the keeper must succeed, so it is not given users that
// failed the checks.
void NotifyUsersDialog::accept() {
    keepFields();
    for (std::size_t i = 0; i < m_users.size(); ++i) {
        const QString problem = problemOf(i);
        if (!problem.isEmpty()) {
            // Goes to the user in question before the message appears. If that is another row, the
            // handler saves and reloads the fields; keepFields() has already run, so nothing typed
            // for the present user is lost.
            m_list->setCurrentRow(static_cast<int>(i));
            QMessageBox::warning(this, str::appTitle(), problem);
            return;
        }
    }
    QString error;
    // Without a keeper the dialog simply closes as accepted. A keeper that returns false leaves it
    // open with the input in place, and its error becomes the second text of the box. The main
    // text depends on the tick: stored if passphrases are to be remembered, removed if not.
    if (m_keeper && !m_keeper(*this, &error)) {
        QMessageBox box(QMessageBox::Warning, str::appTitle(),
                        rememberPassphrases()
                            ? QStringLiteral("The passphrases could not be stored in the keyring.")
                            : QStringLiteral("The passphrases could not be removed from the "
                                             "keyring."),
                        QMessageBox::Ok, this);
        box.setInformativeText(error);
        box.exec();
        return;
    }
    QDialog::accept();
}

}  // namespace orv
