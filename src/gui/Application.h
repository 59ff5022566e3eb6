// The program entry and the set-up every window needs.
#pragma once

#include "mib/ApplicationMib.h"

namespace orv {

// Sets up what every window needs: the application's name, version and
// icon. Call once, on the UI thread, after QApplication exists.
void initialiseApplication();

// The program entry: sets the application up, creates the main window, runs
// the message loop and tears everything down again. Returns the exit code.
int runApplication(int argc, char* argv[]);

}  // namespace orv
