#pragma once
// Output files appear whole or not at all: the bytes go to a temporary file beside the
// target, which is renamed over it only once everything was written and flushed.
#include <string>
#include <string_view>

namespace platform {

// False, with the system's reason, when the file could not be written; then no new or
// partial file is left and an existing file keeps its old contents. Targets that are not
// regular files (devices, pipes) are written directly.
// The path is UTF-8.
bool writeFileSafely(const std::string& path, std::string_view bytes, std::string& error);

#if defined(_WIN32)
bool writeFileSafely(const std::wstring& path, std::string_view bytes, std::string& error);
#endif

}  // namespace platform
