// A watch's polling: one Get of all its objects (and sysUpTime.0) per
// interval, on a thread of its own, each poll's result reported as a signal
// on the thread of the WatchPoller (the owner's). Many watches may run at
// once, beside the main window's query.
//
// Stopping: stop() (and the destructor) end the polling at once. Between
// polls the thread waits on a condition variable that stop() wakes, and
// stop() joins it then. When a request is on its way (or a session being
// opened) stop() does not wait for it: the thread is left to finish that
// request within the session's timeout x (retries + 1), reports nothing,
// closes its session and ends by itself. waitForStoppedThreads() waits for
// such threads (at the end of the program, before net-snmp goes away).
#pragma once

#include <QObject>

#include <chrono>
#include <memory>
#include <vector>

#include "watch/WatchTypes.h"

namespace orv::watch {

class WatchPoller : public QObject {
    Q_OBJECT

public:
    explicit WatchPoller(WatchTarget target, QObject* parent = nullptr);
    // Stops, as stop() does.
    ~WatchPoller() override;
    WatchPoller(const WatchPoller&) = delete;
    WatchPoller& operator=(const WatchPoller&) = delete;

    const WatchTarget& target() const { return m_target; }

    // Starts the thread; the first poll goes out at once (unless paused).
    // Only the first call does anything.
    void start();
    // No poll starts after this and no result is reported any more (a result
    // already on its way to this thread is dropped). Cannot be started again.
    void stop();
    // Started and not stopped.
    bool running() const;

    // From kMinInterval to kMaxInterval (a value outside is brought to the
    // nearer end). Takes effect at once: the next poll is due one new
    // interval after the start of the last one (at once if that is past).
    void setInterval(std::chrono::milliseconds interval);
    std::chrono::milliseconds interval() const;

    // No polls while paused; a request on its way still reports. Resuming
    // polls at once, then at the interval.
    void pause();
    void resume();
    bool paused() const;

    // Waits until the threads of all watches have ended (stop them first),
    // those left to finish a request included, at most `timeout`. True when
    // none is left.
    static bool waitForStoppedThreads(std::chrono::milliseconds timeout);
    // The same, as long as the requests of the threads left to finish may
    // take at the most (their tries' timeouts): for the end of the program,
    // once every watch has been stopped.
    static bool waitForStoppedThreads();

signals:
    // One poll: a reading per object of the target, in their order.
    void polled(const orv::watch::PollResult& result);

private:
    struct Shared;
    // The watch's thread: polls until stopped.
    static void run(const std::shared_ptr<Shared>& shared, const WatchTarget& target);

    WatchTarget m_target;
    std::shared_ptr<Shared> m_shared;
};

}  // namespace orv::watch
