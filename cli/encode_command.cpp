#include "cli/commands.h"
#include "cli/encode_output.h"
#include "cli/file_io.h"
#include "cli/safe_write.h"
#include "cli/terminal.h"
#include "qr/encode/encode.h"

namespace cli {
namespace {
constexpr std::size_t maxTextBytes = 2953;  // version 40 at level L
}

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
            reportError("", "text does not fit in a QR code: more than 2953 bytes");
            return exitNotFound;
        }
    } else {
        text = options.operands[0];
    }
    qr::QrSymbol symbol;
    if (!qr::encodeText(symbol, text)) {
        reportError("", "text does not fit in a QR code: " + std::to_string(text.size()) + " bytes, at most 2953");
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
    } else if (!writeFileSafely(options.output, bytes, error)) {
        reportError(options.output, error);
        return exitFailure;
    }
    return exitSuccess;
}

}  // namespace cli
