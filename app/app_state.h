#pragma once
// Process-wide state of the shell, one instance each, touched only by the message-loop thread.
#include <windows.h>

#include "app/scanned_text.h"
#include "app/status.h"
#include "app/ui_text.h"
#include "qr/encode/encode.h"

namespace tesmo {

inline constexpr int IDC_CONTENT_EDIT = 101;
inline constexpr int IDC_COPY_IMAGE = 102;
inline constexpr int IDC_SAVE_PNG = 103;
inline constexpr int IDC_SCAN = 104;
inline constexpr int IDC_COPY_TEXT = 105;
inline constexpr int IDC_LANGUAGE = 106;
inline constexpr int IDC_PASTE = 107;  // Ctrl+V anywhere in the main window
inline constexpr int IDC_ACTION = 108;  // opens the link or copies the Wi-Fi password in the box
inline constexpr int HOTKEY_SCAN = 201;

inline constexpr wchar_t mainClassName[] = L"TesmoMainClass";
inline constexpr wchar_t overlayClassName[] = L"TesmoOverlayClass";

extern HWND mainWindow;
extern HWND contentLabel;
extern HWND languageCombo;
extern HWND contentEdit;
extern HWND scanButton;
extern HWND copyTextButton;
extern HWND copyImageButton;
extern HWND savePngButton;
extern HWND statusLabel;
extern HWND actionButton;   // beside the status line, shown for a link or a Wi-Fi code
extern HWND tooltipWindow;  // the buttons' tooltips
extern HFONT interfaceFont;
extern int currentDpi;      // of the monitor the main window is on

extern const UiText* currentUiText;
extern StatusState statusState;
extern AbsentParts statusAbsentParts;  // what ScanPartsMissing reports
extern bool symbolValid;
extern ScannedText currentScanned;  // what the box's text was recognised as at the last encoding
extern qr::QrSymbol currentSymbol;

}  // namespace tesmo
