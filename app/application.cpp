#include "app/application.h"

#include <objbase.h>

#include "app/language.h"
#include "app/main_window.h"

namespace tesmo {

int runApplication(HINSTANCE instance, int showCommand) {
    // Coordinates are physical pixels everywhere; nothing is scaled.
    SetProcessDPIAware();
    CoInitialize(nullptr);
    chooseAutomaticLanguage();
    registerWindowClasses(instance);

    HWND window = createMainWindow(instance);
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

}  // namespace tesmo
