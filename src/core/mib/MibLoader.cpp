/*
 * Runs MibTree::loadModules on a worker thread and brings its progress and its catalog back to the
 * loader's own thread through queued calls. The members other than the cancel flag are used on
 * that thread only, so they need no lock. A request made during a load cancels it and waits in a
 * single slot, which runEnded starts next. Each expectLoad is matched by one loadDone, or readers
 * would go on waiting.
 */
#include "mib/MibLoader.h"

#include <QMetaObject>
#include <QPointer>

#include <chrono>

#include "mib/MibTree.h"

namespace orv::mib {

namespace {

// Progress goes to the UI thread at most this often (and at the end).
constexpr auto kProgressInterval = std::chrono::milliseconds(40);

}  // namespace

MibLoader::MibLoader(MibTree& tree, QObject* parent) : QObject(parent), m_tree(tree) {}

MibLoader::~MibLoader() {
    shutdown();
}

bool MibLoader::load(const QStringList& folders, bool again) {
    if (!again && folders == m_requested && (m_running || m_catalog)) {
        return false;
    }
    m_requested = folders;
    if (!m_running) {
        m_tree.expectLoad();
        start(folders);
        return true;
    }
    // The running load gives way; names wait for the one that follows.
    if (!m_hasNext) {
        // Announced once for the waiting slot: a third request only replaces the folders in it,
        // and one loadDone will answer for both.
        m_tree.expectLoad();
    }
    m_next = folders;
    m_hasNext = true;
    m_cancel = true;
    return true;
}

void MibLoader::start(const QStringList& folders) {
    // Assigning to a std::thread that is still joinable would end the program.
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_running = true;
    // Cleared before the new thread exists, or the cancel meant for the previous load would stop
    // this one.
    m_cancel = false;
    m_done = 0;
    m_total = 0;
    QPointer<MibLoader> self(this);
    m_thread = std::thread([this, self, folders] {
        // Set one interval back so that the first report goes out. With reports at 0, 10 and 45
        // ms, the one at 10 is dropped, unless it is the last (done equals total).
        auto last = std::chrono::steady_clock::now() - kProgressInterval;
        auto report = [&](int done, int total) {
            const auto now = std::chrono::steady_clock::now();
            if (done < total && now - last < kProgressInterval) {
                return;
            }
            last = now;
            QMetaObject::invokeMethod(
                this,
                [self, done, total] {
                    if (self) {
                        self->m_done = done;
                        self->m_total = total;
                        emit self->progress(done, total);
                    }
                },
                Qt::QueuedConnection);
        };
        auto catalog =
            std::make_shared<const Catalog>(m_tree.loadModules(folders, report, &m_cancel));
        // Called here and not in runEnded, so waiting readers do not depend on the UI thread's
        // event loop.
        m_tree.loadDone();
        QMetaObject::invokeMethod(
            this,
            [self, catalog] {
                if (self) {
                    self->runEnded(catalog);
                }
            },
            Qt::QueuedConnection);
    });
}

void MibLoader::runEnded(std::shared_ptr<const Catalog> catalog) {
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_running = false;
    if (m_hasNext) {
        // Announced when it was asked for.
        m_hasNext = false;
        // The catalog of the load that gave way is dropped and finished() is not emitted for it.
        start(m_next);
        return;
    }
    // After a cancelled load the previous catalog stays.
    if (catalog->complete) {
        m_catalog = std::move(catalog);
        emit finished();
    }
}

void MibLoader::shutdown() {
    m_cancel = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
    // Looked at after the join: the running load has called loadDone itself, and only the
    // announcement of the waiting one is left to take back.
    if (m_hasNext) {
        // Nobody loads it any more: names no longer wait for it.
        m_hasNext = false;
        m_tree.loadDone();
    }
    m_running = false;
}

}  // namespace orv::mib
