#pragma once
// Which message the status line shows, and how commands and encodings change it.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/scanned_text.h"
#include "app/ui_text.h"

namespace tesmo {

// Signed 32-bit selector; the values do not follow the order of the texts they show.
using StatusState = std::int32_t;
inline constexpr StatusState Ready = 0;
inline constexpr StatusState ImageCopied = 1;
inline constexpr StatusState PngSaved = 2;
inline constexpr StatusState TextTooLong = 3;
inline constexpr StatusState ScanDecoded = 4;
inline constexpr StatusState ScanFailed = 5;
inline constexpr StatusState TextCopied = 6;
inline constexpr StatusState NoImage = 7;         // paste: the clipboard holds neither text nor an image
inline constexpr StatusState UnreadableFile = 8;  // drop: not an image the system can read
inline constexpr StatusState NoCodeInImage = 9;   // paste or drop: an image without a readable code
inline constexpr StatusState ScanPartsMissing = 10;  // decoded, but parts of its structured-append message are not in view
inline constexpr StatusState PasswordCopied = 11;    // the Wi-Fi code's password is on the clipboard

// The parts of a structured-append message that were not found: positions counted from 1, and
// the number of parts the message has. Empty for a code that stands alone or a whole message.
struct AbsentParts {
    int count = 0;
    std::vector<int> positions;
};

// The pattern with %1, %2 ... replaced by the values in one pass: a value is never read as a field.
std::wstring fillFields(const wchar_t* pattern, std::initializer_list<std::wstring> values);

// Entry of the interface text table shown for a state; unknown values show the ready message.
ui::TextId statusTextEntry(StatusState state);

// The status line for a state: its entry, with the absent parts written in for ScanPartsMissing.
std::wstring statusText(StatusState state, const UiText& texts, const AbsentParts& absent);

// The same, but while the box holds a Wi-Fi code the ready and decoded messages give way to the
// network's name and security.
std::wstring statusText(StatusState state, const UiText& texts, const AbsentParts& absent,
                        const ScannedText& scanned);

// Edited text: a decoded scan result stays on screen while the user edits it.
StatusState statusAfterEdit(StatusState state);

// After an encoding: too long replaces anything, success only clears a too-long message.
StatusState statusAfterEncoding(StatusState state, bool encoded);

}  // namespace tesmo
