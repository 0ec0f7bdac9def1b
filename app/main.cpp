// Entry point of tesmo.exe: start-up, message loop, shut-down.
#include <windows.h>
#include <objbase.h>

#include "app/language.h"
#include "app/main_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    // Coordinates are physical pixels everywhere; nothing is scaled.
    SetProcessDPIAware();
    CoInitialize(nullptr);
    tesmo::chooseAutomaticLanguage();
    tesmo::registerWindowClasses(instance);

    HWND window = tesmo::createMainWindow(instance);
    if (!window) {
        CoUninitialize();
        return 1;
    }
    ShowWindow(window, showCommand);
    UpdateWindow(window);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    CoUninitialize();
    return 0;
}
