/*
 * Connects the tests to files and outside programs. Module matrices become grey pictures that can
 * be saved as PGM, commands run through the shell with their output captured, and files are read
 * back as raw bytes. Temporary files go into a directory under the system's temporary path.
 */
#include "tests/support/test_image.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#if defined(_WIN32)
// The Windows C runtime has these functions only under names with an underscore.
#define popen _popen
#define pclose _pclose
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace qrtest {

Picture renderModules(int side, const std::vector<std::uint8_t>& modules, int scale, int quiet) {
    Picture p;
    // The quiet zone counts on both sides: 21 modules with 4 quiet at scale 3 give (21 + 8) * 3 =
    // 87 pixels.
    p.width = p.height = (side + 2 * quiet) * scale;
    p.pixels.assign(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height), 255);
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            if (!modules[static_cast<std::size_t>(r * side + c)]) continue;
            for (int y = 0; y < scale; ++y)
                for (int x = 0; x < scale; ++x)
                    p.pixels[static_cast<std::size_t>(((r + quiet) * scale + y) * p.width + (c + quiet) * scale + x)] = 0;
        }
    return p;
}

bool writePgm(const std::string& path, const Picture& picture) {
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << picture.width << ' ' << picture.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(picture.pixels.data()), static_cast<std::streamsize>(picture.pixels.size()));
    return static_cast<bool>(out);
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string runCommand(const std::string& command, int& exitCode) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        exitCode = -1;
        return output;
    }
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    // Closing waits for the command to end, so the pipe is read to its end first.
    const int status = pclose(pipe);
#if defined(_WIN32)
    exitCode = status;
#else
    // A command killed by a signal has no exit code and reports -1, as does a pipe that could not
    // be opened.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    return output;
}

std::string scratchDirectory() {
#if defined(_WIN32)
    const std::string name = "tesmo-test";
#else
    // The process id keeps test binaries that run at the same time out of each other's files.
    const std::string name = "tesmo-test-" + std::to_string(getpid());
#endif
    const auto dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(dir);
    return dir.string();
}

}  // namespace qrtest
