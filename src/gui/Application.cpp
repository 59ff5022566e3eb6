#include "Application.h"

#include <QApplication>
#include <QDir>

#include "MainWindow.h"
#include "Strings.h"
#include "mib/MibFolders.h"
#include "mib/MibLoader.h"
#include "mib/MibTree.h"
#include "snmp/Library.h"
#include "widgets/Pictures.h"

namespace orv {

QString programMibDir() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../") +
                           QStringLiteral(ORVANE_MIB_SUBDIR));
}

void initialiseApplication() {
    QCoreApplication::setApplicationName(str::appTitle());
    QCoreApplication::setOrganizationName(QStringLiteral("Tessarow"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANE_VERSION));
    QApplication::setWindowIcon(programIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("orvane"));
}

ApplicationMib::ApplicationMib()
    : m_tree(std::make_unique<mib::MibTree>()),
      m_loader(std::make_unique<mib::MibLoader>(*m_tree)) {
    // MIB modules load in the background; names wait for them.
    m_loader->load(mib::searchFolders(programMibDir(), {}));
}

// The loader ends its load before the tree goes.
ApplicationMib::~ApplicationMib() = default;

int runApplication(int argc, char* argv[]) {
    QApplication app(argc, argv);
    initialiseApplication();
    ApplicationMib mib;
    auto* form = new MainWindow(mib.tree(), mib.loader());
    form->show();
    const int rc = app.exec();
    delete form;
    return rc;
}

}  // namespace orv
