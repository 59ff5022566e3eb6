// The one way a query worker touches the windows: each window operation is
// handed to the UI thread and the worker waits until it has been carried out.
// The UI thread serves these operations from its event loop, and also while
// it blocks waiting for the worker to end (Stop, exit).
#pragma once

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <deque>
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
    // passed back to the caller.
    void call(const std::function<void()>& op);
    // The same; `meanwhile` runs on the caller's thread once the operation
    // has been handed over, while the UI thread carries it out (it must not
    // touch what `op` uses).
    void call(const std::function<void()>& op, const std::function<void()>& meanwhile);

    // UI thread: carries out every operation that is waiting.
    void servePending();

    // UI thread: blocks until `done()` is true, carrying out the worker's
    // operations meanwhile and handling no other events.
    void serveUntil(const std::function<bool()>& done);

    // Any thread: wakes a serveUntil() so that it looks at its condition again.
    void wake();

private:
    struct Task {
        const std::function<void()>* op;
        std::atomic<bool> done{false};
        std::exception_ptr error;
    };

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Task*> m_queue;
    std::atomic<int> m_queued{0};
    bool m_wakeupPosted = false;
    unsigned long m_wakes = 0;
};

}  // namespace orv
