#include "app/status.h"

namespace tesmo {

ui::TextId statusTextEntry(StatusState state) {
    switch (state) {
    case ImageCopied: return ui::StatusImageCopied;
    case PngSaved: return ui::StatusPngSaved;
    case TextTooLong: return ui::StatusTextTooLong;
    case ScanDecoded: return ui::StatusScanDecoded;
    case ScanFailed: return ui::StatusScanFailed;
    case TextCopied: return ui::StatusTextCopied;
    case NoImage: return ui::StatusNoImage;
    case UnreadableFile: return ui::StatusUnreadableFile;
    case NoCodeInImage: return ui::StatusNoCodeInImage;
    case ScanPartsMissing: return ui::StatusPartsMissing;
    default: return ui::StatusReady;
    }
}

std::wstring statusText(StatusState state, const UiText& texts, const AbsentParts& absent) {
    std::wstring text = texts[statusTextEntry(state)];
    if (state != ScanPartsMissing) return text;
    std::wstring positions;
    for (int position : absent.positions) positions += (positions.empty() ? L"" : L", ") + std::to_wstring(position);
    const auto fill = [&](const std::wstring& field, const std::wstring& value) {
        const std::size_t at = text.find(field);
        if (at != std::wstring::npos) text.replace(at, field.size(), value);
    };
    fill(L"%ls", positions);
    fill(L"%d", std::to_wstring(absent.count));
    return text;
}

StatusState statusAfterEdit(StatusState state) {
    return state == ScanDecoded || state == ScanPartsMissing ? state : Ready;
}

StatusState statusAfterEncoding(StatusState state, bool encoded) {
    if (!encoded) return TextTooLong;
    return state == TextTooLong ? Ready : state;
}

}  // namespace tesmo
