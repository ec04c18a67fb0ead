#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

/** A shared library opened at its first use instead of linked: every run pays for loading what
    it links, whatever it does. A library once opened stays open for the process. */
namespace TrLateLibrary
{
    /** The library's handle, or nullptr with the loader's reason in error. */
    void* open (const char* soname, juce::String& error);

    /** The function's address in an opened library, or nullptr with a reason in error. */
    void* find (void* library, const char* soname, const char* function, juce::String& error);

    /** A table of functions, filled by fill once per process (later calls return the first
        outcome); nullptr with why in error, prefixed by what needs them ("video export needs
        FFmpeg"), when it could not be. */
    template <typename Table, bool (*fill) (Table&, juce::String&)>
    const Table* loadOnce (const char* neededFor, juce::String& error)
    {
        static std::once_flag once;
        static Table table;
        static juce::String problem;
        std::call_once (once, [neededFor] {
            if (! fill (table, problem))
                problem = juce::String (neededFor) + ": " + problem;
        });
        error = problem;
        return problem.isEmpty() ? &table : nullptr;
    }
}

/** A library's soname for a major version, as its headers number it: "lib<name>.so.<major>". */
#define TR_LATE_SONAME(name, major) "lib" #name ".so." JUCE_STRINGIFY (major)

/** Fills `table.function` (declared as `decltype (&::function)`) from an opened library, or
    returns false from the enclosing function with why in error. */
#define TR_LATE_FIND(table, library, soname, function, error)                                                    \
    if ((table.function = reinterpret_cast<decltype (&::function)> (TrLateLibrary::find (library, soname, #function, error))) == nullptr) \
        return false;
