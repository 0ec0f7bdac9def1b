#pragma once
// The interface texts: three fixed tables of UTF-16 strings, one entry per text id.
#include <array>
#include <cstddef>
#include <string>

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
    // The controls' texts with their access keys marked by '&' (entries 1 and 3 to 6 as shown).
    ContentCaptionLabel,
    ScanButtonLabel,
    CopyTextButtonLabel,
    CopyImageButtonLabel,
    SavePngButtonLabel,
    OpenLinkButton,
    CopyPasswordButton,
    ScanTip,
    CopyTextTip,
    CopyImageTip,
    SavePngTip,
    OpenLinkTip,
    CopyPasswordTip,
    OpenLinkTitle,
    OpenLinkQuestion,  // %1 stands for the link, %2 for its host
    StatusWifi,        // %1 stands for the network's name, %2 for its security
    WifiOpen,          // the security of a network without a password
    WifiHidden,        // appended for a hidden network
    StatusPasswordCopied,
    TextCount
};
}  // namespace ui

using UiText = std::array<const wchar_t*, ui::TextCount>;

extern const UiText englishUiText;
extern const UiText chineseUiText;
extern const UiText indonesianUiText;

const UiText& uiTextFor(UiLanguage language);

// The access key of a control's text: the character after a single '&', upper-cased; 0 if none.
wchar_t accessKeyOf(const wchar_t* label);

// What a control shows of its text: "&&" as one '&', a single '&' dropped.
std::wstring withoutAccessKeyMark(const wchar_t* label);

// The text with every '&' doubled, so that a control shows it as written.
std::wstring escapedForLabel(const std::wstring& text);

}  // namespace tesmo
