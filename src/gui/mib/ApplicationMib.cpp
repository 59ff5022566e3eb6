#include "mib/ApplicationMib.h"

#include <QCoreApplication>
#include <QDir>

#include "mib/MibFolders.h"
#include "mib/MibLoader.h"
#include "mib/MibTree.h"

namespace orv {

QString programMibDir() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../") +
                           QStringLiteral(ORVANE_MIB_SUBDIR));
}

ApplicationMib::ApplicationMib()
    : m_tree(std::make_unique<mib::MibTree>()),
      m_loader(std::make_unique<mib::MibLoader>(*m_tree)) {
    // MIB modules load in the background; names wait for them.
    m_loader->load(mib::searchFolders(programMibDir(), {}));
}

// The loader ends its load before the tree goes.
ApplicationMib::~ApplicationMib() = default;

}  // namespace orv
