#include "app/application.h"

#include <objbase.h>

#include "app/app_state.h"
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

    // Ctrl+V on any control of the main window, so an image pastes wherever the focus is; the
    // command pastes text into the box as the box itself would.
    ACCEL paste{FCONTROL | FVIRTKEY, 'V', IDC_PASTE};
    HACCEL accelerators = CreateAcceleratorTableW(&paste, 1);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0)) {
        const bool inMainWindow = message.hwnd && GetAncestor(message.hwnd, GA_ROOT) == window;
        if (inMainWindow && accelerators && TranslateAcceleratorW(window, accelerators, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (accelerators) DestroyAcceleratorTable(accelerators);
    CoUninitialize();
    return 0;
}

}  // namespace tesmo
