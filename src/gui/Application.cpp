#include "Application.h"

#include <QApplication>
#include <QDir>

#include "MainForm.h"
#include "Pictures.h"
#include "Strings.h"
#include "snmp/Library.h"

namespace orv {

QString ProgramMibDir() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../") +
                           QStringLiteral(ORVANE_MIB_SUBDIR));
}

void InitialiseApplication() {
    QCoreApplication::setApplicationName(str::appTitle());
    QCoreApplication::setOrganizationName(QStringLiteral("Tessarow"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANE_VERSION));
    QApplication::setWindowIcon(ProgramIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("orvane"));
    snmp::initialise(ProgramMibDir().toStdString());
}

int RunApplication(int argc, char* argv[]) {
    QApplication app(argc, argv);
    InitialiseApplication();
    auto* form = new TMainForm();
    form->show();
    const int rc = app.exec();
    delete form;
    return rc;
}

}  // namespace orv
