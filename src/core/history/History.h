// The rule by which an input box's history changes when a query uses its text.
#pragma once

#include <QString>
#include <QStringList>

namespace orv {

// A history keeps at most this many entries after an insertion.
constexpr int kMaxHistory = 10;

struct HistoryChange {
    int matched = -1;          // position of the entry that moved to the top, or -1
    bool droppedLast = false;  // an insertion pushed the last entry out
};

// The form in which the history compares texts: the text upper-cased by the
// user's locale. Two texts are the same entry when their forms are equal.
QString historyMatchKey(const QString& text);

// Applies the history rule to `items` (newest first) for the box text `text`:
// the first entry equal to the text when both are upper-cased by the user's
// locale moves to the top; with no such entry the text is inserted at the top
// and, past ten entries, the last one is dropped. Afterwards items[0] is the
// text the box shows.
HistoryChange updateHistoryList(QStringList& items, const QString& text);

}  // namespace orv
