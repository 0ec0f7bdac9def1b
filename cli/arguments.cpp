/*
 * Turns the words of a command line into Options, or into false and a message for the user.
 * parseArguments settles the command first, then looks up each option in two rule tables and
 * passes the rule with its value to applyOption, which checks the value and stores it. Conflicts
 * between options are mostly checked after the last word, so their order on the line does not
 * matter; --raw against --json is checked as each is applied. typeFromFileName stands apart and
 * derives an output type from a file's extension. The functions share no state beyond the Options
 * and error string handed to them.
 */
#include "cli/arguments.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>

namespace cli {

// The ranges and names in this text are written by hand. They have to agree with the parseNumber
// calls in applyOption, the names in parseType and the extensions in typeFromFileName.
const char* const helpText =
    "Usage: tesmo-cli encode [options] [TEXT]\n"
    "       tesmo-cli decode [--raw | --json] [--first] [--charset NAME] [FILE...]\n"
    "\n"
    "Makes and reads QR codes, offline.\n"
    "\n"
    "encode writes the QR code of TEXT, or of standard input when TEXT is missing or \"-\"\n"
    "(bytes as they come). It uses the shortest mix of numeric, alphanumeric and byte\n"
    "segments and the smallest version that holds them: up to 7089 digits, 4296\n"
    "upper-case letters or 2953 bytes. Text in UTF-8 beyond ASCII is marked as UTF-8 (ECI).\n"
    "Without -o it prints the code on a terminal and writes a PNG into a pipe.\n"
    "  -o, --output FILE   write to FILE, in the format of its extension (.png, .svg, .eps,\n"
    "                      .txt)\n"
    "  -t, --type TYPE     png, svg, eps, utf8 (half blocks), utf8i (utf8 inverted), ansi\n"
    "                      (half blocks in colour), ascii (## and spaces) or asciii\n"
    "                      (ascii inverted); in any case, as qrencode spells them\n"
    "  -s, --size N        pixels per module in PNG, SVG and EPS (1-100, default 10)\n"
    "  -m, --margin N      quiet zone in modules (0-100, default 4)\n"
    "  -i, --invert        utf8 and ascii for terminals with dark text on a light background\n"
    "                      (qrencode's -i ignores case; tesmo-cli has no such option)\n"
    "  -l, --level L|M|Q|H error correction: 7, 15, 25 or 30 % of the symbol can be lost\n"
    "                      (default M, or L when the text needs it)\n"
    "  -v, --symversion N  smallest version, 1-40 (a longer text takes a larger one)\n"
    "      --strict-version  exactly the version of -v: a longer text is refused (exit 1)\n"
    "  -S, --structured    structured append: the text split over up to 16 symbols of the\n"
    "                      version of -v (needed), written to NAME-01.png, NAME-02.png ...\n"
    "                      for -o NAME.png, or one text block each on standard output\n"
    "  -k, --kanji         the input is Shift_JIS: its Kanji go in Kanji segments\n"
    "  -8, --byte          the whole text in one byte segment, as the Windows app makes it\n"
    "      --eci           always mark the text as UTF-8\n"
    "      --no-eci        never mark it\n"
    "      --foreground RRGGBB[AA]  colour of the dark modules (PNG, SVG, EPS; AA the alpha,\n"
    "                      not for EPS); default 000000\n"
    "      --background RRGGBB[AA]  colour of the light modules and the quiet zone; ffffff\n"
    "  -d, --dpi N         resolution written into the PNG (dots per inch)\n"
    "\n"
    "decode prints the text of every QR code in each FILE, one a line in reading order\n"
    "(PNG, JPEG, GIF, WebP, BMP, TIFF, PGM or PPM; \"-\" or none for standard input),\n"
    "after the file name when there are several. The parts of a structured-append\n"
    "message are joined, across all the files given, in the first part's place; missing\n"
    "parts, or parts that fail the message's parity check, are reported on standard error.\n"
    "On a terminal, control characters are shown escaped (\\x1B, \\u0085).\n"
    "  -r, --raw           write the exact bytes: no escaping and no newline added\n"
    "                      (qrencode's -r reads a file; give encode the file on standard input)\n"
    "      --charset NAME  read byte data in this character set (e.g. Shift_JIS,\n"
    "                      ISO-8859-2) instead of the one the code names or the best guess\n"
    "      --first         only the first code of each file\n"
    "      --json          a JSON array: file, text, bytes (base64), charset, version,\n"
    "                      level, corners (pixels) and structuredAppend of every code\n"
    "\n"
    "  -h, --help          show this help\n"
    "  -V, --version       show the version\n"
    "\n"
    "Examples:\n"
    "  tesmo-cli encode \"https://example.com\"          the code on the terminal\n"
    "  tesmo-cli encode \"Hello\" -o hello.png            a PNG file (-s, -m for its size)\n"
    "  tesmo-cli encode -l H -s 4 -d 300 -o card.png \"TEL:+15550100123\"   for print\n"
    "  tesmo-cli encode --foreground 1a237e --background ffffff00 -o logo.png \"Hi\"\n"
    "  tesmo-cli encode -o label.eps \"Label 42\"         EPS for print work\n"
    "  tesmo-cli encode -t ascii \"Hello\" >> build.log   plain # and spaces for a log\n"
    "  tesmo-cli encode -S -v 10 -o part.png < long.txt  part-01.png, part-02.png ...\n"
    "  tesmo-cli decode photo.jpg                        the text of every code in it\n"
    "  tesmo-cli decode part-*.png                       a structured-append message, joined\n"
    "  tesmo-cli decode --json page.png                  every field, for scripts\n"
    "  tesmo-cli decode --raw - < code.png > data.bin    the exact bytes\n"
    "\n"
    "Exit status: 0 success (decode: a code read in every file); 1 no QR code found\n"
    "(or the text does not fit in one); 2 bad usage or a file that cannot be read or\n"
    "written; 3 decode: a structured-append message incomplete (parts missing or not\n"
    "joining). When several apply, 2 wins over 1, and 1 over 3.\n";

namespace {

// Bit flags: Both is 1 | 2, so a rule is allowed when its commands and the current command share a
// bit.
enum Which { EncodeOnly = 1, DecodeOnly = 2, Both = 3 };

// One option as the parser sees it. takesValue decides whether the rest of the word, or the next
// word, is consumed as its value; longName is stored without the leading dashes.
struct OptionRule {
    char shortName;  // or 0 for a long name only
    const char* longName;
    bool takesValue;
    int commands;
};

// A new entry also needs handling in applyOption. Entries with a short name get their own case
// there, while those with 0 share one case and are told apart by longName. The exceptions are 'h'
// and 'V', which parseArguments answers itself.
constexpr OptionRule optionRules[] = {
    {'d', "dpi", true, EncodeOnly},    {'S', "structured", false, EncodeOnly}, {0, "strict-version", false, EncodeOnly},
    {0, "foreground", true, EncodeOnly}, {0, "background", true, EncodeOnly},
    {'o', "output", true, EncodeOnly}, {'t', "type", true, EncodeOnly},   {'s', "size", true, EncodeOnly},
    {'m', "margin", true, EncodeOnly}, {'i', "invert", false, EncodeOnly}, {'r', "raw", false, DecodeOnly},
    {'l', "level", true, EncodeOnly},  {'v', "symversion", true, EncodeOnly}, {'k', "kanji", false, EncodeOnly},
    {'8', "byte", false, EncodeOnly},  {0, "eci", false, EncodeOnly},     {0, "no-eci", false, EncodeOnly},
    {'h', "help", false, Both},        {'V', "version", false, Both},
};

// The numbers do not follow strength: they are the two-bit codes of a QR symbol's format
// information, so M is 0 and L is 1. Either case is accepted, and level keeps its value when the
// text is not a single known letter.
bool parseLevel(const std::string& text, int& level) {
    if (text.size() != 1) return false;
    // The cast matters because toupper is undefined for negative values, which a plain char can
    // hold for bytes above 127.
    switch (std::toupper(static_cast<unsigned char>(text[0]))) {
    case 'M': level = 0; return true;
    case 'L': level = 1; return true;
    case 'H': level = 2; return true;
    case 'Q': level = 3; return true;
    }
    return false;
}

// Decode's options with a value, apart from the table above.
constexpr OptionRule decodeOptionRules[] = {
    {'\0', "charset", true, DecodeOnly},
    {'\0', "first", false, DecodeOnly},
    {'\0', "json", false, DecodeOnly},
};

// Names must match in full; abbreviations are not recognised. The pointer leads into one of the
// static tables, and applyOption depends on that address, so pass the entry itself on, never a
// copy.
const OptionRule* findLongOption(const std::string& name) {
    for (const auto& candidate : optionRules)
        if (name == candidate.longName) return &candidate;
    for (const auto& candidate : decodeOptionRules)
        if (name == candidate.longName) return &candidate;
    return nullptr;
}

bool applyDecodeOption(const OptionRule& rule, const std::string& value, Options& options, std::string& error) {
    if (std::string(rule.longName) == "charset") {
        if (value.empty()) {
            error = "option '--charset' needs a character set name";
            return false;
        }
        options.charset = value;
        return true;
    }
    // No return here or on the next line, so that both flags reach the check below.
    if (std::string(rule.longName) == "first") options.first = true;
    if (std::string(rule.longName) == "json") options.json = true;
    // Catches "--raw --json". The opposite order is caught in applyOption's case 'r', because
    // --raw sits in the other table.
    if (options.raw && options.json) {
        error = "options '--raw' and '--json' do not go together";
        return false;
    }
    return true;
}

// Accepts only a whole decimal number within low and high, both included. from_chars takes no
// leading space or plus sign, reports overflow through status, and leaves end short of the text
// for input such as "10x". value is written only on success, so a refused number leaves the
// earlier setting alone.
bool parseNumber(const std::string& text, int low, int high, int& value) {
    int parsed = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (status != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Names as qrencode spells them too, in any case; a trailing "i" is the inverted style.
bool parseType(const std::string& text, OutputType& type, bool& inverted) {
    const std::string name = lowerCase(text);
    // Set before the name is known to be valid, so the caller should use it only when the function
    // returns true.
    inverted = name == "utf8i" || name == "asciii";
    if (name == "png") type = OutputType::Png;
    else if (name == "svg") type = OutputType::Svg;
    else if (name == "eps") type = OutputType::Eps;
    else if (name == "utf8" || name == "utf8i") type = OutputType::Utf8;
    else if (name == "ansi" || name == "ansiutf8") type = OutputType::Ansi;
    else if (name == "ascii" || name == "asciii") type = OutputType::Ascii;
    else return false;
    return true;
}

// RRGGBB or RRGGBBAA in hexadecimal digits.
bool parseColour(const std::string& text, std::array<std::uint8_t, 4>& colour) {
    if (text.size() != 6 && text.size() != 8) return false;
    // The alpha starts at 255, so six digits give an opaque colour: "1a237e" becomes 26, 35, 126,
    // 255.
    std::array<std::uint8_t, 4> parsed{0, 0, 0, 255};
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        const auto [end, status] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
        // Both digits of the pair must be used: "1g" stops after one character and is refused. The
        // size check above guarantees that each pair lies inside the text.
        if (status != std::errc() || end != text.data() + i + 2) return false;
        parsed[i / 2] = static_cast<std::uint8_t>(value);
    }
    // Copied only after every pair was read, so a bad colour never leaves a half-changed one
    // behind.
    colour = parsed;
    return true;
}

// Stores one option in options, or returns false with error set. A repeated option with a value
// overwrites the earlier one, so the last wins.
bool applyOption(const OptionRule& rule, const std::string& value, Options& options, std::string& error) {
    // The rule's address tells which table it came from. Decode's rules also have 0 as short name,
    // so without this test "--charset" would run into case 0 below and change the ECI setting.
    if (&rule >= std::begin(decodeOptionRules) && &rule < std::end(decodeOptionRules))
        return applyDecodeOption(rule, value, options, error);
    switch (rule.shortName) {
    case 'o':
        if (value.empty()) {
            error = "option '-o' needs a file name";
            return false;
        }
        options.output = value;
        return true;
    case 't': {
        bool inverted = false;
        if (!parseType(value, options.type, inverted)) {
            error = "unknown type '" + value + "' (png, svg, eps, utf8, utf8i, ansi, ascii or asciii)";
            return false;
        }
        // Only ever switches inversion on, so "-i -t utf8" stays inverted although utf8 itself is
        // not an inverted type.
        if (inverted) options.invert = true;
        return true;
    }
    case 'd':
        if (!parseNumber(value, 1, 100000, options.dpi)) {
            error = "resolution must be a whole number of dots per inch from 1 to 100000, not '" + value + "'";
            return false;
        }
        return true;
    case 'S': options.structured = true; return true;
    case 's':
        if (!parseNumber(value, 1, 100, options.moduleSize)) {
            error = "module size must be a whole number from 1 to 100, not '" + value + "'";
            return false;
        }
        return true;
    case 'm':
        if (!parseNumber(value, 0, 100, options.margin)) {
            error = "margin must be a whole number from 0 to 100, not '" + value + "'";
            return false;
        }
        return true;
    case 'i': options.invert = true; return true;
    case 'r':
        options.raw = true;
        // The counterpart of the check in applyDecodeOption, for "--json --raw".
        if (options.json) {
            error = "options '--raw' and '--json' do not go together";
            return false;
        }
        return true;
    case 'l':
        if (!parseLevel(value, options.level)) {
            error = "level must be L, M, Q or H, not '" + value + "'";
            return false;
        }
        return true;
    case 'v':
        if (!parseNumber(value, 1, 40, options.minVersion)) {
            error = "version must be a whole number from 1 to 40, not '" + value + "'";
            return false;
        }
        // Records that -v was on the line, which minVersion alone cannot show. The -S and
        // --strict-version checks at the end of parseArguments need it.
        options.versionGiven = true;
        return true;
    case 'k': options.kanji = true; return true;
    case '8': options.byteOnly = true; return true;
    case 0: {
        const std::string name = rule.longName;
        if (name == "strict-version") {
            options.strictVersion = true;
            return true;
        }
        if (name == "foreground" || name == "background") {
            if (!parseColour(value, name == "foreground" ? options.foreground : options.background)) {
                error = "colour must be RRGGBB or RRGGBBAA in hexadecimal, not '" + value + "'";
                return false;
            }
            // Set by either colour, even when the value given equals the default.
            options.coloured = true;
            return true;
        }
        // Whatever is left is --eci or --no-eci, and the later of the two wins. A new option
        // without a short name has to be handled above this line, or it would set Never.
        options.eci = name == "eci" ? EciOption::Always : EciOption::Never;
        return true;
    }
    }
    return false;
}

}  // namespace

// Expects the words without the program name, so arguments[0] is the command. options is reset
// first and filled as words are read: after false it may hold part of the line, and only error is
// meaningful.
bool parseArguments(const std::vector<std::string>& arguments, Options& options, std::string& error) {
    options = Options{};
    if (arguments.empty()) {
        error = "missing command (encode or decode)";
        return false;
    }
    std::size_t first = 0;
    const std::string& word = arguments[0];
    // Stays Both when the first word is an option. first then remains 0, so that word is read by
    // the loop and "--version" works without a command.
    int which = Both;
    if (word == "encode" || word == "decode") {
        options.command = word == "encode" ? Command::Encode : Command::Decode;
        which = word == "encode" ? EncodeOnly : DecodeOnly;
        first = 1;
    } else if (word == "help") {
        // Words after "help" are not looked at.
        options.command = Command::Help;
        return true;
    } else if (word.empty() || word[0] != '-') {
        error = "unknown command '" + word + "' (encode or decode)";
        return false;
    }

    // After "--" every word is an operand, so "encode -- -5" encodes the text "-5".
    bool optionsEnded = false;
    for (std::size_t i = first; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" is an operand, not an option, and so is an empty word: encode "" passes on an
        // empty text.
        if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
            // Reached when options came first, as in "-i encode Hi": the command must be the first
            // word.
            if (which == Both) {
                error = "unexpected '" + argument + "' before the command";
                return false;
            }
            options.operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }

        // Either "--name", "--name=value", "-x", "-xVALUE" or a cluster of flags like "-ri".
        const bool isLong = argument.compare(0, 2, "--") == 0;
        // Index of the next character to read, starting after the first dash. A long option moves
        // it to the end at once; short ones advance it letter by letter. In "-iv10", i is a flag,
        // then v takes "10" and ends the word.
        std::size_t position = 1;
        while (position < argument.size()) {
            const OptionRule* rule = nullptr;
            std::string value;
            bool hasValue = false;
            std::string shown;
            if (isLong) {
                // Splits at the first '=', so a value may contain more of them: "--output=a=b.png"
                // names the file "a=b.png". With "--output=" the value is empty but present, and
                // the next word is not consumed.
                const std::size_t equals = argument.find('=');
                const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
                rule = findLongOption(name);
                if (equals != std::string::npos) {
                    value = argument.substr(equals + 1);
                    hasValue = true;
                }
                shown = "--" + name;
                position = argument.size();
            } else {
                for (const auto& candidate : optionRules)
                    if (candidate.shortName != 0 && argument[position] == candidate.shortName) rule = &candidate;
                for (const auto& candidate : decodeOptionRules)
                    if (candidate.shortName != '\0' && argument[position] == candidate.shortName) rule = &candidate;
                shown = std::string("-") + argument[position];
                ++position;
                // The whole rest of the word is the value, with no '=' removed: "-s=4" passes
                // "=4", which parseNumber refuses.
                if (rule && rule->takesValue && position < argument.size()) {
                    value = argument.substr(position);
                    hasValue = true;
                    position = argument.size();
                }
            }
            if (!rule) {
                error = "unknown option '" + shown + "'";
                return false;
            }
            // While no command is known, which is Both and every rule passes. Such a line still
            // fails later, at the first operand or at the missing-command check.
            if (!(rule->commands & which)) {
                error = "option '" + shown + "' is not for " +
                        (which == Both ? std::string("use without a command")
                                       : std::string(which == EncodeOnly ? "encode" : "decode"));
                return false;
            }
            if (rule->takesValue && !hasValue) {
                if (i + 1 >= arguments.size()) {
                    error = "option '" + shown + "' needs a value";
                    return false;
                }
                // Taken as it stands, even with a leading dash: "-m -1" reaches parseNumber and
                // gets the range message. Advancing i keeps the outer loop from reading the value
                // again as an operand.
                value = arguments[++i];
            } else if (!rule->takesValue && hasValue && isLong) {
                // Only long options get here, since a short flag never takes the rest of its word:
                // the x in "-ix" is looked up as another option.
                error = "option '" + shown + "' takes no value";
                return false;
            }
            // Help and version answer at once, whatever else the line holds.
            if (rule->shortName == 'h' || rule->shortName == 'V') {
                // Returns before the checks on missing commands and conflicting options. An error
                // in an earlier word has already ended the parse.
                options.command = rule->shortName == 'h' ? Command::Help : Command::Version;
                return true;
            }
            if (!applyOption(*rule, value, options, error)) return false;
        }
    }

