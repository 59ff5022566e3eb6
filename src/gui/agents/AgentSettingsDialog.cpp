/*
 * Edits the SNMP version, SNMPv3 security and write community of one agent and stores them on OK.
 * The constructor fills the fields from the settings store and from passphrases in memory or, for
 * a remembering agent, in the keyring. A change of version or security level runs
 * updateEnabling(), which disables what that choice doesn't use. OK goes through accept():
 * problem() checks the passphrases, then save() updates the keyring, the passphrases in memory and
 * the stored settings, in that order. A refusal by either leaves the dialog open with what was
 * typed.
 */
#include "agents/AgentSettingsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <optional>

#include "agents/PassphraseStore.h"
#include "snmp/ReadAhead.h"
#include "store/RegStore.h"
#include "widgets/ChoiceBox.h"
#include "widgets/WindowUtil.h"

namespace orv {

namespace {

using snmp::AuthProtocol;
using snmp::PrivProtocol;
using snmp::SecurityLevel;
using snmp::Version;

// The items' order matters: indexOf() and valueAt() take an item's position as its value.
QComboBox* newChoice(QWidget* parent, const char* name, const QStringList& items) {
    auto* box = new ChoiceBox(parent);
    box->setObjectName(QLatin1String(name));
    box->addItems(items);
    return box;
}

QLineEdit* newEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

// A passphrase field: never shows what is typed, offers no copy, and keeps
// no history of its own.
QLineEdit* newPassphraseEdit(QWidget* parent, const char* name) {
    QLineEdit* edit = newEdit(parent, name);
    edit->setEchoMode(QLineEdit::Password);
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    return edit;
}

// The combo box index of a value of one of the enumerations numbered from 1.
template <typename E>
int indexOf(E value) {
    return static_cast<int>(value) - 1;
}
template <typename E>
E valueAt(const QComboBox* box) {
    // The reverse of indexOf(): index 1 gives the value 2. The box needs a selected item, since
    // index -1 would give 0, which is below the first value.
    return static_cast<E>(box->currentIndex() + 1);
}

// Lists the names of the values 1 to count in order, so that the name of value 1 lands at index 0,
// as indexOf() expects. The count must match the enumeration: a smaller one leaves its last values
// without an item.
template <typename E>
QStringList names(const char* (*name)(E), int count) {
    QStringList out;
    for (int i = 1; i <= count; ++i) {
        out << QString::fromLatin1(name(static_cast<E>(i)));
    }
    return out;
}

// Makes a Secret of the field's text as UTF-8, so its size counts bytes, not characters. The byte
// array in between is overwritten with zeros before it is freed; the field keeps its own text
// until accept() clears it.
snmp::Secret secretOf(const QLineEdit* edit) {
    QByteArray bytes = edit->text().toUtf8();
    snmp::Secret secret(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    bytes.fill('\0');
    return secret;
}

}  // namespace

AgentSettingsDialog::AgentSettingsDialog(QWidget* owner, const QString& agentText, RegStore& store,
                                         PassphraseStore& passphrases)
    : QDialog(owner), m_agentText(agentText), m_store(store), m_passphrases(passphrases) {
    setObjectName(QStringLiteral("AgentSettingsForm"));
    // A dialog frame: a title, the system menu and Close; nothing to
    // minimize or maximize.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Agent Settings - %1").arg(agentText));
    setFont(windowFont());
    setSizeGripEnabled(false);

    // The numbers passed here and below are how many values each enumeration offers. A value added
    // to one of them shows up in its box only when its number is raised too.
    m_version = newChoice(this, "cboVersion", names(&snmp::versionName, 3));
    m_securityLevel = newChoice(this, "cboSecurityLevel", names(&snmp::securityLevelName, 3));
    m_authProtocol = newChoice(this, "cboAuthProtocol", names(&snmp::authProtocolName, 6));
    m_authPassphrase = newPassphraseEdit(this, "edtAuthPassphrase");
    m_privProtocol = newChoice(this, "cboPrivProtocol", names(&snmp::privProtocolName, 4));
    m_privPassphrase = newPassphraseEdit(this, "edtPrivPassphrase");
    m_contextName = newEdit(this, "edtContextName");
    m_maxRepetitions = new QSpinBox(this);
    m_maxRepetitions->setObjectName(QStringLiteral("edtMaxRepetitions"));
    m_maxRepetitions->setRange(0, snmp::ReadAhead::kMaxRepetitions);
    // A spin box shows this text in place of its minimum, here 0; value() still returns 0.
    m_maxRepetitions->setSpecialValueText(QStringLiteral("0 (GetNext only)"));
    m_writeCommunity = newPassphraseEdit(this, "edtWriteCommunity");
    m_writeCommunity->setPlaceholderText(QStringLiteral("(the Community box's text)"));
    m_writeCommunity->setToolTip(
        QStringLiteral("The community of Sets to a v1 or v2c agent; kept as the passphrases "
                       "are, never in the settings file."));
    m_readOnly = new QCheckBox(QStringLiteral("Read &only"), this);
    m_readOnly->setObjectName(QStringLiteral("chkReadOnly"));
    m_readOnly->setAccessibleName(accessibleCaption(m_readOnly->text()));
    m_readOnly->setToolTip(QStringLiteral("No value is set on this agent: Set is disabled."));
    m_remember = new QCheckBox(QStringLiteral("Re&member passphrases"), this);
    m_remember->setObjectName(QStringLiteral("chkRemember"));
    m_remember->setAccessibleName(accessibleCaption(m_remember->text()));
    m_remember->setToolTip(
        QStringLiteral("Keep the passphrases in the desktop's keyring (Secret Service); "
                       "otherwise they are kept until Orvane exits."));
    m_keyringNote = new QLabel(this);
    m_keyringNote->setObjectName(QStringLiteral("lblKeyring"));
    m_keyringNote->setWordWrap(true);
    // Shown further down only when the keyring can't be used.
    m_keyringNote->setVisible(false);

    auto* form = new QFormLayout;
    // Each label gets a name of its own and is tied to its field before both go into the form as
    // one row. The check boxes below carry their own text and are added without it.
    auto addRow = [this, form](const char* name, const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption, this);
        label->setObjectName(QLatin1String(name));
        nameByLabel(label, field);
        form->addRow(label, field);
    };
    addRow("lblVersion", QStringLiteral("&Version:"), m_version);
    addRow("lblSecurityLevel", QStringLiteral("Security &level:"), m_securityLevel);
    addRow("lblAuthProtocol", QStringLiteral("&Authentication protocol:"), m_authProtocol);
    addRow("lblAuthPassphrase", QStringLiteral("Authentication &passphrase:"), m_authPassphrase);
    addRow("lblPrivProtocol", QStringLiteral("P&rivacy protocol:"), m_privProtocol);
    addRow("lblPrivPassphrase", QStringLiteral("Privacy pass&phrase:"), m_privPassphrase);
    addRow("lblContextName", QStringLiteral("&Context name:"), m_contextName);
    addRow("lblMaxRepetitions", QStringLiteral("Ma&x repetitions:"), m_maxRepetitions);
    addRow("lblWriteCommunity", QStringLiteral("&Write community:"), m_writeCommunity);
    form->addRow(m_readOnly);
    form->addRow(m_remember);
    form->addRow(m_keyringNote);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    m_buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    // OK leads to this class's accept(), which can refuse to close; Cancel closes at once and
    // stores nothing.
    connect(m_buttons, &QDialogButtonBox::accepted, this, &AgentSettingsDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_buttons);

