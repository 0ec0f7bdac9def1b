#pragma once
// Which message the status line shows, and how commands and encodings change it.
#include <cstdint>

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

// Entry of the interface text table shown for a state; unknown values show the ready message.
ui::TextId statusTextEntry(StatusState state);

// Edited text: a decoded scan result stays on screen while the user edits it.
StatusState statusAfterEdit(StatusState state);

// After an encoding: too long replaces anything, success only clears a too-long message.
StatusState statusAfterEncoding(StatusState state, bool encoded);

}  // namespace tesmo
