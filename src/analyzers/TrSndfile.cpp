/*
 * Loads libsndfile's four reading functions by name from libsndfile.so.1 the first time a sound
 * file is read; loadAll resolves each into an Api member, and load hands out the table, or nullptr
 * with a reason.
 */
#include "TrSndfile.h"

#include "base/TrLateLibrary.h"

namespace TrSndfile
{
namespace
{
constexpr const char* sndfileName = "libsndfile.so.1";

bool loadAll (Api& api, juce::String& error)
{
    auto* library = TrLateLibrary::open (sndfileName, error);
    if (library == nullptr)
        return false;
    TR_LATE_FIND (api, library, sndfileName, sf_open_fd, error)
    TR_LATE_FIND (api, library, sndfileName, sf_close, error)
    TR_LATE_FIND (api, library, sndfileName, sf_command, error)
    TR_LATE_FIND (api, library, sndfileName, sf_readf_float, error)
    return true;
}
}

const Api* load (juce::String& error)
{
    return TrLateLibrary::loadOnce<Api, loadAll> ("reading sound files needs libsndfile", error);
}
}
