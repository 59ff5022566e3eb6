#include "mib/UserMibFolders.h"

#include <optional>

#include "Application.h"
#include "Strings.h"
#include "mib/MibFolders.h"
#include "mib/MibLoader.h"
#include "store/RegStore.h"

namespace orv {

UserMibFolders::UserMibFolders(QObject* parent) : QObject(parent) {
    mib::MibLoader* loader = mib::MibLoader::instance();
    connect(loader, &mib::MibLoader::progress, this, &UserMibFolders::statusChanged);
    connect(loader, &mib::MibLoader::finished, this, &UserMibFolders::statusChanged);
}

void UserMibFolders::setFolders(const QStringList& folders) {
    m_folders = folders;
    load();
}

void UserMibFolders::load() {
    mib::MibLoader::instance()->load(mib::searchFolders(programMibDir(), m_folders));
}

QString UserMibFolders::statusText() const {
    const mib::MibLoader* loader = mib::MibLoader::instance();
    if (loader->isLoading()) {
        return str::loadingMibModules(loader->done(), loader->total());
    }
    if (const auto catalog = loader->catalog()) {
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
    if (m_folders.isEmpty() && !store.valueExists(str::mibFolders())) {
        return;
    }
    store.writeRaw(str::mibFolders(), mib::kFolderListType, mib::encodeFolderList(m_folders));
}

}  // namespace orv
