#include "Application.h"

#include <QApplication>
#include <QDir>

#include "MainWindow.h"
#include "Strings.h"
#include "mib/MibFolders.h"
#include "mib/MibLoader.h"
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
    // MIB modules load in the background; names wait for them. The main
    // window adds the user's own folders once it has read its settings.
    snmp::setUp();
    mib::MibLoader::instance()->load(mib::searchFolders(programMibDir(), {}));
}

int runApplication(int argc, char* argv[]) {
    QApplication app(argc, argv);
    initialiseApplication();
    auto* form = new MainWindow();
    form->show();
    const int rc = app.exec();
    delete form;
    return rc;
}

}  // namespace orv
