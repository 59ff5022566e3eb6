// The one way a query worker touches the windows: each window operation is
// handed to the UI thread and the worker waits until it has been carried out.
// The UI thread serves these operations from its event loop, and also while
// it blocks waiting for the worker to end (Stop, exit).
#pragma once

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>

namespace orv {

class UiBridge : public QObject {
    Q_OBJECT
public:
    explicit UiBridge(QObject* parent = nullptr);

    // Runs `op` on the UI thread and returns once it has run there. On the
    // UI thread itself it runs at once. An exception thrown by `op` is
    // passed back to the caller. Callers on several threads take turns: one
    // operation is handed over at a time, in the order the callers get in.
    void call(const std::function<void()>& op);
    // The same; `meanwhile` runs on the caller's thread once the operation
    // has been handed over, while the UI thread carries it out (it must not
    // touch what `op` uses).
    void call(const std::function<void()>& op, const std::function<void()>& meanwhile);

    // UI thread: carries out the operations that are handed over, for as
    // long as they keep coming within moments of each other (8 ms at most in
    // one go; then the event loop is given its turn and serving goes on from
    // a new wake-up).
    void servePending();

    // UI thread: blocks until `done()` is true, carrying out the worker's
    // operations meanwhile and handling no other events.
    void serveUntil(const std::function<bool()>& done);

    // Any thread: wakes a serveUntil() so that it looks at its condition again.
    void wake();

private:
    struct Task {
        const std::function<void()>* op = nullptr;
        std::exception_ptr error;
    };

    // UI thread: runs the operation handed over, if there is one that is not
    // running already. True when one ran.
    bool runHandedOver();
    bool handedOver() const;
    // Wakes whoever sleeps on m_changed for the other side.
    void notifySleeper(const std::atomic<bool>& sleeps);

    // The hand-over of one operation is two counters on cache lines of their
    // own: the caller counts m_handed up after it has set m_task, the UI
    // thread sets m_served to it once the operation has run. No lock is taken
    // while both sides are awake; the ones below are for sleeping. Beside each
    // counter, the processor its side last ran on: a side that waits on the
    // same processor as the other gives it up at once.
    alignas(64) std::atomic<std::uint64_t> m_handed{0};
    Task* m_task = nullptr;
    std::atomic<int> m_callerCpu{-1};
    alignas(64) std::atomic<std::uint64_t> m_served{0};
    std::atomic<int> m_uiCpu{-1};
    // The UI thread will look again without a wake-up.
    alignas(64) std::atomic<bool> m_serving{false};
    std::atomic<bool> m_wakeupPosted{false};  // a servePending is queued on the UI thread
    std::atomic<bool> m_callerSleeps{false};  // the caller waits on m_changed
    std::atomic<bool> m_uiSleeps{false};      // serveUntil waits on m_changed
    // UI thread: an operation runs (a modal loop inside it may serve meanwhile).
    bool m_running = false;

    std::mutex m_callers;  // held by the caller whose operation is handed over
    std::mutex m_mutex;
    std::condition_variable m_changed;
    unsigned long m_wakes = 0;
};

}  // namespace orv
