#pragma once

#include <QString>

namespace orv {

// The folder of the program's own MIB modules, beside the executable.
QString programMibDir();

// Sets up what every window needs: the application's name, version and icon,
// and the SNMP layer, whose standard MIB modules start loading in the
// background. Call once, on the UI thread, after QApplication exists.
void initialiseApplication();

// The program entry: sets the application up, creates the main window, runs
// the message loop and tears everything down again. Returns the exit code.
int runApplication(int argc, char* argv[]);

}  // namespace orv
