// The panel beside the status text while a walk runs and after it: rows so
// far and rows per second, then the rows of the walk and the time it took;
// what a screen reader reads of it; nothing for a Get.
#include <QtTest>

#include <QAccessible>
#include <QLabel>
#include <QRegularExpression>

#include <memory>

#include "GuiFixture.h"
#include "HostileAgent.h"
#include "MainWindow.h"
#include "results/ResultModel.h"

using orv::test::GuiFixture;
using orv::test::HostileAgent;

class TestWalkProgress : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void whileAndAfterAWalk();
    void countsOnlyTheWalksRows();
    void getShowsNothing();

private:
    QLabel* panel() const { return gui.child<QLabel>("WalkProgress"); }

    GuiFixture gui;
    std::unique_ptr<HostileAgent> m_agent;
};

void TestWalkProgress::initTestCase() {
    QVERIFY(gui.setUp());
    m_agent = HostileAgent::start();
    QVERIFY2(m_agent, qPrintable(HostileAgent::lastStartError()));
}

void TestWalkProgress::init() {
    QVERIFY(gui.openWindow());
}

void TestWalkProgress::cleanup() {
    gui.closeWindow();
}

void TestWalkProgress::cleanupTestCase() {
    m_agent.reset();
}

// Every answer of this agent comes 400 ms late, so the walk runs long enough
// to be seen running.
void TestWalkProgress::whileAndAfterAWalk() {
    QLabel* shown = panel();
    QVERIFY(shown);
    QVERIFY(!shown->isVisible());
    QVERIFY(gui.triggerAction("actWalk"));
    gui.fill(m_agent->address(), QStringLiteral("delay-400"), HostileAgent::tree());
    QVERIFY(gui.triggerAction("actRun"));
    const QRegularExpression running(QStringLiteral("^(\\d+) rows?, (\\d+) rows/s$"));
    QTRY_VERIFY_WITH_TIMEOUT(running.match(shown->text()).hasMatch(), 5000);
    QVERIFY(shown->isVisible());
    QVERIFY(gui.waitForQueryEnd());

    const QRegularExpression done(QStringLiteral("^5 rows in (\\d+\\.\\d+) s$"));
    const QRegularExpressionMatch match = done.match(shown->text());
    QVERIFY2(match.hasMatch(), qPrintable(shown->text()));
    // At least the first GetNext and one GetBulk, each 400 ms late.
    QVERIFY2(match.captured(1).toDouble() >= 0.8, qPrintable(shown->text()));
    QVERIFY(shown->isVisible());

    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(shown);
    QVERIFY(access);
    QCOMPARE(access->text(QAccessible::Name), QStringLiteral("Walk progress"));
    QCOMPARE(access->text(QAccessible::Description), shown->text());
}

// Rows already in the list are not the walk's; a Clear results during the
// walk does not make its count go wrong.
void TestWalkProgress::countsOnlyTheWalksRows() {
    auto outcome =
        gui.runQuery("actWalk", m_agent->address(), QStringLiteral("normal"), HostileAgent::tree());
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.rows.size(), 5);
    outcome = gui.runQuery("actWalk", m_agent->address(), QStringLiteral("normal"),
                           HostileAgent::tree() + QStringLiteral(".3"));
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.rows.size(), 6);
    QVERIFY2(panel()->text().startsWith(QStringLiteral("1 row in ")), qPrintable(panel()->text()));

    QVERIFY(gui.triggerAction("actWalk"));
    gui.fill(m_agent->address(), QStringLiteral("delay-400"), HostileAgent::tree());
    QVERIFY(gui.triggerAction("actRun"));
    QTRY_VERIFY_WITH_TIMEOUT(gui.results()->count() == 7, 5000);  // the walk's first row
    gui.results()->clear();
    QVERIFY(gui.waitForQueryEnd());
    QCOMPARE(gui.results()->count(), 4);
    QVERIFY2(panel()->text().startsWith(QStringLiteral("4 rows in ")), qPrintable(panel()->text()));
}

void TestWalkProgress::getShowsNothing() {
    auto outcome =
        gui.runQuery("actWalk", m_agent->address(), QStringLiteral("normal"), HostileAgent::tree());
    QVERIFY(outcome.finished);
    QVERIFY(panel()->isVisible());
    outcome = gui.runQuery("actGet", m_agent->address(), QStringLiteral("normal"),
                           HostileAgent::tree() + QStringLiteral(".1.0"));
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.rows.size(), 6);
    QVERIFY(panel()->text().isEmpty());
    QVERIFY(!panel()->isVisible());
}

QTEST_MAIN(TestWalkProgress)
#include "tst_walkprogress.moc"
