/*
 * Wraps dlopen and dlsym, turning a failure into text for the caller.
 */
#include "TrLateLibrary.h"

#include <dlfcn.h>

namespace TrLateLibrary
{
void* open (const char* soname, juce::String& error)
{
    // RTLD_NOW resolves every symbol here, so unresolved symbols fail the open.
    auto* library = dlopen (soname, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        error = juce::String (dlerror());
    return library;
}

void* find (void* library, const char* soname, const char* function, juce::String& error)
{
    auto* address = dlsym (library, function);
    if (address == nullptr)
        error = juce::String (soname) + " has no " + function;
    return address;
}
}
