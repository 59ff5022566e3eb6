#include "Application.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>

#include "MainWindow.h"
#include "Strings.h"
#include "mib/MibLoader.h"
#include "mib/MibTree.h"
#include "snmp/Library.h"
#include "watch/WatchPoller.h"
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
    // The Watch windows closed with the main window; a poll that was on its
    // way still ends within its session's timeouts, before net-snmp goes
    // away with the MIB tree. Should one outlive them, the program ends
    // without tearing down what that thread still uses.
    if (!watch::WatchPoller::waitForStoppedThreads()) {
        std::fflush(nullptr);
        std::quick_exit(rc);
    }
    return rc;
}

}  // namespace orv
