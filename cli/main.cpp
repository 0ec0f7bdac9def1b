// tesmo-cli: the QR encoder and decoder for scripts and terminals.
#include <csignal>
#include <new>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/file_io.h"
#include "cli/terminal.h"

int main(int argc, char** argv) {
#if defined(SIGXFSZ)
    // Past a file size limit, let the write fail and the temporary file be removed.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    using namespace cli;
    try {
        useBinaryStandardStreams();
        std::vector<std::string> arguments = utf8Arguments(argc, argv);
        if (!arguments.empty()) arguments.erase(arguments.begin());
        Options options;
        std::string error;
        if (!parseArguments(arguments, options, error)) {
            reportError("", error + "\nTry 'tesmo-cli --help'.");
            return exitFailure;
        }
        switch (options.command) {
        case Command::Help: return writeStream(stdout, helpText) ? exitSuccess : exitFailure;
        case Command::Version: return writeStream(stdout, "tesmo-cli " TESMO_VERSION "\n") ? exitSuccess : exitFailure;
        case Command::Encode: return runEncode(options);
        case Command::Decode: return runDecode(options);
        }
    } catch (const std::bad_alloc&) {
        reportError("", "out of memory");
    }
    return exitFailure;
}
