#include "cli/commands.h"
#include "cli/encode_output.h"
#include "cli/file_io.h"
#include "cli/terminal.h"
#include "qr/encode/encode.h"
#include "qr/encode/segments.h"
#include "platform/safe_write.h"

namespace cli {
namespace {

constexpr std::size_t maxTextBytes = qr::maxSegmentInput;  // digits at version 40-L

bool encodeAsAsked(qr::QrSymbol& symbol, const std::string& text, const Options& options) {
    qr::EncodeOptions encoding;
    encoding.level = options.level;
    encoding.minVersion = options.minVersion;
    encoding.kanji = options.kanji;
    encoding.byteOnly = options.byteOnly;
    encoding.eci = options.eci == EciOption::Always  ? qr::EciChoice::Utf8
                   : options.eci == EciOption::Never ? qr::EciChoice::None
                                                     : qr::EciChoice::Automatic;
    // Plain --byte is the app's own call, so both make the same symbol by construction.
    if (options.byteOnly && options.level < 0 && options.minVersion == 1 && options.eci == EciOption::Automatic)
        return qr::encodeText(symbol, text);
    return qr::encodeSegments(symbol, text, encoding);
}

std::string tooLongMessage(std::size_t bytes, const Options& options) {
    static const char* const levelNames[] = {"M", "L", "H", "Q"};
    std::string message = "text does not fit in a QR code: " + std::to_string(bytes) + " bytes";
    if (options.byteOnly) message += " in one byte segment";
    if (options.level >= 0) message += std::string(" at level ") + levelNames[options.level];
    if (options.minVersion > 1) message += " from version " + std::to_string(options.minVersion);
    return message;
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
        if (overLimit) {
            reportError("", "text does not fit in a QR code: more than " + std::to_string(maxTextBytes) + " bytes");
            return exitNotFound;
        }
    } else {
        text = options.operands[0];
    }
    qr::QrSymbol symbol;
    if (!encodeAsAsked(symbol, text, options)) {
        reportError("", tooLongMessage(text.size(), options));
        return exitNotFound;
    }

    const bool toStandardOutput = options.output.empty() || options.output == "-";
    OutputType type = options.type;
    if (type == OutputType::Automatic && !toStandardOutput) {
        type = typeFromFileName(options.output);
        if (type == OutputType::Automatic) {
            reportError(options.output, "unknown file type; name it .png, .svg or .txt, or give -t");
            return exitFailure;
        }
    }
    if (type == OutputType::Automatic) type = isTerminal(stdout) ? OutputType::Utf8 : OutputType::Png;
    if (type == OutputType::Png && toStandardOutput && isTerminal(stdout)) {
        reportError("", "not writing a PNG to a terminal; use -o FILE or a pipe");
        return exitFailure;
    }

    std::string bytes, error;
    switch (type) {
    case OutputType::Png:
        if (!renderPng(symbol, options.moduleSize, options.margin, bytes, error)) {
            reportError("", error);
            return exitFailure;
        }
        break;
    case OutputType::Svg: bytes = renderSvg(symbol, options.moduleSize, options.margin); break;
    case OutputType::Ansi: bytes = renderAnsi(symbol, options.margin); break;
    default: bytes = renderUtf8(symbol, options.margin, options.invert); break;
    }

    if (toStandardOutput) {
        if (!writeStream(stdout, bytes)) {
            reportError("standard output", "write failed");
            return exitFailure;
        }
    } else if (!platform::writeFileSafely(options.output, bytes, error)) {
        reportError(options.output, error);
        return exitFailure;
    }
    return exitSuccess;
}

}  // namespace cli
