/*
 * Turns the rows of a model into text lines and hands them to a FileWriter one at a time. Cell
 * texts come from the model, while the lines below a row come from the notification that the
 * callback finds for the same row number.
 */
#include "notify/NotificationsFile.h"

#include <QAbstractItemModel>
#include <QStringList>

#include "notify/Notification.h"
#include "notify/NotificationModel.h"
#include "render/Render.h"
#include "results/FileWriter.h"

namespace orv {

namespace {

void writeLine(FileWriter& file, const QString& text) {
    const QByteArray line = text.toUtf8() + "\r\n";
    file.write(line.constData(), static_cast<std::size_t>(line.size()));
}

}  // namespace

void saveNotifications(const QString& path, const QAbstractItemModel& shown,
                       const std::function<const notify::Notification*(int row)>& notificationOf) {
    static const QString separator = QStringLiteral(" = ");
    FileWriter file(path);
    const int rows = shown.rowCount();
    for (int r = 0; r < rows; ++r) {
        QStringList columns;
        // Stops before the Bindings column, as the lines after the row give the bindings in full.
        for (int c = 0; c < NotificationModel::Bindings; ++c) {
            columns << shown.index(r, c).data().toString();
        }
        writeLine(file, columns.join(QLatin1Char('\t')));
        // A null leaves the row's own line in the file with no binding lines below it.
        const notify::Notification* n = notificationOf(r);
        if (!n) {
            continue;
        }
        for (std::size_t i = 0; i < n->bindings.size(); ++i) {
            const QString name =
                i < n->bindingNames.size() ? QString::fromStdString(n->bindingNames[i]) : QString();
            const ResultRow row = renderBinding(n->bindings[i], name);
            writeLine(file, QLatin1Char('\t') + row.oid + separator + row.name + separator +
                                row.type + separator + row.value);
        }
    }
    file.close();
}

}  // namespace orv
