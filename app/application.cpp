#include "app/application.h"

#include <objbase.h>

#include <iterator>

#include "app/app_state.h"
#include "app/language.h"
#include "app/main_window.h"
#include "app/screen_scan.h"

namespace tesmo {

int runApplication(HINSTANCE instance, int showCommand) {
    // Coordinates are physical pixels; the window scales itself to its monitor's DPI. Where the
    // manifest has made the process per-monitor aware already, this call changes nothing.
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
    // command pastes text into the box as the box itself would. Ctrl+S saves and Ctrl+Shift+C
    // copies the image, where Windows users look for them.
    ACCEL keys[] = {{FCONTROL | FVIRTKEY, 'V', IDC_PASTE},
                    {FCONTROL | FVIRTKEY, 'S', IDC_SAVE_PNG},
                    {FCONTROL | FSHIFT | FVIRTKEY, 'C', IDC_COPY_IMAGE}};
    HACCEL accelerators = CreateAcceleratorTableW(keys, static_cast<int>(std::size(keys)));
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0)) {
        const bool inMainWindow = message.hwnd && GetAncestor(message.hwnd, GA_ROOT) == window;
        if (inMainWindow && accelerators && TranslateAcceleratorW(window, accelerators, &message)) continue;
        if (inMainWindow && handleDialogKey(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (accelerators) DestroyAcceleratorTable(accelerators);
    endScreenSearch();
    CoUninitialize();
    return 0;
}

}  // namespace tesmo
