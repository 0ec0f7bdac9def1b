// The last stage: the segments' bytes to UTF-8 text.
//
// Which character set a segment is read in:
//   1. a forced one (for byte segments), when the caller names one;
//   2. the ECI in force, when it names a character set;
//   3. Shift_JIS for Kanji segments, GB2312 for Hanzi segments, ASCII for numeric and
//      alphanumeric ones;
//   4. for all other byte segments together, one guess: UTF-8 when the bytes are valid UTF-8;
//      else the best of Shift_JIS, GB18030 and ISO-8859-1, where a candidate counts only when
//      it converts every byte without a private-use or C1 control character, and scores
//        Shift_JIS: 3 when its half-width katakana carry two or more sound marks, each after a
//                   kana that takes it, and no mark, small kana or long-vowel sign follows
//                   anything but a kana (Japanese text; GB2312 pairs read as kana seldom do);
//                   else 2 without half-width katakana, else 1,
//        GB18030:   2 when every double-byte character lies in the GB2312 area, else 1,
//        ISO-8859-1: 1.
//      The highest score wins; a tie goes to the caller's preferred character set, else to
//      Shift_JIS before GB18030 at 2 and to ISO-8859-1 first at 1. ISO-8859-1 also takes data
//      that no candidate converts cleanly, since it maps every byte.
// Bytes that the chosen character set cannot convert become U+FFFD.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qr/decode/decode.h"
#include "qr/symbol/utf8.h"

namespace qr {
namespace {

struct EciCharset {
    int eci;
    const char* name;
};

// The ECI assignments of the character sets that readers convert.
constexpr EciCharset kEciCharsets[] = {
    {0, "IBM437"},        {1, "ISO-8859-1"},    {2, "IBM437"},        {3, "ISO-8859-1"},
    {4, "ISO-8859-2"},    {5, "ISO-8859-3"},    {6, "ISO-8859-4"},    {7, "ISO-8859-5"},
    {8, "ISO-8859-6"},    {9, "ISO-8859-7"},    {10, "ISO-8859-8"},   {11, "ISO-8859-9"},
    {12, "ISO-8859-10"},  {13, "ISO-8859-11"},  {15, "ISO-8859-13"},  {16, "ISO-8859-14"},
    {17, "ISO-8859-15"},  {18, "ISO-8859-16"},  {20, "Shift_JIS"},    {21, "windows-1250"},
    {22, "windows-1251"}, {23, "windows-1252"}, {24, "windows-1256"}, {25, "UTF-16BE"},
    {26, "UTF-8"},        {27, "US-ASCII"},     {28, "Big5"},         {29, "GB18030"},
    {30, "EUC-KR"},       {170, "US-ASCII"},
};

std::string_view charsetOfEci(int eci) {
    for (const EciCharset& entry : kEciCharsets)
        if (entry.eci == eci) return entry.name;
    return {};
}

constexpr std::uint32_t kReplacement = 0xFFFD;

bool fromUtf8(std::string_view s, bool strict, std::string& out) {
    std::uint32_t cp;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t start = i;
        if (nextUtf8(s, i, cp)) {
            out.append(s.substr(start, i - start));
        } else {
            if (strict) return false;
            appendCodePoint(kReplacement, out);
        }
    }
    return true;
}

bool fromUtf16be(std::string_view s, bool strict, std::string& out) {
    const auto unit = [&](std::size_t k) {
        return static_cast<std::uint32_t>((static_cast<std::uint8_t>(s[k]) << 8) | static_cast<std::uint8_t>(s[k + 1]));
    };
    std::size_t i = 0;
    for (; i + 1 < s.size(); i += 2) {
        std::uint32_t cp = unit(i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < s.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            if (strict) return false;
            cp = kReplacement;
        }
        appendCodePoint(cp, out);
    }
    if (i < s.size()) {
        if (strict) return false;
        appendCodePoint(kReplacement, out);
    }
    return true;
}

// Bytes as code points below `limit`: ISO-8859-1 (256) and US-ASCII (128).
bool fromSingleBytes(std::string_view s, std::uint32_t limit, bool strict, std::string& out) {
    for (char c : s) {
        const std::uint32_t cp = static_cast<std::uint8_t>(c);
        if (cp >= limit && strict) return false;
        appendCodePoint(cp < limit ? cp : kReplacement, out);
    }
    return true;
}

// One run of bytes in one character set. The Unicode forms and the sets whose bytes are their
// code points need no table, and convert alike everywhere; the platform does the rest.
bool convertRun(std::string_view charset, std::string_view bytes, bool strict, const TextOptions& options, std::string& out) {
    if (charset == "UTF-8") return fromUtf8(bytes, strict, out);
    if (charset == "UTF-16BE") return fromUtf16be(bytes, strict, out);
    if (charset == "ISO-8859-1") return fromSingleBytes(bytes, 256, strict, out);
    if (charset == "US-ASCII") return fromSingleBytes(bytes, 128, strict, out);
    std::string converted;
    if (!options.convert || !options.convert(charset, bytes, strict, converted)) return false;
    out += converted;
    return true;
}

bool doubleByte(std::string_view charset) {
    return charset == "Shift_JIS" || charset == "GB2312" || charset == "GB18030" || charset == "Big5" || charset == "EUC-KR";
}

void convertOrReplace(std::string_view charset, std::string_view bytes, const TextOptions& options, std::string& out) {
    std::string strict, lenient;
    if (convertRun(charset, bytes, true, options, strict)) {
        out += strict;
    } else if (convertRun(charset, bytes, false, options, lenient)) {
        out += lenient;
    } else {
        // No converter for this set: ASCII stays, every other character becomes one U+FFFD.
        const bool pairs = doubleByte(charset);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const std::uint8_t b = static_cast<std::uint8_t>(bytes[i]);
            if (b < 0x80) {
                out += static_cast<char>(b);
                continue;
            }
            appendCodePoint(kReplacement, out);
            if (pairs && i + 1 < bytes.size()) ++i;
        }
    }
}

