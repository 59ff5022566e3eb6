// The worker of one query.
#pragma once

#include <QThread>

#include <mutex>

#include <pthread.h>

namespace orv {

class UiBridge;

// Runs RunQuery of the main window once and releases itself at its end. Its
// stop request is the thread's interruption flag.
class QueryThread : public QThread {
    Q_OBJECT
public:
    // Creates a worker and starts it at once. `bridge` is woken when the
    // worker ends, so that a wait for it notices.
    static QueryThread* launch(UiBridge* bridge);

    // Any thread: cuts short the system call the worker waits in, if any; a
    // blocking connect then fails at once. A call that is restarted by the
    // system or by its caller (a lock, a name lookup) goes on as before.
    void breakWait();

protected:
    void run() override;

private:
    QueryThread() = default;

    std::mutex m_mutex;
    bool m_inRun = false;  // the worker's native thread exists while this is set
    pthread_t m_native{};
};

}  // namespace orv
