// TEMPORARY stand-in: just enough recognition for the window's own tests.
#include "app/scanned_text.h"

#include <cwctype>

namespace tesmo {

namespace {

// Only text is folded to lower case, so prefix must already be lower case to match.
bool startsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (static_cast<wchar_t>(std::towlower(static_cast<wint_t>(text[i]))) != prefix[i]) return false;
    return true;
}

// The result is a view into the caller's characters and lives no longer than they do.
std::wstring_view trimmed(std::wstring_view text) {
    while (!text.empty() && std::iswspace(text.front())) text.remove_prefix(1);
    while (!text.empty() && std::iswspace(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

ScannedText classifyText(std::wstring_view text) {
    ScannedText result;
    const std::wstring_view t = trimmed(text);
    for (std::wstring_view scheme : {std::wstring_view(L"http://"), std::wstring_view(L"https://")}) {
        if (!startsWithNoCase(t, scheme)) continue;
        bool blank = false;
        // The ends are already trimmed, so a blank found here lies inside the text and leaves it
        // Plain.
        for (wchar_t c : t) blank = blank || std::iswspace(c);
        std::wstring_view rest = t.substr(scheme.size());
        // Without a delimiter this is npos, and substr then takes the whole rest.
        const std::size_t end = rest.find_first_of(L"/?#");
        std::wstring_view host = rest.substr(0, end);
        if (const std::size_t at = host.rfind(L'@'); at != std::wstring_view::npos) host.remove_prefix(at + 1);
        if (const std::size_t colon = host.rfind(L':'); colon != std::wstring_view::npos) host = host.substr(0, colon);
        if (blank || host.empty()) return result;
        result.kind = ScannedText::Kind::Link;
        result.link = std::wstring(t);
        result.host = std::wstring(host);
        return result;
    }
    if (!startsWithNoCase(t, L"wifi:")) return result;
    WifiCode wifi;
    std::wstring field, value;
    bool inValue = false;
    // Stores a finished field and resets for the next; unknown names are dropped and a repeated
    // name overwrites.
    const auto take = [&] {
        if (field == L"S") wifi.ssid = value;
        else if (field == L"T") wifi.security = value;
        else if (field == L"P") wifi.password = value;
        else if (field == L"H") wifi.hidden = value == L"true";
        field.clear();
        value.clear();
        inValue = false;
    };
    // Starts after the five characters of "wifi:".
    for (std::size_t i = 5; i < t.size(); ++i) {
        const wchar_t c = t[i];
        // Tested before the separators, so an escaped one is kept as text: S:a\;b; gives the ssid
        // a;b.
        if (c == L'\\' && i + 1 < t.size()) {
            (inValue ? value : field) += t[++i];
        } else if (!inValue && c == L':') {
            // Later colons in the same value are ordinary characters.
            inValue = true;
        } else if (c == L';') {
            take();
        } else {
            (inValue ? value : field) += c;
        }
    }
    // The last field may lack its closing semicolon.
    if (!field.empty()) take();
    if (wifi.ssid.empty()) return result;
    result.kind = ScannedText::Kind::Wifi;
    result.wifi = wifi;
    return result;
}

}  // namespace tesmo
