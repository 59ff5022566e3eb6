// The Notifications window: the traps and informs received, newest last,
// with Listen and Stop, the port and the addresses listened on, the
// communities taken in, why a port could not be bound, the counts of what
// was dropped, the SNMPv3 users (in their own dialog, NotifyUsersDialog); a
// filter, Copy, Export and Save of the rows shown; and below the list, the selected notification's
// bindings as the result list renders them and what the MIB says of it.
// The receiver and the notifications belong to NotificationCommands: closing
// the window does not stop listening.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSortFilterProxyModel;
class QSpinBox;
class QTableView;

namespace orv {

namespace notify {
struct Notification;
}

class NotificationCommands;
class NotificationModel;

class NotificationsWindow : public QDialog {
    Q_OBJECT
public:
    NotificationsWindow(NotificationCommands& notifications, QWidget* owner);

    // The rows shown (after the filter), and the selected ones as copied:
    // one line each, the columns separated by tabs (all rows shown when none
    // is selected).
    int shownCount() const;
    QString selectedText() const;
    // The text below the list: the current row's bindings and its MIB text.
    QString detailText() const;
    // The line that says whether and where it listens, or why it cannot.
    QString stateText() const;
    // The line of the counts of dropped notifications.
    QString dropsText() const;

    // Writes the rows shown to `path` as CSV; false (and a message box with
    // the reason) on failure.
    bool exportTo(const QString& path);
    // Writes the rows shown to `path` as text, each with its bindings (see
    // saveNotifications); false (and a message box with the reason) on failure.
    bool saveTo(const QString& path);

private:
    void showState();
    void showDrops();
    void showNotifications();
    void showDetailOfCurrent();
    void copySelected();
    // The SNMPv3 users, in their dialog.
    void editUsers();
    void exportCsv();
    void saveText();
    QList<int> selectedRows() const;
    // The notification of a row shown; null when the store has it no more.
    const notify::Notification* notificationAt(int shownRow) const;

    NotificationCommands& m_notifications;
    NotificationModel* m_model = nullptr;
    QSortFilterProxyModel* m_filter = nullptr;
    QString m_exportFileName;
    QString m_saveFileName;

    // The window's parts; their object names are the layout's.
    QSpinBox* m_portEdit = nullptr;
    QComboBox* m_addressBox = nullptr;
    QLineEdit* m_communitiesEdit = nullptr;
    QPushButton* m_listenButton = nullptr;
    QPushButton* m_stopButton = nullptr;
    QPushButton* m_usersButton = nullptr;
    QLabel* m_stateLabel = nullptr;
    QLabel* m_dropsLabel = nullptr;
    QLineEdit* m_filterEdit = nullptr;
    QTableView* m_list = nullptr;
    QPlainTextEdit* m_detailText = nullptr;
    QPushButton* m_copyButton = nullptr;
    QPushButton* m_exportButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_closeButton = nullptr;
};

}  // namespace orv
