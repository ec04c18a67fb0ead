#include "TrFfmpeg.h"

#include <dlfcn.h>
#include <mutex>

namespace TrFfmpeg
{
namespace
{
// The sonames of the major versions the headers describe: another major version lays its
// structures out differently.
#define TR_SONAME(library, MAJOR) "lib" #library ".so." JUCE_STRINGIFY (MAJOR)
constexpr const char* avutilName = TR_SONAME (avutil, LIBAVUTIL_VERSION_MAJOR);
constexpr const char* avcodecName = TR_SONAME (avcodec, LIBAVCODEC_VERSION_MAJOR);
constexpr const char* avformatName = TR_SONAME (avformat, LIBAVFORMAT_VERSION_MAJOR);
constexpr const char* swscaleName = TR_SONAME (swscale, LIBSWSCALE_VERSION_MAJOR);
#undef TR_SONAME

struct Loaded
{
    Api api;
    juce::String error;
};

Loaded loadAll()
{
    Loaded loaded;
    struct Library
    {
        const char* soname;
        void* handle = nullptr;
    };
    // Each library is kept open for the process: an encoder's code runs from them until it is freed.
    Library avutil { avutilName }, avcodec { avcodecName }, avformat { avformatName }, swscale { swscaleName };
    for (auto* library : { &avutil, &avcodec, &avformat, &swscale })
        if ((library->handle = dlopen (library->soname, RTLD_NOW | RTLD_LOCAL)) == nullptr)
        {
            loaded.error = "video export needs FFmpeg: " + juce::String (dlerror());
            return loaded;
        }

#define TR_FFMPEG_RESOLVE(library, function)                                                       \
    loaded.api.function = reinterpret_cast<decltype (&::function)> (dlsym (library.handle, #function)); \
    if (loaded.api.function == nullptr)                                                                \
    {                                                                                                  \
        loaded.error = "video export needs FFmpeg: " + juce::String (library.soname) + " has no " #function; \
        return loaded;                                                                                 \
    }
    TR_FFMPEG_FUNCTIONS (TR_FFMPEG_RESOLVE)
#undef TR_FFMPEG_RESOLVE
    return loaded;
}
}

const Api* load (juce::String& error)
{
    static std::once_flag once;
    static Loaded loaded;
    std::call_once (once, [] { loaded = loadAll(); });
    error = loaded.error;
    return error.isEmpty() ? &loaded.api : nullptr;
}
}
