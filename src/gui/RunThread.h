// The worker of one query.
#pragma once

#include <QThread>

namespace orv {

class UiBridge;

// Runs RunQuery of the main window once and releases itself at its end. Its
// stop request is the thread's interruption flag.
class TRunThread : public QThread {
    Q_OBJECT
public:
    // Creates a worker and starts it at once. `bridge` is woken when the
    // worker ends, so that a wait for it notices.
    static TRunThread* Start(UiBridge* bridge);

protected:
    void run() override;

private:
    TRunThread() = default;
};

}  // namespace orv
