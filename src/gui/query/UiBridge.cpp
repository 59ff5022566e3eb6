#include "query/UiBridge.h"

#include <QThread>

#include <chrono>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace orv {

namespace {

using Clock = std::chrono::steady_clock;

// A worker's next operation usually follows within microseconds (the next
// row of a walk), and so does the end of an operation it waits for. Both
// sides wait that long actively before they sleep, which saves two thread
// wake-ups per operation: first without giving the processor up, while the
// other side runs on another processor, then yielding it to whatever else
// wants to run (the other side itself, when both share one processor).
constexpr auto kPauseSpin = std::chrono::microseconds(5);
constexpr auto kSpin = std::chrono::microseconds(150);
// The UI thread serves operations at most this long in one go, then lets the
// event loop paint and take input.
constexpr auto kServeSlice = std::chrono::milliseconds(8);

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// The processor the calling thread runs on; -1 where that cannot be told.
int currentCpu() {
#ifdef __linux__
    return sched_getcpu();
#else
    return -1;
#endif
}

// Waits actively until `ready()`; false when it took longer than kSpin. The
// other side last ran on `otherCpu`.
template <typename Ready>
bool spinFor(Ready ready, const std::atomic<int>& otherCpu) {
    const auto start = Clock::now();
    if (otherCpu.load(std::memory_order_relaxed) != currentCpu()) {
        const auto pauseUntil = start + kPauseSpin;
        do {
            for (int i = 0; i < 16; ++i) {
                if (ready()) {
                    return true;
                }
                cpuRelax();
            }
        } while (Clock::now() < pauseUntil);
    }
    const auto until = start + kSpin;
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
    std::lock_guard<std::mutex> turn(m_callers);
    Task task;
    task.op = &op;
    m_task = &task;
    m_callerCpu.store(currentCpu(), std::memory_order_relaxed);
    const std::uint64_t ticket = m_handed.load(std::memory_order_relaxed) + 1;
    // Sequentially consistent, as are the looks at the flags that follow:
    // either the UI thread sees the operation when it looks again, or this
    // side sees that it has to be woken.
    m_handed.store(ticket, std::memory_order_seq_cst);
    if (!m_serving.load(std::memory_order_seq_cst) && !m_wakeupPosted.exchange(true)) {
        QMetaObject::invokeMethod(this, &UiBridge::servePending, Qt::QueuedConnection);
    }
    notifySleeper(m_uiSleeps);
    if (meanwhile) {
        meanwhile();
    }
    auto served = [this, ticket] { return m_served.load(std::memory_order_seq_cst) == ticket; };
    if (!spinFor(served, m_uiCpu)) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_callerSleeps.store(true, std::memory_order_seq_cst);
        m_changed.wait(lock, served);
        m_callerSleeps.store(false, std::memory_order_relaxed);
    }
    if (task.error) {
        std::rethrow_exception(task.error);
    }
}

bool UiBridge::handedOver() const {
    return !m_running &&
           m_handed.load(std::memory_order_seq_cst) != m_served.load(std::memory_order_relaxed);
}

bool UiBridge::runHandedOver() {
    const std::uint64_t ticket = m_handed.load(std::memory_order_acquire);
    if (m_running || ticket == m_served.load(std::memory_order_relaxed)) {
        return false;
    }
    Task* task = m_task;
    m_running = true;
    try {
        (*task->op)();
    } catch (...) {
        task->error = std::current_exception();
    }
    m_running = false;
    m_uiCpu.store(currentCpu(), std::memory_order_relaxed);
    // From here on the task is the caller's again, who may be gone with it.
    m_served.store(ticket, std::memory_order_seq_cst);
    notifySleeper(m_callerSleeps);
    return true;
}

void UiBridge::notifySleeper(const std::atomic<bool>& sleeps) {
    if (sleeps.load(std::memory_order_seq_cst)) {
        // The sleeper set the flag under the lock and sleeps once it lets go
        // of it: taking the lock makes sure the notification reaches it.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_changed.notify_all();
    }
}

void UiBridge::servePending() {
    m_wakeupPosted.store(false, std::memory_order_seq_cst);
    m_serving.store(true, std::memory_order_seq_cst);
    const auto sliceEnd = Clock::now() + kServeSlice;
    for (;;) {
        if (runHandedOver()) {
            if (Clock::now() >= sliceEnd) {
                // Time for the event loop; the rest is served from a new wake-up.
                m_serving.store(false, std::memory_order_seq_cst);
                m_wakeupPosted.store(true, std::memory_order_seq_cst);
                QMetaObject::invokeMethod(this, &UiBridge::servePending, Qt::QueuedConnection);
                return;
            }
            continue;
        }
        if (spinFor([this] { return handedOver(); }, m_callerCpu)) {
            continue;
        }
        // Nothing came: this side needs a wake-up from now on. A caller that
        // still saw it serving has handed its operation over already.
        m_serving.store(false, std::memory_order_seq_cst);
        if (!handedOver()) {
            return;
        }
        m_serving.store(true, std::memory_order_seq_cst);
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
        m_uiSleeps.store(true, std::memory_order_seq_cst);
        // The timeout only guards against a missed wake-up; normally a new
        // operation or the worker's end wakes this wait.
        m_changed.wait_for(lock, std::chrono::milliseconds(20),
                           [&] { return handedOver() || m_wakes != seen; });
        m_uiSleeps.store(false, std::memory_order_relaxed);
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
