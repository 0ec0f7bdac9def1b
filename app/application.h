#pragma once
// The program from start to exit: what the entry point runs.
#include <windows.h>

namespace tesmo {

// Starts COM, picks the language, registers the classes, shows the main window and runs the
// message loop. Returns the exit code: 0 after the window closed, 1 if it could not be created.
int runApplication(HINSTANCE instance, int showCommand);

}  // namespace tesmo