    // The line held nothing but options, for example "-i" alone.
    if (which == Both) {
        error = "missing command (encode or decode)";
        return false;
    }
    // No operand is fine for both commands and means standard input; decode may have any number of
    // files.
    if (options.command == Command::Encode && options.operands.size() > 1) {
        error = "encode takes one TEXT (put quotes around text with spaces)";
        return false;
    }
    // Shift_JIS input has no UTF-8 to mark, and one byte segment has no Kanji segments.
    if (options.kanji && options.eci == EciOption::Always) {
        error = "options '--eci' (UTF-8) and '-k' (Shift_JIS) contradict each other";
        return false;
    }
    // Tests versionGiven and not minVersion, which holds a number whether or not -v was used.
    if (options.structured && !options.versionGiven) {
        error = "option '-S' needs the version of its symbols (-v N)";
        return false;
    }
    if (options.strictVersion && !options.versionGiven) {
        error = "option '--strict-version' needs a version (-v N)";
        return false;
    }
    if (options.kanji && options.byteOnly) {
        error = "options '--byte' and '-k' contradict each other";
        return false;
    }
    return true;
}

// Returns Automatic when the name does not settle the format, leaving the choice to the caller.
// Only the last extension counts, in any case: "a.svg.PNG" gives Png.
OutputType typeFromFileName(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.find_last_of("/\\");
    // A dot before the last separator belongs to a folder, so "out.d/code" has no extension. Both
    // kinds of slash count as separators on every platform.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return OutputType::Automatic;
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "png") return OutputType::Png;
    if (extension == "svg") return OutputType::Svg;
    if (extension == "eps") return OutputType::Eps;
    // A text file gets half blocks; the ANSI and ASCII styles have no extension and need -t.
    if (extension == "txt") return OutputType::Utf8;
    return OutputType::Automatic;
}

}  // namespace cli
