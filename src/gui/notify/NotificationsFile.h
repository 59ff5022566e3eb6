// The Notifications window's Save: the notifications as a text file, each
// as the list shows its row, with every binding on a line of its own as the
// results file writes a row of the result list.
#pragma once

#include <QString>

#include <functional>

class QAbstractItemModel;

namespace orv {

namespace notify {
struct Notification;
}

// Writes one block per row of `shown` (the list's model, its columns those of
// NotificationModel), in order: the row's texts but the one-line bindings,
// separated by tabs; then each binding of `notificationOf(row)` as oid " = "
// name " = " type " = " value after a tab. Lines end with CR LF; UTF-8. The
// file is replaced as a results file is (FileWriter) and fails alike:
// ResultsFileError with the user's text, the old file kept.
void saveNotifications(const QString& path, const QAbstractItemModel& shown,
                       const std::function<const notify::Notification*(int row)>& notificationOf);

}  // namespace orv
