#include "Application.h"

#include <QApplication>
#include <QDir>

#include "MainWindow.h"
#include "Pictures.h"
#include "Strings.h"
#include "snmp/Library.h"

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
    snmp::initialise(programMibDir().toStdString());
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
