#pragma once
// The main window: class registration, creation, the window procedure and the live encoding.
#include <windows.h>

#include <string>

#include "app/status.h"

namespace tesmo {

// Registers TesmoMainClass, then TesmoOverlayClass; results are not examined.
void registerWindowClasses(HINSTANCE instance);

// Creates the main window in the current language; null if the system refuses.
HWND createMainWindow(HINSTANCE instance);

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Encodes the edit box's text into currentSymbol and refreshes status and preview.
void regenerateSymbol();

// Shows the message that statusState selects, in the current language.
void updateStatusText();

// The end of a scan, paste or drop: a decoded, non-empty text replaces the box's text as an edit
// that Ctrl+Z takes back, goes to the clipboard, reports ScanDecoded and is encoded again;
// anything else only reports failure.
void takeDecodedText(bool decoded, std::wstring text, StatusState failure, const AbsentParts& absent = {});

// Gives the keyboard focus to the text box, as at start and after a scan.
void focusContentEdit();

// The keys a dialog would handle, for a message of the main window's loop: Tab and Shift+Tab
// move the focus in visual order, Ctrl+Tab types a tab in the box, Enter presses the focused
// button, Alt with an access key presses its button or goes to the box. True when handled.
bool handleDialogKey(const MSG& message);

// Puts the window's texts in the current language and lays it out again for them.
void relabelMainWindow();

// Sizes the window, its font and its controls for a DPI; where given, the window moves to the
// rectangle's top-left corner (as WM_DPICHANGED suggests).
void applyDpi(int dpi, const RECT* suggested = nullptr);

// How the link question is asked and the link opened: MessageBoxW and ShellExecuteW, unless a
// test puts its own in.
using AskFunction = int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT);
using OpenFunction = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
extern AskFunction askUser;
extern OpenFunction openWithShell;

// The question asked before a link is opened: the exact link, and its host on a line of its own.
std::wstring openLinkQuestion(const ScannedText& link);

}  // namespace tesmo
