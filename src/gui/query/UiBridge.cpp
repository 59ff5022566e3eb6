#include "query/UiBridge.h"

#include <QThread>

#include <chrono>
#include <thread>

namespace orv {

namespace {

using Clock = std::chrono::steady_clock;

// A worker's next operation usually follows within microseconds (the next
// row of a walk). Both sides wait that long actively before they sleep, which
// saves two thread wake-ups per operation.
constexpr auto kSpin = std::chrono::microseconds(150);
// The UI thread serves operations at most this long in one go, then lets the
// event loop paint and take input.
constexpr auto kServeSlice = std::chrono::milliseconds(8);

template <typename Ready>
bool spinFor(Ready ready) {
    const auto until = Clock::now() + kSpin;
    while (Clock::now() < until) {
        if (ready()) {
            return true;
        }
        std::this_thread::yield();
    }
    return ready();
}

}  // namespace

UiBridge::UiBridge(QObject* parent) : QObject(parent) {}

void UiBridge::call(const std::function<void()>& op) {
    call(op, std::function<void()>());
}

void UiBridge::call(const std::function<void()>& op, const std::function<void()>& meanwhile) {
    if (QThread::currentThread() == thread()) {
        op();
        if (meanwhile) {
            meanwhile();
        }
        return;
    }
    Task task;
    task.op = &op;
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(&task);
        m_queued.fetch_add(1, std::memory_order_release);
        if (!m_wakeupPosted) {
            m_wakeupPosted = true;
            post = true;
        }
    }
    m_changed.notify_all();
    if (post) {
        QMetaObject::invokeMethod(this, &UiBridge::servePending, Qt::QueuedConnection);
    }
    if (meanwhile) {
        meanwhile();
    }
    if (!spinFor([&task] { return task.done.load(std::memory_order_acquire); })) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&task] { return task.done.load(std::memory_order_acquire); });
    }
    if (task.error) {
        std::rethrow_exception(task.error);
    }
}

void UiBridge::servePending() {
    const auto sliceEnd = Clock::now() + kServeSlice;
    for (;;) {
        if (m_queued.load(std::memory_order_acquire) == 0) {
            spinFor([this] { return m_queued.load(std::memory_order_acquire) > 0; });
        }
        Task* task = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_queue.empty()) {
                m_wakeupPosted = false;
                return;
            }
            if (Clock::now() >= sliceEnd) {
                // Time for the event loop; the rest is served from a new wake-up.
                QMetaObject::invokeMethod(this, &UiBridge::servePending, Qt::QueuedConnection);
                return;
            }
            task = m_queue.front();
            m_queue.pop_front();
            m_queued.fetch_sub(1, std::memory_order_relaxed);
        }
        try {
            (*task->op)();
        } catch (...) {
            task->error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            task->done.store(true, std::memory_order_release);
        }
        m_changed.notify_all();
    }
}

void UiBridge::serveUntil(const std::function<bool()>& done) {
    for (;;) {
        servePending();
        if (done()) {
            // Pass the lock once, so that a Wake still in progress has ended.
            std::lock_guard<std::mutex> passed(m_mutex);
            return;
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        const unsigned long seen = m_wakes;
        // The timeout only guards against a missed wake-up; normally a new
        // operation or the worker's end wakes this wait.
        m_changed.wait_for(lock, std::chrono::milliseconds(20),
                           [&] { return !m_queue.empty() || m_wakes != seen; });
    }
}

void UiBridge::wake() {
    // Notified under the lock: a waiter that then takes the lock knows this
    // call is over, also when the bridge is destroyed right afterwards.
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_wakes;
    m_changed.notify_all();
}

}  // namespace orv
