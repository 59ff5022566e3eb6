/*
 * Edits an ordered list of folders in one list widget: the standard folders on top, locked, and
 * the user's below them. The row number alone tells the two apart, by comparison with
 * m_standardCount, so nothing may be inserted above that boundary or moved across it. The buttons
 * change the list widget directly, and a change of the current row updates which of them are
 * enabled. Nothing is passed out while the dialog runs; the caller reads folders() after it is
 * accepted.
 */
#include "mib/MibFoldersEditor.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/WindowUtil.h"

namespace orv {

namespace {

// Marks a standard folder's row: shown, but not the user's to change.
constexpr int kStandardRole = Qt::UserRole + 1;

// Without auto-default a focused button does not become the one Enter presses; that stays with OK,
// the dialog's default.
QPushButton* newButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

MibFoldersEditor::MibFoldersEditor(QWidget* owner, const QStringList& standard,
                                   const QStringList& user)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("MibFoldersForm"));
    setWindowTitle(QStringLiteral("MIB Folders"));
    setFont(windowFont());

    m_foldersLabel = new QLabel(
        QStringLiteral("MIB modules are loaded from these &folders, top to bottom. When two "
                       "folders hold a module of the same name, the one further down is used. "
                       "The standard folders come first and stay."),
        this);
    m_foldersLabel->setObjectName(QStringLiteral("Label1"));
    m_foldersLabel->setWordWrap(true);
    m_folderList = new QListWidget(this);
    m_folderList->setObjectName(QStringLiteral("lstFolders"));
    m_folderList->setSelectionMode(QAbstractItemView::SingleSelection);
    nameByLabel(m_foldersLabel, m_folderList);
    m_folderList->setAccessibleName(QStringLiteral("MIB folders"));

    for (const QString& folder : standard) {
        auto* item = new QListWidgetItem(QDir::toNativeSeparators(folder));
        // The row shows the path with native separators, while this role keeps the form that
        // folders() returns and addFolder() compares.
        item->setData(Qt::UserRole, folder);
        item->setData(kStandardRole, true);
        item->setToolTip(QStringLiteral("A standard folder: always searched"));
        item->setData(Qt::AccessibleDescriptionRole,
                      QStringLiteral("Standard folder, always searched"));
        QFont italic = item->font();
        italic.setItalic(true);
        item->setFont(italic);
        item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
        m_folderList->addItem(item);
    }
    // Counted before the first user folder is added, this is the first user row: with 2 standard
    // folders, rows 0 and 1 are locked and the user's start at row 2.
    m_standardCount = m_folderList->count();
    // Going through addFolder() drops empty entries and those that repeat a standard folder or an
    // earlier user one.
    for (const QString& folder : user) {
        addFolder(folder);
    }

    m_addButton = newButton(this, "btnAdd", QStringLiteral("&Add..."));
    m_removeButton = newButton(this, "btnRemove", QStringLiteral("&Remove"));
    m_upButton = newButton(this, "btnUp", QStringLiteral("Move &Up"));
    m_downButton = newButton(this, "btnDown", QStringLiteral("Move &Down"));
    m_okButton = newButton(this, "btnOK", QStringLiteral("OK"));
    m_cancelButton = newButton(this, "btnCancel", QStringLiteral("Cancel"));
    m_okButton->setDefault(true);
    m_addButton->setStatusTip(QStringLiteral("Adds a folder after the others."));
    m_removeButton->setStatusTip(QStringLiteral("Removes the selected folder from the list."));

    auto* side = new QVBoxLayout;
    side->addWidget(m_addButton);
    side->addWidget(m_removeButton);
    side->addWidget(m_upButton);
    side->addWidget(m_downButton);
    side->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_folderList, 1);
    middle->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(m_okButton);
    bottom->addWidget(m_cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_foldersLabel);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);
    resize(520, 300);

    connect(m_addButton, &QPushButton::clicked, this, [this] { chooseFolder(); });
    connect(m_removeButton, &QPushButton::clicked, this, [this] { removeCurrent(); });
    connect(m_upButton, &QPushButton::clicked, this, [this] { moveCurrent(-1); });
    connect(m_downButton, &QPushButton::clicked, this, [this] { moveCurrent(1); });
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Connected only now: the addFolder() calls above already move the current row, and
    // updateButtons() needs the buttons to exist.
    connect(m_folderList, &QListWidget::currentRowChanged, this, [this] { updateButtons(); });

    setTabOrder(m_folderList, m_addButton);
    setTabOrder(m_addButton, m_removeButton);
    setTabOrder(m_removeButton, m_upButton);
    setTabOrder(m_upButton, m_downButton);
    setTabOrder(m_downButton, m_okButton);
    setTabOrder(m_okButton, m_cancelButton);
    m_folderList->setFocus();
    // Starts on the first user folder, as addFolder() left the current row on the last one it
    // touched. With 2 standard and 3 user folders that is row 2; with no user folder it is row 0.
    m_folderList->setCurrentRow(m_folderList->count() > m_standardCount ? m_standardCount : 0);
    // The signal comes only when the current row changes. With a single user folder it is already
    // current, so the buttons are set here.
    updateButtons();
}

