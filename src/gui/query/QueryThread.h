// The worker of one query.
#pragma once

#include <QThread>

#include <mutex>

#include <pthread.h>

#include "query/Query.h"

namespace orv {

class UiBridge;

// Runs one query, from the request the UI thread took when Run was given, and
// releases itself at its end. It knows no window: everything the query has
// to show goes to `observer`, whose calls come on this thread. Its stop
// request is the thread's interruption flag, which the observer reads.
class QueryThread : public QThread {
    Q_OBJECT
public:
    // Creates a worker for `request` and starts it at once. `bridge` is woken
    // when the worker ends, so that a wait for it notices. `observer` must
    // outlive the worker.
    static QueryThread* launch(UiBridge* bridge, QueryRequest request, QueryObserver* observer);

    // Any thread: cuts short the system call the worker waits in, if any; a
    // blocking connect then fails at once. A call that is restarted by the
    // system or by its caller (a lock, a name lookup) goes on as before.
    void breakWait();

protected:
    void run() override;

private:
    QueryThread(QueryRequest request, QueryObserver* observer);

    const QueryRequest m_request;
    QueryObserver* const m_observer;

    std::mutex m_mutex;
    bool m_inRun = false;  // the worker's native thread exists while this is set
    pthread_t m_native{};
};

}  // namespace orv
