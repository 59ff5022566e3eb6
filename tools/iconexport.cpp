// Writes the program icon as PNG files for the desktop's icon theme:
//     orvane_iconexport <folder> <size>...
// gives <folder>/<size>x<size>/apps/orvane.png for every size.
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>

#include <cstdio>

#include "widgets/Pictures.h"

// Sizes are handled one at a time, so a bad size (exit 2) or a failed write (exit 1) stops the run
// but leaves the earlier icons on disk.
int main(int argc, char* argv[]) {
    // Must exist before any QPixmap is made.
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The program name counts too, so three means a folder and one size.
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: orvane_iconexport <folder> <size>...\n");
        return 2;
    }
    const QDir root(args[1]);
    for (int i = 2; i < args.size(); ++i) {
        bool ok = false;
        const int size = args[i].toInt(&ok);
        if (!ok || size <= 0) {
            std::fprintf(stderr, "orvane_iconexport: bad size '%s'\n", qPrintable(args[i]));
            return 2;
        }
        // One arg() fills both %1 marks: 48 gives "48x48/apps".
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        const QString file = root.filePath(folder + QStringLiteral("/orvane.png"));
        // save() does not create folders, so mkpath() goes first.
        if (!root.mkpath(folder) || !orv::drawProgramIcon(size).save(file, "PNG")) {
            std::fprintf(stderr, "orvane_iconexport: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
