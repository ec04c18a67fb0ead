#pragma once

#include <sndfile.h>

#include <juce_core/juce_core.h>

/** libsndfile's reading functions, loaded when a sound file is first read (the null test's own
    signal): the library and its codecs are eight libraries that no other run needs. */
namespace TrSndfile
{
struct Api
{
    decltype (&::sf_open_fd) sf_open_fd = nullptr;
    decltype (&::sf_close) sf_close = nullptr;
    decltype (&::sf_command) sf_command = nullptr;
    decltype (&::sf_readf_float) sf_readf_float = nullptr;
};

/** The functions, loaded once per process; nullptr with why in `error` when they cannot be. */
const Api* load (juce::String& error);
}
