#include "platform/safe_write.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>

#include "platform/utf16.h"
#else
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <unistd.h>
#endif

namespace platform {

#if defined(_WIN32)
namespace {

std::string systemMessage(DWORD code) {
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::string message = text ? utf8FromUtf16(text) : "error " + std::to_string(code);
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.' || message.back() == ' '))
        message.pop_back();
    return message;
}

bool writeAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(bytes.size() < (1u << 30) ? bytes.size() : (1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// The file that an existing path names, with every symbolic link on the way followed; empty
// when the system cannot tell. The temporary file then goes beside that file, so that
// renaming it replaces the file's contents and leaves a link a link.
std::wstring finalPath(HANDLE file) {
    std::wstring name(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length = GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()), VOLUME_NAME_DOS);
        if (length == 0) return {};
        if (length < name.size()) {
            name.resize(length);
            return name;
        }
        name.assign(length + 1, L'\0');
    }
    return {};
}

// Writes into the file itself, for a device or a file with other names (hard links), which
// renaming a new file over it would split; a disk file is cut to the new length.
bool writeInPlace(const std::wstring& path, std::string_view bytes, std::string& error) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = systemMessage(GetLastError());
        return false;
    }
    bool ok = writeAll(file, bytes);
    if (ok && GetFileType(file) == FILE_TYPE_DISK) ok = SetEndOfFile(file) && FlushFileBuffers(file);
    if (!ok) error = systemMessage(GetLastError());
    CloseHandle(file);
    return ok;
}

}  // namespace

bool writeFileSafely(const std::string& path, std::string_view bytes, std::string& error) {
    return writeFileSafely(utf16FromUtf8(path), bytes, error);
}

bool writeFileSafely(const std::wstring& path, std::string_view bytes, std::string& error) {
    std::wstring target = path;
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = "is a directory";
        return false;
    }
    HANDLE existing = CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (existing != INVALID_HANDLE_VALUE) {
        if (GetFileType(existing) != FILE_TYPE_DISK) {
            CloseHandle(existing);
            return writeInPlace(target, bytes, error);
        }
        BY_HANDLE_FILE_INFORMATION information{};
        const bool linked = GetFileInformationByHandle(existing, &information) && information.nNumberOfLinks > 1;
        const std::wstring resolved = finalPath(existing);
        CloseHandle(existing);
        if (!resolved.empty()) target = resolved;
        // Renaming over a read-only file would replace what the user protected.
        const DWORD targetAttributes = GetFileAttributesW(target.c_str());
        if (targetAttributes != INVALID_FILE_ATTRIBUTES && (targetAttributes & FILE_ATTRIBUTE_READONLY)) {
            error = "not writable";
            return false;
        }
        if (linked) return writeInPlace(target, bytes, error);
    } else if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        // A link to nothing: where it leads is not known here, and replacing the link would lose it.
        error = "symbolic link to a missing file";
        return false;
    }

    static unsigned counter = 0;
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    // The temporary's name is cut to fit the longest name a folder takes.
    const std::size_t slash = target.find_last_of(L"\\/");
    const std::size_t nameLength = target.size() - (slash == std::wstring::npos ? 0 : slash + 1);
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        const std::wstring suffix = L".tmp" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter++);
        const std::size_t excess = nameLength + suffix.size() > 255 ? nameLength + suffix.size() - 255 : 0;
        temporary = target.substr(0, target.size() - std::min(excess, nameLength - 1)) + suffix;
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        error = systemMessage(GetLastError());
        return false;
    }
    bool ok = writeAll(file, bytes) && FlushFileBuffers(file);
    DWORD failure = ok ? 0 : GetLastError();
    if (!CloseHandle(file) && ok) {
        ok = false;
        failure = GetLastError();
    }
    if (ok && !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        failure = GetLastError();
    }
    if (!ok) {
        DeleteFileW(temporary.c_str());
        error = systemMessage(failure);
    }
    return ok;
}
#else
namespace {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Names through which a process reaches its own open files: writing there must go on where
// the descriptor stands (after what a shell's >> already holds), not replace the file.
bool namesADescriptor(const std::string& path) {
    return path == "/dev/stdout" || path == "/dev/stderr" || path.rfind("/dev/fd/", 0) == 0 ||
           path.rfind("/proc/", 0) == 0;
}

// The file that writing to `path` changes: symbolic links followed, also to a file that does
// not exist yet, as the shell's > does. The temporary file then goes beside that file, so
// that renaming it replaces the file's contents and leaves a link a link.
bool resolveLinks(const std::string& path, std::string& target, bool& descriptor, std::string& error) {
    namespace fs = std::filesystem;
    fs::path current = path;
    descriptor = false;
    for (int links = 0; links <= 40; ++links) {  // the kernel's own bound
        descriptor = descriptor || namesADescriptor(current.lexically_normal().string());
        std::error_code failure;
        if (!fs::is_symlink(fs::symlink_status(current, failure))) {
            target = current.string();
            return true;
        }
        const fs::path next = fs::read_symlink(current, failure);
        if (failure) {
            error = failure.message();
            return false;
        }
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    error = std::strerror(ELOOP);
    return false;
}

// Writes into the file itself, for targets that renaming would not replace as the user
// means: devices, pipes, descriptors (appended to), a file with other names (hard links),
// a file whose owner a new file could not keep, or one in a folder that cannot take a new
// file. A regular file is cut to the new length once everything was written.
bool writeInPlace(const std::string& path, std::string_view bytes, bool append, std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | (append ? O_APPEND : 0));
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat status {};
    bool ok = writeAll(fd, bytes);
    if (ok && !append && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
        ok = ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd) == 0;
    int failure = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (!ok) error = std::strerror(failure);
    return ok;
}

// The temporary file's name beside `name`, within the longest name the folder takes.
std::string temporaryName(const std::string& directory, const std::string& name) {
    const long longest = ::pathconf(directory.c_str(), _PC_NAME_MAX);
    const std::size_t limit = longest > 16 ? static_cast<std::size_t>(longest) : 255;
    std::string temporary = ".";
    temporary.append(name, 0, limit - 8);  // the dot and mkstemp's .XXXXXX
    temporary.append(".XXXXXX");
    return temporary;
}

bool cannotCreate(int error) { return error == EACCES || error == EPERM; }

}  // namespace

