#pragma once

#include <QString>

// A shared library opened when it is first needed rather than when the
// program starts (the speech, sound and keyring libraries each bring many
// more with them). It stays open until the process ends.
class RuntimeLibrary
{
public:
    // Opens the library by its file name ("libespeak-ng.so.1"), looked up
    // in the system's library path, or by its full path.
    explicit RuntimeLibrary(const char *file_name);
    RuntimeLibrary(const RuntimeLibrary &) = delete;
    RuntimeLibrary &operator=(const RuntimeLibrary &) = delete;

    // Looks a function up by name (in the library or those it brings);
    // false, with the reason kept, when the library or the function is
    // missing.
    template <typename Function>
    bool resolve(Function *&function, const char *name)
    {
        function = reinterpret_cast<Function *>(symbol(name));
        return function != nullptr;
    }
    // Why the library or the last function looked up is missing.
    QString error() const { return error_; }

private:
    void *symbol(const char *name);

    void *handle_ = nullptr;
    QString error_;
};
