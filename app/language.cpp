#include "app/language.h"

#include "app/app_state.h"
#include "app/language_choice.h"
#include "app/main_window.h"

namespace tesmo {

void chooseAutomaticLanguage() {
    currentUiText = &uiTextFor(languageForLangId(GetUserDefaultUILanguage()));
}

void selectLanguage(std::int32_t index) {
    UiLanguage language;
    if (languageForListIndex(index, GetUserDefaultUILanguage(), language)) currentUiText = &uiTextFor(language);
}

void applyLanguage() {
    const auto index = static_cast<std::int32_t>(SendMessageW(languageCombo, CB_GETCURSEL, 0, 0));
    selectLanguage(index);
    const UiText& text = *currentUiText;
    SetWindowTextW(mainWindow, text[0]);
    SetWindowTextW(contentLabel, text[1]);
    SetWindowTextW(scanButton, text[3]);
    SetWindowTextW(copyTextButton, text[4]);
    SetWindowTextW(copyImageButton, text[5]);
    SetWindowTextW(savePngButton, text[6]);
    updateStatusText();
}

}  // namespace tesmo
