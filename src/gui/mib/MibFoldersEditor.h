// The MIB Folders dialog: the folders MIB modules are loaded from. The
// standard folders come first and stay; the user adds, removes and orders
// their own folders after them.
#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

namespace orv {

class MibFoldersEditor : public QDialog {
    Q_OBJECT
public:
    // `standard`: the folders always searched first; `user`: the user's own.
    MibFoldersEditor(QWidget* owner, const QStringList& standard, const QStringList& user);

    // The user's folders as the list shows them, top to bottom.
    QStringList folders() const;
    // Adds a folder at the end of the user's (what Add does with the folder
    // chosen); a folder that is in the list already is made current instead.
    void addFolder(const QString& path);

private:
    void chooseFolder();
    void removeCurrent();
    void moveCurrent(int step);
    void updateButtons();
    bool isUserRow(int row) const;

    int m_standardCount = 0;

    // The dialog's parts; their object names are the layout's.
    QLabel* m_foldersLabel = nullptr;
    QListWidget* m_folderList = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_removeButton = nullptr;
    QPushButton* m_upButton = nullptr;
    QPushButton* m_downButton = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

}  // namespace orv