// Private-use characters and C1 controls: what a wrong guess of a character set produces.
bool looksWrong(std::string_view utf8) {
    std::uint32_t cp;
    for (std::size_t i = 0; i < utf8.size();) {
        nextUtf8(utf8, i, cp);
        if ((cp >= 0xE000 && cp <= 0xF8FF) || (cp >= 0x80 && cp <= 0x9F)) return true;
    }
    return false;
}

bool cleanIn(std::string_view charset, std::string_view bytes, const TextOptions& options) {
    std::string converted;
    return convertRun(charset, bytes, true, options, converted) && !looksWrong(converted);
}

struct Katakana {
    int count = 0;        // half-width katakana
    int marked = 0;       // sound marks after a kana that takes them
    bool misplaced = false;  // a mark, small kana or long-vowel sign after anything but a kana
};

// The half-width katakana of Shift_JIS bytes, and how well their sound marks (0xDE, 0xDF), small
// kana (0xA7-0xAF) and long-vowel sign (0xB0) sit after the kana they belong to.
Katakana halfWidthKatakana(std::string_view s) {
    Katakana k;
    int previous = -1;  // the kana just before, or -1
    for (std::size_t i = 0; i < s.size(); ++i) {
        const std::uint8_t b = static_cast<std::uint8_t>(s[i]);
        if (isShiftJisLead(b)) {
            ++i;
            previous = -1;
            continue;
        }
        if (b < 0xA1 || b > 0xDF) {
            previous = -1;
            continue;
        }
        ++k.count;
        // Voiced: u, ka to to, ha to ho; semi-voiced: ha to ho only.
        const bool voices = previous == 0xB3 || (previous >= 0xB6 && previous <= 0xC4) || (previous >= 0xCA && previous <= 0xCE);
        const bool halfVoices = previous >= 0xCA && previous <= 0xCE;
        if (b == 0xDE || b == 0xDF) {
            if (b == 0xDE ? voices : halfVoices) ++k.marked;
            else k.misplaced = true;
        } else if (b >= 0xA7 && b <= 0xB0 && previous < 0xA6) {
            k.misplaced = true;
        }
        previous = b;
    }
    return k;
}