    // Kept as it was when the dialog opened: save() compares with it to see whether the keyring
    // has entries to remove.
    m_stored = readAgentSettings(m_store, m_agentText);

    // Whether the keyring can be used, and the passphrases known already:
    // those of this run, or the keyring's when the agent keeps them there.
    // One wait for the keyring in all.
    const PassphraseStore::Step keyringStep(m_passphrases);
    const bool keyring = m_passphrases.keyringAvailable();
    // The reason appears in three places: the note, the check box's tool tip and its description
    // for screen readers. updateEnabling() disables the check box in this case.
    if (!keyring) {
        const QString why = QStringLiteral("Passphrases are kept until Orvane exits: %1")
                                .arg(m_passphrases.keyringProblem());
        m_keyringNote->setText(why);
        m_keyringNote->setVisible(true);
        m_remember->setToolTip(why);
        m_remember->setAccessibleDescription(why);
    }
    // What is in memory goes first, since it may be newer than the keyring's entry. No error text
    // is asked for: when loading brings nothing, the passphrase simply counts as not known.
    if (!m_passphrases.contains(m_agentText) && m_stored.rememberPassphrases && keyring) {
        if (std::optional<PassphraseStore::Passphrases> found =
                m_passphrases.loadFromKeyring(m_agentText, nullptr)) {
            m_passphrases.keep(m_agentText, *found);
        }
    }
    // Fetched only for an agent stored as v1 or v2c, the versions whose Sets use it.
    if (!m_passphrases.hasWriteCommunity(m_agentText) && m_stored.rememberPassphrases &&
        m_stored.version != Version::V3 && keyring) {
        if (std::optional<snmp::Secret> found =
                m_passphrases.loadWriteCommunityFromKeyring(m_agentText, nullptr)) {
            m_passphrases.keepWriteCommunity(m_agentText, *found);
        }
    }
    // The write community is shown (hidden as a passphrase) so that it can
    // be changed or cleared.
    const snmp::Secret write = m_passphrases.writeCommunity(m_agentText);
    m_writeCommunity->setText(
        QString::fromUtf8(write.data(), static_cast<qsizetype>(write.size())));
    const PassphraseStore::Passphrases known = m_passphrases.passphrases(m_agentText);
    // Only whether a passphrase is known is noted, not its text. problem() uses these flags to
    // accept an empty field.
    m_hasAuthPassphrase = !known.authentication.empty();
    m_hasPrivPassphrase = !known.privacy.empty();
    const QString kept = QStringLiteral("(unchanged unless typed)");
    // A known passphrase is never put into its field; the grey text says that leaving it empty
    // keeps the old one.
    if (m_hasAuthPassphrase) {
        m_authPassphrase->setPlaceholderText(kept);
    }
    if (m_hasPrivPassphrase) {
        m_privPassphrase->setPlaceholderText(kept);
    }

