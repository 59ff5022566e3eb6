// The result list's view while rows stream in: rows added below those in
// sight move the scroll bar only, rows added where they can be seen are
// painted, and whatever the view skipped is there when it is scrolled to.
#include <QtTest>

#include <QHeaderView>
#include <QScrollBar>

#include "results/ResultModel.h"
#include "results/ResultView.h"

using orv::ResultModel;
using orv::ResultRow;
using orv::ResultView;

namespace {

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

ResultRow rowNumber(int n) {
    return ResultRow{QStringLiteral(".1.3.6.1.4.1.99999.%1").arg(n), QStringLiteral("row%1").arg(n),
                     QStringLiteral("INTEGER"), QString::number(n)};
}

}  // namespace

class TestResultView : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void rowsInSightArePainted();
    void rowsBelowSightOnlyMoveTheScrollBar();
    void scrolledToTheyAreThere();
    void clearPaintsAgain();

private:
    // Adds rows as a running query does, and lets the view lay them out.
    void stream(int from, int to);
    int visibleRows() const;

    ResultModel* m_model = nullptr;
    ResultView* m_view = nullptr;
    PaintCounter m_painted;
};

void TestResultView::init() {
    m_model = new ResultModel;
    m_view = new ResultView;
    m_view->setModel(m_model);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(20);
    m_view->resize(400, 300);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    m_view->viewport()->installEventFilter(&m_painted);
}

void TestResultView::cleanup() {
    delete m_view;
    delete m_model;
    m_view = nullptr;
    m_model = nullptr;
}

void TestResultView::stream(int from, int to) {
    std::string packed;
    for (int n = from; n <= to; ++n) {
        ResultModel::pack(rowNumber(n), packed);
        m_model->stream(packed);
    }
    m_model->flush();
    // The view lays new rows out from a timer: let it run, then paint.
    QTest::qWait(50);
    QCoreApplication::processEvents();
}

int TestResultView::visibleRows() const {
    return m_view->viewport()->height() / 20;
}

void TestResultView::rowsInSightArePainted() {
    stream(1, 3);
    m_painted.paints = 0;
    stream(4, 5);
    QVERIFY(m_painted.paints > 0);
    QCOMPARE(m_view->indexAt(QPoint(5, 4 * 20 + 5)).data().toString(), rowNumber(5).oid);
}

void TestResultView::rowsBelowSightOnlyMoveTheScrollBar() {
    stream(1, visibleRows() + 5);
    const int maximum = m_view->verticalScrollBar()->maximum();
    QVERIFY(maximum > 0);
    m_painted.paints = 0;
    stream(visibleRows() + 6, visibleRows() + 500);
    QCOMPARE(m_painted.paints, 0);
    QVERIFY(m_view->verticalScrollBar()->maximum() > maximum);
    QCOMPARE(m_model->count(), visibleRows() + 500);
    // The first row in sight is still the first one.
    QCOMPARE(m_view->indexAt(QPoint(5, 5)).row(), 0);
}

void TestResultView::scrolledToTheyAreThere() {
    stream(1, visibleRows() + 5);
    stream(visibleRows() + 6, 2000);
    m_painted.paints = 0;
    m_view->scrollToBottom();
    QCoreApplication::processEvents();
    QVERIFY(m_painted.paints > 0);
    const QModelIndex last = m_view->indexAt(QPoint(5, m_view->viewport()->height() - 5));
    QCOMPARE(last.row(), 1999);
    QCOMPARE(last.data().toString(), rowNumber(2000).oid);
    // The view does not follow the end: a row added below it is out of sight
    // too, until the view is scrolled again.
    stream(2001, 2001);
    m_view->scrollToBottom();
    QCoreApplication::processEvents();
    QCOMPARE(m_view->indexAt(QPoint(5, m_view->viewport()->height() - 5)).data().toString(),
             rowNumber(2001).oid);
}

// A cleared list is painted (empty), and so is its next row, whatever the
// view skipped before.
void TestResultView::clearPaintsAgain() {
    stream(1, visibleRows() + 50);
    stream(visibleRows() + 51, visibleRows() + 60);
    m_painted.paints = 0;
    m_model->clear();
    QCoreApplication::processEvents();
    QVERIFY(m_painted.paints > 0);
    QVERIFY(!m_view->indexAt(QPoint(5, 5)).isValid());
    m_painted.paints = 0;
    stream(1, 1);
    QVERIFY(m_painted.paints > 0);
    QCOMPARE(m_view->indexAt(QPoint(5, 5)).data().toString(), rowNumber(1).oid);
}

QTEST_MAIN(TestResultView)
#include "tst_resultview.moc"
