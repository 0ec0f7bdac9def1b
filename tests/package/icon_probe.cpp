// The icon of an exe as Windows itself loads it:
//   icon_probe EXE   for each size, the width of the image LoadImageW gives and which image of
//                    the exe's icon group 1 Windows picks for it: "16:16:ID 20:20:ID ..."
// Exit status 2 when the exe or its icon group is not there.
// The resource type names, RT_GROUP_ICON among them, as wide strings.
#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>

#include <cstdio>
#include <initializer_list>

namespace {

int iconWidth(HICON icon) {
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return 0;
    BITMAP bitmap{};
    int width = 0;
    if (info.hbmColor && GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap)) width = bitmap.bmWidth;
    else if (info.hbmMask && GetObjectW(info.hbmMask, sizeof(bitmap), &bitmap)) width = bitmap.bmWidth;
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return width;
}

int probeFile(const wchar_t* exe) {
    HMODULE module = LoadLibraryExW(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return 2;
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), RT_GROUP_ICON);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    auto* group = loaded ? static_cast<BYTE*>(LockResource(loaded)) : nullptr;
    if (!group) return 2;
    for (int size : {16, 20, 24, 32, 40, 48, 64, 256}) {
        HICON icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
        const int id = LookupIconIdFromDirectoryEx(group, TRUE, size, size, LR_DEFAULTCOLOR);
        std::printf("%d:%d:%d ", size, iconWidth(icon), id);
        if (icon) DestroyIcon(icon);
    }
    FreeLibrary(module);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 1;
    return probeFile(argv[1]);
}
