// The MIB modules the program loads: the standard folders and the user's own
// ones, loaded in the background at start and again whenever the user's
// folders change. The user's folders are kept in the settings store; what the
// load is doing is told as one line of text.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace orv::mib {
class MibLoader;
}

namespace orv {

class RegStore;

class UserMibFolders : public QObject {
    Q_OBJECT
public:
    // Loads through `loader`, which outlives this object.
    explicit UserMibFolders(mib::MibLoader& loader, QObject* parent = nullptr);

    // The user's own folders, searched after the standard ones.
    const QStringList& folders() const { return m_folders; }
    // Sets the user's folders and loads the modules again.
    void setFolders(const QStringList& folders);
    // Loads the modules of the standard folders and the user's (in the background).
    void load();

    // "Loading MIB modules... n of m" while a load runs, then what it found.
    QString statusText() const;

    // The user's folders are a multi-string value of the store's current key.
    // Reading one of another type throws StoreError; nothing is written while
    // there is nothing to keep.
    void read(const RegStore& store);
    void write(RegStore& store) const;

signals:
    // A load has made progress or ended: statusText() has changed.
    void statusChanged();

private:
    mib::MibLoader& m_loader;
    QStringList m_folders;
};

}  // namespace orv
