// The hand-over of window operations from worker threads to the UI thread:
// each runs on the UI thread, once, in order, and the caller goes on only when
// it has run; callers on several threads take turns; an operation that runs a
// modal loop is not run again from inside it; the UI thread's wait for a
// worker serves operations and nothing else.
#include "query/UiBridge.h"

#include <QtTest>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using orv::UiBridge;

namespace {

// Runs `work` on a thread of its own while the UI thread's event loop runs,
// until it has ended.
void runBeside(const std::function<void()>& work) {
    std::atomic<bool> ended{false};
    std::thread worker([&] {
        work();
        ended = true;
    });
    while (!ended) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    worker.join();
}

}  // namespace

class TestUiBridge : public QObject {
    Q_OBJECT

private slots:
    void inOrderAndWaitedFor_data();
    void inOrderAndWaitedFor();
    void meanwhileOnTheCaller();
    void exceptionReachesTheCaller();
    void callersTakeTurns();
    void modalLoopInsideAnOperation();
    void serveUntilServesOnlyOperations();
    void onTheUiThreadAtOnce();
};

// Quick operations one after the other, operations that outlast the caller's
// active wait, and callers that come after the UI thread has gone to sleep:
// each is run on the UI thread, in order, and what it did is there for the
// caller when the call returns.
void TestUiBridge::inOrderAndWaitedFor_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("opMs");     // how long each operation takes
    QTest::addColumn<int>("pauseMs");  // how long the caller waits between calls
    QTest::newRow("quick, back to back") << 20000 << 0 << 0;
    QTest::newRow("slower than the caller's active wait") << 20 << 5 << 0;
    QTest::newRow("after the UI thread has gone to sleep") << 20 << 0 << 30;
}

void TestUiBridge::inOrderAndWaitedFor() {
    QFETCH(int, count);
    QFETCH(int, opMs);
    QFETCH(int, pauseMs);
    UiBridge bridge;
    QThread* ui = QThread::currentThread();
    std::vector<int> seen;  // the UI thread's
    int last = -1;          // written on the UI thread, read by the caller
    bool elsewhere = false;
    int stale = 0;
    runBeside([&] {
        for (int i = 0; i < count; ++i) {
            bridge.call([&, i] {
                elsewhere = elsewhere || QThread::currentThread() != ui;
                if (opMs > 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(opMs));
                }
                seen.push_back(i);
                last = i;
            });
            if (last != i) {
                ++stale;
            }
            if (pauseMs > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            }
        }
    });
    QVERIFY(!elsewhere);
    QCOMPARE(stale, 0);
    QCOMPARE(int(seen.size()), count);
    for (int i = 0; i < count; ++i) {
        QCOMPARE(seen[i], i);
    }
}

// `meanwhile` runs on the caller's thread after the operation has been handed
// over, and the call returns only once both have run.
void TestUiBridge::meanwhileOnTheCaller() {
    UiBridge bridge;
    std::thread::id uiThread = std::this_thread::get_id();
    int ran = 0;
    int wrong = 0;
    runBeside([&] {
        const std::thread::id caller = std::this_thread::get_id();
        for (int i = 0; i < 1000; ++i) {
            bool opRan = false;
            bool meanwhileRan = false;
            bridge.call(
                [&] {
                    opRan = std::this_thread::get_id() == uiThread;
                },
                [&] { meanwhileRan = std::this_thread::get_id() == caller; });
            if (opRan && meanwhileRan) {
                ++ran;
            } else {
                ++wrong;
            }
        }
    });
    QCOMPARE(wrong, 0);
    QCOMPARE(ran, 1000);
}

void TestUiBridge::exceptionReachesTheCaller() {
    UiBridge bridge;
    QString caught;
    bool afterwards = false;
    runBeside([&] {
        try {
            bridge.call([] { throw std::runtime_error("the window is gone"); });
        } catch (const std::runtime_error& e) {
            caught = QString::fromUtf8(e.what());
        }
        // The bridge is usable again.
        bridge.call([&afterwards] { afterwards = true; });
    });
    QCOMPARE(caught, QStringLiteral("the window is gone"));
    QVERIFY(afterwards);
}

// Four callers at once: every operation runs once, never two at a time, and
// each caller's in its order.
void TestUiBridge::callersTakeTurns() {
    constexpr int kCallers = 4;
    constexpr int kEach = 3000;
    UiBridge bridge;
    std::vector<std::vector<int>> seen(kCallers);  // the UI thread's
    bool running = false;
    int overlaps = 0;
    runBeside([&] {
        std::vector<std::thread> callers;
        for (int c = 0; c < kCallers; ++c) {
            callers.emplace_back([&, c] {
                for (int i = 0; i < kEach; ++i) {
                    bridge.call([&, c, i] {
                        if (running) {
                            ++overlaps;
                        }
                        running = true;
                        seen[c].push_back(i);
                        running = false;
                    });
                }
            });
        }
        for (std::thread& t : callers) {
            t.join();
        }
    });
    QCOMPARE(overlaps, 0);
    for (int c = 0; c < kCallers; ++c) {
        QCOMPARE(int(seen[c].size()), kEach);
        for (int i = 0; i < kEach; ++i) {
            QCOMPARE(seen[c][i], i);
        }
    }
}

// An operation that runs a modal loop (as a message box does) while a second
// caller hands its operation over: the first is not run again from inside its
// own loop, and the second runs after it, not inside it.
void TestUiBridge::modalLoopInsideAnOperation() {
    UiBridge bridge;
    QStringList log;  // the UI thread's
    std::atomic<bool> firstRunning{false};
    runBeside([&] {
        std::thread second;
        bridge.call([&] {
            log << QStringLiteral("first begins");
            firstRunning = true;
            second = std::thread([&] {
                bridge.call([&] { log << QStringLiteral("second"); });
            });
            QEventLoop modal;
            // As a wake-up queued before would: the loop serves meanwhile.
            QTimer::singleShot(10, &bridge, &UiBridge::servePending);
            QTimer::singleShot(100, &modal, &QEventLoop::quit);
            modal.exec();
            log << QStringLiteral("first ends");
        });
        second.join();
    });
    QVERIFY(firstRunning);
    QCOMPARE(log, (QStringList{QStringLiteral("first begins"), QStringLiteral("first ends"),
                               QStringLiteral("second")}));
}

// serveUntil, as Stop waits for the worker: the worker's operations are run
// meanwhile, other events wait until it returns.
void TestUiBridge::serveUntilServesOnlyOperations() {
    UiBridge bridge;
    std::atomic<bool> ended{false};
    int served = 0;  // the UI thread's
    bool timerFired = false;
    QTimer::singleShot(0, this, [&timerFired] { timerFired = true; });
    std::thread worker([&] {
        for (int i = 0; i < 500; ++i) {
            bridge.call([&served] { ++served; });
            if (i % 100 == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
        }
        ended = true;
        bridge.wake();
    });
    bridge.serveUntil([&ended] { return ended.load(); });
    QCOMPARE(served, 500);
    QVERIFY(!timerFired);
    worker.join();
    QTRY_VERIFY(timerFired);
}

void TestUiBridge::onTheUiThreadAtOnce() {
    UiBridge bridge;
    QStringList order;
    bridge.call([&order] { order << QStringLiteral("op"); },
                [&order] { order << QStringLiteral("meanwhile"); });
    order << QStringLiteral("returned");
    QCOMPARE(order, (QStringList{QStringLiteral("op"), QStringLiteral("meanwhile"),
                                 QStringLiteral("returned")}));
}

QTEST_GUILESS_MAIN(TestUiBridge)
#include "tst_uibridge.moc"
