#pragma once

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <juce_core/juce_core.h>

/** FFmpeg's encoding functions, loaded at the first video rather than linked: its codecs and their
    dependencies are over a hundred libraries, and every other run would pay for loading them. */
namespace TrFfmpeg
{
// Each function the encoder calls, with the library that holds it.
#define TR_FFMPEG_FUNCTIONS(X)                                                                     \
    X (avutil, av_frame_alloc) X (avutil, av_frame_free) X (avutil, av_frame_get_buffer)           \
    X (avutil, av_frame_make_writable) X (avutil, av_free) X (avutil, av_freep)                    \
    X (avutil, av_malloc) X (avutil, av_opt_set) X (avutil, av_strerror)                           \
    X (avutil, av_log_set_level)                                                                   \
    X (avcodec, av_packet_alloc) X (avcodec, av_packet_free) X (avcodec, av_packet_rescale_ts)     \
    X (avcodec, avcodec_alloc_context3) X (avcodec, avcodec_find_encoder_by_name)                  \
    X (avcodec, avcodec_free_context) X (avcodec, avcodec_open2)                                   \
    X (avcodec, avcodec_parameters_from_context) X (avcodec, avcodec_receive_packet)               \
    X (avcodec, avcodec_send_frame)                                                                \
    X (avformat, av_interleaved_write_frame) X (avformat, av_write_trailer)                        \
    X (avformat, avformat_alloc_output_context2) X (avformat, avformat_free_context)               \
    X (avformat, avformat_new_stream) X (avformat, avformat_write_header)                          \
    X (avformat, avio_alloc_context) X (avformat, avio_context_free) X (avformat, avio_flush)      \
    X (swscale, sws_freeContext) X (swscale, sws_getCoefficients) X (swscale, sws_getContext)      \
    X (swscale, sws_scale) X (swscale, sws_setColorspaceDetails)

struct Api
{
#define TR_FFMPEG_POINTER(library, name) decltype (&::name) name = nullptr;
    TR_FFMPEG_FUNCTIONS (TR_FFMPEG_POINTER)
#undef TR_FFMPEG_POINTER
};

/** The functions, loaded once per process (later calls return the first outcome); nullptr with
    why in `error` when a library or a function is missing. */
const Api* load (juce::String& error);
}
