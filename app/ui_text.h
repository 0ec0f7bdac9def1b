#pragma once
// The interface texts: three fixed tables of 16 UTF-16 strings.
#include <array>

#include "app/language_choice.h"

namespace tesmo {

// Entries: 0 title, 1 edit caption, 2 initial content, 3-6 buttons (scan, copy text, copy image,
// save), 7-13 status messages, 14 save dialog title, 15 overlay hint.
using UiText = std::array<const wchar_t*, 16>;

extern const UiText englishUiText;
extern const UiText chineseUiText;
extern const UiText indonesianUiText;

const UiText& uiTextFor(UiLanguage language);

}  // namespace tesmo
