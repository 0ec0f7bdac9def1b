/*
 * Converts text to UTF-8 through the Windows code pages in two steps: bytes to UTF-16, then UTF-16
 * to UTF-8. codePage turns a name into a number, with 0 for unknown, and IsValidCodePage then
 * rejects numbers the system does not have. The caller's string changes only on success.
 * userCharset goes the other way, from the ANSI code page to a name.
 */
#include <windows.h>

#include <cctype>
#include <string>

#include "platform/charset.h"
#include "platform/utf16.h"

namespace platform {
namespace {

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts keep bytes from 0x80 up non-negative, as tolower requires.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// The code page of a character set name, 0 when none: the decoder's names, and "cpNNN".
UINT codePage(std::string_view charset) {
    struct Page {
        std::string_view name;
        UINT page;
    };
    static constexpr Page pages[] = {
        {"IBM437", 437},          {"ISO-8859-1", 28591},   {"ISO-8859-2", 28592},   {"ISO-8859-3", 28593},
        {"ISO-8859-4", 28594},    {"ISO-8859-5", 28595},   {"ISO-8859-6", 28596},   {"ISO-8859-7", 28597},
        {"ISO-8859-8", 28598},    {"ISO-8859-9", 28599},   {"ISO-8859-11", 874},    {"ISO-8859-13", 28603},
        {"ISO-8859-15", 28605},   {"Shift_JIS", 932},      {"windows-1250", 1250},  {"windows-1251", 1251},
        {"windows-1252", 1252},   {"windows-1253", 1253},  {"windows-1254", 1254},  {"windows-1255", 1255},
        {"windows-1256", 1256},   {"US-ASCII", 20127},     {"Big5", 950},           {"GB18030", 54936},
        {"GB2312", 936},          {"GBK", 936},            {"EUC-KR", 949},         {"UTF-8", CP_UTF8},
    };
    for (const Page& p : pages)
        if (sameName(p.name, charset)) return p.page;
    if (charset.size() > 2 && sameName(charset.substr(0, 2), "cp")) {
        UINT page = 0;
        for (char c : charset.substr(2)) {
            // The bound is tested before each multiplication, so page cannot pass 1,000,009 or
            // wrap. The name cp1251 gives 1251.
            if (c < '0' || c > '9' || page > 100000) return 0;
            page = page * 10 + static_cast<UINT>(c - '0');
        }
        return page;
    }
    return 0;
}

}  // namespace

bool convertCharset(std::string_view charset, std::string_view bytes, bool strict, std::string& utf8) {
    UINT page = codePage(charset);
    // GBK, where a system lacks GB18030 (Wine does): the same for all two-byte characters.
    if (page == 54936 && !IsValidCodePage(page)) page = 936;
    if (page == 0 || !IsValidCodePage(page)) return false;
    // MultiByteToWideChar fails on a length of 0, so empty input is answered here.
    if (bytes.empty()) {
        utf8.clear();
        return true;
    }
    // Keeps the cast to int below in range.
    if (bytes.size() > 0x7FFFFFFF / 4) return false;
    const int length = static_cast<int>(bytes.size());
    const DWORD flags = strict ? MB_ERR_INVALID_CHARS : 0;
    // Without an output buffer the call returns the length in UTF-16 units; as the input length is
    // explicit, no terminator is added to it.
    const int wide = MultiByteToWideChar(page, flags, bytes.data(), length, nullptr, 0);
    if (wide <= 0) return false;
    std::wstring text(static_cast<std::size_t>(wide), L'\0');
    if (MultiByteToWideChar(page, flags, bytes.data(), length, text.data(), wide) != wide) return false;
    std::string out = utf8FromUtf16(text);
    // The input was not empty, so an empty result counts as a failure.
    if (out.empty()) return false;
    utf8 = std::move(out);
    return true;
}

std::string_view userCharset() {
    switch (GetACP()) {
    case 932: return "Shift_JIS";
    case 936:
    case 54936: return "GB18030";
    case 1252:
    case 28591: return "ISO-8859-1";
    default: return {};
    }
}

}  // namespace platform
