// The rows of the Notifications window: one per notification of a
// NotificationStore, oldest first, with its texts made once when it comes in
// (Time, Source, Version, Community/User, Notification, Bindings). It
// follows the store a batch at a time: rows the store dropped leave at the
// top, the new ones are inserted at the bottom in one step.
#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <cstdint>
#include <deque>

namespace orv {

namespace notify {
class NotificationStore;
struct Notification;
}  // namespace notify

class NotificationModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Time, Source, Version, Sender, Name, Bindings, ColumnCount };

    explicit NotificationModel(QObject* parent = nullptr);

    // Shows every notification of `store` afresh.
    void reset(const notify::NotificationStore& store);
    // Brings the rows up to date with `store`, which has been appended to
    // since the last reset or sync (or cleared: then it is shown afresh).
    void sync(const notify::NotificationStore& store);

    // The texts of one notification, in column order.
    static std::array<QString, ColumnCount> rowTexts(const notify::Notification& n);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::deque<std::array<QString, ColumnCount>> m_rows;
    std::uint64_t m_dropped = 0;  // the store's count of dropped at the last sync
};

}  // namespace orv
