#pragma once
// Helpers for the in-process tests of the Win32 shell: texts, pixels, files and the clipboard.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace apptest {

std::wstring windowText(HWND window);
std::string toUtf8(const std::wstring& text);
std::wstring fromUtf8(const std::string& text);

// 32-bit pixels 0x00RRGGBB, top row first.
std::vector<std::uint32_t> bitmapPixels(HBITMAP bitmap, int width, int height);

// The PNG read back through the imaging component, as 32-bit BGR pixels.
bool readPng(const std::wstring& path, int& width, int& height, std::vector<std::uint32_t>& pixels);

// A fresh folder for one test, as a Windows path and the host path it maps to.
struct ScratchFolder {
    std::wstring windowsPath;  // ends in a backslash
    std::string hostPath;      // ends in a slash
};
ScratchFolder makeScratchFolder(const std::string& name);
std::vector<std::wstring> filesIn(const std::wstring& folder);

// Runs a command of the host's shell in the folder and returns its exit status, or -1.
int runHostCommand(const std::string& command, const ScratchFolder& folder);
bool writeFileBytes(const std::wstring& path, const std::string& bytes);
std::string readFileBytes(const std::wstring& path);

// The clipboard's CF_UNICODETEXT block: its size in bytes and its contents.
bool clipboardText(std::size_t& bytes, std::wstring& text);

}  // namespace apptest
