// The history rule of the input boxes.
#include <QtTest>

#include "history/History.h"

// Checks orv::updateHistoryList against a table of cases. Qt Test calls rule_data() first and then
// rule() once for each row, so each QFETCH name and type there must match a column added here. A
// row gives the list before, the entered text, the list after, and the two fields of the returned
// change.
class TestHistory : public QObject {
    Q_OBJECT
private slots:
    void rule_data();
    void rule();
};

void TestHistory::rule_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("after");
    // Index of the match in the list as it was before the move, or -1 without a match: "ABC"
    // against p, q, r, abc, s gives 3.
    QTest::addColumn<int>("matched");
    QTest::addColumn<bool>("dropped");

    const QStringList ten = {"a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9"};
    QTest::newRow("empty list") << QStringList() << "public" << QStringList{"public"} << -1
                                << false;
    QTest::newRow("new text on top")
        << QStringList{"x", "y"} << "z" << QStringList{"z", "x", "y"} << -1 << false;
    QTest::newRow("exact text at top: nothing changes")
        << QStringList{"abc", "def"} << "abc" << QStringList{"abc", "def"} << 0 << false;
    QTest::newRow("other case moves stored form up")
        << QStringList{"p", "q", "r", "abc", "s"} << "ABC" << QStringList{"abc", "p", "q", "r", "s"}
        << 3 << false;
    // "Dup" matches both index 1 and index 3; only the first moves, and "DUP" stays where it is.
    QTest::newRow("first of duplicates moves") << QStringList{"a", "dup", "b", "DUP"} << "Dup"
                                               << QStringList{"dup", "a", "b", "DUP"} << 1 << false;
    QTest::newRow("blanks count") << QStringList{"abc"} << "abc " << QStringList{"abc ", "abc"}
                                  << -1 << false;
    QTest::newRow("ten entries and a new text")
        << ten << "new" << QStringList{"new", "a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8"}
        << -1 << true;
    // A match only reorders, so the count stays at ten and nothing is dropped.
    QTest::newRow("ten entries and a match keeps ten")
        << ten << "A9" << QStringList{"a9", "a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8"}
        << 9 << false;
    QStringList twelve = ten;
    twelve << "a10"
           << "a11";
    // Twelve entries plus the new one make 13; removing "a11" leaves 12, so an overlong list is
    // not cut down to ten.
    QStringList twelveAfter = QStringList{"new"} + twelve;
    twelveAfter.removeLast();
    QTest::newRow("twelve loaded lose only one") << twelve << "new" << twelveAfter << -1 << true;
    QTest::newRow("non-latin upper case") << QStringList{"straße", "ärger"} << "ÄRGER"
                                          << QStringList{"ärger", "straße"} << 1 << false;
}

void TestHistory::rule() {
    QFETCH(QStringList, before);
    QFETCH(QString, text);
    QFETCH(QStringList, after);
    QFETCH(int, matched);
    QFETCH(bool, dropped);
    // The call edits its argument in place, so it works on a copy of the input.
    QStringList items = before;
    const orv::HistoryChange change = orv::updateHistoryList(items, text);
    QCOMPARE(items, after);
    QCOMPARE(change.matched, matched);
    QCOMPARE(change.droppedLast, dropped);
}

QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