    // The fields are filled before the signals are connected, so updateEnabling() runs once on the
    // finished state and not after each step on a half-filled form.
    showSettings(m_stored);
    connect(m_version, &QComboBox::currentIndexChanged, this, [this] { updateEnabling(); });
    connect(m_securityLevel, &QComboBox::currentIndexChanged, this, [this] { updateEnabling(); });
    updateEnabling();
    m_version->setFocus();
}

void AgentSettingsDialog::showSettings(const AgentSettings& settings) {
    m_version->setCurrentIndex(indexOf(settings.version));
    m_securityLevel->setCurrentIndex(indexOf(settings.securityLevel));
    m_authProtocol->setCurrentIndex(indexOf(settings.authProtocol));
    m_privProtocol->setCurrentIndex(indexOf(settings.privProtocol));
    m_contextName->setText(settings.contextName);
    // The spin box holds the value within its range, so a larger stored number appears, and is
    // saved again, as the maximum.
    m_maxRepetitions->setValue(settings.maxRepetitions);
    m_remember->setChecked(settings.rememberPassphrases);
    m_readOnly->setChecked(settings.readOnly);
}

// Reads the whole form, including disabled fields: protocols and context name survive a change to
// v2c and back.
AgentSettings AgentSettingsDialog::settings() const {
    AgentSettings s;
    s.version = valueAt<Version>(m_version);
    s.securityLevel = valueAt<SecurityLevel>(m_securityLevel);
    s.authProtocol = valueAt<AuthProtocol>(m_authProtocol);
    s.privProtocol = valueAt<PrivProtocol>(m_privProtocol);
    s.contextName = m_contextName->text();
    s.maxRepetitions = m_maxRepetitions->value();
    // A disabled check box counts as not checked. Changing a remembering agent to v3 without
    // authentication disables it, so save() then removes the passphrases from the keyring.
    s.rememberPassphrases = m_remember->isEnabled() && m_remember->isChecked();
    s.readOnly = m_readOnly->isChecked();
    return s;
}

// Works from settings(), which also reads whether m_remember is enabled. That part may be out of
// date here, but only the version and the security level are used.
void AgentSettingsDialog::updateEnabling() {
    const AgentSettings s = settings();
    const bool v3 = s.version == Version::V3;
    // Privacy needs authentication too: AuthPriv enables both pairs of fields, authentication
    // without privacy only the first, and NoAuthNoPriv neither. Under v1 and v2c both stay
    // disabled whatever the level says.
    const bool auth = v3 && s.securityLevel != SecurityLevel::NoAuthNoPriv;
    const bool priv = v3 && s.securityLevel == SecurityLevel::AuthPriv;
    m_securityLevel->setEnabled(v3);
    m_authProtocol->setEnabled(auth);
    m_authPassphrase->setEnabled(auth);
    m_privProtocol->setEnabled(priv);
    m_privPassphrase->setEnabled(priv);
    m_contextName->setEnabled(v3);
    // SNMPv1 has no GetBulk.
    m_maxRepetitions->setEnabled(s.version != Version::V1);
    // v1 and v2c: a write community of their own for Sets.
    m_writeCommunity->setEnabled(!v3);
    // Something must be there to remember: a passphrase under v3 with authentication, or the write
    // community under v1 and v2c.
    m_remember->setEnabled((auth || !v3) && m_passphrases.keyringAvailable());
}

// Returns why the form can't be saved, or an empty string when it can. It stops at the first field
// with a problem and puts the cursor there. The write community isn't checked, as the length rule
// is for SNMPv3 passphrases.
QString AgentSettingsDialog::problem() {
    const AgentSettings s = settings();
    if (s.version != Version::V3) {
        return QString();
    }
    // One entry for each passphrase, so both go through the same checks: whether the level uses
    // it, its field, whether one is known already, and the word for the message.
    struct Field {
        bool used;
        QLineEdit* edit;
        bool known;
        const char* name;
    };
    const Field fields[] = {
        {s.securityLevel != SecurityLevel::NoAuthNoPriv, m_authPassphrase, m_hasAuthPassphrase,
         "authentication"},
        {s.securityLevel == SecurityLevel::AuthPriv, m_privPassphrase, m_hasPrivPassphrase,
         "privacy"},
    };
    for (const Field& f : fields) {
        // A passphrase that the level doesn't use can't block OK, even when it is too short.
        if (!f.used) {
            continue;
        }
        // USM counts the bytes of the passphrase, here its UTF-8: "ääää" is
        // long enough, "äää" is not.
        const std::size_t length = secretOf(f.edit).size();
        QString reason;
        // An empty field is a problem only when no passphrase is known. With a known one neither
        // branch applies, and the old one stays.
        if (length == 0 && !f.known) {
            reason = QStringLiteral(
                         "Type the %1 passphrase: %2 needs one of at least %3 "
                         "bytes (UTF-8).")
                         .arg(QLatin1String(f.name),
                              QString::fromLatin1(snmp::securityLevelName(s.securityLevel)))
                         .arg(snmp::kMinPassphraseLength);
        } else if (length > 0 && length < snmp::kMinPassphraseLength) {
            // arg() replaces every place with the same number, so the one length fills both %2.
            reason = QStringLiteral(
                         "The %1 passphrase is shorter than %2 bytes (UTF-8): SNMPv3 "
                         "needs at least %2.")
                         .arg(QLatin1String(f.name))
                         .arg(snmp::kMinPassphraseLength);
        }
        if (!reason.isEmpty()) {
            f.edit->setFocus();
            f.edit->selectAll();
            return reason;
        }
    }
    return QString();
}

// Stores in an order that lets a failure stop the rest: the keyring first, then memory, and the
// settings last. When the keyring refuses, the passphrases in memory and the stored settings are
// still the old ones. Returns false after the user has seen the reason.
bool AgentSettingsDialog::save() {
    const AgentSettings s = settings();
    // Returns false, so that a failing step can show its message and leave save() in one
    // statement.
    auto refuse = [this](const QString& text, const QString& reason = QString()) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
        box.setInformativeText(reason);
        box.exec();
        return false;
    };
    if (s.version == Version::V3) {
        // Storing or removing both entries: one wait for the keyring in all.
        const PassphraseStore::Step keyringStep(m_passphrases);
        // Starts from the known passphrases and replaces just those typed. With only the privacy
        // field filled, the authentication passphrase goes on unchanged.
        PassphraseStore::Passphrases next = m_passphrases.passphrases(m_agentText);
        if (!m_authPassphrase->text().isEmpty()) {
            next.authentication = secretOf(m_authPassphrase);
        }
        if (!m_privPassphrase->text().isEmpty()) {
            next.privacy = secretOf(m_privPassphrase);
        }
        QString error;
        if (s.rememberPassphrases) {
            // The pair is stored together, including one that wasn't retyped, so a passphrase
            // known only in memory reaches the keyring when remembering is switched on.
            if (!m_passphrases.saveToKeyring(m_agentText, next, &error)) {
                return refuse(QStringLiteral("The passphrases could not be stored in the keyring."),
                              error);
            }
        } else if (m_stored.rememberPassphrases && m_passphrases.keyringAvailable()) {
            // No longer remembered: the keyring forgets them too. When it
            // cannot, nothing is saved: the settings still say remembered.
            if (!m_passphrases.removeFromKeyring(m_agentText, &error)) {
                return refuse(
                    QStringLiteral("The passphrases could not be removed from the keyring."),
                    error);
            }
        }
        m_passphrases.keep(m_agentText, next);
    } else {
        // The write community, kept as the passphrases are: in memory, and
        // in the keyring when remembered.
        const snmp::Secret write = secretOf(m_writeCommunity);
        const PassphraseStore::Step keyringStep(m_passphrases);
        QString error;
        if (s.rememberPassphrases) {
            // An emptied field removes the keyring's entry; otherwise the old community would be
            // loaded again in a later run.
            const bool kept =
                write.empty()
                    ? m_passphrases.removeWriteCommunityFromKeyring(m_agentText, &error)
                    : m_passphrases.saveWriteCommunityToKeyring(m_agentText, write, &error);
            if (!kept) {
                return refuse(
                    QStringLiteral("The write community could not be stored in the keyring."),
                    error);
            }
        } else if (m_stored.rememberPassphrases && m_passphrases.keyringAvailable()) {
            if (!m_passphrases.removeWriteCommunityFromKeyring(m_agentText, &error)) {
                return refuse(
                    QStringLiteral("The write community could not be removed from the keyring."),
                    error);
            }
        }
        m_passphrases.keepWriteCommunity(m_agentText, write);
    }
    // Comes last, so the settings don't say remembered unless the keyring step has succeeded. If
    // this write fails, the keyring and memory already hold the new values, and the open dialog
    // allows another try.
    if (!writeAgentSettings(m_store, m_agentText, s)) {
        return refuse(QStringLiteral("The settings of this agent could not be stored."));
    }
    return true;
}

// The dialog closes with Accepted only after both the check and the saving succeed.
void AgentSettingsDialog::accept() {
    const QString reason = problem();
    if (!reason.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), reason, QMessageBox::Ok, this);
        box.exec();
        return;
    }
    if (!save()) {
        return;
    }
    // Empties the secret fields once their values are stored, because the dialog object lives on
    // until its owner deletes it. After a refusal they stay filled, so nothing has to be typed
    // again.
    m_authPassphrase->clear();
    m_privPassphrase->clear();
    m_writeCommunity->clear();
    QDialog::accept();
}

}  // namespace orv
