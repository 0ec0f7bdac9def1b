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
    SetWindowTextW(mainWindow, text[ui::Title]);
    SetWindowTextW(contentLabel, text[ui::ContentCaption]);
    SetWindowTextW(scanButton, text[ui::ScanButton]);
    SetWindowTextW(copyTextButton, text[ui::CopyTextButton]);
    SetWindowTextW(copyImageButton, text[ui::CopyImageButton]);
    SetWindowTextW(savePngButton, text[ui::SavePngButton]);
    updateStatusText();
}

}  // namespace tesmo
