// The MIB Modules window: every file found in the MIB folders, whether its
// module is loaded, and if not, why, in one line; searchable, copyable, and
// what the parser said of the selected file below the list. Above the list,
// one line names the standard modules that files import and no folder holds.
#pragma once

#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

namespace orv {

namespace mib {
struct Catalog;
class MibLoader;
}  // namespace mib

class MibModulesWindow : public QDialog {
    Q_OBJECT
public:
    // Shows the catalog of `loader`'s loads (the loader outlives the window).
    MibModulesWindow(QWidget* owner, mib::MibLoader& loader);

    // The rows the list shows (after the search), and as copied: one line
    // each, module, state, reason and file separated by tabs.
    int shownCount() const;
    QString shownText() const;
    // The selected rows as copied (all shown rows when none is selected).
    QString selectedText() const;

signals:
    // The user asks for the MIB Folders dialog.
    void foldersRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCatalog();
    void showProgress(int done, int total);
    void showMessagesOfCurrent();
    QString textOfRows(const QList<int>& proxyRows) const;

    mib::MibLoader& m_loader;
    QStandardItemModel* m_model = nullptr;
    QSortFilterProxyModel* m_filter = nullptr;
    std::shared_ptr<const mib::Catalog> m_catalog;

    // The window's parts; their object names are the layout's.
    QLabel* m_summaryLabel = nullptr;
    QLabel* m_missingLabel = nullptr;
    QLabel* m_searchLabel = nullptr;
    QLineEdit* m_searchEdit = nullptr;
    QCheckBox* m_problemsOnlyBox = nullptr;
    QTableView* m_moduleList = nullptr;
    QLabel* m_messagesLabel = nullptr;
    QPlainTextEdit* m_messagesText = nullptr;
    QPushButton* m_copyButton = nullptr;
    QPushButton* m_reloadButton = nullptr;
    QPushButton* m_foldersButton = nullptr;
    QPushButton* m_closeButton = nullptr;
};

}  // namespace orv
