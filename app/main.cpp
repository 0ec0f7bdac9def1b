// Entry point of tesmo.exe.
#include <windows.h>

#include "app/application.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    return tesmo::runApplication(instance, showCommand);
}
