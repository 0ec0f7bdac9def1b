/*
 * Maps a Windows language identifier, or an item of the language list, to one of the three
 * interface languages.
 */
#include "app/language_choice.h"

namespace tesmo {

UiLanguage languageForLangId(std::uint16_t langId) {
    // The low 10 bits are the primary language: 0x0804 and 0x0404 both give 0x04, whatever the
    // sublanguage.
    const unsigned primary = langId & 0x3FFu;
    if (primary == 0x04) return UiLanguage::SimplifiedChinese;
    if (primary == 0x21) return UiLanguage::Indonesian;
    return UiLanguage::English;
}

bool languageForListIndex(std::int32_t index, std::uint16_t userLangId, UiLanguage& language) {
    switch (index) {
    case 0: language = languageForLangId(userLangId); return true;
    case 1: language = UiLanguage::SimplifiedChinese; return true;
    case 2: language = UiLanguage::English; return true;
    case 3: language = UiLanguage::Indonesian; return true;
    default: return false;
    }
}

}  // namespace tesmo
