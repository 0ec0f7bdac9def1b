// The main window's class carries tesmo's own icon, loaded at the system's large and small
// sizes, from the resources that tesmo.exe is built with.
#include <gtest/gtest.h>
#include <windows.h>

#include "app/main_window.h"

namespace {

int iconWidth(HICON icon) {
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return 0;
    BITMAP bitmap{};
    int width = 0;
    if (info.hbmColor && GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap)) width = bitmap.bmWidth;
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return width;
}

TEST(MainWindowClass, HasTheIconAtTheSystemsLargeAndSmallSizes) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    tesmo::registerWindowClasses(instance);
    WNDCLASSEXW mainClass{};
    mainClass.cbSize = sizeof(mainClass);
    ASSERT_TRUE(GetClassInfoExW(instance, L"TesmoMainClass", &mainClass));
    // Width 0: no icon, the resource was not found.
    EXPECT_EQ(iconWidth(mainClass.hIcon), GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(iconWidth(mainClass.hIconSm), GetSystemMetrics(SM_CXSMICON));
}

}  // namespace
