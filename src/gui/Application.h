#pragma once

namespace orv {

// The program entry: sets the application up, creates the main window, runs
// the message loop and tears everything down again. Returns the exit code.
int RunApplication(int argc, char* argv[]);

}  // namespace orv
