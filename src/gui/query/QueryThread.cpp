#include "query/QueryThread.h"

#include <csignal>

#include "query/UiBridge.h"

namespace orv {

namespace {

// The signal of breakWait(). Its handler does nothing; it is installed without
// SA_RESTART, so that the interrupted call returns with EINTR.
int breakSignal() {
    return SIGRTMIN + 1;
}

void onBreakSignal(int) {}

void installBreakHandler() {
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_handler = onBreakSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        return sigaction(breakSignal(), &action, nullptr) == 0;
    }();
    static_cast<void>(installed);
}

}  // namespace

QueryThread::QueryThread(QueryRequest request, QueryObserver* observer)
    : m_request(std::move(request)), m_observer(observer) {}

QueryThread* QueryThread::launch(UiBridge* bridge, QueryRequest request, QueryObserver* observer) {
    installBreakHandler();
    auto* worker = new QueryThread(std::move(request), observer);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // Emitted on the worker itself as it ends; wakes a Stop that waits.
    connect(
        worker, &QThread::finished, bridge, [bridge] { bridge->wake(); }, Qt::DirectConnection);
    worker->start();
    return worker;
}

void QueryThread::breakWait() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_inRun) {
        pthread_kill(m_native, breakSignal());
    }
}

void QueryThread::run() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_native = pthread_self();
        m_inRun = true;
    }
    runQuery(m_request, *m_observer);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_inRun = false;
}

}  // namespace orv
