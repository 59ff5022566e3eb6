#include "QueryThread.h"

#include <csignal>

#include "MainWindow.h"
#include "UiBridge.h"

namespace orv {

namespace {

// The signal of BreakWait. Its handler does nothing; it is installed without
// SA_RESTART, so that the interrupted call returns with EINTR.
int BreakSignal() {
    return SIGRTMIN + 1;
}

void OnBreakSignal(int) {}

void InstallBreakHandler() {
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_handler = OnBreakSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        return sigaction(BreakSignal(), &action, nullptr) == 0;
    }();
    static_cast<void>(installed);
}

}  // namespace

QueryThread* QueryThread::launch(UiBridge* bridge) {
    InstallBreakHandler();
    auto* worker = new QueryThread();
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
        pthread_kill(m_native, BreakSignal());
    }
}

void QueryThread::run() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_native = pthread_self();
        m_inRun = true;
    }
    MainForm->runQuery();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_inRun = false;
}

}  // namespace orv
