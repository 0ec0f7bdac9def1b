/*
 * Defines the shell's shared variables with their values before a window exists: null handles, 96
 * DPI, English texts, the Ready status and no symbol.
 */
#include "app/app_state.h"

namespace tesmo {

HWND mainWindow = nullptr;
HWND contentLabel = nullptr;
HWND languageCombo = nullptr;
HWND contentEdit = nullptr;
HWND scanButton = nullptr;
HWND copyTextButton = nullptr;
HWND copyImageButton = nullptr;
HWND savePngButton = nullptr;
HWND statusLabel = nullptr;
HWND actionButton = nullptr;
HWND tooltipWindow = nullptr;
HFONT interfaceFont = nullptr;
int currentDpi = 96;

const UiText* currentUiText = &englishUiText;
StatusState statusState = Ready;
AbsentParts statusAbsentParts;
// While this is false, renderSymbolBitmap returns null.
bool symbolValid = false;
ScannedText currentScanned;
qr::QrSymbol currentSymbol;

}  // namespace tesmo
