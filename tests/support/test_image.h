#pragma once
// Test helpers: render module matrices to grey pixels, write PGM files, run reference tools.
#include <cstdint>
#include <string>
#include <vector>

namespace qrtest {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // row-major grey, 0 black
};

// Modules (1 dark) at `scale` pixels each with a quiet zone of `quiet` modules.
Picture renderModules(int side, const std::vector<std::uint8_t>& modules, int scale, int quiet);

// Binary PGM (P5); false when the file cannot be written.
bool writePgm(const std::string& path, const Picture& picture);
// The bytes of a file; empty when it cannot be read.
std::string fileBytes(const std::string& path);

// Runs a shell command and returns its standard output; exitCode receives the status.
std::string runCommand(const std::string& command, int& exitCode);

// A fresh scratch directory for one test binary's files.
std::string scratchDirectory();

}  // namespace qrtest
