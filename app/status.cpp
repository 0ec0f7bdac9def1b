/*
 * Chooses the text of the status line and the selector that follows an edit or an encoding. The
 * statusText overload that takes a scan result answers for a Wi-Fi code in the ready and decoded
 * states, and hands everything else to the shorter overload, which finds its entry through
 * statusTextEntry. Nothing is kept here: state, texts and scan result come from the caller.
 */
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
    case PasswordCopied: return ui::StatusPasswordCopied;
    default: return ui::StatusReady;
    }
}

std::wstring fillFields(const wchar_t* pattern, std::initializer_list<std::wstring> values) {
    const std::vector<std::wstring> fields(values);
    std::wstring text;
    for (const wchar_t* p = pattern; *p; ++p) {
        // n is the index of the value, or fields.size() where no value applies. With two values
        // "%2" gives 1, while "%3" and a lone "%" are copied as they stand.
        const std::size_t n = p[0] == L'%' && p[1] >= L'1' && p[1] <= L'9' ? static_cast<std::size_t>(p[1] - L'1') : fields.size();
        if (n < fields.size()) {
            text += fields[n];
            ++p;
        } else {
            text += *p;
        }
    }
    return text;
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
    // Only the first occurrence of each field is replaced. Positions 2 and 3 are written as "2,
    // 3", which holds no "%d" for the second call to hit.
    fill(L"%ls", positions);
    fill(L"%d", std::to_wstring(absent.count));
    return text;
}

std::wstring statusText(StatusState state, const UiText& texts, const AbsentParts& absent,
                        const ScannedText& scanned) {
    if (scanned.kind != ScannedText::Kind::Wifi || (state != Ready && state != ScanDecoded))
        return statusText(state, texts, absent);
    const WifiCode& wifi = scanned.wifi;
    // An empty security type counts as open, just like "nopass".
    const bool open = wifi.security.empty() || wifi.security == L"nopass";
    std::wstring text = fillFields(texts[ui::StatusWifi], {wifi.ssid, open ? texts[ui::WifiOpen] : wifi.security});
    if (wifi.hidden) text += texts[ui::WifiHidden];
    return text;
}

// TextTooLong also becomes Ready here, so it shows again only once statusAfterEncoding is told of
// a failure.
StatusState statusAfterEdit(StatusState state) {
    return state == ScanDecoded || state == ScanPartsMissing ? state : Ready;
}

StatusState statusAfterEncoding(StatusState state, bool encoded) {
    if (!encoded) return TextTooLong;
    return state == TextTooLong ? Ready : state;
}

}  // namespace tesmo
