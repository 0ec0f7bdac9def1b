#pragma once
// Choosing the interface language and re-labelling the main window.
#include <cstdint>

namespace tesmo {

// Sets currentUiText from the user's default interface language.
void chooseAutomaticLanguage();

// Sets currentUiText for an item of the language list; other indices (such as -1) change nothing.
void selectLanguage(std::int32_t index);

// Takes the list's selection and shows the window's texts and status message in that language.
void applyLanguage();

}  // namespace tesmo
