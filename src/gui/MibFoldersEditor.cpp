/*
 * Shows the MIB folders in search order as one list with two parts: the standard folders, which
 * stay fixed, then the user's, which can be added, removed and reordered. The row number alone
 * tells the parts apart, with m_standardCount as the border. The list widget holds the working
 * copy, and nothing is stored from here: the caller runs the dialog and, after an accept, reads
 * folders() before deleting it.
 */
#include "MibFoldersEditor.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "WindowUtil.h"

namespace orv {

namespace {

// Marks a standard folder's row: shown, but not the user's to change.
constexpr int kStandardRole = Qt::UserRole + 1;

QPushButton* newButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press the
    // focused one. With it off, Enter stays with OK.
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

    Label1 = new QLabel(
        QStringLiteral("MIB modules are loaded from these &folders, top to bottom. When two "
                       "folders hold a module of the same name, the one further down is used. "
                       "The standard folders come first and stay."),
        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    lstFolders = new QListWidget(this);
    lstFolders->setObjectName(QStringLiteral("lstFolders"));
    lstFolders->setSelectionMode(QAbstractItemView::SingleSelection);
    nameByLabel(Label1, lstFolders);
    lstFolders->setAccessibleName(QStringLiteral("MIB folders"));

    for (const QString& folder : standard) {
        auto* item = new QListWidgetItem(QDir::toNativeSeparators(folder));
        item->setData(Qt::UserRole, folder);
        item->setData(kStandardRole, true);
        item->setToolTip(QStringLiteral("A standard folder: always searched"));
        item->setData(Qt::AccessibleDescriptionRole,
                      QStringLiteral("Standard folder, always searched"));
        QFont italic = item->font();
        italic.setItalic(true);
        item->setFont(italic);
        // Only the colour is that of disabled text: the row can still be selected, and the checks
        // on isUserRow keep it from being changed.
        item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
        lstFolders->addItem(item);
    }
    // Taken between the two loops, the count is also the row of the first user folder: with two
    // standard folders it is 2, and rows 0 and 1 are fixed.
    m_standardCount = lstFolders->count();
    for (const QString& folder : user) {
        addFolder(folder);
    }

    btnAdd = newButton(this, "btnAdd", QStringLiteral("&Add..."));
    btnRemove = newButton(this, "btnRemove", QStringLiteral("&Remove"));
    btnUp = newButton(this, "btnUp", QStringLiteral("Move &Up"));
    btnDown = newButton(this, "btnDown", QStringLiteral("Move &Down"));
    btnOK = newButton(this, "btnOK", QStringLiteral("OK"));
    btnCancel = newButton(this, "btnCancel", QStringLiteral("Cancel"));
    btnOK->setDefault(true);
    btnAdd->setStatusTip(QStringLiteral("Adds a folder after the others."));
    btnRemove->setStatusTip(QStringLiteral("Removes the selected folder from the list."));

    auto* side = new QVBoxLayout;
    side->addWidget(btnAdd);
    side->addWidget(btnRemove);
    side->addWidget(btnUp);
    side->addWidget(btnDown);
    side->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(lstFolders, 1);
    middle->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);
    resize(520, 300);

    connect(btnAdd, &QPushButton::clicked, this, [this] { chooseFolder(); });
    connect(btnRemove, &QPushButton::clicked, this, [this] { removeCurrent(); });
    connect(btnUp, &QPushButton::clicked, this, [this] { moveCurrent(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { moveCurrent(1); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Connected only now because addFolder above already changes the current row, and
    // updateButtons needs the buttons to exist.
    connect(lstFolders, &QListWidget::currentRowChanged, this, [this] { updateButtons(); });

    setTabOrder(lstFolders, btnAdd);
    setTabOrder(btnAdd, btnRemove);
    setTabOrder(btnRemove, btnUp);
    setTabOrder(btnUp, btnDown);
    setTabOrder(btnDown, btnOK);
    setTabOrder(btnOK, btnCancel);
    lstFolders->setFocus();
    lstFolders->setCurrentRow(lstFolders->count() > m_standardCount ? m_standardCount : 0);
    // Called directly because no signal comes when the row was already current, as with a single
    // user folder that addFolder has just selected.
    updateButtons();
}

// Returns the stored paths, not the row texts with native separators. The result can differ from
// the list passed in even without an edit, since addFolder cleans paths and drops repeats.
QStringList MibFoldersEditor::folders() const {
    QStringList out;
    for (int row = m_standardCount; row < lstFolders->count(); ++row) {
        out << lstFolders->item(row)->data(Qt::UserRole).toString();
    }
    return out;
}

// The path is cleaned before it is compared, so "/opt/mibs/" becomes "/opt/mibs". A folder already
// listed, standard rows included, is selected instead of added again.
void MibFoldersEditor::addFolder(const QString& path) {
    if (path.isEmpty()) {
        return;
    }
    const QString clean = QDir::cleanPath(path);
    for (int row = 0; row < lstFolders->count(); ++row) {
        if (lstFolders->item(row)->data(Qt::UserRole).toString() == clean) {
            lstFolders->setCurrentRow(row);
            return;
        }
    }
    auto* item = new QListWidgetItem(QDir::toNativeSeparators(clean));
    item->setData(Qt::UserRole, clean);
    lstFolders->addItem(item);
    lstFolders->setCurrentItem(item);
}

// Callers may pass -1 for no selection, or a neighbour past either end. With 2 standard and 3 user
// folders, rows 2 to 4 pass.
bool MibFoldersEditor::isUserRow(int row) const {
    return row >= m_standardCount && row < lstFolders->count();
}

void MibFoldersEditor::chooseFolder() {
    QFileDialog chooser(this, QStringLiteral("Add MIB Folder"));
    chooser.setObjectName(QStringLiteral("dlgChooseFolder"));
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly);
    if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty()) {
        addFolder(chooser.selectedFiles().constFirst());
    }
    lstFolders->setFocus();
}

void MibFoldersEditor::removeCurrent() {
    const int row = lstFolders->currentRow();
    if (!isUserRow(row)) {
        return;
    }
    // takeItem hands over ownership, so the item is deleted here. The buttons are worked out again
    // after the count has dropped, since Move Down depends on it.
    delete lstFolders->takeItem(row);
    updateButtons();
}

void MibFoldersEditor::moveCurrent(int step) {
    const int row = lstFolders->currentRow();
    const int target = row + step;
    if (!isUserRow(row) || !isUserRow(target)) {
        return;
    }
    // Taking the item out first makes target its final row in both directions: moving row 3 down,
    // old row 4 slides to 3 and the item goes in at 4. Selecting it again lets a repeated click
    // carry it further.
    QListWidgetItem* item = lstFolders->takeItem(row);
    lstFolders->insertItem(target, item);
    lstFolders->setCurrentRow(target);
}

void MibFoldersEditor::updateButtons() {
    const int row = lstFolders->currentRow();
    btnRemove->setEnabled(isUserRow(row));
    btnUp->setEnabled(isUserRow(row) && isUserRow(row - 1));
    btnDown->setEnabled(isUserRow(row) && isUserRow(row + 1));
}

}  // namespace orv
