#include "RunThread.h"

#include "MainForm.h"
#include "UiBridge.h"

namespace orv {

TRunThread* TRunThread::Start(UiBridge* bridge) {
    auto* worker = new TRunThread();
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // Emitted on the worker itself as it ends; wakes a Stop that waits.
    connect(
        worker, &QThread::finished, bridge, [bridge] { bridge->Wake(); }, Qt::DirectConnection);
    worker->start();
    return worker;
}

void TRunThread::run() {
    MainForm->RunQuery();
}

}  // namespace orv
