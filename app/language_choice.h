#pragma once
// Which interface language a Windows language identifier or a list item stands for.
#include <cstdint>

namespace tesmo {

enum class UiLanguage { English, SimplifiedChinese, Indonesian };

// Chinese of any sublanguage or script, Indonesian, or English for everything else.
UiLanguage languageForLangId(std::uint16_t langId);

// Item of the language list: 0 is the automatic choice from userLangId, 1 to 3 fixed languages.
// Returns false for any other index, leaving language unchanged.
bool languageForListIndex(std::int32_t index, std::uint16_t userLangId, UiLanguage& language);

}  // namespace tesmo
