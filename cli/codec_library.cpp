#include "cli/codec_library.h"

#include <dlfcn.h>

namespace cli {

bool SharedLibrary::open(const char* soname, std::string& error) {
    soname_ = soname;
    // Never closed: the library's functions are used until the program ends.
    handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle_) return true;
    const char* reason = dlerror();
    error = soname_ + " cannot be loaded (" + (reason ? reason : "unknown reason") + ")";
    return false;
}

void* SharedLibrary::symbol(const char* name, std::string& error) const {
    void* address = handle_ ? dlsym(handle_, name) : nullptr;
    if (!address) error = soname_ + " has no " + name;
    return address;
}

}  // namespace cli
