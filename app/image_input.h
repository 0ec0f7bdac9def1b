#pragma once
// Images handed to the main window: pasted from the clipboard or dropped as files.
#include <windows.h>
#include <shellapi.h>

namespace tesmo {

// Ctrl+V in the main window. Text on the clipboard pastes into the box as always (when the box
// has the focus); an image without text is decoded like a scan; with neither, the status says so.
void pasteCommand();

// WM_DROPFILES: the first dropped file is read through the imaging component and decoded like a
// scan. Releases the drop handle.
void dropFiles(HDROP drop);

}  // namespace tesmo
