#pragma once
// A shared library opened by its soname when the program first needs it, and its functions
// looked up by name. A library or function that is missing is an error that names it, never a
// null call.
#include <string>

namespace cli {

class SharedLibrary {
public:
    // False, with the loader's reason, when the library cannot be loaded.
    bool open(const char* soname, std::string& error);

    // Sets function to the library's symbol of that name; false, naming both, when it has none.
    template <class Function>
    bool find(const char* name, Function& function, std::string& error) const {
        void* address = symbol(name, error);
        function = reinterpret_cast<Function>(address);
        return address != nullptr;
    }

private:
    void* symbol(const char* name, std::string& error) const;

    void* handle_ = nullptr;
    std::string soname_;
};

}  // namespace cli
