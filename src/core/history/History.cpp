/*
 * Applies the history rule to a plain list of strings, comparing texts through historyMatchKey.
 */
#include "History.h"

#include <QLocale>

namespace orv {

QString historyMatchKey(const QString& text) {
    return QLocale().toUpper(text);
}

HistoryChange updateHistoryList(QStringList& items, const QString& text) {
    HistoryChange change;
    const QString key = historyMatchKey(text);
    const int count = static_cast<int>(items.size());
    for (int i = 0; i < count; ++i) {
        if (historyMatchKey(items[i]) == key) {
            // The old entry moves up with its own spelling: using "Public" when the list has
            // "PUBLIC" leaves "PUBLIC" on top.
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
