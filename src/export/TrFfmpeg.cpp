/*
 * Opens the four FFmpeg libraries by versioned name at run time and fills every Api pointer from
 * them, once per process through TrLateLibrary::loadOnce.
 */
#include "TrFfmpeg.h"

#include "base/TrLateLibrary.h"

namespace TrFfmpeg
{
namespace
{
// The major versions the headers describe: another major version lays its structures out
// differently.
constexpr const char* avutilName = TR_LATE_SONAME (avutil, LIBAVUTIL_VERSION_MAJOR);
constexpr const char* avcodecName = TR_LATE_SONAME (avcodec, LIBAVCODEC_VERSION_MAJOR);
constexpr const char* avformatName = TR_LATE_SONAME (avformat, LIBAVFORMAT_VERSION_MAJOR);
constexpr const char* swscaleName = TR_LATE_SONAME (swscale, LIBSWSCALE_VERSION_MAJOR);

bool loadAll (Api& api, juce::String& error)
{
    void* avutil = nullptr;
    void* avcodec = nullptr;
    void* avformat = nullptr;
    void* swscale = nullptr;
    // The libraries are opened in order, stopping at the first failure, which leaves its reason in
    // error.
    if ((avutil = TrLateLibrary::open (avutilName, error)) == nullptr || (avcodec = TrLateLibrary::open (avcodecName, error)) == nullptr
        || (avformat = TrLateLibrary::open (avformatName, error)) == nullptr || (swscale = TrLateLibrary::open (swscaleName, error)) == nullptr)
        return false;

// library##Name pastes to avutilName and the like, and library itself names the local handle, so
// these locals must keep the library names used in TR_FFMPEG_FUNCTIONS.
#define TR_FFMPEG_FIND(library, function) TR_LATE_FIND (api, library, library##Name, function, error)
    TR_FFMPEG_FUNCTIONS (TR_FFMPEG_FIND)
#undef TR_FFMPEG_FIND
    return true;
}
}

const Api* load (juce::String& error)
{
    return TrLateLibrary::loadOnce<Api, loadAll> ("video export needs FFmpeg", error);
}
}
