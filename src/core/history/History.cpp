#include "History.h"

#include <QLocale>

namespace orv {

HistoryChange updateHistoryList(QStringList& items, const QString& text) {
    HistoryChange change;
    const QLocale locale;
    const QString key = locale.toUpper(text);
    const int count = static_cast<int>(items.size());
    for (int i = 0; i < count; ++i) {
        if (locale.toUpper(items[i]) == key) {
            items.move(i, 0);
            change.matched = i;
            return change;
        }
    }
    items.prepend(text);
    if (items.size() > kMaxHistory) {
        items.removeLast();
        change.droppedLast = true;
    }
    return change;
}

}  // namespace orv