// The user's folders from top to bottom, without the standard ones. The order matters, because a
// folder further down wins when module names clash.
QStringList MibFoldersEditor::folders() const {
    QStringList out;
    for (int row = m_standardCount; row < m_folderList->count(); ++row) {
        out << m_folderList->item(row)->data(Qt::UserRole).toString();
    }
    return out;
}

// Appends the folder in its cleaned form and selects it. The path "/a/b/../c/" becomes "/a/c"; if
// a row already holds exactly that text, standard rows included, that row is selected and nothing
// is added.
void MibFoldersEditor::addFolder(const QString& path) {
    if (path.isEmpty()) {
        return;
    }
    const QString clean = QDir::cleanPath(path);
    for (int row = 0; row < m_folderList->count(); ++row) {
        if (m_folderList->item(row)->data(Qt::UserRole).toString() == clean) {
            m_folderList->setCurrentRow(row);
            return;
        }
    }
    auto* item = new QListWidgetItem(QDir::toNativeSeparators(clean));
    item->setData(Qt::UserRole, clean);
    m_folderList->addItem(item);
    m_folderList->setCurrentItem(item);
}

// False also for -1, the current row of a list without a selection, and for the row past the end,
// so callers can pass a neighbour's number unchecked.
bool MibFoldersEditor::isUserRow(int row) const {
    return row >= m_standardCount && row < m_folderList->count();
}

void MibFoldersEditor::chooseFolder() {
    QFileDialog chooser(this, QStringLiteral("Add MIB Folder"));
    chooser.setObjectName(QStringLiteral("dlgChooseFolder"));
    // Set ahead of the file mode, as Qt wants this option chosen before the dialog's other
    // properties.
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly);
    if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty()) {
        addFolder(chooser.selectedFiles().constFirst());
    }
    // Focus returns to the list after a cancelled choice too.
    m_folderList->setFocus();
}

void MibFoldersEditor::removeCurrent() {
    const int row = m_folderList->currentRow();
    if (!isUserRow(row)) {
        return;
    }
    // takeItem() gives up the list's ownership of the item, so it has to be deleted here.
    delete m_folderList->takeItem(row);
    // Taking a row out shifts those below it and lowers the count, so the buttons are worked out
    // again once both have settled.
    updateButtons();
}

// Both ends of the move must be user rows. With 2 standard folders, moving row 2 up would give row
// 1, so nothing happens; the same holds for moving the last row down.
void MibFoldersEditor::moveCurrent(int step) {
    const int row = m_folderList->currentRow();
    const int target = row + step;
    if (!isUserRow(row) || !isUserRow(target)) {
        return;
    }
    QListWidgetItem* item = m_folderList->takeItem(row);
    // The target counts in the list without the item: moving row 2 down takes it out, the old row
    // 3 becomes row 2, and inserting at 3 puts the item just after it.
    m_folderList->insertItem(target, item);
    // Taking the item out made another one current; selecting it again emits currentRowChanged,
    // which refreshes the buttons.
    m_folderList->setCurrentRow(target);
}

// A move is offered only where moveCurrent() would carry it out. With 2 standard folders and 1
// user folder, row 2 can be removed but moved neither way; on a standard row the three buttons are
// disabled.
void MibFoldersEditor::updateButtons() {
    const int row = m_folderList->currentRow();
    m_removeButton->setEnabled(isUserRow(row));
    m_upButton->setEnabled(isUserRow(row) && isUserRow(row - 1));
    m_downButton->setEnabled(isUserRow(row) && isUserRow(row + 1));
}

}  // namespace orv
