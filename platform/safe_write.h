#pragma once
// Output files appear whole or not at all: the bytes go to a temporary file beside the
// target, which is renamed over it only once everything was written and flushed.
#include <string>
#include <string_view>

namespace platform {

// False, with the system's reason, when the file could not be written; then no new or
// partial file is left and an existing file keeps its old contents. Symbolic links are
// followed and stay links; a file without write permission is refused.
// Where a new file could not stand for the old one, the bytes are written into the target
// itself: devices and pipes, descriptor names such as /dev/stdout (appended to), a file with
// hard links, one whose owner the new file could not take over, and one in a folder that
// takes no new file. Only then can a failure leave a file partly written. The path is UTF-8.
bool writeFileSafely(const std::string& path, std::string_view bytes, std::string& error);

#if defined(_WIN32)
bool writeFileSafely(const std::wstring& path, std::string_view bytes, std::string& error);
#endif

}  // namespace platform
