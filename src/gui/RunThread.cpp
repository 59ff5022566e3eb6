#include "RunThread.h"

#include <csignal>

#include "MainForm.h"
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

TRunThread* TRunThread::Start(UiBridge* bridge) {
    InstallBreakHandler();
    auto* worker = new TRunThread();
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // Emitted on the worker itself as it ends; wakes a Stop that waits.
    connect(
        worker, &QThread::finished, bridge, [bridge] { bridge->Wake(); }, Qt::DirectConnection);
    worker->start();
    return worker;
}

void TRunThread::BreakWait() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (inRun_) {
        pthread_kill(native_, BreakSignal());
    }
}

void TRunThread::run() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        native_ = pthread_self();
        inRun_ = true;
    }
    MainForm->RunQuery();
    std::lock_guard<std::mutex> lock(mutex_);
    inRun_ = false;
}

}  // namespace orv
