/*
 * Keeps the user's folder list and hands it, joined with the program's own folder, to the loader.
 * Reading the store only fills the list, so load() has to follow before it takes effect, whereas
 * setFolders() does both. The loader's two signals leave as one, and the status text is worked out
 * from the loader whenever it is asked for.
 */
#include "mib/UserMibFolders.h"

#include <optional>

#include "Strings.h"
#include "mib/ApplicationMib.h"
#include "mib/MibFolders.h"
#include "mib/MibLoader.h"
#include "store/RegStore.h"

namespace orv {

UserMibFolders::UserMibFolders(mib::MibLoader& loader, QObject* parent)
    : QObject(parent), m_loader(loader) {
    connect(&m_loader, &mib::MibLoader::progress, this, &UserMibFolders::statusChanged);
    connect(&m_loader, &mib::MibLoader::finished, this, &UserMibFolders::statusChanged);
}

void UserMibFolders::setFolders(const QStringList& folders) {
    m_folders = folders;
    load();
}

void UserMibFolders::load() {
    m_loader.load(mib::searchFolders(programMibDir(), m_folders));
}

QString UserMibFolders::statusText() const {
    if (m_loader.isLoading()) {
        return str::loadingMibModules(m_loader.done(), m_loader.total());
    }
    if (const auto catalog = m_loader.catalog()) {
        return catalog->summary();
    }
    return QString();
}

void UserMibFolders::read(const RegStore& store) {
    const std::optional<RegValue> value = store.readRaw(str::mibFolders());
    if (!value) {
        return;
    }
    if (value->type != mib::kFolderListType) {
        throw StoreError(QStringLiteral("Invalid data type for '%1'").arg(str::mibFolders()));
    }
    m_folders = mib::decodeFolderList(value->data);
}

void UserMibFolders::write(RegStore& store) const {
    // An empty list still replaces an existing value; otherwise folders the user has removed would
    // come back at the next read.
    if (m_folders.isEmpty() && !store.valueExists(str::mibFolders())) {
        return;
    }
    store.writeRaw(str::mibFolders(), mib::kFolderListType, mib::encodeFolderList(m_folders));
}

}  // namespace orv
