/*
 * Checks TrLateLibrary. open loads a shared library at run time, and find returns a null pointer
 * with an error that names both the library and the missing function. loadOnce fills a table of
 * function pointers through a fill function on the first call, then returns the same outcome on
 * later calls, failure included. Two tables, one filled from libm and one whose library cannot be
 * opened, count their fill calls in a shared counter, which shows that each is filled only once.
 */
#include "base/TrLateLibrary.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct MathTable
{
    decltype (&::cos) cos = nullptr;
};

// Same layout as MathTable but a distinct type, so its loadOnce instantiation keeps its own
// outcome apart from MathTable's.
struct MissingTable
{
    decltype (&::cos) cos = nullptr;
};

// Shared by both fill functions; reset just before the loop so the final check counts only the
// calls made there.
int fills = 0;

bool fillMath (MathTable& table, juce::String& error)
{
    ++fills;
    auto* library = TrLateLibrary::open ("libm.so.6", error);
    if (library == nullptr)
        return false;
    TR_LATE_FIND (table, library, "libm.so.6", cos, error)
    return true;
}

bool fillMissing (MissingTable&, juce::String& error)
{
    ++fills;
    // The library name is one no system provides, so this fill fails on its first call, and
    // loadOnce must report the failure with the caller's reason in front.
    return TrLateLibrary::open ("libtestrig-nothing.so.0", error) != nullptr;
}
}

TEST (LateLibrary, AMissingLibraryOrFunctionIsNamedAndALibraryIsLoadedOnce)
{
    juce::String error;
    auto* libm = TrLateLibrary::open ("libm.so.6", error);
    ASSERT_NE (libm, nullptr) << error;
    EXPECT_EQ (TrLateLibrary::find (libm, "libm.so.6", "testrig_nothing", error), nullptr);
    EXPECT_EQ (error, "libm.so.6 has no testrig_nothing");

    // Reset here so that only the calls made by the loop below are counted.
    fills = 0;
    // Two rounds: the second must give the same pointer or null without running either fill again,
    // which the count of 2 below proves.
    for (int i = 0; i < 2; ++i)
    {
        const auto* math = TrLateLibrary::loadOnce<MathTable, fillMath> ("tests need libm", error);
        ASSERT_NE (math, nullptr) << error;
        EXPECT_EQ (error, "");
        EXPECT_EQ (math->cos (0.0), 1.0);

        // The extra parentheses keep the comma in the template arguments from splitting the
        // macro's arguments.
        EXPECT_EQ ((TrLateLibrary::loadOnce<MissingTable, fillMissing> ("a test needs nothing", error)), nullptr);
        EXPECT_TRUE (error.startsWith ("a test needs nothing: libtestrig-nothing.so.0")) << error;
    }
    EXPECT_EQ (fills, 2) << "each table is filled once";
}
