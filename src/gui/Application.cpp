#include "Application.h"

#include <QApplication>
#include <QDir>

#include "MainWindow.h"
#include "Strings.h"
#include "mib/MibLoader.h"
#include "mib/MibTree.h"
#include "snmp/Library.h"
#include "widgets/Pictures.h"

namespace orv {

void initialiseApplication() {
    QCoreApplication::setApplicationName(str::appTitle());
    QCoreApplication::setOrganizationName(QStringLiteral("Tessarow"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANE_VERSION));
    QApplication::setWindowIcon(programIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("orvane"));
}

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
