/*
 * dlopen and dlsym, with dlerror's text kept whenever opening or a lookup fails.
 */
#include "RuntimeLibrary.h"

#include <dlfcn.h>

RuntimeLibrary::RuntimeLibrary(const char *file_name)
{
    handle_ = dlopen(file_name, RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        error_ = QString::fromLocal8Bit(dlerror());
}

void *RuntimeLibrary::symbol(const char *name)
{
    if (!handle_)
        return nullptr;
    // Clears any earlier error, so the text read after dlsym belongs to this lookup.
    dlerror();
    void *found = dlsym(handle_, name);
    if (!found)
        error_ = QString::fromLocal8Bit(dlerror());
    return found;
}
