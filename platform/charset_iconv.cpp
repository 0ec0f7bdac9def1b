/*
 * Converts text to UTF-8 through iconv and derives the user's character set from the locale
 * variables. convertCharset translates the decoder's name to iconv's, opens a converter that
 * closes itself on return, and loops over the input through a fixed buffer. The result gathers in
 * a local string that reaches the caller only on success, so a failed call leaves utf8 unchanged.
 */
#include <errno.h>
#include <iconv.h>

#include <cstdlib>
#include <cstring>

#include "platform/charset.h"

namespace platform {
namespace {

// Where iconv's own name differs: the Windows code pages, so that both systems read a symbol alike
// (iconv's SHIFT_JIS, for one, turns the backslash into a yen sign).
std::string iconvName(std::string_view charset) {
    struct Alias {
        std::string_view name, iconv;
    };
    static constexpr Alias aliases[] = {
        {"Shift_JIS", "CP932"},   {"IBM437", "CP437"},      {"US-ASCII", "ASCII"},
        {"Big5", "CP950"},        {"EUC-KR", "CP949"},      {"GB2312", "GB18030"},
        {"windows-1250", "CP1250"}, {"windows-1251", "CP1251"}, {"windows-1252", "CP1252"},
        {"windows-1256", "CP1256"},
    };
    for (const Alias& alias : aliases)
        if (alias.name == charset) return std::string(alias.iconv);
    return std::string(charset);
}

class Converter {
public:
    explicit Converter(const std::string& from) : handle_(iconv_open("UTF-8", from.c_str())) {}
    ~Converter() {
        if (ok()) iconv_close(handle_);
    }
    // A copy would close the same handle twice.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return handle_; }

private:
    iconv_t handle_;
};

}  // namespace

bool convertCharset(std::string_view charset, std::string_view bytes, bool strict, std::string& utf8) {
    const std::string name = iconvName(charset);
    if (name.empty() || name.find('/') != std::string::npos) return false;  // no iconv suffixes like //IGNORE
    Converter converter(name);
    if (!converter.ok()) return false;

    std::string out;
    char buffer[4096];
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    while (true) {
        char* next = buffer;
        std::size_t outLeft = sizeof buffer;
        // With no input left, as for empty bytes or after a replaced last byte, the call with null
        // input flushes the converter's state instead.
        const std::size_t done = inLeft ? iconv(converter.get(), &in, &inLeft, &next, &outLeft)
                                        : iconv(converter.get(), nullptr, nullptr, &next, &outLeft);
        // Saved before append, which may change errno.
        const int error = errno;
        out.append(buffer, static_cast<std::size_t>(next - buffer));
        if (done != static_cast<std::size_t>(-1)) {
            if (inLeft == 0) break;
            continue;
        }
        // The buffer is full; in and inLeft already stand past what was converted, so the next
        // round goes on from there.
        if (error == E2BIG) continue;
        // An invalid or cut-off sequence: one byte becomes U+FFFD.
        if (strict || inLeft == 0) return false;
        out += "\xEF\xBF\xBD";
        ++in;
        --inLeft;
        // Back to the initial shift state, so the bytes after the skipped one are read afresh.
        iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);
    }
    utf8 = std::move(out);
    return true;
}

std::string_view userCharset() {
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const char* variable : names) {
        const char* value = std::getenv(variable);
        if (!value || !*value) continue;
        if (std::strncmp(value, "ja", 2) == 0) return "Shift_JIS";
        if (std::strncmp(value, "zh", 2) == 0) return "GB18030";
        // The first variable that is set decides, even when its language is not listed:
        // LC_ALL=en_US hides LANG=ja_JP.
        return {};
    }
    return {};
}

}  // namespace platform
