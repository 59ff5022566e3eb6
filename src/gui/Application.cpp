#include "Application.h"

#include <QApplication>

namespace orv {

int RunApplication(int argc, char* argv[]) {
    QApplication app(argc, argv);
    return app.exec();
}

}  // namespace orv
