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
HFONT interfaceFont = nullptr;

const UiText* currentUiText = &englishUiText;
StatusState statusState = Ready;
AbsentParts statusAbsentParts;
bool symbolValid = false;
qr::QrSymbol currentSymbol;

}  // namespace tesmo
