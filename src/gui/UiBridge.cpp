#include "UiBridge.h"

#include <QThread>

#include <chrono>

namespace orv {

UiBridge::UiBridge(QObject* parent) : QObject(parent) {}

void UiBridge::Call(const std::function<void()>& op) {
    if (QThread::currentThread() == thread()) {
        op();
        return;
    }
    Task task{&op, false, nullptr};
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(&task);
        if (!wakeupPosted_) {
            wakeupPosted_ = true;
            post = true;
        }
    }
    changed_.notify_all();
    if (post) {
        QMetaObject::invokeMethod(this, &UiBridge::ServePending, Qt::QueuedConnection);
    }
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&task] { return task.done; });
    if (task.error) {
        std::rethrow_exception(task.error);
    }
}

void UiBridge::ServePending() {
    for (;;) {
        Task* task = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (queue_.empty()) {
                wakeupPosted_ = false;
                return;
            }
            task = queue_.front();
            queue_.pop_front();
        }
        try {
            (*task->op)();
        } catch (...) {
            task->error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            task->done = true;
        }
        changed_.notify_all();
    }
}

void UiBridge::ServeUntil(const std::function<bool()>& done) {
    for (;;) {
        ServePending();
        if (done()) {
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
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++wakes_;
    }
    changed_.notify_all();
}

}  // namespace orv
