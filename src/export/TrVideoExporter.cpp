/*
 * Renders the report card as a run of frames and encodes them with FFmpeg's libx264 into an MP4.
 * The MP4 is written beside the target and moved over it only once it is complete. exportReveal
 * checks the settings, loads the FFmpeg API, creates the partial file and opens an Encoder on that
 * file's descriptor, so the muxer writes through writeToFile and seekInFile and never opens a
 * path. Each frame copies a still of the card and grid, draws the chart's data and labels at the
 * eased reveal position, and Encoder::append converts it to YUV and drains the packets into the
 * file. Encoder::finish flushes the encoder and writes the trailer before the move, and any
 * failure discards the partial file.
 */
#include "TrVideoExporter.h"

#include "base/TrSafeFiles.h"
#include "chart/TrChartView.h"

#include "TrFfmpeg.h"

#include <cmath>
#include <memory>
#include <unistd.h>

namespace
{
// Turns an FFmpeg error code into its message, for the texts the exporter returns.
juce::String describe (const TrFfmpeg::Api& ff, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] {};
    ff.av_strerror (code, text, sizeof (text));
    return text;
}

// Frees each FFmpeg object through the loaded Api, so Owned pointers release objects through the
// same library that made them.
struct Deleters
{
    const TrFfmpeg::Api& ff;

    void operator() (AVCodecContext* c) const { ff.avcodec_free_context (&c); }
    void operator() (AVFrame* f) const { ff.av_frame_free (&f); }
    void operator() (AVPacket* p) const { ff.av_packet_free (&p); }
    void operator() (SwsContext* s) const { ff.sws_freeContext (s); }
    void operator() (AVFormatContext* f) const { ff.avformat_free_context (f); }
    // The I/O context's buffer is freed on its own, through the context's pointer to it, before
    // the context itself.
    void operator() (AVIOContext* io) const
    {
        ff.av_freep (&io->buffer);
        ff.avio_context_free (&io);
    }
};

// A unique_ptr with the Api-bound deleter; each member starts empty and is filled as open goes on.
template <typename T>
using Owned = std::unique_ptr<T, Deleters>;

// The muxer writes through the temporary file's own descriptor: opening it again by name could
// follow a link planted there meanwhile.
int writeToFile (void* fd, uint8_t* data, int size)
{
    // Returns the byte count only when all of it was written; a short or failed write reaches the
    // muxer as an I/O error.
    return TrSafeFiles::writeAll (*static_cast<int*> (fd), data, static_cast<size_t> (size)) ? size : AVERROR (EIO);
}

int64_t seekInFile (void* fd, int64_t offset, int whence)
{
    // A size query is refused, and AVSEEK_FORCE is cleared so only SEEK_SET, SEEK_CUR or SEEK_END
    // reach lseek.
    if ((whence & AVSEEK_SIZE) != 0)
        return AVERROR (ENOSYS);
    const auto at = lseek (*static_cast<int*> (fd), static_cast<off_t> (offset), whence & ~AVSEEK_FORCE);
    // Returns the new offset, or the lseek failure as an FFmpeg error code.
    return at < 0 ? AVERROR (errno) : static_cast<int64_t> (at);
}

/** One encoding: the muxer on the temporary file, the encoder and the colour conversion. */
class Encoder
{
public:
    // ff is a reference, so the Api must outlive the Encoder.
    explicit Encoder (const TrFfmpeg::Api& api) : ff (api) {}

