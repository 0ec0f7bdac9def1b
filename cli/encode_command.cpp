/*
 * Turns text from the command line or standard input into one QR symbol, or into several with
 * structured append, and writes them as pictures or terminal text. runEncode first settles the
 * output type, then refuses options that don't suit it, and only then encodes, so a usage error
 * costs no work and leaves no file. Symbols are rendered one by one; those for files are written
 * as they are made, those for standard output are collected and written together. Text that does
 * not fit gives exitNotFound, other failures exitFailure.
 */
#include <cstdio>

#include "cli/commands.h"
#include "cli/encode_output.h"
#include "cli/file_io.h"
#include "cli/terminal.h"
#include "platform/safe_write.h"
#include "qr/encode/encode.h"
#include "qr/encode/segments.h"
#include "qr/encode/structured_append.h"
#include "qr/symbol/level.h"

namespace cli {
namespace {

// The limit for standard input. Text given as an operand is not measured against it; the encoder
// refuses it if it is too long.
constexpr std::size_t maxTextBytes = qr::maxSegmentInput;  // digits at version 40-L

// Shared by the single and the structured path. strictVersion is not passed on: the encoder knows
// only a minimum, and runEncode compares the size of the finished symbol.
qr::EncodeOptions encodeOptions(const Options& options) {
    qr::EncodeOptions encoding;
    encoding.level = options.level;
    encoding.minVersion = options.minVersion;
    encoding.kanji = options.kanji;
    encoding.byteOnly = options.byteOnly;
    encoding.eci = options.eci == EciOption::Always  ? qr::EciChoice::Utf8
                   : options.eci == EciOption::Never ? qr::EciChoice::None
                                                     : qr::EciChoice::Automatic;
    return encoding;
}

bool encodeAsAsked(qr::QrSymbol& symbol, const std::string& text, const Options& options) {
    const qr::EncodeOptions encoding = encodeOptions(options);
    // Plain --byte is the app's own call, so both make the same symbol by construction.
    if (options.byteOnly && options.level < 0 && options.minVersion == 1 && options.eci == EciOption::Automatic)
        return qr::encodeText(symbol, text);
    return qr::encodeSegments(symbol, text, encoding);
}

// Adds only the limits that were asked for, so the user sees which to relax: 200 bytes with
// byteOnly and a strict version 5 ends in "200 bytes in one byte segment in version 5". A
// structured message names its version in any case, so that test comes before strictVersion.
std::string tooLongMessage(std::size_t bytes, const Options& options) {
    std::string message = "text does not fit in a QR code: " + std::to_string(bytes) + " bytes";
    if (options.byteOnly) message += " in one byte segment";
    if (options.level >= 0) message += std::string(" at level ") + qr::levelName(options.level);
    if (options.structured)
        message += " in " + std::to_string(qr::kMaxAppendSymbols) + " symbols of version " + std::to_string(options.minVersion);
    else if (options.strictVersion) message += " in version " + std::to_string(options.minVersion);
    else if (options.minVersion > 1) message += " from version " + std::to_string(options.minVersion);
    return message;
}

// Automatic falls to the empty name; runEncode has replaced it by a real type before it asks.
const char* typeName(OutputType type) {
    switch (type) {
    case OutputType::Png: return "PNG";
    case OutputType::Svg: return "SVG";
    case OutputType::Eps: return "EPS";
    case OutputType::Utf8: return "utf8";
    case OutputType::Ansi: return "ansi";
    case OutputType::Ascii: return "ascii";
    default: return "";
    }
}

// These types go to a terminal, can follow one another on standard output and take no chosen
// colours.
bool isText(OutputType type) { return type == OutputType::Utf8 || type == OutputType::Ansi || type == OutputType::Ascii; }

// NAME.png gives NAME-01.png, NAME-02.png ...
std::string partFileName(const std::string& path, std::size_t index) {
    // A dot counts as the start of an extension only after the last slash of either kind:
    // "out.d/code" becomes "out.d/code-01", not "out-01.d/code".
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.find_last_of("/\\");
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    char number[8];
    // index counts from 0 and names from 1. Two digits with a leading zero keep up to 99 files in
    // order when sorted by name.
    std::snprintf(number, sizeof number, "-%02u", static_cast<unsigned>(index + 1));
    return hasExtension ? path.substr(0, dot) + number + path.substr(dot) : path + number;
}

// Only the PNG can fail and set error. ANSI output takes no invert because it sets both colours
// itself.
bool render(const qr::QrSymbol& symbol, OutputType type, const Options& options, std::string& bytes, std::string& error) {
    const Colours colours{options.foreground, options.background};
    switch (type) {
    case OutputType::Png: return renderPng(symbol, options.moduleSize, options.margin, colours, options.dpi, bytes, error);
    case OutputType::Svg: bytes = renderSvg(symbol, options.moduleSize, options.margin, colours); return true;
    case OutputType::Eps: bytes = renderEps(symbol, options.moduleSize, options.margin, colours); return true;
    case OutputType::Ansi: bytes = renderAnsi(symbol, options.margin); return true;
    case OutputType::Ascii: bytes = renderAscii(symbol, options.margin, options.invert); return true;
    default: bytes = renderUtf8(symbol, options.margin, options.invert); return true;
    }
}

}  // namespace

int runEncode(const Options& options) {
    std::string text;
    const bool fromInput = options.operands.empty() || options.operands[0] == "-";
    if (fromInput) {
        bool overLimit = false;
        std::string error;
        if (!readInput("-", maxTextBytes, text, overLimit, error)) {
            reportError("standard input", error);
            return exitFailure;
        }
        // The same outcome as text the encoder refuses, hence the same exit status and not
        // exitFailure.
        if (overLimit) {
            reportError("", "text does not fit in a QR code: more than " + std::to_string(maxTextBytes) + " bytes");
            return exitNotFound;
        }
    } else {
        text = options.operands[0];
    }
    const bool toStandardOutput = options.output.empty() || options.output == "-";
    OutputType type = options.type;
    // A type given with -t wins over the file name. An unknown extension is an error here, since a
    // guess could put the wrong format under that name.
    if (type == OutputType::Automatic && !toStandardOutput) {
        type = typeFromFileName(options.output);
        if (type == OutputType::Automatic) {
            reportError(options.output, "unknown file type; name it .png, .svg, .eps or .txt, or give -t");
            return exitFailure;
        }
    }
    // Only standard output can still be Automatic here: a terminal gets text, a pipe or file gets
    // a PNG.
    if (type == OutputType::Automatic) type = isTerminal(stdout) ? OutputType::Utf8 : OutputType::Png;
    // This and the checks below need the final type, so they must stay after the lines that settle
    // it.
    if (options.coloured && isText(type)) {
        reportError("", std::string("--foreground and --background are for PNG, SVG and EPS output, not text (") +
                            typeName(type) + ")");
        return exitFailure;
    }
    // Element 3 of a colour is its alpha; 255 is opaque.
    if (options.coloured && type == OutputType::Eps && (options.foreground[3] != 255 || options.background[3] != 255)) {
        reportError("", "EPS has no transparency; give the colours as RRGGBB");
        return exitFailure;
    }
    if (options.dpi > 0 && type != OutputType::Png) {
        reportError("", std::string("-d sets the resolution of a PNG, not of ") + typeName(type) + " output");
        return exitFailure;
    }
    if (type == OutputType::Png && toStandardOutput && isTerminal(stdout)) {
        reportError("", "not writing a PNG to a terminal; use -o FILE or a pipe");
        return exitFailure;
    }
    // Images of several symbols would run together in one stream, while text symbols can be set
    // apart by a blank line.
    if (options.structured && toStandardOutput && !isText(type)) {
        reportError("", std::string("-S writes one file a symbol: give -o NAME.") + (type == OutputType::Svg   ? "svg"
                                                                                     : type == OutputType::Eps ? "eps"
                                                                                                               : "png") +
                            ", or a text type for standard output");
        return exitFailure;
    }

    // Starts with one symbol for the plain path to fill; the structured path hands over the whole
    // vector to receive as many as the text needs.
    std::vector<qr::QrSymbol> symbols(1);
    if (options.structured) {
        if (!qr::encodeStructuredAppend(text, encodeOptions(options), symbols)) {
            reportError("", tooLongMessage(text.size(), options));
            return exitNotFound;
        }
    } else if (!encodeAsAsked(symbols[0], text, options) ||
               (options.strictVersion && symbols[0].side != 4 * options.minVersion + 17)) {
        // Also reached when the text did fit, but in another version than a strict one. A symbol
        // of version v has 4v + 17 modules a side: version 5 has 37, so one with 41 (version 6) is
        // refused.
        reportError("", tooLongMessage(text.size(), options));
        return exitNotFound;
    }

    // Filled by whichever of render and writeFileSafely fails; a failure ends the loop, and files
    // of earlier symbols stay written.
    std::string error;
    std::string blocks;  // text output: every symbol, a blank line between them
    for (std::size_t k = 0; k < symbols.size(); ++k) {
        std::string bytes;
        if (!render(symbols[k], type, options, bytes, error)) {
            reportError("", error);
            return exitFailure;
        }
        if (toStandardOutput) {
            // Each text form ends its last row with a newline, so one more makes the blank line.
            // Images reach this branch with a single symbol, so k is 0 and no byte is put between
            // or before them.
            if (k) blocks += '\n';
            blocks += bytes;
            continue;
        }
        // With -S even a single symbol gets a number, so the names follow one pattern whatever the
        // length of the text.
        const std::string path = options.structured ? partFileName(options.output, k) : options.output;
        if (!platform::writeFileSafely(path, bytes, error)) {
            reportError(path, error);
            return exitFailure;
        }
    }
    if (toStandardOutput && !writeStream(stdout, blocks)) {
        reportError("standard output", "write failed");
        return exitFailure;
    }
    return exitSuccess;
}

}  // namespace cli