int shiftJisScore(std::string_view bytes) {
    const Katakana k = halfWidthKatakana(bytes);
    if (k.count == 0) return 2;
    return k.marked >= 2 && !k.misplaced ? 3 : 1;
}

bool allInGb2312(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const std::uint8_t b = static_cast<std::uint8_t>(s[i]);
        if (b < 0x80) continue;
        if (i + 1 >= s.size()) return false;
        const std::uint8_t next = static_cast<std::uint8_t>(s[i + 1]);
        if (b < 0xA1 || b > 0xF7 || next < 0xA1 || next > 0xFE) return false;
        ++i;
    }
    return true;
}

std::string_view guessCharset(std::string_view bytes, const TextOptions& options) {
    if (validUtf8(bytes)) return "UTF-8";
    struct Candidate {
        std::string_view name;
        int score;
    };
    Candidate candidates[3] = {
        {"Shift_JIS", cleanIn("Shift_JIS", bytes, options) ? shiftJisScore(bytes) : 0},
        {"GB18030", cleanIn("GB18030", bytes, options) ? (allInGb2312(bytes) ? 2 : 1) : 0},
        {"ISO-8859-1", cleanIn("ISO-8859-1", bytes, options) ? 1 : 0},
    };
    int best = 0;
    for (const Candidate& c : candidates) best = std::max(best, c.score);
    if (best == 0) return "ISO-8859-1";
    for (const Candidate& c : candidates)
        if (c.score == best && c.name == options.preferred) return c.name;
    if (best == 1 && candidates[2].score == 1) return candidates[2].name;
    for (const Candidate& c : candidates)
        if (c.score == best) return c.name;
    return "ISO-8859-1";
}

}  // namespace

void convertText(DecodeResult& result, const TextOptions& options) {
    // Every byte segment without a usable ECI shares one guess.
    std::string guessed;
    std::vector<std::string_view> charsets;
    for (const DecodedSegment& segment : result.segments) {
        std::string_view charset;
        switch (segment.mode) {
        case SegmentMode::Numeric:
        case SegmentMode::Alphanumeric: charset = "US-ASCII"; break;
        case SegmentMode::Kanji: charset = "Shift_JIS"; break;
        case SegmentMode::Hanzi: charset = "GB2312"; break;
        case SegmentMode::Byte:
            charset = !options.forced.empty() ? options.forced : charsetOfEci(segment.eci);
            if (charset.empty()) guessed += segment.bytes;
            break;
        }
        charsets.push_back(charset);
    }
    const std::string_view guess = guessed.empty() ? std::string_view{} : guessCharset(guessed, options);
    for (std::string_view& charset : charsets)
        if (charset.empty()) charset = guess;

    std::string text;
    std::vector<std::string_view> used;
    for (std::size_t i = 0; i < result.segments.size();) {
        // Neighbouring segments in one character set convert together: a character may span them.
        std::string run = result.segments[i].bytes;
        std::size_t j = i + 1;
        for (; j < result.segments.size() && charsets[j] == charsets[i]; ++j) run += result.segments[j].bytes;
        convertOrReplace(charsets[i], run, options, text);
        const bool textMode = result.segments[i].mode == SegmentMode::Numeric || result.segments[i].mode == SegmentMode::Alphanumeric;
        if (!textMode && std::find(used.begin(), used.end(), charsets[i]) == used.end()) used.push_back(charsets[i]);
        i = j;
    }
    result.text = std::move(text);
    std::string names;
    for (std::string_view name : used) {
        if (!names.empty()) names += ',';
        names += name;
    }
    result.charset = names.empty() ? "US-ASCII" : names;
}

}  // namespace qr
