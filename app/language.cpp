/*
 * Points currentUiText at the texts of the chosen language and has the main window relabelled.
 */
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
    // CB_GETCURSEL gives -1 when nothing is selected, and the language then stays as it is.
    const auto index = static_cast<std::int32_t>(SendMessageW(languageCombo, CB_GETCURSEL, 0, 0));
    selectLanguage(index);
    relabelMainWindow();
}

}  // namespace tesmo
