#pragma once
// The interface texts: three fixed tables of UTF-16 strings, one entry per text id.
#include <array>
#include <cstddef>

#include "app/language_choice.h"

namespace tesmo {

namespace ui {
// Entries of the text tables; the order is the tables' order.
enum TextId : std::size_t {
    Title,
    ContentCaption,
    InitialContent,
    ScanButton,
    CopyTextButton,
    CopyImageButton,
    SavePngButton,
    StatusReady,
    StatusImageCopied,
    StatusTextCopied,
    StatusPngSaved,
    StatusScanDecoded,
    StatusScanFailed,
    StatusTextTooLong,
    SaveDialogTitle,
    OverlayHint,
    StatusNoImage,
    StatusUnreadableFile,
    StatusNoCodeInImage,
    StatusPartsMissing,  // %ls stands for the missing positions, %d for the number of parts
    TextCount
};
}  // namespace ui

using UiText = std::array<const wchar_t*, ui::TextCount>;

extern const UiText englishUiText;
extern const UiText chineseUiText;
extern const UiText indonesianUiText;

const UiText& uiTextFor(UiLanguage language);

}  // namespace tesmo
