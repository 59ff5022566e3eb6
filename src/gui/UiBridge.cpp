#include "UiBridge.h"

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
bool SpinFor(Ready ready) {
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

void UiBridge::Call(const std::function<void()>& op) {
    if (QThread::currentThread() == thread()) {
        op();
        return;
    }
    Task task;
    task.op = &op;
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(&task);
        queued_.fetch_add(1, std::memory_order_release);
        if (!wakeupPosted_) {
            wakeupPosted_ = true;
            post = true;
        }
    }
    changed_.notify_all();
    if (post) {
        QMetaObject::invokeMethod(this, &UiBridge::ServePending, Qt::QueuedConnection);
    }
    if (!SpinFor([&task] { return task.done.load(std::memory_order_acquire); })) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&task] { return task.done.load(std::memory_order_acquire); });
    }
    if (task.error) {
        std::rethrow_exception(task.error);
    }
}

void UiBridge::ServePending() {
    const auto sliceEnd = Clock::now() + kServeSlice;
    for (;;) {
        if (queued_.load(std::memory_order_acquire) == 0) {
            SpinFor([this] { return queued_.load(std::memory_order_acquire) > 0; });
        }
        Task* task = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (queue_.empty()) {
                wakeupPosted_ = false;
                return;
            }
            if (Clock::now() >= sliceEnd) {
                // Time for the event loop; the rest is served from a new wake-up.
                QMetaObject::invokeMethod(this, &UiBridge::ServePending, Qt::QueuedConnection);
                return;
            }
            task = queue_.front();
            queue_.pop_front();
            queued_.fetch_sub(1, std::memory_order_relaxed);
        }
        try {
            (*task->op)();
        } catch (...) {
            task->error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            task->done.store(true, std::memory_order_release);
        }
        changed_.notify_all();
    }
}

void UiBridge::ServeUntil(const std::function<bool()>& done) {
    for (;;) {
        ServePending();
        if (done()) {
            // Pass the lock once, so that a Wake still in progress has ended.
            std::lock_guard<std::mutex> passed(mutex_);
            return;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        const unsigned long seen = wakes_;
        // The timeout only guards against a missed wake-up; normally a new
        // operation or the worker's end wakes this wait.
        changed_.wait_for(lock, std::chrono::milliseconds(20),
                          [&] { return !queue_.empty() || wakes_ != seen; });
    }
}

void UiBridge::Wake() {
    // Notified under the lock: a waiter that then takes the lock knows this
    // call is over, also when the bridge is destroyed right afterwards.
    std::lock_guard<std::mutex> lock(mutex_);
    ++wakes_;
    changed_.notify_all();
}

}  // namespace orv
