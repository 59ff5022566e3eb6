// Loading MIB modules in the background into the process's MibTree: a
// thread of its own, one load at a time, progress and the new catalog
// reported on the thread the loader lives on (the UI thread). A load is
// announced to the tree when it is asked for (MibTree::expectLoad), so
// readers that wait use the modules asked for; the UI thread itself never
// waits.
#pragma once

#include <QObject>
#include <QStringList>

#include <atomic>
#include <memory>
#include <thread>

#include "mib/MibCatalog.h"

namespace orv::mib {

class MibTree;

class MibLoader : public QObject {
    Q_OBJECT
public:
    // A loader into `tree`, which outlives it. The destructor waits for a
    // running load to end (see shutdown).
    explicit MibLoader(MibTree& tree, QObject* parent = nullptr);
    ~MibLoader() override;

    // Loads the modules of `folders` (see MibTree::loadModules) unless they are the
    // folders of the load asked for last; `again` loads them all the same
    // (files may have changed). A load that is still running is cancelled and
    // the new one follows it. True when a load was started or queued.
    bool load(const QStringList& folders, bool again = false);

    bool isLoading() const { return m_running; }
    // The folders of the load asked for last.
    const QStringList& folders() const { return m_requested; }
    // The catalog of the last load that ran to its end; null before the first.
    std::shared_ptr<const Catalog> catalog() const { return m_catalog; }
    // Progress of the running load: files handled and files found.
    int done() const { return m_done; }
    int total() const { return m_total; }

    // Cancels a running load and waits until its thread has ended.
    void shutdown();

signals:
    void progress(int done, int total);
    // A load ran to its end: catalog() is its catalog.
    void finished();

private:
    void start(const QStringList& folders);
    void runEnded(std::shared_ptr<const Catalog> catalog);

    MibTree& m_tree;
    QStringList m_requested;
    QStringList m_next;
    bool m_hasNext = false;
    bool m_running = false;
    std::atomic<bool> m_cancel{false};
    std::thread m_thread;
    std::shared_ptr<const Catalog> m_catalog;
    int m_done = 0;
    int m_total = 0;
};

}  // namespace orv::mib