    // Sets up the muxer, the custom I/O, the encoder, the stream, the header, the frame and the
    // scaler in that order. It returns the first failure as text, or an empty text on success. fd
    // must stay open and at the same address while the Encoder writes, because the I/O context
    // keeps a pointer to it. Whatever was filled in before a failure is freed by the destructor.
    juce::String open (int& fd, int width, int height, int fps)
    {
        // Problems come back as texts; the libraries' own chatter would reach the user's terminal.
        ff.av_log_set_level (AV_LOG_QUIET);

        AVFormatContext* raw = nullptr;
        if (ff.avformat_alloc_output_context2 (&raw, nullptr, "mp4", nullptr) < 0 || raw == nullptr)
            return "could not create AVAssetWriter";
        format.reset (raw);

        // A 64 KiB write buffer; the muxer's output reaches writeToFile in batches through it.
        constexpr int ioBufferSize = 1 << 16;
        auto* ioBuffer = static_cast<unsigned char*> (ff.av_malloc (ioBufferSize));
        if (ioBuffer == nullptr)
            return "could not create AVAssetWriter";
        // Write flag 1 and no read callback; the opaque pointer is the descriptor's address, which
        // writeToFile and seekInFile read back.
        io.reset (ff.avio_alloc_context (ioBuffer, ioBufferSize, 1, &fd, nullptr, writeToFile, seekInFile));
        if (io == nullptr)
        {
            // The context never took the buffer, so no deleter would free it and it is freed here.
            ff.av_free (ioBuffer);
            return "could not create AVAssetWriter";
        }
        // From here on the format context writes only through this I/O context.
        format->pb = io.get();

        // By name: a generic H.264 lookup may pick a hardware encoder, and libx264rgb plays almost nowhere.
        const auto* codec = ff.avcodec_find_encoder_by_name ("libx264");
        if (codec == nullptr)
            return "AVAssetWriter rejected the video input";

        encoder.reset (ff.avcodec_alloc_context3 (codec));
        auto* c = encoder.get();
        c->width = width;
        c->height = height;
        // One tick per frame, so a frame's pts is its index: at 60 fps, frame 120 sits at two
        // seconds.
        c->time_base = { 1, fps };
        c->framerate = { fps, 1 };
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        // 16 Mbit/s below 3000 pixels wide (for example 1920 x 1080), and 40 Mbit/s for wider
        // frames such as 3840 x 2160.
        c->bit_rate = width < 3000 ? 16000000 : 40000000;
        c->profile = FF_PROFILE_H264_HIGH;
        c->colorspace = AVCOL_SPC_BT709;
        c->color_primaries = AVCOL_PRI_BT709;
        c->color_trc = AVCOL_TRC_BT709;
        c->color_range = AVCOL_RANGE_MPEG;
        // When the container keeps the codec headers globally, the encoder must put them in its
        // extradata.
        if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ff.av_opt_set (c->priv_data, "profile", "high", 0);
        // x264 holds its look-ahead frames and one picture per thread: at 4K its defaults take
        // well over a gigabyte, for a picture that hardly changes after the reveal.
        ff.av_opt_set (c->priv_data, "rc-lookahead", "8", 0);
        // Two threads also limit how many pictures x264 holds at once.
        c->thread_count = 2;

        stream = ff.avformat_new_stream (format.get(), nullptr);
        if (stream == nullptr || ff.avcodec_open2 (c, codec, nullptr) < 0 || ff.avcodec_parameters_from_context (stream->codecpar, c) < 0)
            return "AVAssetWriter rejected the video input";
        // The muxer may change the stream's time base when the header is written, which is why
        // drain rescales each packet.
        stream->time_base = c->time_base;
        stream->avg_frame_rate = c->framerate;

        if (const auto code = ff.avformat_write_header (format.get(), nullptr); code < 0)
            return "AVAssetWriter could not start: " + describe (ff, code);

        frame.reset (ff.av_frame_alloc());
        packet.reset (ff.av_packet_alloc());
        // The size is the same in and out, so the scaler only converts BGRA to YUV 4:2:0.
        scaler.reset (ff.sws_getContext (width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (frame == nullptr || packet == nullptr || scaler == nullptr)
            return "could not create pixel buffer";

        // Full-range RGB in, BT.709 limited-range YUV out, as the stream says.
        ff.sws_setColorspaceDetails (scaler.get(), ff.sws_getCoefficients (SWS_CS_ITU709), 1, ff.sws_getCoefficients (SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = width;
        frame->height = height;
        // Allocates the frame's planes with default alignment; append converts into them.
        if (ff.av_frame_get_buffer (frame.get(), 0) < 0)
            return "could not create pixel buffer";
        return {};
    }

    /** Converts the BGRA image (JUCE's ARGB in memory) and hands it to the encoder as frame index. */
    juce::String append (const juce::Image& image, int index)
    {
        // The encoder may still hold a reference to the last frame's buffers; this gives the frame
        // buffers of its own before they are overwritten.
        if (ff.av_frame_make_writable (frame.get()) < 0)
            return "could not create pixel buffer";

        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        // BGRA is packed in one plane, so one pointer and one stride describe the whole source.
        const uint8_t* source[] = { pixels.data };
        const int sourceStride[] = { pixels.lineStride };
        ff.sws_scale (scaler.get(), source, sourceStride, 0, image.getHeight(), frame->data, frame->linesize);
        frame->pts = index;

        // Each frame sent may release zero or more packets, and drain writes them all before the
        // next frame.
        if (ff.avcodec_send_frame (encoder.get(), frame.get()) < 0 || ! drain())
            return "failed to append frame " + juce::String (index);
        return {};
    }

    /** Flushes the encoder, so that every frame reaches the file, and writes the trailer. */
    juce::String finish()
    {
        // A null frame puts the encoder into draining, and drain then writes the held look-ahead
        // frames until the encoder reports the end.
        if (ff.avcodec_send_frame (encoder.get(), nullptr) < 0 || ! drain())
            return "writer finished with error: " + lastError;
        if (const auto code = ff.av_write_trailer (format.get()); code < 0)
            return "writer finished with error: " + describe (ff, code);
        // Pushes what is left in the 64 KiB buffer through writeToFile; a failed write there shows
        // only in io->error.
        ff.avio_flush (io.get());
        if (io->error < 0)
            return "writer finished with error: " + describe (ff, io->error);
        return {};
    }

private:
    // Moves every packet the encoder has ready into the file. EAGAIN means the encoder wants more
    // frames and EOF means it is fully flushed; both count as success. Any other error, or a
    // failed write, is kept in lastError and returns false.
    bool drain()
    {
        for (;;)
        {
            const auto got = ff.avcodec_receive_packet (encoder.get(), packet.get());
            if (got == AVERROR (EAGAIN) || got == AVERROR_EOF)
                return true;
            if (got < 0)
            {
                lastError = describe (ff, got);
                return false;
            }
            // Packets come out in the encoder's 1/fps time base, and the muxer needs them in the
            // stream's.
            ff.av_packet_rescale_ts (packet.get(), encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (const auto code = ff.av_interleaved_write_frame (format.get(), packet.get()); code < 0)
            {
                lastError = describe (ff, code);
                return false;
            }
        }
    }

    const TrFfmpeg::Api& ff;
    // Members are destroyed from the bottom up: scaler, packet, frame and encoder first, then
    // format, and io last, since format->pb points to it.
    Owned<AVIOContext> io { nullptr, Deleters { ff } };
    Owned<AVFormatContext> format { nullptr, Deleters { ff } };
    Owned<AVCodecContext> encoder { nullptr, Deleters { ff } };
    Owned<AVFrame> frame { nullptr, Deleters { ff } };
    Owned<AVPacket> packet { nullptr, Deleters { ff } };
    Owned<SwsContext> scaler { nullptr, Deleters { ff } };
    // The stream belongs to format and is freed with it.
    AVStream* stream = nullptr;
    // The first drain failure, which finish puts into its text.
    juce::String lastError;
};
}

// Example: 60 fps for 8.0 seconds gives 480 frames, and 30 fps for 0.51 seconds gives 15.3,
// rounded to 15. A product of zero or less gives a count that exportReveal refuses.
int TrVideoExporter::frameCount (const Settings& settings)
{
    const auto product = static_cast<float> (settings.fps) * settings.seconds;
    return static_cast<int> (std::round (product));
}

float TrVideoExporter::revealAt (int frame, int revealFrames)
{
    // t runs from 0 to 1 over the reveal and stays at 1 after it; a revealFrames below 1 counts as
    // 1, so nothing is divided by zero.
    const auto t = std::min (1.0f, static_cast<float> (frame) / static_cast<float> (std::max (1, revealFrames)));
    // Ease-out cubic, fast at first and slowing to rest: with revealFrames 288, frame 144 gives t
    // = 0.5 and 1 - 0.125 = 0.875.
    return 1.0f - std::pow (1.0f - t, 3.0f);
}

// All the checks come before anything is written. Once the partial file exists, every failure goes
// through failed, which discards it.
juce::String TrVideoExporter::exportReveal (const TrChart::Model& model, const std::vector<ReadoutRow>& rows,
                                            const std::vector<TrVerdict::SlotVerdict>& verdicts, const TrReportCard::Meta& meta,
                                            const Settings& settings, const juce::File& target, std::atomic<float>* progress,
                                            const std::function<bool()>& cancel)
{
    const auto frames = frameCount (settings);
    if (frames <= 0)
        return "no frames to write";

    // x264 takes only even sizes.
    const auto width = settings.width & ~1;
    // Clearing the low bit rounds an odd size down: 1081 becomes 1080, and 1 becomes 0, which is
    // refused below.
    const auto height = settings.height & ~1;
    if (width < 2 || height < 2 || settings.fps <= 0)
        return "AVAssetWriter rejected the video input";
    // The limit is checked after rounding, so 3841 wide passes as 3840.
    if (width > maxWidth || height > maxHeight)
        return "a video of " + juce::String (width) + " x " + juce::String (height) + " is too large - videos go up to "
             + juce::String (maxWidth) + " x " + juce::String (maxHeight);

    juce::String missing;
    // FFmpeg is loaded at run time; when that fails, missing says what is absent and is returned
    // as it is.
    const auto* ff = TrFfmpeg::load (missing);
    if (ff == nullptr)
        return missing;

    const auto folder = target.getParentDirectory();
    if (! folder.createDirectory())
        return "could not create AVAssetWriter";

    // A target that may not be replaced is refused before anything is encoded.
    if (const auto refusal = TrSafeFiles::whyNotReplaceable (target); refusal.isNotEmpty())
        return refusal;

    // Encoded beside the target and moved over it only when complete.
    auto partial = TrSafeFiles::createBeside (target, 0666);
    // partial holds the descriptor the muxer writes to.
    if (partial.fd < 0)
        return partial.error;
    // Every failure after the partial file exists returns through here, so no half-written file is
    // left beside the target.
    const auto failed = [&partial] (const juce::String& why) {
        TrSafeFiles::discard (partial);
        return why;
    };

    // The Encoder lives only in this block, so its contexts are freed, after finish has flushed
    // all its bytes, before the file is moved into place.
    juce::String problem;
    {
        Encoder encoder (*ff);
        if (problem = encoder.open (partial.fd, width, height, settings.fps); problem.isNotEmpty())
            return failed (problem);

        // The card around the chart and the chart's grid never change: drawn once, then each
        // frame adds the revealed data and the labels over a copy of it.
        const auto scale = static_cast<float> (width) / 960.0f;
        // The sweep takes the first 60 percent of the frames: 480 frames give 288, so at 60 fps
        // the traces reveal over about 4.8 s and the card then holds.
        const auto revealFrames = std::max (1, static_cast<int> (0.6 * frames));
        // The chart's place depends on how many verdict and read-out rows the card holds.
        const auto chartArea = TrReportCard::chartBounds (rows.size() + verdicts.size(), scale);
        juce::Image still (juce::Image::ARGB, width, height, false);
        // Only the grid layer goes into the still; the data and labels are left to each frame.
        TrReportCard::renderInto (still, model, rows, verdicts, meta, scale, TrChartView::gridLayer);

        juce::Image image (juce::Image::ARGB, width, height, false);
        // A copy, so setting reveal leaves the caller's model untouched.
        auto shown = model;
        for (int i = 0; i < frames; ++i)
        {
            // Asked once per frame, before drawing; a cancel discards the partial file, so an old
            // target stays as it was.
            if (cancel && cancel())
                return failed ("aborted");

            // From the end of the sweep on every frame is the finished card.
            if (i <= revealFrames)
            {
                // Frame 0 gives reveal 0 and frame revealFrames gives exactly 1, so the last
                // redraw is the finished chart and the frames after it re-encode that image
                // unchanged.
                shown.reveal = revealAt (i, revealFrames);
                juce::Graphics g (image);
                // Drawing the still over the whole image erases the last frame's traces.
                g.drawImageAt (still, 0, 0);
                TrChartView::renderChart (g, shown, chartArea, scale, TrChartView::dataLayer | TrChartView::labelLayer);
            }
            if (problem = encoder.append (image, i); problem.isNotEmpty())
                return failed (problem);
            if (progress != nullptr)
                progress->store (static_cast<float> (i) / static_cast<float> (frames));
        }

        // Without finish, the look-ahead frames and the trailer would be missing from the file.
        if (problem = encoder.finish(); problem.isNotEmpty())
            return failed (problem);
    }

    // The target is replaced only here, by a complete file.
    if (problem = TrSafeFiles::moveInto (partial, target); problem.isNotEmpty())
        return "writer finished with error: " + problem;
    return {};
}
