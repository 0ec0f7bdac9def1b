#include "app/scanned_text.h"

#include <optional>

namespace tesmo {

namespace {

bool isSpace(wchar_t c) {
    switch (c) {
        case L' ': case L'\t': case L'\n': case L'\v': case L'\f': case L'\r':
        case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F:
        case 0x3000: case 0xFEFF:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

// Controls, and the invisible format characters (zero-width, bidirectional overrides) that
// could make a link look like another when it is shown.
bool isControlOrFormat(wchar_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
           (c >= 0xFFF9 && c <= 0xFFFB);
}

bool isHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

std::wstring_view trimmed(std::wstring_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

wchar_t asciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool startsWithIgnoringCase(std::wstring_view text, std::wstring_view lowerPrefix) {
    if (text.size() < lowerPrefix.size()) return false;
    for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
        if (asciiLower(text[i]) != lowerPrefix[i]) return false;
    }
    return true;
}

bool isAsciiDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool isAsciiAlnum(wchar_t c) { return isAsciiDigit(c) || (asciiLower(c) >= L'a' && asciiLower(c) <= L'z'); }
bool isHexDigit(wchar_t c) { return isAsciiDigit(c) || (asciiLower(c) >= L'a' && asciiLower(c) <= L'f'); }

// Every character may stand in a link, except white space, controls, lone surrogates and the
// characters that a URL never holds unencoded: a browser would re-encode them, or read the
// backslash as a slash, so the link opened would differ from the one shown.
bool linkCharactersAllowed(std::wstring_view link) {
    for (std::size_t i = 0; i < link.size(); ++i) {
        const wchar_t c = link[i];
        if (isSpace(c) || isControlOrFormat(c)) return false;
        if (std::wstring_view(L"\"<>\\^`{|}").find(c) != std::wstring_view::npos) return false;
        if (isHighSurrogate(c)) {
            if (i + 1 == link.size() || !isLowSurrogate(link[i + 1])) return false;
            ++i;
        } else if (isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

// A name of letters, digits, '-', '_' and '.', or an international name as written; anything
// else (percent escapes, sub-delimiters) a browser would rewrite.
bool isNameHost(std::wstring_view host) {
    for (wchar_t c : host) {
        if (!isAsciiAlnum(c) && c != L'-' && c != L'_' && c != L'.' && c < 0x80) return false;
    }
    return !host.empty();
}

bool isIpv6Host(std::wstring_view host) {
    if (host.size() < 3 || host.front() != L'[' || host.back() != L']') return false;
    for (wchar_t c : host.substr(1, host.size() - 2)) {
        if (!isHexDigit(c) && c != L':' && c != L'.') return false;
    }
    return true;
}

bool isPort(std::wstring_view port) {
    if (port.size() > 5) return false;
    unsigned value = 0;
    for (wchar_t c : port) {
        if (!isAsciiDigit(c)) return false;
        value = value * 10 + static_cast<unsigned>(c - L'0');
    }
    return value <= 65535;
}

// The host of an http or https URL, or nothing when the text is not one.
std::optional<std::wstring_view> linkHost(std::wstring_view link) {
    std::size_t schemeEnd;
    if (startsWithIgnoringCase(link, L"http://")) {
        schemeEnd = 7;
    } else if (startsWithIgnoringCase(link, L"https://")) {
        schemeEnd = 8;
    } else {
        return std::nullopt;
    }
    if (!linkCharactersAllowed(link)) return std::nullopt;
    std::wstring_view authority = link.substr(schemeEnd);
    authority = authority.substr(0, authority.find_first_of(L"/?#"));
    // As browsers read it, the host follows the last '@': "https://good.com@evil.com/" is evil.com.
    if (const auto at = authority.rfind(L'@'); at != std::wstring_view::npos) authority.remove_prefix(at + 1);

    std::wstring_view host = authority;
    std::wstring_view port;
    if (!authority.empty() && authority.front() == L'[') {
        const auto close = authority.find(L']');
        if (close == std::wstring_view::npos) return std::nullopt;
        host = authority.substr(0, close + 1);
        const std::wstring_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != L':') return std::nullopt;
            port = rest.substr(1);
        }
        if (!isIpv6Host(host)) return std::nullopt;
    } else {
        if (const auto colon = authority.find(L':'); colon != std::wstring_view::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
        }
        if (!isNameHost(host)) return std::nullopt;
    }
    if (!isPort(port)) return std::nullopt;
    return host;
}

// One field value of a Wi-Fi code up to its unescaped ';' (or the end), unescaped. Values in
// double quotes (a name that would read as hexadecimal) lose the quotes.
struct WifiValue {
    std::wstring text;
    std::size_t end = 0;  // index of the ';' ending it, or the text's size
    bool valid = true;
};

WifiValue readWifiValue(std::wstring_view code, std::size_t at) {
    WifiValue value;
    bool quotedStart = at < code.size() && code[at] == L'"';
    bool lastWasBareQuote = false;
    std::size_t i = at;
    for (; i < code.size() && code[i] != L';'; ++i) {
        if (code[i] == L'\\') {
            if (i + 1 == code.size()) {
                value.valid = false;
                return value;
            }
            const wchar_t next = code[++i];
            if (std::wstring_view(L";,:\\\"").find(next) == std::wstring_view::npos) value.text += L'\\';
            value.text += next;
            lastWasBareQuote = false;
        } else {
            value.text += code[i];
            lastWasBareQuote = code[i] == L'"';
        }
    }
    if (quotedStart && lastWasBareQuote && value.text.size() >= 2) {
        value.text = value.text.substr(1, value.text.size() - 2);
    }
    value.end = i;
    return value;
}

std::optional<WifiCode> wifiCode(std::wstring_view text) {
    if (!startsWithIgnoringCase(text, L"wifi:")) return std::nullopt;
    WifiCode wifi;
    bool seen[4] = {};  // S, T, P, H
    std::size_t i = 5;
    while (i < text.size()) {
        if (text[i] == L';') {
            // The empty field of ";;" ends the code; nothing may follow it.
            if (i + 1 != text.size()) return std::nullopt;
            break;
        }
        const auto colon = text.find_first_of(L":;", i);
        if (colon == std::wstring_view::npos || text[colon] != L':') return std::nullopt;
        std::wstring key(text.substr(i, colon - i));
        for (wchar_t& c : key) c = asciiLower(c);
        WifiValue value = readWifiValue(text, colon + 1);
        if (!value.valid) return std::nullopt;
        int field = -1;
        if (key == L"s") {
            field = 0;
            wifi.ssid = std::move(value.text);
        } else if (key == L"t") {
            field = 1;
            wifi.security = std::move(value.text);
        } else if (key == L"p") {
            field = 2;
            wifi.password = std::move(value.text);
        } else if (key == L"h") {
            field = 3;
            wifi.hidden = value.text.size() == 4 && startsWithIgnoringCase(value.text, L"true");
        }
        // Fields of newer versions of the format (EAP, transition mode) are left aside.
        if (field >= 0) {
            // Two values for one field: which one the phone uses is unknown.
            if (seen[field]) return std::nullopt;
            seen[field] = true;
        }
        i = value.end + 1;
    }
    if (wifi.ssid.empty()) return std::nullopt;
    return wifi;
}

}  // namespace

ScannedText classifyText(std::wstring_view text) {
    ScannedText result;
    text = trimmed(text);
    if (auto wifi = wifiCode(text)) {
        result.kind = ScannedText::Kind::Wifi;
        result.wifi = std::move(*wifi);
    } else if (const auto host = linkHost(text)) {
        result.kind = ScannedText::Kind::Link;
        result.link = text;
        result.host = *host;
    }
    return result;
}

}  // namespace tesmo