bool writeFileSafely(const std::string& path, std::string_view bytes, std::string& error) {
    struct stat status {};
    const bool exists = ::stat(path.c_str(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode)) {
        error = std::strerror(EISDIR);
        return false;
    }
    std::string target;
    bool descriptor = false;
    if (!resolveLinks(path, target, descriptor, error)) return false;
    if (exists && (descriptor || !S_ISREG(status.st_mode))) return writeInPlace(path, bytes, descriptor, error);
    // Renaming needs only the folder's permission; the file's own is kept here. Without any
    // write bit the file is protected even from those whom the system would let write.
    if (exists && (::access(target.c_str(), W_OK) != 0 || (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)) {
        error = "not writable";
        return false;
    }
    if (exists && status.st_nlink > 1) return writeInPlace(target, bytes, false, error);

    const std::size_t slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : target.substr(0, slash + (slash == 0 ? 1 : 0));
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temporary = (directory == "/" ? "" : directory) + "/" + temporaryName(directory, name);
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        if (exists && cannotCreate(errno)) return writeInPlace(target, bytes, false, error);
        error = std::strerror(errno);
        return false;
    }
    mode_t mode;
    if (exists) {
        mode = status.st_mode & 07777;
        // The new file takes the old one's owner and group (chown first: it clears set-id bits).
        // Where the system does not allow that, the file is written in place instead.
        if (::fchown(fd, status.st_uid, status.st_gid) != 0) {
            ::close(fd);
            ::unlink(temporary.c_str());
            return writeInPlace(target, bytes, false, error);
        }
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    int failure = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    bool renamed = false;
    if (ok) {
        renamed = ::rename(temporary.c_str(), target.c_str()) == 0;
        failure = errno;
    }
    if (renamed) return true;
    ::unlink(temporary.c_str());
    // A folder whose sticky bit keeps others' files from being replaced.
    if (ok && exists && cannotCreate(failure)) return writeInPlace(target, bytes, false, error);
    error = std::strerror(failure);
    return false;
}
#endif

}  // namespace platform
